// Reading and writing diagnosis_history.json, shared by the store's operations.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"

namespace pexlo::history::detail {

struct HistoryRead {
    enum class State { Missing, Unreadable, Invalid, Parsed };
    State state = State::Missing;
    nlohmann::ordered_json value;  // when Parsed
    std::string error;             // when Unreadable or Invalid
    bool blank = false;            // when Invalid: the file holds nothing but white space
};

HistoryRead read_history_file();

// How the file is written: the append and the entry deletion keep non-ASCII characters as UTF-8 text,
// the duplicate cleaner writes ASCII only.
enum class Encoding { Utf8Text, AsciiEscapes };

// Rewrites the whole file atomically (two-space indentation). Throws std::exception on failure.
void write_history_file(const nlohmann::ordered_json& history, Encoding encoding);

// Paths and the UTF-8 texts the history stores (on Windows the narrow path functions would use the ANSI
// code page instead).
std::filesystem::path utf8_path(std::string_view text);
std::string path_utf8(const std::filesystem::path& path);

// True when the host's file names ignore letter case (Windows).
bool file_names_ignore_case();

// The append behind create_diagnosis_log_entry; returns the timestamp text of the written entry. Throws
// std::exception on failure.
std::string append_entry(const std::string& scan_type, const std::vector<std::string>& scan_components,
                         const std::optional<std::string>& report_file, const std::string& status,
                         const nlohmann::ordered_json& additional_info);
// The same, printing "Error creating diagnosis log entry: {e}" instead of throwing; nullopt on failure.
std::optional<std::string> try_append_entry(const std::string& scan_type,
                                            const std::vector<std::string>& scan_components,
                                            const std::optional<std::string>& report_file,
                                            const std::string& status,
                                            const nlohmann::ordered_json& additional_info);

}  // namespace pexlo::history::detail
