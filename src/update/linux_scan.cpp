// The update scan on Linux: apt's upgradable packages and the age of its lists, Flatpak and Snap where
// they are installed, and the restart flag. Every file is read through the host's machine files and
// every tool through host().run, so recorded machines replay.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/machine_files.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "update/update_scan.h"

namespace pexlo::update {

namespace linux_scan {

using platform::ProcessRequest;
using platform::ProcessResult;
using platform::ProcessStatus;

// Runs one tool to its end or its timeout and hands back the raw result; nothing is judged here,
// so callers pass it to failure() before they trust the output. The arguments go as a list, one
// string each, and the scan's stop token goes along, so that a stop also reaches a tool that is
// still running.
ProcessResult run_tool(std::vector<std::string> argv, int timeout_seconds, const ScanContext& context) {
    auto request = ProcessRequest::args(std::move(argv));
    request.timeout = std::chrono::seconds(timeout_seconds);
    // The parsers and ask_snap match English phrases such as "[upgradable from: " and "All snaps
    // up to date"; in a translated output they would find nothing.
    request.environment = {{"LC_ALL", "C"}};  // the wording of the tools is read
    request.decoding = platform::Decoding::Utf8;
    request.errors = platform::DecodeErrors::Replace;
    request.stop = context.stop;
    return platform::host().run(request);
}

// The first line of the tool's complaint, apt's warning about its command line left out.
std::string complaint(const ProcessResult& result) {
    // The error stream is searched first, so ordinary output supplies the reason only when the
    // error stream has no usable line.
    for (const std::string* stream : {&result.err, &result.out}) {
        for (std::string_view line : probe::split_lines(*stream)) {
            auto trimmed = probe::trim(line);
            if (!trimmed.empty() && !trimmed.starts_with("WARNING: apt does not have a stable CLI"))
                return trimmed;
        }
    }
    // Both streams were blank or held only the warning; failure() then leaves out the colon and
    // the reason.
    return "";
}

// Whole minutes are used only from 120 seconds on, so the plural always fits: 300 gives "5
// minutes", 90 gives "90 seconds" and 60 gives "60 seconds".
std::string minutes(int seconds) {
    return seconds % 60 == 0 && seconds >= 120 ? fmt::format("{} minutes", seconds / 60)
                                               : fmt::format("{} seconds", seconds);
}

// Why a run gave no answer, with the command as the user would type it; "" when it answered.
std::string failure(const ProcessResult& result, std::string_view command, std::string_view program,
                    int timeout_seconds) {
    // Each status but Exited returns its own text; a run that exited goes on to have its exit code
    // looked at below.
    switch (result.status) {
        case ProcessStatus::StartFailed:
            return fmt::format("{} is not installed on this system", program);
        case ProcessStatus::TimedOut:
            return fmt::format("{} did not answer within {}", command, minutes(timeout_seconds));
        case ProcessStatus::Cancelled:
            return fmt::format("the scan was stopped before {} finished", command);
        case ProcessStatus::DecodeFailed:
            return fmt::format("the output of {} could not be read", command);
        case ProcessStatus::Exited:
            break;
    }
    // An empty string means success to every caller, so each failing path has to return some text.
    // A code of 100 with the complaint "E: broken list" gives "... ended with exit code 100: E:
    // broken list".
    if (result.exit_code == 0) return "";
    const auto reason = complaint(result);
    return fmt::format("{} ended with exit code {}{}", command, result.exit_code,
                       reason.empty() ? "" : ": " + reason);
}

// With not_checked empty, an empty items list means that apt answered and listed no update; with
// it filled, items says nothing about the system.
struct AptAnswer {
    std::vector<SoftwareItem> items;
    std::string not_checked;  // "" when read
    bool missing = false;
};

AptAnswer ask_apt(const ScanContext& context) {
    // Read only: the lists apt already has; nothing is refreshed or installed.
    const auto result = run_tool({"apt", "list", "--upgradable"}, WINGET_TIMEOUT_SECONDS, context);
    AptAnswer answer;
    // Kept apart from the text because failure() fills not_checked for a missing apt as well;
    // run_linux_update_scan needs the flag to tell "not installed" from "could not be asked".
    answer.missing = result.status == ProcessStatus::StartFailed;
    answer.not_checked = failure(result, "apt list --upgradable", "apt", WINGET_TIMEOUT_SECONDS);
    if (answer.not_checked.empty()) answer.items = parse_apt_upgradable(result.out);
    return answer;
}

// A Flatpak or Snap listing: its state, its items and, when it could not be read, why.
struct AppAnswer {
    SourceState state = SourceState::NotAsked;
    std::vector<SoftwareItem> items;
    std::string not_checked;
};

AppAnswer ask_flatpak(const ScanContext& context) {
    const auto result =
        run_tool({"flatpak", "remote-ls", "--updates", "--columns=name,application,version,branch,origin"},
                 APP_UPDATES_TIMEOUT_SECONDS, context);
    // Tested before failure(), which would turn a missing Flatpak into an error. An empty reason
    // makes it a mere note in the scan's results.
    if (result.status == ProcessStatus::StartFailed) return {SourceState::NotInstalled, {}, ""};
    auto reason = failure(result, "flatpak remote-ls --updates", "flatpak", APP_UPDATES_TIMEOUT_SECONDS);
    if (!reason.empty()) return {SourceState::NotChecked, {}, "Flatpak updates not checked: " + reason};
    return {SourceState::Checked, parse_flatpak_updates(result.out), ""};
}

AppAnswer ask_snap(const ScanContext& context) {
    const auto result = run_tool({"snap", "refresh", "--list"}, APP_UPDATES_TIMEOUT_SECONDS, context);
    // As with Flatpak, a missing tool is a state of its own and no error.
    if (result.status == ProcessStatus::StartFailed) return {SourceState::NotInstalled, {}, ""};
    // Some versions say so with a non-zero exit code.
    if (result.status == ProcessStatus::Exited &&
        probe::contains(result.out + result.err, "All snaps up to date"))
        return {SourceState::Checked, {}, ""};
    // Reached only when the up-to-date message is absent, so a non-zero exit code now counts as a
    // real failure.
    auto reason = failure(result, "snap refresh --list", "snap", APP_UPDATES_TIMEOUT_SECONDS);
    if (!reason.empty()) return {SourceState::NotChecked, {}, "Snap updates not checked: " + reason};
    return {SourceState::Checked, parse_snap_refresh_list(result.out), ""};
}

// Names in the lists folder that are no downloaded list.
bool is_list_name(std::string_view name) {
    // True for every name but these three; other folders pass here, and read_package_lists_age
    // sorts them out by trying to list them.
    return name != "lock" && name != "partial" && name != "auxfiles";
}

}  // namespace linux_scan

std::vector<SoftwareItem> scan_apt_upgradable(const ScanContext& context) {
    auto answer = linux_scan::ask_apt(context);
    // An exception is the only way to report a failure here, as an empty vector already means that
    // there are no updates.
    if (!answer.not_checked.empty()) throw ScanError("Package updates not checked: " + answer.not_checked);
    return std::move(answer.items);
}

// Three outcomes: not_checked filled when the age is unknown, stale without a refresh time when
// there are no lists, or the newest list's time with its age in days.
PackageListsAge read_package_lists_age(std::time_t now) {
    PackageListsAge age;
    if (platform::host().machine_files() == nullptr) {
        age.not_checked = "this system's files cannot be read";
        return age;
    }
    // A folder that is not there is no failure: its listing goes on to the loop, and without a
    // list in it the result is the same as for an empty folder.
    const auto listing = platform::list_machine_folder(APT_LISTS_FOLDER);
    if (listing.status == platform::DirectoryListing::Status::AccessDenied ||
        listing.status == platform::DirectoryListing::Status::Failed) {
        age.not_checked = fmt::format("cannot list {}: {}", APT_LISTS_FOLDER, listing.error_text);
        return age;
    }
    bool any_list = false;
    for (const auto& name : listing.names) {
        if (!linux_scan::is_list_name(name)) continue;
        const auto path = platform::machine_path(APT_LISTS_FOLDER, name);
        // Listing the entry as a folder tells files from folders: only NotFound marks a file. Any
        // other answer, a refused one included, skips the entry.
        if (platform::list_machine_folder(path).status != platform::DirectoryListing::Status::NotFound)
            continue;
        // Set before the time is read, so that lists whose times cannot be read are not mistaken
        // for having no lists.
        any_list = true;
        const auto time = platform::machine_modified_time(path);
        // Keeps the newest time; one list fetched today makes the whole set count as refreshed
        // today.
        if (time && (!age.refreshed || *time > *age.refreshed)) age.refreshed = time;
    }
    if (!any_list) {
        // No lists at all: apt has never fetched them, so it knows of no update.
        age.stale = true;
        return age;
    }
    if (!age.refreshed) {
        age.not_checked =
            fmt::format("the modification times of the files in {} cannot be read", APT_LISTS_FOLDER);
        return age;
    }
    age.refreshed_text = platform::local_time_text(*age.refreshed, "%Y-%m-%d %H:%M");
    // Whole days, rounded down: 36 hours are 1.5 days and give 1. A list time ahead of the clock
    // would give a negative age, which is raised to 0.
    age.age_days =
        std::max(0LL, static_cast<long long>(std::floor(std::difftime(now, *age.refreshed) / 86400.0)));
    age.stale = age.age_days >= STALE_AFTER_DAYS;
    return age;
}

RebootState read_reboot_required() {
    RebootState state;
    if (platform::host().machine_files() == nullptr) {
        state.not_checked = "this system's files cannot be read";
        return state;
    }
    const auto flag = platform::read_machine_file(REBOOT_REQUIRED_FILE);
    if (flag.status == platform::FileRead::Status::NotFound) return state;
    // The flag is the file being there; its text is only a message.
    if (!flag.ok() && !platform::machine_path_exists(REBOOT_REQUIRED_FILE)) {
        state.not_checked = flag.error_text;
        return state;
    }
    state.required = true;
    const auto packages = platform::read_machine_file(REBOOT_REQUIRED_PACKAGES_FILE);
    // The package names are extra detail: without them a restart is still reported as required,
    // with an empty list.
    if (!packages.ok()) return state;
    for (std::string_view line : probe::split_lines(packages.text)) {
        auto name = probe::trim(line);
        // A package can be named more than once in the file; the first mention is kept, and with
        // it the order.
        if (!name.empty() &&
            std::find(state.packages.begin(), state.packages.end(), name) == state.packages.end())
            state.packages.push_back(std::move(name));
    }
    return state;
}

void refresh_package_lists(const ScanContext& context) {
    // Checked before anything runs, so that the user reads what to do instead of apt-get's own
    // complaint about rights.
    if (!platform::host().is_user_admin())
        throw ScanError(
            "Package lists not refreshed: apt-get update needs administrator (root) rights. Run sudo apt "
            "update in "
            "a terminal, then scan again.");
    const auto result = linux_scan::run_tool({"apt-get", "update"}, APT_UPDATE_TIMEOUT_SECONDS, context);
    const auto reason = linux_scan::failure(result, "apt-get update", "apt-get", APT_UPDATE_TIMEOUT_SECONDS);
    if (!reason.empty()) throw ScanError("Package lists not refreshed: " + reason);
}

// Fills the results step by step and does not let a failing step end the scan: whatever the
// earlier steps stored stays, and the later ones still run.
UpdateScanResults run_linux_update_scan(bool refresh, const ScanContext& context) {
    UpdateScanResults results;
    LinuxUpdateState state;
    // Runs one part of the scan, or skips it once a stop is requested. Whatever the body throws
    // becomes one line in results.errors, so a body stores what it has before it throws.
    const auto step = [&](int percent, const std::string& message, const auto& body) {
        if (context.stop.stop_requested()) return;
        if (context.progress) context.progress(percent, message);
        try {
            body();
        } catch (...) {
            results.errors.push_back(
                probe::describe_failure(std::current_exception(), {.name_silent_type = true}));
        }
    };
    // A failed refresh leaves lists_refreshed_now untouched, as the throw comes before the
    // assignment; apt is then asked with the lists it already had.
    if (refresh) {
        step(5, "Refreshing the package lists (apt-get update)... this can take a few minutes", [&] {
            refresh_package_lists(context);
            state.lists_refreshed_now = true;
        });
    }
    bool apt_missing = false;
    step(20, "Checking installed packages for updates (apt)...", [&] {
        auto answer = linux_scan::ask_apt(context);
        apt_missing = answer.missing;
        if (!answer.not_checked.empty()) {
            state.apt = SourceState::NotChecked;
            throw ScanError("Package updates not checked: " + answer.not_checked);
        }
        // Set before the age of the lists is read: if that fails, the updates found still count as
        // checked and only the age is reported as an error.
        state.apt = SourceState::Checked;
        results.software = std::move(answer.items);
        const std::time_t now = context.clock ? context.clock() : std::time(nullptr);
        state.lists = read_package_lists_age(now);
        if (!state.lists.not_checked.empty())
            throw ScanError("Age of the package lists not checked: " + state.lists.not_checked);
    });
    // Also reached when a stop kept the apt step from running; the lists then carry a reason for
    // their missing age.
    if (state.apt != SourceState::Checked)
        state.lists.not_checked = apt_missing ? "apt is not installed" : "apt could not be asked";

    // Shared by Flatpak and Snap. State and items are stored first, as the throw that reports the
    // reason leaves the step at once.
    const auto add_apps = [&](SourceState& source, linux_scan::AppAnswer answer) {
        source = answer.state;
        for (auto& item : answer.items) results.software.push_back(std::move(item));
        if (!answer.not_checked.empty()) throw ScanError(answer.not_checked);
    };
    step(50, "Checking Flatpak applications for updates...",
         [&] { add_apps(state.flatpak, linux_scan::ask_flatpak(context)); });
    step(65, "Checking Snap packages for updates...",
         [&] { add_apps(state.snap, linux_scan::ask_snap(context)); });
    step(85, "Checking whether a restart is pending...", [&] {
        state.reboot = read_reboot_required();
        if (!state.reboot.not_checked.empty())
            throw ScanError("Pending restart not checked: " + state.reboot.not_checked);
    });

    // The note names where the answer came from, so that a short list from old package lists is
    // not read as a fresh one.
    if (state.apt == SourceState::Checked) {
        results.notes.push_back(state.lists_refreshed_now
                                    ? "Package updates: apt list --upgradable after refreshing the package "
                                      "lists with apt-get update; "
                                      "nothing was installed."
                                    : "Package updates: apt list --upgradable from the package lists as last "
                                      "refreshed (read only: "
                                      "nothing was refreshed or installed).");
    }
    if (state.flatpak == SourceState::NotInstalled)
        results.notes.push_back("Flatpak is not installed: no Flatpak applications were checked.");
    if (state.snap == SourceState::NotInstalled)
        results.notes.push_back("Snap is not installed: no Snap packages were checked.");
    // Moved only here, after the notes have read the states; state must not be read below this
    // line.
    results.linux_state = std::move(state);
    if (context.progress && !context.stop.stop_requested()) context.progress(100, "Scan completed!");
    return results;
}

}  // namespace pexlo::update
