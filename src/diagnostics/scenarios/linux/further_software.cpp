// Software on Linux: the installed packages (dpkg, else rpm) with the Flatpak apps and snaps where those
// are present, and what starts with the machine: the enabled system and user units of systemd and the
// desktop session's XDG autostart entries.
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/autostart.h"
#include "diagnostics/scenarios/linux/further.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::scenarios::linux_further {

// Expects the layout that software_inventory asks dpkg-query for: status, name and version, parted
// by tabs. "ii", "bash" and "5.2-1" give the pair {"bash", "5.2-1"}; a line with fewer than two
// tabs is passed over.
std::vector<std::pair<std::string, std::string>> read_dpkg_packages(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> packages;
    for (const auto line : probe::split_lines(text)) {
        const auto first = line.find('\t');
        // With no first tab, second takes the same npos, so the one test below covers both missing
        // tabs and keeps first + 1 from wrapping round to 0.
        const auto second = first == std::string_view::npos ? first : line.find('\t', first + 1);
        if (second == std::string_view::npos) continue;
        // The second letter of the status is the package's state: only "i" is installed (not removed with its
        // configuration kept, not half-installed).
        const auto status = line.substr(0, first);
        // The size test must come first, since a status of one letter has no second one to look
        // at.
        if (status.size() < 2 || status[1] != 'i') continue;
        // The name lies strictly between the two tabs: with tabs at 3 and 8 it is the 8 - 3 - 1 =
        // 4 characters from position 4.
        packages.emplace_back(probe::trim(line.substr(first + 1, second - first - 1)),
                              probe::trim(line.substr(second + 1)));
    }
    return packages;
}

// Reads "name, tab, version" lines for both rpm and Flatpak. The order of the tool's output is
// kept and duplicates stay in, so the size of the list is the number of lines accepted.
std::vector<std::pair<std::string, std::string>> read_tab_list(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto line : probe::split_lines(text)) {
        const auto tab = line.find('\t');
        // Without a tab, substr(0, npos) takes the whole line, so a bare name still counts as an
        // entry.
        const auto name = probe::trim(line.substr(0, tab));
        // "Application ID" is the title of Flatpak's first column; without this test a header row
        // would be counted as an app.
        if (name.empty() || name == "Application ID") continue;
        // A missing version becomes an empty string rather than dropping the entry, because the
        // counts in the report need the name alone.
        entries.emplace_back(
            name, tab == std::string_view::npos ? std::string() : probe::trim(line.substr(tab + 1)));
    }
    return entries;
}

// Snap pads its columns with spaces, so the line is split into words: the first is the name, the
// second the version. The further columns are ignored.
std::vector<std::pair<std::string, std::string>> read_snap_list(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> snaps;
    // Cleared once the header has been passed over, so a later line that begins with "Name" would
    // be taken as a snap.
    bool header = true;
    for (const auto line : probe::split_lines(text)) {
        const auto words = probe::split_words(line);
        if (words.empty()) continue;
        if (header && words.front() == "Name") {
            header = false;
            continue;
        }
        snaps.emplace_back(std::string(words.front()),
                           words.size() > 1 ? std::string(words[1]) : std::string());
    }
    return snaps;
}

// Takes the first word of each line if it has a dot, since a unit's name ends in its type, such as
// "ssh.service". A summary line such as "12 unit files listed." starts with a word without a dot
// and drops out.
std::vector<std::string> read_unit_files(std::string_view text) {
    std::vector<std::string> units;
    for (const auto line : probe::split_lines(text)) {
        const auto words = probe::split_words(line);
        if (words.empty() || !probe::contains(words.front(), ".")) continue;
        units.emplace_back(words.front());
    }
    return units;
}

}  // namespace pexlo::scenarios::linux_further

