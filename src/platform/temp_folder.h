// A private scratch folder: created under the system's temporary folder with a name nobody can guess
// or claim first, usable only by this user, and removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string_view>

namespace pexlo::platform {

class PrivateTempFolder {
  public:
    // Creates "{prefix}-{random}" inside parent (default: the system's temporary folder). Throws
    // std::system_error when no folder could be created.
    explicit PrivateTempFolder(std::string_view prefix, std::filesystem::path parent = {});
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace pexlo::platform
