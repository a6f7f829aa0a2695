/*
 * Answers questions about a machine's files (contents, folder listings, link targets, modification
 * times) either from a real directory tree or from a recorded JSON profile, behind the one
 * MachineFiles interface. The free functions at the end take the source from
 * host().machine_files() at call time; a host without one answers as if nothing existed. File and
 * folder failures travel as status values: not found is kept apart from access denied and from
 * other failures, and the base exists() builds on that distinction. Both sources list names in the
 * same sorted order, so live and replayed results compare directly.
 */
#include "platform/machine_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"

namespace pexlo::platform {
namespace {

using json = nlohmann::ordered_json;

// A recorded error is only text, so its wording decides between AccessDenied and Failed. The text
// is lowered first: "Permission denied" and "Access is denied" both match, "I/O error" does not.
bool mentions_denial(std::string_view text) {
    const auto low = lower(text);
    return low.find("denied") != std::string::npos || low.find("permission") != std::string::npos;
}

FileRead failed_read(std::string_view path, std::string reason, bool denied) {
    FileRead read;
    read.status = denied ? FileRead::Status::AccessDenied : FileRead::Status::Failed;
    read.error_text = "cannot read " + std::string(path) + ": " + std::move(reason);
    return read;
}

// Leaves the status at its default, which the exists() check below relies on being NotFound.
FileRead missing(std::string_view path) {
    FileRead read;
    read.error_text = "cannot read " + std::string(path) + ": no such file";
    return read;
}

// Real files below a folder.
class TreeFiles final : public MachineFiles {
  public:
    explicit TreeFiles(std::filesystem::path root) : root_(std::move(root)) {}

    FileRead read(std::string_view path) const override {
        const auto real = where(path);
        std::error_code error;
        // Checked before opening because fopen can succeed on a folder in POSIX systems, and the
        // failure would then come only from the first read.
        if (std::filesystem::is_directory(real, error)) return failed_read(path, "is a folder", false);
        std::FILE* file = std::fopen(real.string().c_str(), "rb");
        if (file == nullptr) {
            // ENOTDIR means that a parent in the path is a plain file, as in "/etc/hostname/x", so
            // the path is absent just as with ENOENT.
            const int code = errno;
            if (code == ENOENT || code == ENOTDIR) return missing(path);
            return failed_read(path, std::strerror(code), code == EACCES || code == EPERM);
        }
        // Kernel files report a size of 0 or 4096: read to the end rather than by the size.
        FileRead read;
        char buffer[8192];
        for (;;) {
            const auto got = std::fread(buffer, 1, sizeof buffer, file);
            read.text.append(buffer, got);
            // A short count means the end or an error; ferror below tells which. A file of exactly
            // 8192 bytes fills the buffer once and ends on a second read of 0 bytes.
            if (got < sizeof buffer) break;
        }
        const bool failed = std::ferror(file) != 0;
        // Saved before fclose, which may overwrite errno.
        const int code = errno;
        std::fclose(file);
        // Builds a new result, so text read before the error is dropped and never passes for the
        // whole file.
        if (failed) return failed_read(path, std::strerror(code), code == EACCES || code == EPERM);
        read.status = FileRead::Status::Read;
        return read;
    }

    DirectoryListing list(std::string_view folder) const override {
        DirectoryListing listing;
        std::error_code error;
        // On failure the iterator equals the end iterator and the error is set, so the loop is
        // skipped and the error is sorted out below.
        std::filesystem::directory_iterator it(where(folder), error);
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            listing.names.push_back(path_to_utf8(it->path().filename()));
        }
        if (!error) {
            // Directory iteration has no defined order.
            std::sort(listing.names.begin(), listing.names.end());
            listing.status = DirectoryListing::Status::Listed;
            return listing;
        }
        // An error halfway through leaves some names behind; a failed listing must not look like a
        // short but complete one.
        listing.names.clear();
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) return listing;
        listing.error_text = error.message();
        listing.status = error == std::errc::permission_denied ? DirectoryListing::Status::AccessDenied
                                                               : DirectoryListing::Status::Failed;
        return listing;
    }

    std::optional<std::string> link_target(std::string_view path) const override {
        std::error_code error;
        // Gives the target as stored in the link, neither resolved nor placed below the root: a
        // relative target stays relative.
        const auto target = std::filesystem::read_symlink(where(path), error);
        if (error) return std::nullopt;
        return target.generic_string();
    }

