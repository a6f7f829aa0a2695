/*
 * Finds identifiers in text and JSON and swaps them for placeholders that stay the same for the
 * life of a Redactor. Scanning fills known_, keyed by lower-case spelling; replacing looks for
 * those keys and has each placeholder made when it is first needed. The text and json methods do
 * both in one call, while scan, add_known and add_field only collect, so what one input teaches
 * can be replaced in a later one. Addresses passed to add_question go to program_own_ and are then
 * refused as identifiers, so questions must come before the scans of their answers. Public methods
 * take mutex_; the _locked ones expect it held.
 */
#include "redact/redactor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace pexlo::redact {

namespace redactor_table {

// Names in these lists must be spelled as field_key leaves them, in lower case without spaces,
// underscores, hyphens or dots, or they match nothing. "ID_SERIAL_SHORT" is looked up as
// "idserialshort".
constexpr std::string_view SERIAL_FIELDS[] = {"serialnumber",
                                              "serial",
                                              "identifyingnumber",
                                              "productserial",
                                              "boardserial",
                                              "chassisserial",
                                              "powersupplyserialnumber",
                                              "idserial",
                                              "idserialshort",
                                              "luwwndeviceid",
                                              "machineid",
                                              "serialno"};
constexpr std::string_view UUID_FIELDS[] = {"uuid", "productuuid", "machineguid"};
constexpr std::string_view MAC_FIELDS[] = {"macaddress", "permanentaddress", "networkaddress",
                                           "physicaladdress", "hwaddr"};
constexpr std::string_view SSID_FIELDS[] = {"ssid", "alluserprofile", "profile", "ssidname"};
constexpr std::string_view BSSID_FIELDS[] = {"bssid", "apbssid"};
constexpr std::string_view USER_FIELDS[] = {"username", "user", "logname", "registeredowner", "loggedonuser"};
constexpr std::string_view COMPUTER_FIELDS[] = {"computername",   "hostname",   "dnshostname",    "csname",
                                                "systemname",     "nvhostname", "statichostname", "node",
                                                "pscomputername", "machinename"};
constexpr std::string_view DOMAIN_FIELDS[] = {
    "domain",   "userdomain", "userdnsdomain", "dnsdomain", "domainname", "nvdomain", "primarydnssuffix",
    "connectionspecificdnssuffix", "dnssuffixsearchlist"};

// The first row also serves as the fallback of identifier_kind_row, and kind_of_field takes the
// first row that lists a name, so a name belongs in one list only. The two IP kinds have no field
// names and are found by shape alone. A kind that reaches the default case of
// next_placeholder_locked needs a stem in the last column.
constexpr IdentifierKindRow KINDS[] = {
    {IdentifierKind::SerialNumber, "serial_number", "Serial numbers", false, SERIAL_FIELDS, "SN"},
    {IdentifierKind::Uuid, "uuid", "UUIDs", true, UUID_FIELDS, ""},
    {IdentifierKind::MacAddress, "mac_address", "MAC addresses", true, MAC_FIELDS, ""},
    {IdentifierKind::Ipv4Address, "ipv4_address", "IPv4 addresses", true, {}, ""},
    {IdentifierKind::Ipv6Address, "ipv6_address", "IPv6 addresses", true, {}, ""},
    {IdentifierKind::Ssid, "ssid", "Wireless network names (SSIDs)", false, SSID_FIELDS, "network"},
    {IdentifierKind::Bssid, "bssid", "Access point addresses (BSSIDs)", true, BSSID_FIELDS, ""},
    {IdentifierKind::UserName, "user_name", "User names and user folders", false, USER_FIELDS, "user"},
    {IdentifierKind::ComputerName, "computer_name", "Computer names", false, COMPUTER_FIELDS, "computer"},
    {IdentifierKind::DomainName, "domain_name", "Domain names", false, DOMAIN_FIELDS, "domain"},
};

// Values that name nothing in particular: firmware fill-ins, default accounts, words of the system.
constexpr std::string_view COMMON_VALUES[] = {"true",
                                              "false",
                                              "yes",
                                              "none",
                                              "null",
                                              "unknown",
                                              "not available",
                                              "n/a",
                                              "default",
                                              "system",
                                              "root",
                                              "admin",
                                              "administrator",
                                              "user",
                                              "guest",
                                              "public",
                                              "localhost",
                                              "localdomain",
                                              "workgroup",
                                              "(none)",
                                              "(unknown)",
                                              "default string",
                                              "to be filled by o.e.m.",
                                              "system serial number",
                                              "not specified",
                                              "not applicable",
                                              "chassis serial number",
                                              "base board serial number",
                                              "0123456789",
                                              "123456789",
                                              "empty",
                                              "invalid",
                                              "local",
                                              "all users",
                                              "default user",
                                              "desktop.ini",
                                              "shared",
                                              "nobody",
                                              "unset",
                                              "not present",
                                              "not supported",
                                              "disconnected",
                                              "connected",
                                              "enabled",
                                              "disabled",
                                              "off",
                                              "on"};

}  // namespace redactor_table

