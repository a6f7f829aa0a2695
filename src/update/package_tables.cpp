// The tables package managers print: `winget upgrade` on Windows; `apt list --upgradable`,
// `flatpak remote-ls --updates` and `snap refresh --list` on Linux.
#include <algorithm>
#include <optional>

#include "probe/text.h"
#include "update/update_scan.h"

namespace pexlo::update {

namespace {

// A line addressed by characters (code points), as winget lines up its columns.
class Columns {
  public:
    // Notes the byte where each character starts. In UTF-8 the bytes that continue a character
    // have 10 as their top bits, so "é1" (C3 A9 31) gives starts 0 and 2 and a size of 2. The line
    // itself is not copied and must outlive this object.
    explicit Columns(std::string_view line) : line_(line) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) starts_.push_back(i);
        }
    }
    std::size_t size() const { return starts_.size(); }
    // Characters [from, to), trimmed; to beyond the end means the end.
    std::string cut(std::size_t from, std::size_t to) const {
        // A row shorter than its header gives empty cells for the columns it does not reach.
        if (from >= size() || from >= to) return "";
        const std::size_t begin = starts_[from];
        const std::size_t end = to >= size() ? line_.size() : starts_[to];
        return probe::trim(line_.substr(begin, end - begin));
    }
    // The character position of a part, or nullopt.
    std::optional<std::size_t> find(std::string_view part) const {
        // The search works on bytes and the loop turns the hit into a character position: in "é
        // Id" the part "Id" is at byte 3 but at character 2.
        const auto at = line_.find(part);
        if (at == std::string_view::npos) return std::nullopt;
        std::size_t index = 0;
        while (index < starts_.size() && starts_[index] < at) ++index;
        return index;
    }

  private:
    std::string_view line_;
    std::vector<std::size_t> starts_;
};

// "^\s*Name\s+Id\s+Version\s+Available"
bool is_header(std::string_view line) {
    std::size_t at = 0;
    // Skips blanks and returns how many there were, so the same helper serves for optional and for
    // required gaps.
    const auto blanks = [&] {
        const std::size_t from = at;
        while (at < line.size() && probe::is_space(line[at])) ++at;
        return at - from;
    };
    // Moves on only after a match. The position never passes the end of the line, so a line that
    // is too short simply fails to match.
    const auto word = [&](std::string_view expected) {
        if (line.substr(at, expected.size()) != expected) return false;
        at += expected.size();
        return true;
    };
    blanks();
    // The && chain runs from left to right and each part moves the position, so its order is the
    // order of the words in the header.
    return word("Name") && blanks() > 0 && word("Id") && blanks() > 0 && word("Version") && blanks() > 0 &&
           word("Available");
}

// The parts between the separators, empty ones included.
std::vector<std::string_view> split_fields(std::string_view text, char separator) {
    // "a,,b" gives "a", "" and "b", and an empty text gives one empty part. The parts point into
    // the text passed in and are valid only as long as it is.
    std::vector<std::string_view> fields;
    for (;;) {
        const auto at = text.find(separator);
        fields.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return fields;
        text.remove_prefix(at + 1);
    }
}