    bool exists(std::string_view path) const override {
        std::error_code error;
        // symlink_status does not follow a final link, so a dangling link still exists.
        return std::filesystem::exists(std::filesystem::symlink_status(where(path), error));
    }

    std::optional<std::time_t> modified_time(std::string_view path) const override {
        std::error_code error;
        const auto written = std::filesystem::last_write_time(where(path), error);
        if (error) return std::nullopt;
        // The file clock may count from another epoch than time_t, so the value is converted to
        // system time first. floor then rounds down also before 1970: -0.5 s becomes -1, not 0.
        const auto system = std::chrono::file_clock::to_sys(written);
        return static_cast<std::time_t>(
            std::chrono::floor<std::chrono::seconds>(system.time_since_epoch()).count());
    }

  private:
    std::filesystem::path where(std::string_view path) const {
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // The leading slashes have to be gone here: joining an absolute path with operator/ would
        // discard root_. With the root "/tmp/copy", "/proc/stat" becomes "/tmp/copy/proc/stat".
        return root_ / std::filesystem::path(std::string(path));
    }

    std::filesystem::path root_;
};

// Paths compare as written, with no trailing separator.
std::string normal(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // "/proc//" becomes "/proc", while "/" stays as it is because the loop keeps the last
    // character. Keys and lookups must both pass through here to match.
    return std::string(path);
}

// Replays a profile from memory. The constructor copies what it needs, so the profile may go away
// afterwards. Recorded links are not followed: a path recorded only as a link reads as not found,
// though link_target() and exists() know it.
class RecordedFiles final : public MachineFiles {
  public:
    explicit RecordedFiles(const json& profile) {
        if (const auto files = profile.find("files"); files != profile.end() && files->is_object()) {
            // emplace keeps the first entry when two spellings such as "/a" and "/a/" normalize to
            // the same key.
            for (const auto& [path, value] : files->items()) files_.emplace(normal(path), value);
        }
        if (const auto links = profile.find("links"); links != profile.end() && links->is_object()) {
            for (const auto& [path, value] : links->items()) links_.emplace(normal(path), value.get<std::string>());
        }
        if (const auto folders = profile.find("directories"); folders != profile.end() && folders->is_object()) {
            for (const auto& [path, value] : folders->items()) folders_.emplace(normal(path), value);
        }
        if (const auto times = profile.find("mtimes"); times != profile.end() && times->is_object()) {
            for (const auto& [path, value] : times->items()) {
                if (value.is_number_integer()) mtimes_.emplace(normal(path), value.get<std::time_t>());
            }
        }
        // Every recorded path makes its folders exist and be listed.
        const auto add_parents = [this](const std::string& path) {
            std::string child = path;
            for (auto slash = child.rfind('/'); slash != std::string::npos && !child.empty(); slash = child.rfind('/')) {
                const auto parent = slash == 0 ? std::string("/") : child.substr(0, slash);
                // For "/sys/class/net" this adds "net" to "/sys/class", then "class" to "/sys",
                // then "sys" to "/", where the walk stops. The set absorbs folders shared by
                // several paths.
                children_[parent].insert(child.substr(slash + 1));
                if (parent == "/") break;
                child = parent;
            }
        };
        for (const auto& [path, value] : files_) add_parents(path);
        for (const auto& [path, value] : links_) add_parents(path);
        for (const auto& [path, value] : mtimes_) add_parents(path);
        for (const auto& [path, value] : folders_) {
            add_parents(path);
            if (value.is_array()) {
                // An empty array adds no entry to children_; list() recognizes such a folder by
                // its key in folders_.
                for (const auto& name : value) children_[path].insert(name.get<std::string>());
            }
        }
    }

    FileRead read(std::string_view path) const override {
        const auto key = normal(path);
        const auto it = files_.find(key);
        if (it == files_.end()) {
            if (children_.count(key) > 0 || folders_.count(key) > 0) return failed_read(path, "is a folder", false);
            return missing(path);
        }
        const auto& value = it->second;
        FileRead read;
        read.status = FileRead::Status::Read;
        if (value.is_string()) {
            read.text = value.get<std::string>();
        } else if (value.is_array()) {
            // Recorded lines carry no line ends, so each gets one back, the last included: ["a",
            // "b"] reads as "a\nb\n".
            for (const auto& line : value) read.text += line.get<std::string>() + "\n";
        } else if (value.is_object() && value.contains("base64")) {
            read.text = decode_base64(value["base64"].get<std::string>());
        } else if (value.is_object() && value.contains("error")) {
            const auto error = value["error"].get<std::string>();
            return failed_read(path, error, mentions_denial(error));
        } else {
            return failed_read(path, "unreadable record", false);
        }
        return read;
    }