std::span<const IdentifierKindRow> identifier_kinds() {
    return redactor_table::KINDS;
}

const IdentifierKindRow& identifier_kind_row(IdentifierKind kind) {
    for (const auto& row : redactor_table::KINDS) {
        if (row.kind == kind) return row;
    }
    // A kind without a row gets the first one, so the returned reference is valid for any
    // argument.
    return redactor_table::KINDS[0];
}

namespace redactor_text {

// Passing a negative char to the cctype functions is undefined, so bytes outside ASCII go through
// unsigned char first, here and in the helpers below.
bool alnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
bool hex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}
char lower_char(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
// Works byte by byte and keeps the length, which replace_locked depends on: a position found in
// the lowered text is used as it is in the input.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower_char);
    return out;
}
std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return out;
}
// Returns a view into the caller's text, so it lives no longer than that text. Text of white space
// alone gives an empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}
// "Serial Number", "serial_number" and "SerialNumber" are one field.
std::string field_key(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c != ' ' && c != '_' && c != '-' && c != '.') out.push_back(lower_char(c));
    }
    return out;
}

// Past the end this gives a NUL, which is no digit, hex digit, letter or separator. The matchers
// below can therefore look ahead without checking bounds, and text that is cut short simply fails
// to match.
char at(std::string_view s, std::size_t i) {
    return i < s.size() ? s[i] : '\0';
}

// The length of a UUID at i (8-4-4-4-12 hex digits), else 0.
std::size_t uuid_at(std::string_view s, std::size_t i) {
    static constexpr std::array<std::size_t, 5> groups = {8, 4, 4, 4, 12};
    std::size_t p = i;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t k = 0; k < groups[g]; ++k, ++p) {
            if (!hex(at(s, p))) return 0;
        }
        if (g + 1 < groups.size()) {
            if (at(s, p) != '-') return 0;
            ++p;
        }
    }
    // A full match covers 36 characters, 32 digits and 4 hyphens. A letter or digit right after
    // them means the run is longer than a UUID, so it is refused whole instead of being cut.
    return alnum(at(s, p)) ? 0 : p - i;
}

// The length of a MAC address at i (six pairs of hex digits joined by ':' or by '-'), else 0.
std::size_t mac_at(std::string_view s, std::size_t i) {
    // The first separator sets the style for the whole address, so a mix such as "00:11-22" is
    // refused. Pair g starts at i + 3 * g: the last one is at i + 15 and the address ends at i +
    // 17.
    const char separator = at(s, i + 2);
    if (separator != ':' && separator != '-') return 0;
    for (std::size_t g = 0; g < 6; ++g) {
        const auto p = i + g * 3;
        if (!hex(at(s, p)) || !hex(at(s, p + 1))) return 0;
        if (g < 5 && at(s, p + 2) != separator) return 0;
    }
    const auto end = i + 17;
    if (alnum(at(s, end))) return 0;
    if ((at(s, end) == ':' || at(s, end) == '-') && hex(at(s, end + 1))) return 0;  // a longer hex run
    return 17;
}