bool says_nothing_to_upgrade(std::string_view output) {
    // The phrases below are in lower case, so the output is lowered once to match them in any
    // capitals.
    const std::string lowered = probe::lower(output);
    for (std::string_view phrase : {"no upgrade found", "no upgrades found", "no available upgrade found",
                                    "no available upgrades found", "no installed package"}) {
        if (lowered.find(phrase) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::vector<SoftwareItem> parse_winget_upgrade(std::string_view output, int exit_code) {
    // A progress animation rewrites its line after carriage returns: only the last state counts.
    std::vector<std::string_view> lines;
    for (std::string_view line : probe::split_lines(output)) {
        // "  -\rName  Id" becomes "Name  Id"; without this the leftovers would hide the header or
        // shift its columns.
        if (const auto last = line.rfind('\r'); last != std::string_view::npos) line.remove_prefix(last + 1);
        lines.push_back(line);
    }
    std::size_t header = 0;
    while (header < lines.size() && !is_header(lines[header])) ++header;
    // Without a table, either a zero exit code or a known phrase means that there is nothing to
    // upgrade; anything else is an error, not an empty list.
    if (header == lines.size()) {
        if (exit_code == 0 || says_nothing_to_upgrade(output)) return {};
        throw ScanError("Software check failed: winget output could not be read");
    }
    const Columns head(lines[header]);
    // The three words can be read without a test, as is_header has just matched them in this line.
    const std::size_t id = *head.find("Id");
    const std::size_t version = *head.find("Version");
    const std::size_t available = *head.find("Available");
    // Without a Source column the largest position is used, which cut() takes as the end of the
    // line.
    const std::size_t end = head.find("Source").value_or(static_cast<std::size_t>(-1));

    std::vector<SoftwareItem> items;
    // Starts two lines down to pass the header and the rule beneath it.
    for (std::size_t i = header + 2; i < lines.size(); ++i) {
        if (probe::trim_view(lines[i]).empty()) break;
        const Columns row(lines[i]);
        if (row.size() < available) break;  // the closing "n upgrades available." line
        // The cells are filled by position, so their order here must follow the order of
        // SoftwareItem's fields.
        items.push_back({row.cut(0, id), row.cut(id, version), row.cut(version, available), row.cut(available, end)});
    }
    return items;
}

bool is_security_suite(std::string_view suites) {
    // One package can come from several suites: "jammy-updates,jammy-security" counts as security
    // because one of them does.
    for (std::string_view suite : split_fields(suites, ',')) {
        if (suite.find("-security") != std::string_view::npos) return true;
    }
    return false;
}

// "openssl/jammy-security 3.0.2 amd64 [upgradable from: 3.0.1]" gives the name openssl, 3.0.2 as
// available, 3.0.1 as current and jammy-security as origin, marked as a security update.
std::vector<SoftwareItem> parse_apt_upgradable(std::string_view output) {
    std::vector<SoftwareItem> items;
    for (std::string_view line : probe::split_lines(output)) {
        const auto words = probe::split_words(line);
        // "name/suite version arch [upgradable from: old]"; "Listing..." and notes have no such shape.
        if (words.size() < 3) continue;
        const auto slash = words[0].find('/');
        if (slash == std::string_view::npos || slash == 0 || words[0].find(':') != std::string_view::npos) continue;
        SoftwareItem item;
        item.name = std::string(words[0].substr(0, slash));
        item.id = item.name;
        item.available = std::string(words[1]);
        item.source = "apt";
        item.origin = std::string(words[0].substr(slash + 1));
        item.security = is_security_suite(item.origin);
        static constexpr std::string_view FROM = "[upgradable from: ";
        if (const auto from = line.find(FROM); from != std::string_view::npos) {
            auto old = line.substr(from + FROM.size());
            // Without a closing bracket the rest of the line is taken.
            old = old.substr(0, old.find(']'));
            item.current = probe::trim(old);
        }
        items.push_back(std::move(item));
    }
    // Security updates come first; within both groups apt's own order is kept.
    std::stable_partition(items.begin(), items.end(), [](const SoftwareItem& item) { return item.security; });
    return items;
}

std::vector<SoftwareItem> parse_flatpak_updates(std::string_view output) {
    std::vector<SoftwareItem> items;
    for (std::string_view line : probe::split_lines(output)) {
        if (probe::trim_view(line).empty()) continue;
        std::vector<std::string> fields;
        // Empty fields are kept, so each value stays at its column's position.
        for (std::string_view field : split_fields(line, '\t')) fields.push_back(probe::trim(field));
        // name, application, version, branch, origin; a line without the application is no ref.
        if (fields.size() < 2 || fields[1].empty()) continue;
        // Pads a short line with empty strings so that the indexes up to 4 exist; it comes after
        // the size test above, which needs the real count.
        fields.resize(5);
        SoftwareItem item;
        item.name = fields[0].empty() ? fields[1] : fields[0];
        item.id = fields[1];
        // With no version given, the branch stands in for it, such as "stable".
        item.available = !fields[2].empty() ? fields[2] : fields[3];
        item.source = "flatpak";
        item.origin = fields[4];
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<SoftwareItem> parse_snap_refresh_list(std::string_view output) {
    std::vector<SoftwareItem> items;
    // The column's place is taken from the header and counted in words; without such a column the
    // origin is left unset.
    std::optional<std::size_t> publisher;
    bool table = false;
    for (std::string_view line : probe::split_lines(output)) {
        const auto words = probe::split_words(line);
        // Lines before the header are dropped, so an output without a table gives an empty list.
        if (!table) {
            if (words.size() >= 2 && words[0] == "Name" && words[1] == "Version") {
                table = true;
                const auto at = std::find(words.begin(), words.end(), "Publisher");
                if (at != words.end()) publisher = static_cast<std::size_t>(at - words.begin());
            }
            continue;
        }
        if (words.size() < 2) continue;
        SoftwareItem item;
        item.name = std::string(words[0]);
        item.id = item.name;
        item.available = std::string(words[1]);
        item.source = "snap";
        // A row may have fewer words than the header, hence the bounds test.
        if (publisher && *publisher < words.size()) item.origin = std::string(words[*publisher]);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace pexlo::update
