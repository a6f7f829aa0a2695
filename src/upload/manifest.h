// What one upload sends, built once before anything is sent: the transfer sends exactly this payload,
// and the manifest the user sees and the upload log keeps is read from the same payload, so the two
// cannot differ.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "upload/server_config.h"
#include "upload/upload_result.h"

namespace pexlo::upload {

// The one file of an upload.
struct OutgoingFile {
    std::string field;         // the multipart field (HTTP); empty for FTP
    std::string name;          // the name the server sees
    std::string content_type;  // HTTP only
    std::filesystem::path source;        // read from here unless content is set
    std::optional<std::string> content;  // the bytes themselves (a copy with the identifiers removed)
    // What is sent: the content's size, else the source's at preparation; none when the source could not
    // be read then (sending it fails with the reason).
    std::optional<std::uint64_t> size;
    // Only content is sent, never the source (it holds what was removed from the content).
    bool content_required = false;
};

// One form field of an HTTP upload, sent as its UTF-8 bytes.
struct OutgoingField {
    std::string name;
    std::string value;
};

struct UploadPayload {
    bool ftp = false;
    std::string destination;  // the address, never with credentials
    std::vector<OutgoingField> fields;
    OutgoingFile file;
    bool identifiers_removed = false;
};

// The file's bytes from their start. Throws std::runtime_error when the source cannot be opened.
std::unique_ptr<std::istream> open_outgoing(const OutgoingFile& file);

// The file to send from source, read whole into content when keep_content is set (to be changed before
// it is sent). A source that cannot be read leaves size (and content) empty.
OutgoingFile outgoing_file(const std::filesystem::path& source, bool keep_content);

struct ManifestEntry {
    bool file = false;  // else a metadata field
    std::string name;   // the field's name, or the file's name as the server sees it
    std::optional<std::uint64_t> bytes;  // none: not known before the scan writes its report
};

struct Manifest {
    std::string method;  // "HTTP" or "FTP"
    std::string destination;
    bool identifiers_removed = false;
    std::vector<ManifestEntry> entries;  // the file first, then the fields in the order they are sent
    std::uint64_t total_bytes() const;
};

Manifest manifest_of(const UploadPayload& payload);

// {"method", "destination", "identifiers_removed", "files": [{"name", "bytes"}], "fields": [...],
// "total_bytes"}, as the upload logs keep it.
Json manifest_json(const Manifest& manifest);

// Whether the payload can be sent at all (an FTP upload without credentials never connects): only then
// is its manifest shown before the upload.
bool goes_out(const UploadPayload& payload, const ServerConfig& config);

// The manifest as printed before an upload: a heading line, one line per entry, the total.
std::vector<std::string> manifest_lines(const Manifest& manifest);

// An address without the user name and password a URL may carry ("https://u:p@host/x" -> "https://host/x").
std::string address_without_credentials(std::string_view url);

}  // namespace pexlo::upload