// Gives the length of a dotted IPv4 address at i, else 0. Only the text from i onwards is
// examined, so callers check the character before it.
std::size_t ipv4_at(std::string_view s, std::size_t i) {
    std::size_t p = i;
    for (int octet = 0; octet < 4; ++octet) {
        std::size_t digits = 0;
        int value = 0;
        // Reads up to four digits so that a group like "1234" is seen to be too long and refused
        // below, while the value stays far from overflowing an int.
        while (digit(at(s, p)) && digits < 4) {
            value = value * 10 + (at(s, p) - '0');
            ++p, ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return 0;
        if (octet < 3) {
            if (at(s, p) != '.') return 0;
            ++p;
        }
    }
    // "1.2.3.4.5" is refused because another number follows the last dot, but "1.2.3.4." at the
    // end of a sentence matches with length 7.
    if (alnum(at(s, p)) || (at(s, p) == '.' && digit(at(s, p + 1)))) return 0;
    return p - i;
}

// Gives the length of an IPv6 address at i, else 0. It first takes the longest run of hex digits
// and colons, then checks that run as a whole.
std::size_t ipv6_at(std::string_view s, std::size_t i) {
    std::size_t p = i;
    while (hex(at(s, p)) || at(s, p) == ':') ++p;
    auto candidate = s.substr(i, p - i);
    // A colon that ends a sentence or a label is not part of the address.
    if (candidate.size() > 2 && candidate.back() == ':' && candidate[candidate.size() - 2] != ':') {
        candidate.remove_suffix(1);
        --p;
    }
    if (alnum(at(s, p)) || at(s, p) == '.') return 0;
    const auto colons = static_cast<std::size_t>(std::count(candidate.begin(), candidate.end(), ':'));
    const auto double_colon = candidate.find("::");
    if (colons < 2 || colons > 7) return 0;
    // Eight groups written out need seven colons; fewer are accepted only with a "::" that stands
    // for the missing groups. A time such as "12:30:45" has two colons and no "::", so it is not
    // taken for an address.
    if (double_colon == std::string_view::npos && colons != 7) return 0;
    if (double_colon != std::string_view::npos &&
        candidate.find("::", double_colon + 1) != std::string_view::npos)
        return 0;
    // The variable group counts the digits since the last colon, at most four, and digits counts
    // them over the whole candidate. Asking for two digits in all leaves out "::" and "::1", while
    // "fe80::1" passes with five.
    std::size_t group = 0, digits = 0;
    for (const char c : candidate) {
        if (c == ':') {
            group = 0;
        } else {
            if (++group > 4) return 0;
            ++digits;
        }
    }
    if (digits < 2) return 0;
    return candidate.size();
}

// The user's folder name after "/home/", "/Users/" or "C:\Users\" at i: (start, length), else (0, 0).
std::pair<std::size_t, std::size_t> user_folder_at(std::string_view s, std::size_t i) {
    std::size_t start = 0;
    // compare limits the length to what is left of the text, so a short tail is simply unequal,
    // but it throws if i lies beyond the end. Callers pass an i inside the text.
    if (s.compare(i, 6, "/home/") == 0) {
        start = i + 6;
    } else if (s.compare(i, 7, "/Users/") == 0) {
        start = i + 7;
    } else if (std::isalpha(static_cast<unsigned char>(at(s, i))) && at(s, i + 1) == ':') {
        std::size_t p = i + 2;
        // Takes one or more slashes of either kind, so a path whose backslashes are doubled by
        // escaping, "C:\\Users\\ada", matches just as "C:\Users\ada" does.
        const auto separators = [&] {
            const auto from = p;
            while (at(s, p) == '\\' || at(s, p) == '/') ++p;
            return p > from;
        };
        if (!separators()) return {0, 0};
        if (lower(s.substr(p, 5)) != "users") return {0, 0};
        p += 5;
        if (!separators()) return {0, 0};
        start = p;
    } else {
        return {0, 0};
    }
    std::size_t end = start;
    // Besides separators and quotes, white space and control characters end the name. Dots at its
    // end are then dropped, so "/home/ada." gives "ada". A path that stops after "/home/" gives
    // length 0, which the scan treats as no match.
    static constexpr std::string_view stops = "\\/\"'<>|:*?,;()[]{}";
    while (end < s.size() && stops.find(s[end]) == std::string_view::npos &&
           !std::isspace(static_cast<unsigned char>(s[end])) && static_cast<unsigned char>(s[end]) >= 0x20)
        ++end;
    while (end > start && s[end - 1] == '.') --end;
    return {start, end - start};
}

// A JSON string at i (which holds the opening quote): its unescaped content and where it ends.
std::pair<std::string, std::size_t> quoted_at(std::string_view s, std::size_t i) {
    std::string out;
    std::size_t p = i + 1;
    while (p < s.size() && s[p] != '"') {
        if (s[p] == '\\' && p + 1 < s.size()) {
            ++p;
            // An escaped quote or backslash yields the character itself, so an escaped quote does
            // not end the string.
            out.push_back(s[p] == 'n' ? '\n' : s[p] == 't' ? '\t' : s[p]);
        } else {
            out.push_back(s[p]);
        }
        ++p;
    }
    // Without a closing quote the end is npos and the content is all that was left, so a caller
    // has to check the end before it reads on.
    return {out, p < s.size() ? p + 1 : std::string_view::npos};
}

// Decides whether the text before a ':' or '=' can be a field label. At least one letter is
// required, so the "12" of "12:30" is refused, and other punctuation or more than 40 characters
// marks ordinary text.
bool plausible_label(std::string_view label) {
    if (label.empty() || label.size() > 40) return false;
    bool letters = false;
    for (const char c : label) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            letters = true;
        } else if (!digit(c) && c != ' ' && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return letters;
}

}  // namespace redactor_text

