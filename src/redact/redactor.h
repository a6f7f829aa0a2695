// Replaces the identifiers of a machine (serial numbers, addresses, names, user folders) with
// placeholders before its answers leave it. The same value gets the same placeholder in every text the
// redactor sees, and a placeholder keeps the value's shape, so that parsers of the redacted answers
// still read them: a MAC stays a MAC, an IPv4 address stays an IPv4 address (in a documentation range),
// a UUID stays a UUID, a path keeps its folders with the user's folder name replaced.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace pexlo::redact {

enum class IdentifierKind {
    SerialNumber,
    Uuid,
    MacAddress,
    Ipv4Address,
    Ipv6Address,
    Ssid,
    Bssid,
    UserName,
    ComputerName,
    DomainName,
};

// One row per kind of identifier: the one place that says what is removed and how it is found.
struct IdentifierKindRow {
    IdentifierKind kind;
    std::string_view key;    // "serial_number", as profiles and manifests name the kind
    std::string_view label;  // "Serial numbers", as the interface lists it
    // Found in free text by its shape (MAC, IP, UUID); the other kinds only once they are known.
    bool found_by_shape;
};

std::span<const IdentifierKindRow> identifier_kinds();
const IdentifierKindRow& identifier_kind_row(IdentifierKind kind);

// Thread-safe: the recording host redacts answers of several worker threads through one redactor.
class Redactor {
  public:
    // A value read from a structured answer (a BIOS serial number, the computer name, an SSID). Texts
    // redacted afterwards have it replaced wherever it occurs, also inside paths and JSON texts. Empty
    // values and values too short or too common to identify anything ("0", "Default string",
    // "To be filled by O.E.M.") are ignored.
    void add_known(IdentifierKind kind, std::string_view value);

    // The placeholder of one value; registers it as known.
    std::string placeholder(IdentifierKind kind, std::string_view value);

    // Free text (command output, report HTML, JSON texts, paths) with every known value and every
    // identifier found by its shape replaced. User folders ("C:\\Users\\ada", "/home/ada") make their
    // name known as a user name.
    std::string text(std::string_view input);

    // Every text and every object key of a JSON value, redacted as text() does.
    nlohmann::ordered_json json(const nlohmann::ordered_json& value);

    // The original values replaced so far with their placeholders, for tests and for a manifest.
    std::vector<std::pair<std::string, std::string>> replacements() const;

  private:
    struct Known {
        IdentifierKind kind;
        std::string placeholder;
    };
    std::string placeholder_locked(IdentifierKind kind, std::string_view value);
    void add_known_locked(IdentifierKind kind, std::string_view value);
    std::string text_locked(std::string_view input);

    mutable std::mutex mutex_;
    std::map<std::string, Known, std::less<>> known_;  // original value -> its placeholder
    std::map<IdentifierKind, std::size_t> counters_;
};

}  // namespace pexlo::redact
