#include "upload/manifest.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "platform/files.h"
#include "upload/ftp_upload.h"

namespace pexlo::upload {

std::unique_ptr<std::istream> open_outgoing(const OutgoingFile& file) {
    if (file.content) return std::make_unique<std::istringstream>(*file.content, std::ios::binary);
    auto stream = std::make_unique<std::ifstream>(file.source, std::ios::binary);
    if (!*stream)
        throw std::runtime_error("cannot open " + platform::path_to_utf8(file.source) + ": " + std::strerror(errno));
    // Readable now but not when it was prepared: its identifiers were never removed.
    if (file.content_required) throw std::runtime_error("cannot read " + platform::path_to_utf8(file.source));
    return stream;
}

OutgoingFile outgoing_file(const std::filesystem::path& source, bool keep_content) {
    OutgoingFile file;
    file.source = source;
    if (keep_content) {
        std::ifstream in(source, std::ios::binary);
        if (!in) return file;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (in.bad()) return file;
        file.content = std::move(bytes).str();
        file.size = file.content->size();
        return file;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(source, ec);
    if (!ec) file.size = size;
    return file;
}

std::uint64_t Manifest::total_bytes() const {
    std::uint64_t total = 0;
    for (const auto& entry : entries) total += entry.bytes.value_or(0);
    return total;
}

Manifest manifest_of(const UploadPayload& payload) {
    Manifest manifest;
    manifest.method = payload.ftp ? "FTP" : "HTTP";
    manifest.destination = payload.destination;
    manifest.identifiers_removed = payload.identifiers_removed;
    const auto& file = payload.file;
    manifest.entries.push_back(
        {.file = true, .name = file.name, .bytes = file.size});
    for (const auto& field : payload.fields) {
        manifest.entries.push_back({.file = false, .name = field.name, .bytes = field.value.size()});
    }
    return manifest;
}

Json manifest_json(const Manifest& manifest) {
    Json out = Json::object();
    out["method"] = manifest.method;
    out["destination"] = manifest.destination;
    out["identifiers_removed"] = manifest.identifiers_removed;
    Json files = Json::array();
    Json fields = Json::array();
    for (const auto& entry : manifest.entries) {
        Json item = Json::object();
        item["name"] = entry.name;
        item["bytes"] = entry.bytes ? Json(*entry.bytes) : Json(nullptr);
        (entry.file ? files : fields).push_back(std::move(item));
    }
    out["files"] = std::move(files);
    out["fields"] = std::move(fields);
    out["total_bytes"] = manifest.total_bytes();
    return out;
}

bool goes_out(const UploadPayload& payload, const ServerConfig& config) {
    return !payload.ftp || ftp_settings_complete(config);
}

std::vector<std::string> manifest_lines(const Manifest& manifest) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("What will be sent ({} to {}){}:", manifest.method, manifest.destination,
                                manifest.identifiers_removed ? ", identifiers removed" : ""));
    bool unknown = false;
    for (const auto& entry : manifest.entries) {
        const std::string size = entry.bytes ? fmt::format("{} bytes", *entry.bytes) : "size known once the scan has run";
        unknown = unknown || !entry.bytes;
        lines.push_back(fmt::format("   {} {}: {}", entry.file ? "File" : "Field", entry.name, size));
    }
    lines.push_back(fmt::format("   Total: {} bytes{}", manifest.total_bytes(), unknown ? " and what the scan writes" : ""));
    return lines;
}

std::string address_without_credentials(std::string_view url) {
    const auto scheme = url.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto authority_end = std::min(url.find_first_of("/?#", start), url.size());
    const auto at = url.substr(0, authority_end).rfind('@');
    if (at == std::string_view::npos || at < start) return std::string(url);
    return std::string(url.substr(0, start)) + std::string(url.substr(at + 1));
}

}  // namespace pexlo::upload