using namespace redactor_text;

// Gives the table row that lists the field, or null for a name no kind uses. Rows are static, so
// the pointer stays valid.
const IdentifierKindRow* kind_of_field(std::string_view field_name) {
    const auto key = field_key(field_name);
    for (const auto& row : redactor_table::KINDS) {
        if (std::find(row.fields.begin(), row.fields.end(), key) != row.fields.end()) return &row;
    }
    return nullptr;
}

namespace redactor_values {

bool shaped(IdentifierKind kind) {
    return identifier_kind_row(kind).found_by_shape;
}

// Whether a value of a kind found by name could identify the machine or the person.
bool identifying_name(IdentifierKind kind, std::string_view value) {
    if (value.size() < 3 || value.size() > 128) return false;
    const auto low = lower(value);
    // The comparison is with the lowered value, so entries of COMMON_VALUES must be in lower case.
    // Replacing such a word would change ordinary text everywhere it occurs.
    for (const auto common : redactor_table::COMMON_VALUES) {
        if (low == common) return false;
    }
    if (std::none_of(value.begin(), value.end(), alnum)) return false;
    // Refuses fill-ins made of one repeated character, such as "xxxxxxxx", whatever their length.
    if (std::all_of(value.begin(), value.end(), [&](char c) { return c == value.front(); })) return false;
    // A short number is a figure of some other text far more often than it is this serial number.
    if (std::all_of(value.begin(), value.end(), digit) && value.size() < 8) return false;
    (void)kind;
    return true;
}

// Keeps only the hex digits, in lower case: "AA-BB-CC-00-11-22" becomes "aabbcc001122". The length
// is not checked here; add_known_locked does that before it uses the result.
std::string canonical_mac(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (hex(c)) out.push_back(lower_char(c));
    }
    return out;
}

// The first argument must hold twelve characters, since the loop takes six pairs from it. A NUL
// separator stands for the spelling without separators.
std::string mac_text(const std::string& twelve_hex, char separator) {
    if (separator == '\0') return twelve_hex;
    std::string out;
    for (std::size_t i = 0; i < 12; i += 2) {
        if (i > 0) out.push_back(separator);
        out += twelve_hex.substr(i, 2);
    }
    return out;
}

std::string ipv4_placeholder(std::size_t n) {
    static constexpr std::array<std::string_view, 3> ranges = {"192.0.2.", "198.51.100.", "203.0.113."};
    const auto range = (n - 1) / 254;
    if (range < ranges.size()) return std::string(ranges[range]) + std::to_string((n - 1) % 254 + 1);
    const auto rest = n - 1 - ranges.size() * 254;  // the benchmarking range beyond that
    return "198.18." + std::to_string(rest / 254 % 256) + "." + std::to_string(rest % 254 + 1);
}

// Pads with zeros to at least the width and lets longer numbers grow: 26 gives "001a" at width 4
// and "1a" at width 1.
std::string hex_number(std::size_t n, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*zx", width, n);
    return buffer;
}

}  // namespace redactor_values

using namespace redactor_values;