namespace pexlo::scenarios::linux_further_software {

using namespace linux_further;
using checks::Unchecked;
using platform::say;

using Inventory = SoftwareInventory;

// A tool that answered with a list, or why it did not; a tool that is not installed is left out.
std::optional<std::string> listing_of(const ToolAnswer& answer, std::string_view what,
                                      std::vector<std::string>& unread) {
    // Returns without a note in unread. software_inventory relies on this: an empty list of
    // failures after a nullopt means that the tool is missing, not that it failed.
    if (answer.missing) return std::nullopt;
    if (!answer.done) {
        unread.push_back(fmt::format("{} not counted: {}", what, answer.unchecked.reason));
        return std::nullopt;
    }
    // A list printed before a failing exit is not used, as it may be incomplete. The note quotes
    // the tool's error text, or reads like "snaps not counted: exit code 1" when it printed none.
    if (answer.done->exit_code != 0) {
        const auto err = probe::trim(answer.done->err);
        unread.push_back(
            fmt::format("{} not counted: {}", what,
                        err.empty() ? fmt::format("exit code {}", answer.done->exit_code) : err));
        return std::nullopt;
    }
    return answer.done->out;
}

}  // namespace pexlo::scenarios::linux_further_software

namespace pexlo::scenarios::linux_further {

// Asks for the system's packages first and for the Flatpak apps and snaps afterwards. A failure of
// the package managers ends up in packages_unread, which the callers treat as no answer at all; a
// failure of the other two is just a note in unread.
SoftwareInventory software_inventory() {
    SoftwareInventory found;
    std::vector<std::string> package_failures;
    // The doubled backslashes hand dpkg-query a literal \t and \n, which it turns into tabs and
    // line ends itself. The order of the fields must match read_dpkg_packages.
    const auto dpkg = ask_tool({"dpkg-query", "-W", "-f", "${db:Status-Abbrev}\\t${Package}\\t${Version}\\n"},
                               "dpkg", std::chrono::seconds(60));
    // Tests whether dpkg-query answered, not whether it listed something: an empty list also keeps
    // rpm from being asked.
    if (const auto out = linux_further_software::listing_of(dpkg, "dpkg packages", package_failures)) {
        found.sources.push_back({"packages from dpkg", read_dpkg_packages(*out)});
    } else {
        // Version and release are joined with a hyphen into one field, so that a line has the
        // single tab read_tab_list looks for.
        const auto rpm = ask_tool({"rpm", "-qa", "--qf", "%{NAME}\\t%{VERSION}-%{RELEASE}\\n"}, "rpm",
                                  std::chrono::seconds(60));
        if (const auto listed = linux_further_software::listing_of(rpm, "rpm packages", package_failures)) {
            found.sources.push_back({"packages from rpm", read_tab_list(*listed)});
        } else if (package_failures.empty()) {
            // Neither tool left a failure note, so both are missing; a tool that was there but
            // failed leads to the branch below.
            found.packages_unread =
                checks::Unchecked{"no package manager is installed that the check reads (dpkg-query, rpm)",
                          "List the software with your distribution's package manager."};
        } else {
            found.packages_unread =
                checks::Unchecked{probe::join(package_failures, "; "),
                          "Run the check again; if it keeps failing, see sudo dpkg --audit."};
        }
    }
    const auto flatpak = ask_tool({"flatpak", "list", "--app", "--columns=application,version"}, "flatpak");
    if (const auto out = linux_further_software::listing_of(flatpak, "Flatpak apps", found.unread))
        found.sources.push_back({"Flatpak apps", read_tab_list(*out)});
    const auto snap = ask_tool({"snap", "list"}, "snapd");
    if (const auto out = linux_further_software::listing_of(snap, "snaps", found.unread))
        found.sources.push_back({"snaps", read_snap_list(*out)});
    return found;
}

}  // namespace pexlo::scenarios::linux_further

