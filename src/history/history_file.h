// Reading and writing diagnosis_history.json, shared by the store's operations.
#pragma once

#include <filesystem>
#include <mutex>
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

// Held around every read-modify-write of the file, whichever thread calls (the window uses one, tests
// and tools may not). Recursive, since the listing appends adopted reports.
std::unique_lock<std::recursive_mutex> hold_history_file();

// The duplicate cleaner on a file already read: rewrites the file without duplicates and returns the
// read with the kept entries (unchanged when it could not clean); the count of removed entries goes to
// removed_count when given.
HistoryRead clean_duplicates(HistoryRead read, int* removed_count = nullptr);
// The listing of get_diagnosis_history on a file already read.
std::vector<HistoryListItem> list_history(const HistoryRead& read);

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

// The text under which two stored report paths name one file: "\\" read as "/", and letter case
// ignored where file names ignore it.
std::string report_file_key(std::string_view path);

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