bool Redactor::identifying_shape(IdentifierKind kind, std::string_view value) const {
    const auto low = lower(value);
    // Refusing placeholders already handed out lets redacted text be scanned again without its
    // placeholders being learned and replaced in turn. The program's own addresses are refused
    // here too, before the checks by kind.
    if (placeholders_.count(low) > 0 || program_own_.count(low) > 0) return false;
    switch (kind) {
        case IdentifierKind::Uuid:
            if (std::all_of(low.begin(), low.end(), [](char c) { return c == '0' || c == '-'; }))
                return false;
            // Device setup classes share the node 08002be10318: every Windows machine has them.
            return !low.ends_with("08002be10318");
        case IdentifierKind::MacAddress:
        case IdentifierKind::Bssid: {
            const auto mac = canonical_mac(value);
            // All zeros means no address and all ones is broadcast; neither belongs to one network
            // card.
            return mac != "000000000000" && mac != "ffffffffffff";
        }
        case IdentifierKind::Ipv4Address: {
            // stoi throws on text that does not start with a number, so a value given for this
            // kind has to be an address. The scan passes only what ipv4_at has accepted. The limit
            // of 224 also takes in the broadcast address 255.255.255.255.
            const auto first = std::stoi(std::string(value.substr(0, value.find('.'))));
            if (first == 0 || first == 127 || first >= 224) return false;  // unspecified, loopback, multicast
            return true;
        }
        case IdentifierKind::Ipv6Address:
            // The unspecified and loopback addresses and the multicast ones starting with "ff0"
            // are shared by all machines. Link-local addresses such as fe80::1 count as
            // identifying.
            return low != "::" && low != "::1" && !low.starts_with("ff0") &&
                   std::any_of(low.begin(), low.end(), [](char c) { return c != '0' && c != ':'; });
        default:
            return identifying_name(kind, value);
    }
}

void Redactor::add_known(IdentifierKind kind, std::string_view value) {
    std::lock_guard lock(mutex_);
    add_known_locked(kind, value);
}

void Redactor::add_field(std::string_view field_name, std::string_view value) {
    std::lock_guard lock(mutex_);
    add_field_locked(field_name, value);
}

void Redactor::add_field_locked(std::string_view field_name, std::string_view value) {
    // A field that no kind lists is ignored, so callers can pass every label they come across.
    // White space goes before the quotes, because the quotes are looked for only at the two ends.
    const auto* row = kind_of_field(field_name);
    if (row == nullptr) return;
    value = trim(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    // Shaped fields are found by their shape wherever they are; a named one may hold something else.
    if (row->found_by_shape && row->kind != IdentifierKind::Bssid) {
        // scan_locked can come back here for a label inside the value, but then with only the text
        // after that label, so the recursion ends.
        scan_locked(value);
        return;
    }
    if (row->kind == IdentifierKind::Bssid) {
        // The whole value has to be one address. An empty value passes as well, since 0 equals its
        // size, and add_known_locked then drops it.
        if (mac_at(value, 0) == value.size()) add_known_locked(IdentifierKind::Bssid, value);
        return;
    }
    add_known_locked(row->kind, value);
}

void Redactor::add_variant_locked(IdentifierKind kind, std::string_view value, std::string canonical,
                                  char separator) {
    // The first entry for a spelling wins. An address the scan has learned as a MAC address keeps
    // that kind when a BSSID label names it later. The placeholder starts empty and is made on
    // first use.
    const auto low = lower(value);
    if (known_.count(low) > 0 || placeholders_.count(low) > 0) return;
    known_.emplace(low, Known{kind, std::string(value), std::move(canonical), separator, {}});
}

// Makes the placeholder on the first call and returns the same one afterwards. Numbers therefore
// follow the order in which values are first replaced, not the order in which they were learned.
const std::string& Redactor::placeholder_of_locked(Known& known) {
    if (!known.placeholder.empty()) return known.placeholder;
    // A placeholder that some original also is would make the two one value: the counter skips it.
    const auto unused = [this](const std::string& candidate) {
        const auto low = lower(candidate);
        return known_.count(low) == 0 && program_own_.count(low) == 0;
    };
    if (!known.canonical.empty()) {
        // The spellings of one MAC address share this entry, which holds twelve digits without
        // separators. "aa:bb:cc:00:11:22" and "aa-bb-cc-00-11-22" so become the same new address,
        // each with its own separator, and a reader can still see that they are one device.
        auto& shared = canonical_["mac:" + known.canonical];
        while (shared.empty() || !unused(mac_text(shared, ':')))
            shared = next_placeholder_locked(known.kind, known.original);
        known.placeholder = mac_text(shared, known.separator);
    } else {
        auto candidate = next_placeholder_locked(known.kind, known.original);
        while (!unused(candidate)) candidate = next_placeholder_locked(known.kind, known.original);
        known.placeholder = std::move(candidate);
    }
    // Stored in lower case because the checks that keep placeholders from being learned look them
    // up that way.
    placeholders_.insert(lower(known.placeholder));
    return known.placeholder;
}

std::string Redactor::next_placeholder_locked(IdentifierKind kind, std::string_view value) {
    // MAC addresses and BSSIDs draw on one counter because their placeholders have the same form.
    // With separate counters the first of each would both become 02:00:5e:00:00:01.
    const auto n = ++counters_[kind == IdentifierKind::Bssid ? IdentifierKind::MacAddress : kind];
    switch (kind) {
        case IdentifierKind::Uuid:
            return "00000000-0000-4000-8000-" + hex_number(n, 12);
        case IdentifierKind::Ipv4Address:
            return ipv4_placeholder(n);
        case IdentifierKind::Ipv6Address:
            // For n = 26 this gives "2001:db8::1a", within the prefix reserved for documentation.
            return "2001:db8::" + hex_number(n, 1);
        case IdentifierKind::MacAddress:
        case IdentifierKind::Bssid:
            // The remainder keeps the number to four digits, so the text always has the twelve
            // characters mac_text needs: n = 26 gives "02005e00001a".
            return "02005e00" + hex_number(n % 0x10000, 4);
        case IdentifierKind::SerialNumber: {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "SN%06zu", n);
            return buffer;
        }
        default: {
            // A value without lower-case letters gets an upper-case placeholder: computer name
            // "ADA-NB" becomes "COMPUTER1" and "ada-nb" becomes "computer1". A value of digits
            // alone counts as upper case too.
            const bool upper_case = std::none_of(value.begin(), value.end(), [](char c) {
                return std::islower(static_cast<unsigned char>(c));
            });
            auto text = std::string(identifier_kind_row(kind).placeholder_stem) + std::to_string(n);
            return upper_case ? upper(text) : text;
        }
    }
}

