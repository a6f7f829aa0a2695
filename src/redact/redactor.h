// Replaces the identifiers of a machine (serial numbers, addresses, names, user folders) with
// placeholders before its answers leave it. The same value gets the same placeholder in every text the
// redactor sees, and a placeholder keeps the value's shape, so that parsers of the redacted answers
// still read them: a MAC stays a MAC, an IPv4 address stays an IPv4 address (in a documentation range),
// a UUID stays a UUID, a path keeps its folders with the user's folder name replaced.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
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
    // Found anywhere in text by its shape (MAC, IP, UUID); the other kinds once they are known.
    bool found_by_shape;
    // Field names, compared without case, under which answers carry a value of this kind: JSON and WMI
    // properties, registry values, environment variables, file names, "Label: value" lines of output.
    std::span<const std::string_view> fields;
    std::string_view placeholder_stem;  // "SN" -> "SN000001"; unused for shaped kinds
};

std::span<const IdentifierKindRow> identifier_kinds();
const IdentifierKindRow& identifier_kind_row(IdentifierKind kind);
// The kind whose fields include the name ("SerialNumber", "serial_number", "COMPUTERNAME"); nullptr
// for any other name.
const IdentifierKindRow* kind_of_field(std::string_view field_name);

// Thread-safe: the recording host reports questions and answers of several worker threads.
class Redactor {
  public:
    // A value read from a structured answer (a BIOS serial number, the computer name, an SSID). Texts
    // redacted afterwards have it replaced wherever it occurs as a whole word, without regard to case,
    // also inside paths and JSON texts. Empty values and values too short or too common to identify
    // anything ("root", "Default string", "To be filled by O.E.M.") are ignored. "DOMAIN\user" as a
    // user name is both a domain and a user name.
    void add_known(IdentifierKind kind, std::string_view value);
    // add_known for a field of an answer whose name says its kind; any other field is ignored.
    void add_field(std::string_view field_name, std::string_view value);

    // What the program itself asked (a command line, a query, a key, a path): addresses and UUIDs in it
    // that no answer has shown yet are the program's own (a host it pings, a device class it reads) and
    // stay, so that the redacted profile still answers the same questions.
    void add_question(std::string_view text);

    // Learns the identifiers of a text without changing it: those found by shape, user folders, and
    // values of identifying labels ("Serial Number: X", "SSID : X", "\"serial_number\": \"X\"").
    void scan(std::string_view input);
    void scan(const nlohmann::ordered_json& value);

    // The placeholder of one value; registers it as known. The value itself when it is ignored.
    std::string placeholder(IdentifierKind kind, std::string_view value);

    // The text with every identifier it holds or that is known replaced (scan, then replace).
    std::string text(std::string_view input);
    // Every text and every object key of a JSON value, replaced as text() does. Scan a whole document
    // first so that a value learnt late in it is replaced early in it too.
    nlohmann::ordered_json json(const nlohmann::ordered_json& value);

    // The original values replaced so far with their placeholders, for tests and for a manifest.
    std::vector<std::pair<std::string, std::string>> replacements();

  private:
    struct Known {
        IdentifierKind kind;
        std::string original;     // as first seen
        std::string canonical;    // a MAC's twelve hex digits, else empty
        char separator = '\0';    // how a MAC writes its pairs (':', '-' or none)
        std::string placeholder;  // given when first needed, so that it avoids every original seen by then
    };
    void add_known_locked(IdentifierKind kind, std::string_view value);
    void add_variant_locked(IdentifierKind kind, std::string_view value, std::string canonical,
                            char separator);
    const std::string& placeholder_of_locked(Known& known);
    std::string next_placeholder_locked(IdentifierKind kind, std::string_view value);
    void scan_locked(std::string_view input);
    void scan_json_locked(const nlohmann::ordered_json& value);
    void add_field_locked(std::string_view field_name, std::string_view value);
    std::string replace_locked(std::string_view input);
    nlohmann::ordered_json replace_json_locked(const nlohmann::ordered_json& value);
    bool identifying_shape(IdentifierKind kind, std::string_view value) const;

    mutable std::mutex mutex_;
    std::map<std::string, Known, std::less<>> known_;  // lower-cased original -> its placeholder
    std::set<std::string, std::less<>> placeholders_;  // lower-cased placeholders: never redacted again
    std::set<std::string, std::less<>> program_own_;   // lower-cased values the program asked about
    std::map<std::string, std::string, std::less<>> canonical_;  // kind + canonical form -> placeholder
    std::map<IdentifierKind, std::size_t> counters_;
};

}  // namespace pexlo::redact
