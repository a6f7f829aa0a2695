// Files far larger than any real one, without using the disk (sparse), and the process's memory
// high-water mark, to show that such a file is never loaded.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace pexlo::testing_support {

// A file of `bytes` bytes that starts with `head` and is zeros (a hole) after it.
inline void write_oversized(const std::filesystem::path& path, std::uintmax_t bytes,
                            const std::string& head = "{\"share_reports\": true, \"padding\": \"") {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << head;
    std::filesystem::resize_file(path, bytes);
}

// The largest resident size the process has had, in MiB.
inline long peak_memory_mib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace pexlo::testing_support