// The one place where values enter the table, whether they come from a scan, a field or a caller.
// Values that are empty, refused by identifying_shape or already known change nothing.
void Redactor::add_known_locked(IdentifierKind kind, std::string_view value) {
    value = trim(value);
    if (value.empty()) return;
    if (kind == IdentifierKind::UserName) {
        // "DOMAIN\user": the domain (or the computer) and the user.
        if (const auto slash = value.rfind('\\'); slash != std::string_view::npos) {
            // "LAB\ada" adds the domain "LAB" and goes on with the user "ada". The inner call has
            // another kind, so it does not split again, and the mutex stays held throughout.
            add_known_locked(IdentifierKind::DomainName, value.substr(0, slash));
            value = value.substr(slash + 1);
        }
    }
    if (!identifying_shape(kind, value) || known_.count(lower(value)) > 0) return;
    if (kind == IdentifierKind::MacAddress || kind == IdentifierKind::Bssid) {
        const auto mac = canonical_mac(value);
        if (mac.size() != 12) return;
        // All three spellings are added at once, so an address seen with colons is also replaced
        // where another tool prints it with hyphens or as twelve bare digits.
        for (const char separator : {':', '-', '\0'})
            add_variant_locked(kind, mac_text(mac, separator), mac, separator);
        return;
    }
    add_variant_locked(kind, value, {}, '\0');
}

// Learns the value if need be and gives its placeholder. A value that is refused, such as
// "localhost" for a computer name, comes back unchanged, with its white space.
std::string Redactor::placeholder(IdentifierKind kind, std::string_view value) {
    std::lock_guard lock(mutex_);
    add_known_locked(kind, value);
    const auto it = known_.find(lower(trim(value)));
    return it == known_.end() ? std::string(value) : placeholder_of_locked(it->second);
}

// Marks addresses the program itself asks about as its own, so that they stay readable in the
// answers. Names are not marked, only UUIDs, MAC addresses and IP addresses.
void Redactor::add_question(std::string_view text) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A match may start only where the previous character is no letter or digit, otherwise the
        // tail of a longer word would be read as an address.
        if (i > 0 && (alnum(text[i - 1]))) continue;
        std::size_t length = 0;
        if (const auto n = uuid_at(text, i)) {
            length = n;
        } else if (const auto m = mac_at(text, i)) {
            length = m;
        } else if (i == 0 || text[i - 1] != '.') {
            length = ipv4_at(text, i);
            if (length == 0 && (i == 0 || text[i - 1] != ':')) length = ipv6_at(text, i);
        }
        if (length == 0) continue;
        const auto low = lower(text.substr(i, length));
        // An address learned before this question is left as an identifier and goes on being
        // replaced, which is why the order of questions and scans matters.
        if (known_.count(low) == 0 && placeholders_.count(low) == 0) program_own_.insert(low);
        // One less than the length, because the loop adds one itself.
        i += length - 1;
    }
    // Has to follow the loop: the addresses in this text are in program_own_ by now, so this scan
    // does not learn them.
    scan_locked(text);  // user folders in a path asked about are the user's all the same
}

