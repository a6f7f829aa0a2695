/*
 * Compares two stored scans and sorts the outcome into differences and into lines about what could
 * not be compared. compare_scans first settles whether the kinds match and whether the computers
 * are the same, then runs one Comparer over the areas in a fixed order. Five inventory lists share
 * one generic routine driven by a table of rules, while disks, battery, critical events and checks
 * each have their own. The Comparer writes straight into the caller's Comparison and collects the
 * areas missing on both sides, which is why its closing call must come last. Missing data is
 * treated as unknown, not as a change.
 */
#include "changes/compare.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "changes/format.h"
#include "changes/trends.h"

namespace pexlo::changes {

namespace compare_detail {

enum class Side { Older, Newer };

std::string_view side_text(Side side) {
    return side == Side::Older ? "the older scan" : "the newer scan";
}

// A list of the inventory, or nullptr when the document does not carry it as a list.
const Json* inventory_list(const Json& document, std::string_view key) {
    const Json* inventory = field(document, "inventory");
    const Json* list = inventory != nullptr ? field(*inventory, key) : nullptr;
    return list != nullptr && list->is_array() ? list : nullptr;
}

// The counterpart of inventory_list for an entry that is a single object, as the battery is:
// another JSON type counts as not collected.
const Json* inventory_object(const Json& document, std::string_view key) {
    const Json* inventory = field(document, "inventory");
    const Json* object = inventory != nullptr ? field(*inventory, key) : nullptr;
    return object != nullptr && object->is_object() ? object : nullptr;
}

// How one area's entries are matched and told apart.
struct ListRule {
    Area area;
    std::string_view key;  // inventory key
    // The fields that identify an entry, the first present one wins; empty entries are skipped.
    std::vector<std::string_view> identity;
    // A field whose change is reported as one line for the entry ("updated"/"changed"); empty for none.
    std::string_view detail = {};
    // The word for a changed detail, such as "updated" for a version. It is needed only where
    // detail is set.
    std::string_view detail_change = {};
    std::string_view added = "added";
    std::string_view removed = "removed";
    // What an added or removed entry reads as.
    std::string (*label)(const Json& entry) = nullptr;
};

// Falls back on the id so that an entry without a name still reads as something.
std::string name_label(const Json& entry) {
    const std::string name = text_of(entry, "name");
    return name.empty() ? text_of(entry, "id") : name;
}

// Name "Audio" with version "1.2" reads "Audio 1.2"; without a version the name stands alone.
std::string versioned_label(const Json& entry) {
    const std::string version = text_of(entry, "version");
    return version.empty() ? name_label(entry) : fmt::format("{} {}", name_label(entry), version);
}

std::string problem_label(const Json& entry) {
    const std::string problem = text_of(entry, "problem");
    return problem.empty() ? name_label(entry) : fmt::format("{}: {}", name_label(entry), problem);
}

std::string startup_label(const Json& entry) {
    const std::string command = text_of(entry, "command");
    return command.empty() ? name_label(entry) : fmt::format("{} ({})", name_label(entry), command);
}

// The order of rule.identity is the order of preference: with {"id", "name"} two devices of the
// same name stay apart as long as they carry ids. An empty result tells the caller to skip the
// entry.
std::string identity_of(const Json& entry, const ListRule& rule) {
    for (const auto name : rule.identity) {
        std::string text = text_of(entry, name);
        if (!text.empty()) return text;
    }
    return {};
}

// Whether any entry of the list carries the field at all (null counts: the writer knew of it).
bool carries_field(const Json& list, std::string_view name) {
    // An empty list cannot show whether its writer knew the field, so it is not reported as
    // lacking it.
    if (list.empty()) return true;
    return std::any_of(list.begin(), list.end(),
                       [name](const Json& entry) { return entry.is_object() && entry.contains(name); });
}

// The entries of both scans that share one identity. The pointers lead into the two documents,
// which must outlive the group.
struct Group {
    std::vector<const Json*> older;
    std::vector<const Json*> newer;
};

// Holds references to both documents and to the result, so all three must outlive it. Its methods
// append to the result in the order they are called, which is the order the user reads.
class Comparer {
  public:
    Comparer(const Json& older, const Json& newer, Comparison& out) : older_(older), newer_(newer), out_(out) {}

