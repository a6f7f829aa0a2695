// File helpers for state the user cares about.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pexlo::platform {

// Writes content to a temporary file beside target and renames it over target, so that a reader sees
// either the old or the new content, never a half-written file. Throws std::system_error on failure
// (the old file is then untouched).
void write_file_atomic(const std::filesystem::path& target, std::string_view content);

// A path text with "_{n}" before the extension of its last component: ("reports/a_1.html", 2) gives
// "reports/a_1_2.html", ("notes", 3) gives "notes_3". Separators and everything before the name stay.
std::string numbered_file_name(std::string_view path, int n);

// How many names claim_new_file tries: the path itself and its numbers 2 to 100.
inline constexpr int MAX_NEW_FILE_NAMES = 100;

// Claims a name that nothing has yet, so that no writer replaces an earlier file: the path itself, else
// numbered_file_name(path, 2), 3, ...; the claimed file is created empty at once, so that nobody else
// takes it before it is written. Returns the claimed path text, or nullopt when every name is taken.
// Throws std::system_error for any other failure (a missing folder, no rights).
std::optional<std::string> claim_new_file(std::string_view path);

// Reads a whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// A file read with a size cap, for files a person or another program can write: a huge file is never
// loaded (checked before reading, and again while reading a file that grows).
struct CappedRead {
    enum class State { Missing, Unreadable, TooLarge, Read };
    State state = State::Missing;
    std::string content;      // when Read
    std::uintmax_t size = 0;  // the file's size when Read or TooLarge
};
CappedRead read_file_capped(const std::filesystem::path& path, std::uintmax_t max_bytes);

// "300.0 MB", or "64.0 KB" below a megabyte: a size for messages about files that are too large.
std::string size_for_message(std::uintmax_t bytes);

// A path from the core's UTF-8 text. Use it for paths that arrive as text (the environment, settings,
// history entries): on Windows, std::filesystem::path(std::string) does not read UTF-8, so a user folder
// such as "C:\Users\José" would name another folder.
std::filesystem::path path_from_utf8(std::string_view utf8);

// The way back: a path as UTF-8 text, for argument vectors and messages.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace pexlo::platform