void Redactor::scan(std::string_view input) {
    std::lock_guard lock(mutex_);
    scan_locked(input);
}

void Redactor::scan(const nlohmann::ordered_json& value) {
    std::lock_guard lock(mutex_);
    scan_json_locked(value);
}

// Goes through the text twice: first character by character for values known by their shape, then
// line by line for values known by their label. Nothing is replaced here, known_ only grows.
void Redactor::scan_locked(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char before = i > 0 ? s[i - 1] : '\0';
        if (alnum(before)) continue;
        // Tried before the hex test because a path starts with a slash or any drive letter. The
        // loop moves on by one character only, so the rest of the path is scanned as well.
        if (const auto [start, length] = user_folder_at(s, i); length > 0) {
            add_known_locked(IdentifierKind::UserName, s.substr(start, length));
            continue;
        }
        if (!hex(s[i])) continue;
        // The character before i guards against matching the tail of something longer. In
        // "00:11:22:33:44:55:66" mac_at refuses the start because a seventh pair follows, and the
        // check for ':' keeps the last six pairs from matching. The dot does the same for
        // "1.2.3.4.5".
        if (const auto n = uuid_at(s, i)) {
            add_known_locked(IdentifierKind::Uuid, s.substr(i, n));
            i += n - 1;
        } else if (const auto m = before == ':' || before == '-' ? 0 : mac_at(s, i)) {
            add_known_locked(IdentifierKind::MacAddress, s.substr(i, m));
            i += m - 1;
        } else if (const auto v4 = before == '.' ? 0 : ipv4_at(s, i)) {
            add_known_locked(IdentifierKind::Ipv4Address, s.substr(i, v4));
            i += v4 - 1;
        } else if (const auto v6 = before == ':' ? 0 : ipv6_at(s, i)) {
            add_known_locked(IdentifierKind::Ipv6Address, s.substr(i, v6));
            i += v6 - 1;
        }
    }
    // The values of identifying labels, line by line: "Label : value", "KEY=value", "\"key\": \"value\"".
    std::size_t line_start = 0;
    while (line_start < s.size()) {
        auto line_end = s.find('\n', line_start);
        if (line_end == std::string_view::npos) line_end = s.size();
        const auto line = s.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        // A line with a quote is read as JSON-like text, pair by pair, so several pairs on one
        // line are all found. It does not need to be valid JSON.
        if (line.find('"') != std::string_view::npos) {
            for (std::size_t q = line.find('"'); q != std::string_view::npos;) {
                const auto [key, after_key] = quoted_at(line, q);
                // The quote is never closed on this line, so no further pair can be told apart.
                if (after_key == std::string_view::npos) break;
                auto p = after_key;
                while (p < line.size() && line[p] == ' ') ++p;
                if (p < line.size() && line[p] == ':') {
                    ++p;
                    while (p < line.size() && line[p] == ' ') ++p;
                    if (p < line.size() && line[p] == '"') {
                        const auto [value, after_value] = quoted_at(line, p);
                        // Added before the end is checked, so a value cut off at the end of the
                        // line is still learned.
                        add_field_locked(key, value);
                        if (after_value == std::string_view::npos) break;
                        // Goes on after the value, so that its closing quote is not taken for the
                        // start of the next key.
                        q = line.find('"', after_value);
                        continue;
                    }
                }
                // Not a key with a string value: the next quoted text is tried as a key. In a line
                // like "a", "b": "c" the first string is passed over and the pair after it is
                // found.
                q = line.find('"', after_key);
            }
            continue;
        }
        const auto separator = line.find_first_of(":=");
        if (separator == std::string_view::npos) continue;
        // Only the first ':' or '=' separates, so an address after it keeps its own colons. In
        // "Physical Address. . . : 00-11-22-33-44-55" the dots stay in the label, where
        // plausible_label allows them and field_key drops them.
        const auto label = trim(line.substr(0, separator));
        if (!plausible_label(label)) continue;
        add_field_locked(label, line.substr(separator + 1));
    }
}