    void not_compared(std::string line) { out_.not_compared.push_back(std::move(line)); }
    void differ(Area area, std::string_view change, std::string text) {
        out_.differences.push_back({area, std::string(change), std::move(text)});
    }

    // One side without the list: nothing of it is compared. Both without it: nothing was lost.
    template <typename Getter>
    bool both_carry(Area area, Getter get, const Json*& older, const Json*& newer) {
        // Both out parameters are set before the test, so the caller may use them only when the
        // result is true; otherwise at least one is null.
        older = get(older_);
        newer = get(newer_);
        if (older != nullptr && newer != nullptr) return true;
        if (older == nullptr && newer == nullptr) {
            // Kept back instead of being reported now, so that finish can name all such areas in
            // one line.
            neither_.emplace_back(area_title(area));
            return false;
        }
        not_compared(fmt::format("{}: not collected in {}", area_title(area),
                                 side_text(older == nullptr ? Side::Older : Side::Newer)));
        return false;
    }

    void compare_list(const ListRule& rule) {
        const Json* older = nullptr;
        const Json* newer = nullptr;
        const auto get = [&rule](const Json& document) { return inventory_list(document, rule.key); };
        if (!both_carry(rule.area, get, older, newer)) return;

        bool detail_known = !rule.detail.empty();
        if (detail_known) {
            // Both sides are looked at even after the first one fails, so each list without the
            // field gets its own line. From then on the detail is ignored for the whole area: if
            // the older scan has no versions, no driver can appear as updated, but added and
            // removed ones are still found.
            for (const auto& [list, side] : {std::pair{older, Side::Older}, std::pair{newer, Side::Newer}}) {
                if (carries_field(*list, rule.detail)) continue;
                not_compared(fmt::format("{}: no {} recorded in {}", area_title(rule.area), rule.detail,
                                         side_text(side)));
                detail_known = false;
            }
        }

        // Entries grouped by identity, in the order they first appear (older list first).
        std::vector<std::string> order;
        std::map<std::string, Group> groups;
        const auto add = [&](const Json& list, bool is_newer) {
            for (const auto& entry : list) {
                if (!entry.is_object()) continue;
                std::string id = identity_of(entry, rule);
                if (id.empty()) continue;
                // A repeated identity finds the group that is already there, so two drivers of one
                // name land together and are counted in pair_off. The order vector is needed
                // beside the map because the map sorts by key.
                auto [it, inserted] = groups.try_emplace(id);
                if (inserted) order.push_back(id);
                (is_newer ? it->second.newer : it->second.older).push_back(&entry);
            }
        };
        add(*older, false);
        add(*newer, true);

        for (const auto& id : order) {
            Group& group = groups[id];
            pair_off(rule, group, detail_known);
        }
    }

    // Entries of one identity: equal ones cancel, the rest pair up as one change each, what is left
    // over was added or removed. Several drivers share a name, so counts matter.
    void pair_off(const ListRule& rule, Group& group, bool detail_known) {
        auto& older = group.older;
        auto& newer = group.newer;
        // Without a known detail every entry reads as empty, so all entries of the group count as
        // equal and only their numbers matter: three older against one newer leaves two removed.
        const auto detail = [&rule, detail_known](const Json* entry) {
            return detail_known ? text_of(*entry, rule.detail) : std::string();
        };
        // Cancels one older entry against one newer entry of equal detail and takes both out, so
        // no entry is used twice. With older versions 1.0 and 2.0 and newer ones 2.0 and 3.0, the
        // two 2.0 entries go, and 1.0 and 3.0 remain for the step below. Each erase invalidates
        // iterators of its vector from that point on, hence the one taken from the return value.
        for (auto it = older.begin(); it != older.end();) {
            const auto match = std::find_if(newer.begin(), newer.end(),
                                            [&](const Json* other) { return detail(other) == detail(*it); });
            if (match == newer.end()) {
                ++it;
                continue;
            }
            newer.erase(match);
            it = older.erase(it);
        }
        // What remains is paired by position. Older 1.0 against newer 3.0 and 4.0 gives one pair,
        // reported as 1.0 → 3.0, and 4.0 is left over as added.
        const std::size_t pairs = std::min(older.size(), newer.size());
        for (std::size_t i = 0; i < pairs; ++i) {
            const std::string before = detail(older[i]);
            const std::string after = detail(newer[i]);
            // An unknown value on one side is no change.
            if (before.empty() || after.empty()) continue;
            differ(rule.area, rule.detail_change,
                   fmt::format("{}: {} → {}", name_label(*newer[i]), before, after));
        }
        // The pair count is the smaller of the two sizes, so at most one of these two loops has
        // anything to report.
        for (std::size_t i = pairs; i < newer.size(); ++i) differ(rule.area, rule.added, rule.label(*newer[i]));
        for (std::size_t i = pairs; i < older.size(); ++i) differ(rule.area, rule.removed, rule.label(*older[i]));
    }

