/*
 * Lists the installed programs as an array of records, from the Uninstall registry keys on
 * Windows, the package, Flatpak and snap inventory on Linux, and the application folders and
 * Homebrew on macOS. The entry point picks one platform function, and each of these gathers its
 * sources one after another and merges them by name into a single list. The order in which sources
 * are read therefore matters. Sources that cannot be read are passed over, and the Linux part also
 * prints why.
 */
#include <fmt/format.h>

#include "diagnostics/scenarios/linux/further.h"
#include "engine/collectors/collectors.h"
#include "engine/collectors/software_sources.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/capabilities.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::engine {

using namespace probe;
namespace {

using platform::host;
using platform::say;

// Machine-wide 64-bit, machine-wide 32-bit, then the user's own: the first key that lists a name wins.
constexpr const char* UNINSTALL_KEYS[] = {
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};

// A missing value and an empty one both read "N/A", so the report has no blank fields.
std::string registry_text(const std::string& key, const char* name) {
    const auto value = host().registry_value(key, name);
    if (!value) return "N/A";
    auto text = value_text(value->data);
    return text.empty() ? "N/A" : text;
}

std::string registry_size(const std::string& key) {
    const auto value = host().registry_value(key, "EstimatedSize");
    if (!value) return "N/A";
    const auto kib = truncated_integer_of(value->data);
    if (!kib) return "N/A";
    return fmt::format("{:.1f} MB", static_cast<double>(*kib) / 1024.0);
}

Json windows_software() {
    say("  Scanning for installed software using the Uninstall registry keys...");
    Json software = Json::array();
    for (const auto* root : UNINSTALL_KEYS) {
        const auto subkeys = host().registry_subkeys(root);
        // A key that cannot be listed is skipped and the others still count.
        if (!subkeys) continue;
        Json found = Json::array();
        for (const auto& subkey : *subkeys) {
            const auto key = std::string(root) + "\\" + subkey;
            const auto name_value = host().registry_value(key, "DisplayName");
            // Entries without a display name, or with a blank one, are left out. Trimming serves
            // only this test; the name is stored as it was read.
            if (!name_value) continue;
            const auto name = value_text(name_value->data);
            if (trim(name).empty()) continue;
            found.push_back(Json{{"name", name},
                                 {"version", registry_text(key, "DisplayVersion")},
                                 {"publisher", registry_text(key, "Publisher")},
                                 {"install_date", registry_text(key, "InstallDate")},
                                 {"size", registry_size(key)},
                                 {"update", "N/A"}});
        }
        // Merging after each key, in the order of UNINSTALL_KEYS, is what gives the earlier key
        // precedence.
        add_unique(software, found);
    }
    // Sorting comes last, since it would mix the keys' entries and merging depends on their order.
    // The Linux and macOS lists are not sorted here.
    sort_by_name(software);
    say(fmt::format("  Final count: {} installed software packages found", software.size()));
    return software;
}

// The packages, Flatpak apps and snaps as the full scan's software check lists them; a source that could
// not be listed is said, never taken for "nothing installed".
Json linux_software() {
    Json software = Json::array();
    const auto found = scenarios::linux_further::software_inventory();
    for (const auto& source : found.sources) {
        // Chosen by the exact wording that software_inventory() gives each source. Any other
        // wording ends up as "Flatpak", so a new kind of source needs its own case here.
        const std::string_view from = source.what == "packages from dpkg"  ? "APT"
                                      : source.what == "packages from rpm" ? "RPM"
                                      : source.what == "snaps"             ? "Snap"
                                                                           : "Flatpak";
        Json entries = Json::array();
        for (const auto& [name, version] : source.programs) {
            // System packages name "Package Manager" as publisher, while snaps and Flatpak apps
            // repeat their source. A program listed without a version gets "N/A".
            entries.push_back(Json{{"name", name},
                                   {"version", version.empty() ? "N/A" : version},
                                   {"publisher", from == "APT" || from == "RPM" ? "Package Manager" : std::string(from)},
                                   {"install_date", "N/A"},
                                   {"source", from}});
        }
        add_unique(software, entries);
    }
    // The packages have their own field with a reason; the other unread sources are already
    // complete messages. Both are printed only, and the programs found elsewhere are still
    // returned.
    if (found.packages_unread) say("Linux software: packages not listed: " + found.packages_unread->reason);
    for (const auto& unread : found.unread) say("Linux software: " + unread);
    return software;
}

Json mac_software() {
    Json software = Json::array();
    try {
        // Given as one text instead of a list of arguments because the pipe to grep needs a shell.
        // A command without a result skips its source and leaves the others to run.
        if (const auto out = run_command("ls -la /Applications/ | grep '.app'")) {
            add_unique(software, parse_application_folder(*out, "N/A", "Applications"));
        }
        if (const auto out = run_command("ls -la /System/Applications/ | grep '.app'")) {
            add_unique(software, parse_application_folder(*out, "Apple", "System"));
        }
        if (const auto out = run_command("brew list --formula"))
            add_unique(software, parse_homebrew_formulas(*out));
    } catch (const std::exception& e) {
        say(std::string("macOS software scan error: ") + e.what());
        // An exception also drops what earlier sources had added, so a scan that broke off returns
        // an empty list and not a partial one.
        software = Json::array();
    }
    return software;
}

}  // namespace

// Picks the platform's function and prints the total. On any other platform the list stays an
// empty array and the count is 0.
Json get_installed_software() {
    Json software = Json::array();
    if (IS_WINDOWS()) {
        software = windows_software();
    } else if (IS_LINUX()) {
        software = linux_software();
    } else if (IS_MAC()) {
        software = mac_software();
    }
    say(fmt::format("Found {} installed programs", software.size()));
    return software;
}

}  // namespace pexlo::engine
