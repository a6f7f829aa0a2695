// File helpers for state the user cares about.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pexlo::platform {

// Writes content to a temporary file beside target and renames it over target, so that a reader sees
// either the old or the new content, never a half-written file. Throws std::system_error on failure
// (the old file is then untouched).
void write_file_atomic(const std::filesystem::path& target, std::string_view content);

// Reads a whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// A path from the core's UTF-8 text. Use it for paths that arrive as text (the environment, settings,
// history entries): on Windows, std::filesystem::path(std::string) does not read UTF-8, so a user folder
// such as "C:\Users\José" would name another folder.
std::filesystem::path path_from_utf8(std::string_view utf8);

// The way back: a path as UTF-8 text, for argument vectors and messages.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace pexlo::platform