    void compare_disks() {
        const Json* older = nullptr;
        const Json* newer = nullptr;
        const auto get = [](const Json& document) { return inventory_list(document, "disks"); };
        if (!both_carry(Area::Disks, get, older, newer)) return;
        // Here the rule serves only identity_of; the differences and labels of disks are made by
        // this method itself.
        const ListRule rule{.area = Area::Disks, .key = "disks", .identity = {"name", "model"}, .detail = {},
                            .detail_change = {}, .label = &disk_label};

        std::map<std::string, const Json*> before;
        // emplace keeps the first disk of an identity and ignores later ones. The loop over the
        // newer list does the same through the seen set, so first is compared with first.
        for (const auto& disk : *older) {
            if (!disk.is_object()) continue;
            if (auto id = identity_of(disk, rule); !id.empty()) before.emplace(std::move(id), &disk);
        }
        std::set<std::string> seen;
        for (const auto& disk : *newer) {
            if (!disk.is_object()) continue;
            const std::string id = identity_of(disk, rule);
            if (id.empty() || !seen.insert(id).second) continue;
            const auto it = before.find(id);
            if (it == before.end()) {
                differ(Area::Disks, "added", disk_label(disk));
                continue;
            }
            compare_disk(*it->second, disk);
        }
        for (const auto& disk : *older) {
            if (!disk.is_object()) continue;
            const std::string id = identity_of(disk, rule);
            // By now seen holds the identities of the newer scan, so a disk not in it is gone.
            // Inserting it as well keeps a second older entry of the same identity from being
            // reported again.
            if (!id.empty() && !seen.contains(id) && seen.insert(id).second)
                differ(Area::Disks, "removed", disk_label(disk));
        }
    }

    // Gives "name (model)", or just one of them when the other is missing or both are the same
    // text.
    static std::string disk_label(const Json& disk) {
        const std::string name = text_of(disk, "name");
        const std::string model = text_of(disk, "model");
        if (name.empty()) return model;
        return model.empty() || model == name ? name : fmt::format("{} ({})", name, model);
    }

    void compare_disk(const Json& before, const Json& after) {
        const std::string old_health = text_of(before, "health");
        const std::string new_health = text_of(after, "health");
        // An empty health on either side is an unknown value and no change.
        if (!old_health.empty() && !new_health.empty() && old_health != new_health)
            differ(Area::Disks, "changed",
                   fmt::format("{}: health {} → {}", disk_label(after), old_health, new_health));

        const auto old_free = number_of(before, "free_bytes");
        const auto new_free = number_of(after, "free_bytes");
        if (!old_free || !new_free) return;
        const auto size = number_of(after, "size_bytes");
        // Free space moves all the time, so small shifts are left out. The limit is one percent of
        // the disk's size, but at least the fixed step: for a disk of 2,000,000,000,000 bytes the
        // percentage gives 20,000,000,000. Without a known size the fixed step alone decides. A
        // shift of exactly the limit is reported.
        const double step = std::max(FREE_SPACE_STEP_BYTES, size ? *size / 100.0 : 0.0);
        if (std::abs(*new_free - *old_free) < step) return;
        differ(Area::Disks, "changed",
               fmt::format("{}: free space {} → {}", disk_label(after), bytes_text(*old_free), bytes_text(*new_free)));
    }