namespace pexlo::scenarios::linux_further_software {

using namespace linux_further;
using checks::Unchecked;
using platform::say;

// --- Startup ---------------------------------------------------------------------------------------------

struct Autostart {
    // The path is held beside the entry, because startup_impact prints where an entry comes from
    // next to its name and command.
    std::vector<std::pair<linux_autostart::AutostartEntry, std::string>> entries;  // with the file it came from
    std::vector<Unchecked> unread;
};

// The entries the session starts; a user's copy with Hidden=true turns a system entry off.
Autostart autostart_entries() {
    Autostart found;
    auto all = linux_autostart::read_autostart();
    for (const auto& unread : all.unread) found.unread.push_back(carried(unread.why));
    for (auto& entry : all.entries) {
        // Entries that do not start in the current desktops are dropped without a note: they were
        // read, they just do not apply to this session.
        if (!entry.starts_in(all.desktops)) continue;
        // Falls back to the file's name without its last 8 characters, the length of ".desktop":
        // "nm-applet.desktop" has 17 characters and becomes "nm-applet".
        if (entry.name.empty()) entry.name = entry.file.substr(0, entry.file.size() - 8);
        // Copied before the entry is moved into the list, as the move would leave entry.path
        // without its text.
        auto path = entry.path;
        found.entries.emplace_back(std::move(entry), std::move(path));
    }
    return found;
}

// Shortens "ssh.service" to "ssh" by cutting the 8 characters of the suffix; a unit of another
// type keeps its full name.
std::string unit_names(const std::vector<std::string>& units) {
    if (units.empty()) return "none";
    std::vector<std::string> names;
    for (const auto& unit : units)
        names.push_back(unit.ends_with(".service") ? unit.substr(0, unit.size() - 8) : unit);
    return probe::join(names, ", ");
}

// enabled_units fills one of the two. An empty list in units means that systemctl answered and no
// service is enabled, which is printed as "none", unlike a list that could not be read.
struct UnitList {
    std::optional<std::vector<std::string>> units;
    std::optional<Unchecked> unread;
};

// Runs the same query against the system's manager or, with --user, against the manager of the
// calling user.
UnitList enabled_units(bool user) {
    std::vector<std::string> args = {"systemctl"};
    if (user) args.emplace_back("--user");
    // Without the legend and the pager the output is plain lines of units, which is what
    // read_unit_files expects.
    for (const auto* arg : {"list-unit-files", "--state=enabled", "--no-legend", "--no-pager"})
        args.emplace_back(arg);
    const auto answer = ask_tool(args, "systemd");
    const std::string what = user ? "user services" : "system services";
    if (!answer.done)
        return {std::nullopt,
                Unchecked{what + " (" + answer.unchecked.reason + ")", answer.unchecked.advice}};
    // The two managers need opposite advice: the user's one is reached from that user's session,
    // which sudo leaves, while the system's one may want root.
    if (answer.done->exit_code != 0) {
        const auto err = probe::trim(answer.done->err);
        return {
            std::nullopt,
            Unchecked{fmt::format(
                          "{} ({})", what,
                          err.empty() ? fmt::format("systemctl exit code {}", answer.done->exit_code) : err),
                      user ? "Run the check in the user's own session, not with sudo."
                           : "Run the check again as root (with sudo)."}};
    }
    // Sockets, timers and targets start services; the services are what runs.
    std::vector<std::string> services;
    // The list is a temporary that lives until the loop ends, so the names can be moved out of it
    // instead of copied.
    for (auto& unit : read_unit_files(answer.done->out)) {
        if (unit.ends_with(".service")) services.push_back(std::move(unit));
    }
    return {std::move(services), std::nullopt};
}

}  // namespace pexlo::scenarios::linux_further_software

