// A fresh folder for one test, removed afterwards.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace pexlo::testing_support {

// Owns one folder under the system's temp path; the paths it hands out are good only as long as
// the object lives.
class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        std::random_device rd;
        // The counter keeps two folders of one process apart even if the random number repeats, as
        // in pexlo-test-123-0 and pexlo-test-123-1.
        path_ = std::filesystem::temp_directory_path() /
                ("pexlo-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing when a file can't be removed.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    std::filesystem::path write(std::string_view name, std::string_view content) const {
        const auto file = path_ / name;
        // Lets name hold subfolders, such as "a/b.txt".
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the content is on file
        // before the path is returned. An existing file is replaced.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

  private:
    std::filesystem::path path_;
};

// Changes the working directory for the lifetime of the guard.
class ScopedCurrentPath {
  public:
    explicit ScopedCurrentPath(const std::filesystem::path& next)
        : previous_(std::filesystem::current_path()) {
        // If this throws, no guard exists and the directory is unchanged.
        std::filesystem::current_path(next);
    }
    ~ScopedCurrentPath() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    ScopedCurrentPath(const ScopedCurrentPath&) = delete;
    ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

  private:
    std::filesystem::path previous_;
};

}  // namespace pexlo::testing_support
