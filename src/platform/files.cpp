/*
 * Reads and writes files so that failures and oversized input stay harmless to existing data.
 * Writing goes through a temporary sibling that the backend renames over the target, and failed
 * attempts remove that sibling. New names are claimed by creating the file, trying numbered
 * variants in turn. Capped reading checks the size both before and during the read.
 */
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/backend_files.h"

namespace pexlo::platform {
namespace {

// Staying in the target's folder keeps the rename on one file system. The counter separates calls
// within this process, even when the random numbers match; the random part makes a clash with
// another process unlikely.
std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    auto name = target.filename().string() + ".tmp" + std::to_string(rd() % 100000) + "-" +
                std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

}  // namespace

void write_file_atomic(const std::filesystem::path& target, std::string_view content) {
    // Failures name the target: the temporary file is ours, the user knows only the file they asked for.
    const auto failed = [&](std::error_code code) {
        return std::system_error(code, "cannot write " + path_to_utf8(target));
    };
    const auto temporary = temporary_sibling(target);
    errno = 0;  // a stale value must not become the reason
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw failed(std::error_code(errno ? errno : EIO, std::generic_category()));
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Pushes out buffered bytes so that a full disk shows up in the check below, before the
        // target is replaced.
        out.flush();
        if (!out) {
            // Saved first, because close and remove can change errno.
            const int error = errno ? errno : EIO;
            // Windows does not delete a file that is still open this way, so the stream is closed
            // before the removal.
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw failed(std::error_code(error, std::generic_category()));
        }
    }
    try {
        // The inner block has ended, so the stream is closed by the time of the rename.
        backend::replace_file(temporary, target);
    } catch (const std::system_error& e) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw failed(e.code());
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

std::string numbered_file_name(std::string_view path, int n) {
    const auto separator = path.find_last_of("/\\");
    const auto name_start = separator == std::string_view::npos ? 0 : separator + 1;
    // The dot is searched in the whole path, so it may belong to a folder: for "a.b/notes" it lies
    // before the name and is ignored, giving "a.b/notes_2".
    auto dot = path.rfind('.');
    // A leading dot (".profile") starts the name, not an extension.
    if (dot == std::string_view::npos || dot <= name_start) dot = path.size();
    return std::string(path.substr(0, dot)) + "_" + std::to_string(n) + std::string(path.substr(dot));
}

// Creating the file is itself the test, which leaves no gap between finding a free name and taking
// it. If "a.html" exists, "a_2.html" is tried next.
std::optional<std::string> claim_new_file(std::string_view path) {
    for (int n = 1; n <= MAX_NEW_FILE_NAMES; ++n) {
        auto candidate = n == 1 ? std::string(path) : numbered_file_name(path, n);
        if (backend::create_new_file(path_from_utf8(candidate))) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    // An empty file sets a failure flag on buffer, not on in, so it is returned as an empty string
    // and not as nullopt.
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(buffer).str();
}

CappedRead read_file_capped(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    CappedRead read;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return read;
    // Set ahead of the checks so that each early return below reports Unreadable unless it picks
    // another state.
    read.state = CappedRead::State::Unreadable;
    if (!std::filesystem::is_regular_file(status)) return read;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return read;
    read.size = size;
    if (size > max_bytes) {
        read.state = CappedRead::State::TooLarge;
        return read;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return read;
    std::string content;
    content.reserve(static_cast<std::size_t>(size));
    char chunk[64 * 1024];
    while (in) {
        in.read(chunk, sizeof chunk);
        content.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so at most 64 KB beyond the limit is held before the read is
        // given up.
        if (content.size() > max_bytes) {  // grew since it was measured
            read.state = CappedRead::State::TooLarge;
            read.size = content.size();
            return read;
        }
    }
    if (in.bad()) return read;
    const auto got = content.size();
    read.state = CappedRead::State::Read;
    read.size = got;
    read.content = std::move(content);
    return read;
}

// 1536 bytes give "1.5 KB"; exactly 1048576 bytes is the first size shown in MB, as "1.0 MB".
std::string size_for_message(std::uintmax_t bytes) {
    char text[32];
    if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    }
    return text;
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace pexlo::platform