namespace pexlo::scenarios::linux_further {

namespace software_here = linux_further_software;

// Gives callers one list sorted by name. Throws ProbeError when the system's packages could not be
// read; failures noted for Flatpak or snap do not throw, and those programs are then absent from
// the list.
std::vector<std::pair<std::string, std::string>> installed_programs() {
    const auto found = software_inventory();
    if (found.packages_unread) throw ProbeError(found.packages_unread->reason);
    // Keyed by name, so a name found twice is listed once with the version read last. If dpkg and
    // snap both list "firefox", the snap's version stays, as snaps are added after the packages.
    std::map<std::string, std::string> programs;
    for (const auto& source : found.sources) {
        for (const auto& [name, version] : source.programs) programs[name] = version;
    }
    return {programs.begin(), programs.end()};
}

std::vector<ReportItem> software_items() {
    const std::string name = "Installed Software";
    const auto found = software_inventory();
    // Without the system's packages no total is given, even if Flatpak or snap answered, because a
    // count of those alone would pass for the whole machine.
    if (found.packages_unread) return {checks::not_checked_item(name, *found.packages_unread)};
    // Adds up the sources without merging equal names: 1800 packages and 12 Flatpak apps give
    // 1812, while installed_programs may return fewer.
    std::size_t total = 0;
    std::vector<std::string> counts;
    for (const auto& source : found.sources) {
        total += source.programs.size();
        counts.push_back(fmt::format("{} {}", source.programs.size(), source.what));
    }
    auto message = fmt::format("{} installed programs found ({}). Review for outdated or unknown programs.",
                               total, probe::join(counts, ", "));
    // The notes go after the counts, so a total that lacks the snaps, for example, says so in the
    // same message.
    for (const auto& note : found.unread) message += " " + note + ".";
    return {{name, "OK", message}};
}

void startup_impact() {
    platform::say("=== Startup Impact Analysis ===");
    std::vector<checks::Unchecked> unread;
    // Both stay unset when systemd is not the init system, which is why the tests further down
    // check the optional before they look at its units.
    std::optional<software_here::UnitList> system, user;
    if (const auto why = systemd_not_init()) {
        unread.push_back(
            {"startup services (systemd is not the init system here: " + *why + ")",
             "On a system without systemd, the init system's own configuration lists what starts at boot."});
    } else {
        system = software_here::enabled_units(false);
        user = software_here::enabled_units(true);
        // Both were assigned just above, so taking their addresses here is valid. One can fail
        // while the other answers, and the reasons are kept side by side.
        for (const auto* list : {&*system, &*user}) {
            if (list->unread) unread.push_back(*list->unread);
        }
    }
    const auto autostart = software_here::autostart_entries();
    unread.insert(unread.end(), autostart.unread.begin(), autostart.unread.end());

    // An autostart reading without failures counts as an answer even with no entries, and is then
    // printed as "(0): none". The heading is left out if the services gave no list and autostart
    // gave failures but no entry.
    const bool any = (system && system->units) || (user && user->units) || autostart.unread.empty() ||
                     !autostart.entries.empty();
    if (any) {
        platform::say("Startup Programs:");
        if (system && system->units)
            platform::say(fmt::format("System services enabled at boot ({}): {}", system->units->size(),
                                      software_here::unit_names(*system->units)));
        if (user && user->units)
            platform::say(fmt::format("User services enabled at login ({}): {}", user->units->size(),
                                      software_here::unit_names(*user->units)));
        platform::say(fmt::format("Autostart entries of the desktop session ({}){}", autostart.entries.size(),
                                  autostart.entries.empty() ? ": none" : ":"));
        for (const auto& [entry, path] : autostart.entries) {
            platform::say(fmt::format("  {}: {} ({})", entry.name,
                                      entry.exec.empty() ? "no command" : entry.exec, path));
        }
    }
    // Printed after the lists and outside the test above, so the reasons also appear when there
    // was nothing to list.
    for (const auto& why : unread) checks::say_not_checked(why);
    if (system && system->units)
        platform::say("\nFor the time each service takes at boot, run systemd-analyze blame.");
}

}  // namespace pexlo::scenarios::linux_further