void Redactor::scan_json_locked(const nlohmann::ordered_json& value) {
    if (value.is_string()) {
        scan_locked(value.get_ref<const std::string&>());
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            // Keys are scanned as well, since an object can be keyed by an address or a path.
            scan_locked(key);
            // A string is looked at twice: here under the name of its key, which finds names and
            // serial numbers, and then as plain text by the recursive call.
            if (member.is_string()) add_field_locked(key, member.get_ref<const std::string&>());
            scan_json_locked(member);
        }
    } else if (value.is_array()) {
        for (const auto& item : value) scan_json_locked(item);
    }
}

std::string Redactor::replace_locked(std::string_view input) {
    if (known_.empty() || input.empty()) return std::string(input);
    const auto low = lower(input);
    struct Match {
        std::size_t pos, length;
        // Points into known_. Making placeholders adds no entry to that table, so the pointers
        // hold until the replacing is done.
        Known* known;
    };
    std::vector<Match> matches;
    for (auto& [key, known] : known_) {
        for (auto pos = low.find(key); pos != std::string::npos; pos = low.find(key, pos + 1)) {
            const auto end = pos + key.size();
            // A key must not touch a further letter or digit, so "ada" is replaced in
            // "/home/ada/x" but not in "canada". Where the key itself begins or ends with
            // punctuation, that side needs no check.
            const bool starts_word = !alnum(key.front()) || pos == 0 || !alnum(input[pos - 1]);
            const bool ends_word = !alnum(key.back()) || end >= input.size() || !alnum(input[end]);
            if (starts_word && ends_word) matches.push_back({pos, key.size(), &known});
        }
    }
    if (matches.empty()) return std::string(input);
    // At one position the longest match comes first, so with both "ada" and "ada-nb" known,
    // "ada-nb" is replaced as a whole, and the shorter match is skipped because it starts before
    // the copied position.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.pos != b.pos ? a.pos < b.pos : a.length > b.length;
    });
    std::string out;
    out.reserve(input.size());
    std::size_t copied = 0;
    for (const auto& match : matches) {
        if (match.pos < copied) continue;  // inside a longer match
        out.append(input.substr(copied, match.pos - copied));
        const auto occurrence = input.substr(match.pos, match.length);
        // The placeholder follows the occurrence's case where it has one: "ADA-NB" and "ada-nb" differ.
        const bool has_upper = std::any_of(occurrence.begin(), occurrence.end(), [](char c) {
            return std::isupper(static_cast<unsigned char>(c));
        });
        const bool has_lower = std::any_of(occurrence.begin(), occurrence.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c));
        });
        const auto& placeholder = placeholder_of_locked(*match.known);
        // With "user1" stored, "ADA" becomes "USER1" and "ada" becomes "user1". Mixed case, or no
        // letters at all, takes the placeholder as it is stored.
        out += has_upper && !has_lower   ? upper(placeholder)
               : has_lower && !has_upper ? lower(placeholder)
                                         : placeholder;
        copied = match.pos + match.length;
    }
    out.append(input.substr(copied));
    return out;
}

nlohmann::ordered_json Redactor::replace_json_locked(const nlohmann::ordered_json& value) {
    if (value.is_string()) return replace_locked(value.get_ref<const std::string&>());
    if (value.is_object()) {
        auto out = nlohmann::ordered_json::object();
        // Keys go through the same replacement as values, so a key that holds an identifier still
        // agrees with the places that mention it. Members keep their order.
        for (const auto& [key, member] : value.items())
            out[replace_locked(key)] = replace_json_locked(member);
        return out;
    }
    if (value.is_array()) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& item : value) out.push_back(replace_json_locked(item));
        return out;
    }
    // Numbers, booleans and null are copied as they are, just as the scan passes over them.
    return value;
}

std::string Redactor::text(std::string_view input) {
    std::lock_guard lock(mutex_);
    // The whole input is scanned before anything is replaced, so a name that is only labelled in
    // the last line is also replaced where it stands in the first.
    scan_locked(input);
    return replace_locked(input);
}

nlohmann::ordered_json Redactor::json(const nlohmann::ordered_json& value) {
    std::lock_guard lock(mutex_);
    // Scans the whole tree first for the same reason: a value learned in one member is replaced in
    // the members before it too.
    scan_json_locked(value);
    return replace_json_locked(value);
}

// Lists each known spelling with its placeholder, so a MAC address appears three times. Entries
// that no text has used yet get their placeholder here, which uses up numbers and changes the
// Redactor.
std::vector<std::pair<std::string, std::string>> Redactor::replacements() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [key, known] : known_) out.emplace_back(known.original, placeholder_of_locked(known));
    return out;
}

}  // namespace pexlo::redact