    DirectoryListing list(std::string_view folder) const override {
        const auto key = normal(folder);
        DirectoryListing listing;
        // An object records a failed listing. It is tested first so that it wins over children
        // derived from other recorded paths below the folder.
        if (const auto it = folders_.find(key); it != folders_.end() && it->second.is_object()) {
            listing.error_text = it->second.value("error", std::string("failed"));
            listing.status = mentions_denial(listing.error_text) ? DirectoryListing::Status::AccessDenied
                                                                 : DirectoryListing::Status::Failed;
            return listing;
        }
        const auto children = children_.find(key);
        if (children == children_.end()) {
            // Without children, only a folder recorded in its own right counts as listed and
            // empty; otherwise the default status reports it as not found.
            if (folders_.count(key) == 0) return listing;
        } else {
            listing.names.assign(children->second.begin(), children->second.end());
        }
        listing.status = DirectoryListing::Status::Listed;
        return listing;
    }

    std::optional<std::string> link_target(std::string_view path) const override {
        const auto it = links_.find(normal(path));
        if (it == links_.end()) return std::nullopt;
        return it->second;
    }

    bool exists(std::string_view path) const override {
        // A path known only by its modification time has no content, listing or link, so the base
        // check alone would miss it.
        return mtimes_.count(normal(path)) > 0 || MachineFiles::exists(path);
    }

    std::optional<std::time_t> modified_time(std::string_view path) const override {
        const auto it = mtimes_.find(normal(path));
        if (it == mtimes_.end()) return std::nullopt;
        return it->second;
    }

  private:
    std::map<std::string, json, std::less<>> files_;
    std::map<std::string, std::string, std::less<>> links_;
    std::map<std::string, json, std::less<>> folders_;
    std::map<std::string, std::time_t, std::less<>> mtimes_;
    std::map<std::string, std::set<std::string>, std::less<>> children_;
};

}  // namespace

// Only NotFound counts as absence: a file or folder that is there but denied still exists. The
// link test adds links that neither read() nor list() can follow. This may read a whole file;
// TreeFiles overrides it with a status lookup.
bool MachineFiles::exists(std::string_view path) const {
    return read(path).status != FileRead::Status::NotFound || list(path).status != DirectoryListing::Status::NotFound ||
           link_target(path).has_value();
}

std::unique_ptr<MachineFiles> make_tree_files(std::filesystem::path root) {
    return std::make_unique<TreeFiles>(std::move(root));
}

std::unique_ptr<MachineFiles> make_recorded_files(const nlohmann::ordered_json& profile) {
    return std::make_unique<RecordedFiles>(profile);
}

FileRead read_machine_file(std::string_view path) {
    const auto* files = host().machine_files();
    return files != nullptr ? files->read(path) : missing(path);
}

// A failed read and an empty file both give an empty string; callers that must tell them apart
// need read_machine_file().
std::string machine_text(std::string_view path) {
    const auto read = read_machine_file(path);
    return read.ok() ? trim(read.text) : std::string();
}

DirectoryListing list_machine_folder(std::string_view folder) {
    const auto* files = host().machine_files();
    return files != nullptr ? files->list(folder) : DirectoryListing{};
}

// Drops the status, so a denied or absent folder looks the same as an empty one.
std::vector<std::string> machine_folder_names(std::string_view folder) {
    return list_machine_folder(folder).names;
}

std::optional<std::string> machine_link(std::string_view path) {
    const auto* files = host().machine_files();
    return files != nullptr ? files->link_target(path) : std::nullopt;
}

std::string machine_link_name(std::string_view path) {
    const auto target = machine_link(path);
    if (!target) return {};
    const auto slash = target->rfind('/');
    // A target "../../bus/pci" gives "pci"; one without a slash is returned whole.
    return slash == std::string::npos ? *target : target->substr(slash + 1);
}

bool machine_path_exists(std::string_view path) {
    const auto* files = host().machine_files();
    return files != nullptr && files->exists(path);
}

std::optional<std::time_t> machine_modified_time(std::string_view path) {
    const auto* files = host().machine_files();
    return files != nullptr ? files->modified_time(path) : std::nullopt;
}

std::string machine_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    // Exactly one slash joins the parts: "/sys/" and "/class" give "/sys/class". The folder "/" is
    // stripped to nothing, so "/" and "proc" give "/proc".
    return path + "/" + std::string(name);
}

}  // namespace pexlo::platform