    void compare_battery() {
        const Json* older = nullptr;
        const Json* newer = nullptr;
        const auto get = [](const Json& document) { return inventory_object(document, "battery"); };
        if (!both_carry(Area::Battery, get, older, newer)) return;

        std::vector<std::string> parts;
        const auto old_wear = number_of(*older, "wear_percent");
        const auto new_wear = number_of(*newer, "wear_percent");
        const bool wear_moved = old_wear && new_wear && std::abs(*new_wear - *old_wear) >= WEAR_STEP_POINTS;
        const auto old_full = number_of(*older, "full_capacity_mwh");
        const auto new_full = number_of(*newer, "full_capacity_mwh");
        const auto design = number_of(*newer, "design_capacity_mwh");
        // One percent of the design capacity, or of the older full capacity when no usable design
        // value exists. With a design of 50000 mWh the step is 500: a fall from 45000 to 44600 is
        // ignored, one to 44500 is reported.
        const double capacity_step = design && *design > 0 ? *design / 100.0 : (old_full ? *old_full / 100.0 : 0.0);
        // The second condition matters when the step is 0, which happens without a design value
        // and with an older capacity of 0: two equal values would otherwise pass the first test.
        const bool capacity_moved = old_full && new_full && std::abs(*new_full - *old_full) >= capacity_step &&
                                    *new_full != *old_full;
        // Wear follows from the full capacity: one battery that aged is one line.
        if (wear_moved)
            parts.push_back(fmt::format("wear {} % → {} %", number_text(*old_wear), number_text(*new_wear)));
        if (capacity_moved)
            parts.push_back(fmt::format("full capacity {} → {} mWh", number_text(*old_full), number_text(*new_full)));
        if (parts.empty()) return;
        differ(Area::Battery, "changed", fmt::format("Battery: {}", fmt::join(parts, ", ")));
    }

    void compare_events() {
        const Json* older = nullptr;
        const Json* newer = nullptr;
        const auto get = [](const Json& document) { return inventory_list(document, "critical_events"); };
        if (!both_carry(Area::CriticalEvents, get, older, newer)) return;
        // The line breaks keep neighbouring fields from running together: without them source "A1"
        // with id "23" would equal source "A12" with id "3".
        const auto key = [](const Json& event) {
            return fmt::format("{}\n{}\n{}\n{}", text_of(event, "time"), text_of(event, "source"),
                               text_of(event, "event_id"), text_of(event, "message"));
        };
        std::set<std::string> known;
        for (const auto& event : *older)
            if (event.is_object()) known.insert(key(event));
        // An event from before the older scan that its list did not hold (a log keeps its newest entries
        // only) is no new event.
        const auto since = document_time(older_);
        for (const auto& event : *newer) {
            // One insert does two jobs: it fails for an event the older scan already had and for a
            // repeat within the newer list.
            if (!event.is_object() || !known.insert(key(event)).second) continue;
            // The event's time is wrapped as a "created" field so that document_time reads it in
            // the same way as the scan's own time. Only an event known to be earlier than the
            // older scan is dropped; if either time cannot be read, the event is reported.
            const auto at = document_time(Json{{"created", text_of(event, "time")}});
            if (since && at && *at < *since) continue;
            std::string head = text_of(event, "time");
            // Builds the head from whatever is present, parted by spaces, so a missing source or
            // id leaves no double space.
            for (const auto name : {"source", "event_id"}) {
                const std::string part = text_of(event, name);
                if (!part.empty()) head += (head.empty() ? "" : " ") + part;
            }
            const std::string message = text_of(event, "message");
            differ(Area::CriticalEvents, "new",
                   head.empty() ? message : (message.empty() ? head : fmt::format("{}: {}", head, message)));
        }
    }

