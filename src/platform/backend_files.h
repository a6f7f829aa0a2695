// What the shared file helpers (files.cpp, temp_folder.cpp) need from the operating system. Each
// backend defines these; nothing else includes this header.
#pragma once

#include <filesystem>
#include <string>

namespace pexlo::platform::backend {

// Renames from over to, replacing to in one step. Throws std::system_error (to is then untouched).
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates path as a new, empty file in one step that fails when the name exists. False when it exists
// already; throws std::system_error for any other failure.
bool create_new_file(const std::filesystem::path& path);

// Creates a new folder inside parent whose name starts with stem, usable only by this user and never
// one that somebody else created first. Throws std::system_error when none could be created.
std::filesystem::path create_private_folder(const std::filesystem::path& parent, const std::string& stem);

}  // namespace pexlo::platform::backend