    // Matches checks by id and reports a changed outcome. The checks lie at the top level of the
    // document, not in the inventory, so both_carry is not used; when both scans lack them,
    // nothing is said.
    void compare_checks() {
        const Json* older = field(older_, "checks");
        const Json* newer = field(newer_, "checks");
        const bool has_older = older != nullptr && older->is_array();
        const bool has_newer = newer != nullptr && newer->is_array();
        if (!has_older || !has_newer) {
            if (has_older != has_newer)
                not_compared(fmt::format("Checks: not recorded in {}", side_text(has_older ? Side::Newer : Side::Older)));
            return;
        }
        std::map<std::string, const Json*> before;
        for (const auto& check : *older)
            if (auto id = text_of(check, "id"); !id.empty()) before.emplace(std::move(id), &check);
        std::set<std::string> seen;
        for (const auto& check : *newer) {
            const std::string id = text_of(check, "id");
            if (id.empty() || !seen.insert(id).second) continue;
            const auto it = before.find(id);
            if (it == before.end()) {
                // A check that one scan does not have is no change of outcome, so it goes to the
                // lines not compared, here and in the loop over the older list below.
                not_compared(fmt::format("Check \"{}\": only in the newer scan", check_title(check)));
                continue;
            }
            const std::string old_outcome = text_of(*it->second, "outcome");
            const std::string new_outcome = text_of(check, "outcome");
            if (old_outcome.empty() || new_outcome.empty() || old_outcome == new_outcome) continue;
            std::string text =
                fmt::format("{}: {} → {}", check_title(check), outcome_text(old_outcome), outcome_text(new_outcome));
            // The reason is added only when the check was not carried out this time, for instance
            // "Title: old → new (reason)".
            if (const std::string reason = text_of(check, "reason"); new_outcome == "not_checked" && !reason.empty())
                text += fmt::format(" ({})", reason);
            differ(Area::Checks, "changed", std::move(text));
        }
        for (const auto& check : *older) {
            // seen already holds the newer scan's ids, so what still goes in exists only in the
            // older one; a repeated id is named once.
            const std::string id = text_of(check, "id");
            if (!id.empty() && seen.insert(id).second)
                not_compared(fmt::format("Check \"{}\": only in the older scan", check_title(check)));
        }
    }

    static std::string check_title(const Json& check) {
        const std::string title = text_of(check, "title");
        return title.empty() ? text_of(check, "id") : title;
    }

    // One line for the lists neither scan collected.
    void finish() {
        // neither_ is filled by both_carry, so this must run after all the areas have been
        // compared.
        if (neither_.empty()) return;
        std::string names;
        for (const auto& name : neither_) {
            std::string lower(name);
            // The titles stand inside a sentence here, so "Startup programs" becomes "startup
            // programs". Area titles are never empty, which makes the access to the first
            // character valid. The cast to unsigned char is needed because tolower is undefined
            // for negative values.
            lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
            names += (names.empty() ? "" : ", ") + lower;
        }
        not_compared(fmt::format("Not collected in either scan: {}", names));
    }

  private:
    // Titles of the areas that neither scan holds, gathered until finish.
    std::vector<std::string> neither_;
    const Json& older_;
    const Json& newer_;
    Comparison& out_;
};

// Built once on the first call and shared afterwards. Each rule must set label, because pair_off
// calls it without a test for null. A rule with a detail also needs a detail_change, or its
// differences would carry an empty change word.
const std::vector<ListRule>& list_rules() {
    static const std::vector<ListRule> rules = {
        {.area = Area::Devices, .key = "devices", .identity = {"id", "name"}, .label = &name_label},
        {.area = Area::Drivers,
         .key = "drivers",
         .identity = {"name"},
         .detail = "version",
         .detail_change = "updated",
         .label = &versioned_label},
        {.area = Area::Software,
         .key = "software",
         .identity = {"name"},
         .detail = "version",
         .detail_change = "updated",
         .label = &versioned_label},
        {.area = Area::StartupPrograms,
         .key = "startup_programs",
         .identity = {"name"},
         .detail = "command",
         .detail_change = "changed",
         .label = &startup_label},
        {.area = Area::ProblemDevices,
         .key = "problem_devices",
         .identity = {"id", "name"},
         .detail = "problem",
         .detail_change = "changed",
         .added = "new",
         .removed = "gone",
         .label = &problem_label},
    };
    return rules;
}

// A serial number, or "" for none and for the texts firmware leaves in place of one (shared by every
// machine of a model, so they identify none).
std::string serial_of(const Json& machine) {
    std::string serial = text_of(machine, "serial_number");
    std::string lower;
    // Only this copy is lowered for the comparison, so "Default String" is recognised too, while a
    // real serial number is returned as it was written.
    for (const char c : serial) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto placeholder : {"not set by manufacturer", "to be filled by o.e.m.", "default string",
                                   "system serial number", "not specified", "not applicable", "none", "n/a",
                                   "0", "123456789", "chassis serial number", "invalid"}) {
        if (lower == placeholder) return {};
    }
    return serial;
}

// dump gives a number as its digits and a string with its quotes, so versions of different JSON
// types do not compare as equal.
std::string version_text(const Json& document) {
    const Json* version = field(document, "schema_version");
    return version != nullptr ? version->dump() : "none";
}

}  // namespace compare_detail

std::string_view area_title(Area area) {
    switch (area) {
        case Area::Devices: return "Devices";
        case Area::Drivers: return "Drivers";
        case Area::Software: return "Software";
        case Area::StartupPrograms: return "Startup programs";
        case Area::ProblemDevices: return "Problem devices";
        case Area::Disks: return "Disks";
        case Area::Battery: return "Battery";
        case Area::CriticalEvents: return "Critical events";
        case Area::Checks: return "Checks";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new area lacks its title.
    return "Other";
}

// Decides from the evidence both documents hold: the system text must agree, then the serial
// numbers settle it, and the computer name counts only when a usable serial is missing on either
// side. A document without machine data matches nothing.
bool same_machine(const Json& a, const Json& b) {
    using compare_detail::serial_of;
    const Json* first = field(a, "machine");
    const Json* second = field(b, "machine");
    if (first == nullptr || second == nullptr) return false;
    if (text_of(*first, "system") != text_of(*second, "system")) return false;
    const std::string serial = serial_of(*first);
    // Two usable serial numbers are final: if they differ, an equal computer name does not make it
    // the same machine.
    if (!serial.empty() && !serial_of(*second).empty()) return serial == serial_of(*second);
    const std::string name = text_of(*first, "computer_name");
    return !name.empty() && name == text_of(*second, "computer_name");
}

Comparison compare_scans(const Json& older, const Json& newer) {
    using namespace compare_detail;
    Comparison out;
    const std::string old_kind = text_of(older, "kind");
    const std::string new_kind = text_of(newer, "kind");
    // Scans of different or unknown kinds end here with a single line and no differences, and
    // different_machines keeps its initial value.
    if (old_kind.empty() || new_kind.empty() || old_kind != new_kind) {
        out.not_compared.push_back(fmt::format("Nothing: the scans are of different kinds ({} and {})",
                                               old_kind.empty() ? "unknown" : old_kind,
                                               new_kind.empty() ? "unknown" : new_kind));
        return out;
    }
    out.different_machines = !same_machine(older, newer);
    // A differing format version does not stop the comparison. The line prepares the reader for
    // the areas and fields that the Comparer then reports as missing on one side.
    if (version_text(older) != version_text(newer)) {
        out.not_compared.push_back(
            fmt::format("The scans use data format versions {} and {}: what only one of them records is not compared",
                        version_text(older), version_text(newer)));
    }

    Comparer comparer(older, newer, out);
    const auto& rules = list_rules();
    for (const auto area : {Area::Devices, Area::Drivers, Area::Software, Area::StartupPrograms,
                            Area::ProblemDevices}) {
        // The result is dereferenced without a test, so each area in this loop must have an entry
        // in list_rules.
        const auto rule = std::find_if(rules.begin(), rules.end(), [area](const ListRule& r) { return r.area == area; });
        comparer.compare_list(*rule);
    }
    comparer.compare_disks();
    comparer.compare_battery();
    comparer.compare_events();
    comparer.compare_checks();
    comparer.finish();
    return out;
}

}  // namespace pexlo::changes
