/*
 * Checks the machine and reports in two styles: some functions return ReportItem rows for a report
 * to collect, the others print their findings with say(). Most of them hand over to linux_further
 * on Linux and otherwise query PowerShell, the registry or a metric helper, parse the answer and
 * judge it. A probe that fails becomes "not checked" rather than good or bad, and a listener
 * installed on the same thread can collect those reasons while a check prints. The state shared
 * between calls is that per-thread listener and the speed-test client behind its mutex. The HTML
 * rendering works from the full_report.txt that an earlier full scan left in the working
 * directory.
 */
#include "diagnostics/scenarios/extended.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "app/constants.h"
#include "app/engine_protocol.h"
#include "diagnostics/scenarios/check_helpers.h"
#include "diagnostics/scenarios/linux/further.h"
#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/status_tables.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/output.h"
#include "probe/text.h"
#include "probe/units.h"
#include "probe/values.h"

namespace pexlo::scenarios {
namespace {

namespace fs = std::filesystem;
using namespace checks;
using platform::say;
using probe::join;
using probe::one_decimal;

// read_defender_state parses the printed table, so the columns selected here and that reader have
// to change together.
constexpr std::string_view DEFENDER_SCRIPT =
    "Get-MpComputerStatus | Select-Object AMServiceEnabled, AntivirusEnabled, RealTimeProtectionEnabled | "
    "Format-Table -AutoSize";
constexpr std::string_view FIREWALL_SCRIPT = "Get-NetFirewallProfile | Select-Object Name, Enabled | Format-Table -AutoSize";
// Used by both diagnose_hardware and diagnose_temperature_health, which pass the output to
// read_disk_states; a changed column affects both.
constexpr std::string_view DISK_SCRIPT =
    "Get-PhysicalDisk | Select-Object FriendlyName, OperationalStatus | Format-Table -AutoSize";
// Newest first, then one entry, so the output is a bare date. Where no update is listed the output
// is blank, and diagnose_update_status leaves its line out.
constexpr std::string_view LAST_UPDATE_SCRIPT =
    "(Get-HotFix | Sort-Object InstalledOn -Descending | Select-Object -First 1).InstalledOn";
// Out-String with a width of 300 keeps long startup commands from being cut at the default console
// width.
constexpr std::string_view STARTUP_TABLE_SCRIPT =
    "Get-CimInstance -ClassName Win32_StartupCommand | Select-Object Name, Command, Location | Format-Table "
    "-AutoSize | Out-String -Width 300";

// 16 MiB, that is 16,777,216 bytes. A larger full_report.txt is refused with an error message
// instead of being loaded and turned into a page.
constexpr std::size_t MAX_FULL_REPORT_BYTES = 16 * 1024 * 1024;

// Guards speed_test_client(). It is held just long enough to copy or replace the client, not
// during a measurement.
std::mutex speed_test_mutex;
// Hold speed_test_mutex while using the returned reference. The client is created on first use
// with three empty functions, which diagnose_network_speed treats as no client at all.
SpeedTestClient& speed_test_client() {
    static SpeedTestClient client;
    return client;
}

}  // namespace

// --- Security, hardware, software ------------------------------------------------------------------------

namespace {

// The innermost listener of this thread, or null when nobody listens. Being thread-local, it does
// not hear a check that runs on another thread.
thread_local checks::UncheckedListener* listening = nullptr;

}  // namespace

// Tells the innermost listener alone; an outer one is not informed from here. Without a listener
// the reason is dropped, so a check started on its own simply prints.
void checks::note_not_checked(const Unchecked& why) {
    if (listening != nullptr) listening->hear(why);
}

// Listeners nest: the previous one is remembered before this one takes its place. The initializer
// runs before the body, so previous_ can't end up pointing to this object.
checks::UncheckedListener::UncheckedListener() : previous_(listening) {
    listening = this;
}

// Puts the outer listener back. This works as long as listeners end in the reverse order of their
// creation and on the thread that created them, as local variables in a scope do.
checks::UncheckedListener::~UncheckedListener() {
    listening = previous_;
}

namespace {

// The thermal query ran and found no zone in range; any other error text means it could not run.
bool thermal_query_ran(std::string_view error) {
    // Compares the whole text, so it must equal the error of read_thermal_zones letter for letter.
    // With any other wording, diagnose_temperature_health would report the reading as not checked.
    return error == "No valid thermal readings";
}

// Defender counts as on only with its antivirus and its real-time protection on; the service alone
// protects nothing.
ReportItem defender_item() {
    constexpr std::string_view NAME = "Antivirus/Defender";
    std::string out;
    // A query that fails and, further down, an output that can't be read both end as "not
    // checked", so a missing answer is not mistaken for a disabled Defender.
    try {
        out = run_ps(std::string(DEFENDER_SCRIPT), std::chrono::seconds(30)).out;
    } catch (...) {
        return not_checked_item(std::string(NAME), unchecked(std::current_exception()));
    }
    const auto state = read_defender_state(out);
    if (!state) return not_checked_item(std::string(NAME), unchecked("the Defender status is not in the output"));
    // Both flags are dereferenced without a test, so this relies on read_defender_state returning
    // a state only when it found both. With antivirus on and real-time protection off, this test
    // and the next one fail and the last return names the real-time protection.
    if (*state->antivirus && *state->real_time) return {std::string(NAME), "OK", "Windows Defender is enabled."};
    if (!*state->antivirus) {
        return {std::string(NAME), "Needs Attention", "Windows Defender is disabled. Enable it or install another antivirus."};
    }
    return {std::string(NAME), "Needs Attention",
            "Windows Defender real-time protection is off. Turn it on in Windows Security."};
}

// Each profile on its own: one profile off leaves the machine open on the networks of that profile.
ReportItem firewall_item() {
    constexpr std::string_view NAME = "Firewall";
    std::string out;
    try {
        out = run_ps(std::string(FIREWALL_SCRIPT), std::chrono::seconds(30)).out;
    } catch (...) {
        return not_checked_item(std::string(NAME), unchecked(std::current_exception()));
    }
    const auto profiles = read_firewall_profiles(out);
    // Must come before the test of the off list: without any profile that list is empty too, and
    // the result would read "Firewall is enabled."
    if (profiles.empty()) return not_checked_item(std::string(NAME), unchecked("no firewall profile is in the output"));
    std::vector<std::string> off;
    for (const auto& profile : profiles) {
        if (!profile.enabled) off.push_back(profile.name);
    }
    if (off.empty()) return {std::string(NAME), "OK", "Firewall is enabled."};
    if (off.size() == profiles.size()) return {std::string(NAME), "Needs Attention", "Firewall is disabled. Enable Windows Firewall."};
    // Reached when some profiles are off but not all. With just Public off the text says "the
    // Public profile", with Domain and Public off "the Domain, Public profiles".
    return {std::string(NAME), "Needs Attention",
            fmt::format("Firewall is off for the {} profile{}. Enable Windows Firewall for every profile.", join(off, ", "),
                        off.size() > 1 ? "s" : "")};
}

// Every disk by its own states: an OK disk never hides a failing one.
ReportItem disk_health_item(const std::vector<DiskState>& disks) {
    constexpr std::string_view NAME = "Disk Health";
    std::vector<std::string> failing, unknown;
    for (const auto& disk : disks) {
        // Unknown is asked first, so a disk without a status lands in its own list and is not
        // counted as failing.
        if (disk.unknown()) {
            unknown.push_back(disk.name);
        } else if (!disk.healthy()) {
            failing.push_back(describe_disk(disk));
        }
    }
    // The order of the tests is the order of importance. One failing disk decides the result even
    // if others gave no status; an empty list and missing statuses come next, so that OK is
    // reached only when every listed disk is known and healthy.
    if (!failing.empty()) {
        // diagnose_temperature_health cuts the closing " Check output." off this message, so the
        // two texts belong together.
        return {std::string(NAME), "Needs Attention",
                fmt::format("One or more disks may have issues: {}. Check output.", join(failing, ", "))};
    }
    if (disks.empty()) return not_checked_item(std::string(NAME), unchecked("no disk is in the output"));
    if (!unknown.empty()) {
        return not_checked_item(std::string(NAME),
                                unchecked(fmt::format("no status was reported for {}", join(unknown, ", "))));
    }
    return {std::string(NAME), "OK", "All disks report OK status."};
}

}  // namespace

std::vector<ReportItem> diagnose_security() {
    if (linux_further::on_linux()) return linux_further::security_items();
    // Both helpers turn a failed query into an item of their own, which is why they stand outside
    // the try block for the restart check.
    std::vector<ReportItem> items{defender_item(), firewall_item()};
    try {
        // An empty list means that no restart is pending. A failure arrives as an exception and
        // becomes "not checked", so it can't pass for an empty list.
        const auto reasons = reboot_pending();
        if (!reasons.empty()) {
            items.push_back({"Windows Update", "Needs Attention",
                             fmt::format("Restart pending to finish installing updates ({}).", join(reasons, ", "))});
        } else {
            items.push_back({"Windows Update", "OK",
                             "No restart pending for updates. Check Settings for newly available updates."});
        }
    } catch (...) {
        items.push_back(not_checked_item("Windows Update", unchecked(std::current_exception())));
    }
    return items;
}

std::vector<std::pair<std::string, std::string>> installed_programs() {
    if (linux_further::on_linux()) return linux_further::installed_programs();
    if (!is_windows_host()) throw NotAvailable();
    // The order matters: a program found under a later key replaces the entry of the same name
    // from an earlier one. With version 1.0 under HKLM and 2.0 under HKCU, the result holds 2.0.
    static constexpr std::string_view KEYS[] = {
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    };
    auto& host = platform::host();
    // A missing value and an empty one both come back as an empty string, so the loop below needs
    // a single test for entries without a name.
    const auto text = [&](const std::string& key, const std::string& name) {
        const auto value = host.registry_value(key, name);
        return value ? probe::text_of(value->data) : std::string();
    };
    std::map<std::string, std::string> programs;
    bool any_read = false;
    for (const auto key : KEYS) {
        const auto subkeys = host.registry_subkeys(std::string(key));
        // A key without a result is skipped, not fatal. One readable key is enough for a list,
        // even if it holds no programs.
        if (!subkeys) continue;
        any_read = true;
        for (const auto& subkey : *subkeys) {
            const std::string path = std::string(key) + "\\" + subkey;
            const auto name = text(path, "DisplayName");
            if (name.empty()) continue;
            const auto system_component = host.registry_value(path, "SystemComponent");
            // Windows hides entries marked with SystemComponent 1 from its own list of installed
            // programs, so they are left out here as well.
            if (system_component && probe::integer_of(system_component->data) == 1) continue;
            // Assignment, not insertion, is what lets the later entry win. A program without a
            // version is kept with an empty one.
            programs[name] = text(path, "DisplayVersion");
        }
    }
    // No key at all: the registry refused, and "0 programs" would be a claim without evidence.
    if (!any_read) throw ProbeError("no uninstall key of the registry could be read");
    // The map supplies the sorting by name. The comparison is by character code, so names with a
    // capital first letter come before those with a small one.
    return {programs.begin(), programs.end()};
}

std::vector<ReportItem> diagnose_software() {
    if (linux_further::on_linux()) return linux_further::software_items();
    try {
        // The size counts distinct names, since installed_programs keeps one entry per name.
        const auto programs = installed_programs();
        return {{"Installed Software", "OK",
                 fmt::format("{} installed programs found. Review for outdated or unknown programs.", programs.size())}};
    } catch (...) {
        return {not_checked_item("Installed Software", unchecked(std::current_exception()))};
    }
}

std::vector<ReportItem> diagnose_hardware() {
    std::vector<ReportItem> items;
    // Each of the three probes has its own try block, so a failing one yields its "not checked"
    // item and the others still report.
    try {
        items.push_back(linux_further::on_linux()
                            ? linux_further::disk_health_item()
                            : disk_health_item(read_disk_states(run_ps(std::string(DISK_SCRIPT), std::chrono::seconds(30)).out)));
    } catch (...) {
        items.push_back(not_checked_item("Disk Health", unchecked(std::current_exception())));
    }
    try {
        const double used = memory_percent();
        // Exactly 80 already counts as high here and for the CPU below, while performance_items in
        // the full scan flags values above 80.
        if (used < 80) {
            items.push_back({"Memory (RAM)", "OK", fmt::format("Usage is {}%.", percent(used))});
        } else {
            items.push_back({"Memory (RAM)", "Needs Attention",
                             fmt::format("High usage: {}%. Consider upgrading or closing apps.", percent(used))});
        }
    } catch (...) {
        items.push_back(not_checked_item("Memory (RAM)", unchecked(std::current_exception())));
    }
    try {
        const double load = cpu_over_one_second();
        if (load < 80) {
            items.push_back({"CPU", "OK", fmt::format("Usage is {}%.", percent(load))});
        } else {
            items.push_back({"CPU", "Needs Attention", fmt::format("High usage: {}%.", percent(load))});
        }
    } catch (...) {
        items.push_back(not_checked_item("CPU", unchecked(std::current_exception())));
    }
    return items;
}

// --- The printing checks ---------------------------------------------------------------------------------

void diagnose_temperature_health() {
    if (linux_further::on_linux()) return linux_further::temperature_health();
    say("=== Hardware Temperature & Health ===");
    try {
        const auto [readings, error] = read_thermal_zones();
        if (!readings.empty()) {
            std::vector<std::string> texts;
            bool hot = false;
            for (const auto& reading : readings) {
                texts.push_back(one_decimal(reading.celsius) + "°C");
                // One zone above 80 is enough for the warning: 45 and 81.5 degrees are both
                // printed and the result is hot. Exactly 80 still counts as normal.
                hot = hot || reading.celsius > 80;
            }
            say("CPU Temperature(s): " + join(texts, ", "));
            // The full scan recognises these lines by the words "Warning" and "normal", so a new
            // wording has to keep them or the rating there must follow.
            say(hot ? "Warning: High CPU temperature detected!" : "CPU temperature is normal.");
        } else if (thermal_query_ran(error)) {
            // The query worked but gave nothing usable, so this is a plain statement and not an
            // unchecked probe. The full scan's rating matches none of its words and adds no item
            // for it.
            say(fmt::format("Could not read CPU temperature ({}).", error));
        } else {
            say_not_checked(unchecked(fmt::format("CPU temperature ({})", error)));
        }
    } catch (...) {
        say_not_checked(unchecked(std::current_exception(), "CPU temperature"));
    }
    // A try block of its own, so the disks are still shown when the temperatures could not be
    // read.
    try {
        const auto output = run_ps(std::string(DISK_SCRIPT), std::chrono::seconds(30)).out;
        say("\nDisk Health:");
        say(probe::trim(output));
        // The same rating as in diagnose_hardware, so both checks judge the same disk states
        // alike.
        const auto item = disk_health_item(read_disk_states(output));
        if (item.status == "OK") {
            say("All disks report OK status.");
        } else if (item.status == "Needs Attention") {
            // Drops the closing hint, because the output is printed right above. "One or more
            // disks may have issues: A. Check output." becomes "One or more disks may have issues:
            // A." Without the hint in the text, rfind gives npos and the message stays whole.
            say("Warning: " + item.message.substr(0, item.message.rfind(" Check output.")));
        } else {
            // Takes the reason out of the status text: "Not checked: X" becomes "disk health (X)".
            // This depends on the status holding ": " before the reason. The message of such an
            // item is the advice.
            say_not_checked({"disk health (" + item.status.substr(item.status.find(": ") + 2) + ")", item.message});
        }
    } catch (...) {
        say_not_checked(unchecked(std::current_exception(), "disk health"));
    }
    say("\nNote: For more detailed temperature info, use OpenHardwareMonitor or HWMonitor.");
}

void set_speed_test_client(SpeedTestClient client) {
    std::lock_guard lock(speed_test_mutex);
    // Replaces all three functions together. A speed test that is already running goes on with the
    // copy it took.
    speed_test_client() = std::move(client);
}

void diagnose_network_speed() {
    say("=== Network Speed Test ===");
    SpeedTestClient client;
    {
        // Copied under the lock and used after it is released, so the slow measurements don't
        // block set_speed_test_client.
        std::lock_guard lock(speed_test_mutex);
        client = speed_test_client();
    }
    // All three functions are required. A client with one of them empty is treated like none,
    // since calling an empty std::function would throw.
    if (!client.download_bps || !client.upload_bps || !client.ping_ms) {
        say_not_checked({"network speed (the speed-test client is not installed or no speed-test server is configured)",
                         "Set PEXLO_SPEED_TEST_URL or speed_test_url in server_config.json."});
        return;
    }
    try {
        // Announced before the measurement starts, so the user sees what the wait is for. The full
        // scan doesn't rate this line, because it looks for "Download Speed" with capitals.
        say("Testing download speed...");
        // The client gives bits per second: 25,000,000 is printed as 25.00 Mbps.
        say(fmt::format("Download Speed: {:.2f} Mbps", client.download_bps() / 1'000'000));
        say("Testing upload speed...");
        say(fmt::format("Upload Speed: {:.2f} Mbps", client.upload_bps() / 1'000'000));
        say(fmt::format("Ping: {:.1f} ms", client.ping_ms()));
    } catch (...) {
        // Figures printed before the failure stay. If the upload fails, the full scan gets an OK
        // item for the download line and an "Unknown" one for this line, which it finds by the
        // word "Error".
        say("Error running speed test: " + failure_text(std::current_exception()));
    }
}

void diagnose_event_log() {
    if (linux_further::on_linux()) return linux_further::event_log();
    say("=== Event Log Analysis ===");
    // Three texts grow side by side: details goes to event_log_details.txt, results and advice are
    // printed at the end.
    std::vector<std::string> details = {
        fmt::format("=== Event Log Technical Details ({}) ===", platform::local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S")),
        "Critical (Level 1) and Error (Level 2) events from the last 7 days, grouped by source.", ""};
    std::vector<std::string> results;
    std::vector<std::string> advice;
    bool any_critical = false, any_errors = false;
    // A log that could not be read is not checked: its result says so and the advice lets it run.
    const auto unread = [&](const Unchecked& why) {
        results.push_back(not_checked_text(why.reason));
        // If both logs fail for the same cause, their common advice is listed once.
        if (std::find(advice.begin(), advice.end(), why.advice) == advice.end()) advice.push_back(why.advice);
        // The result line is printed later, but the listener is told now. Both keep the order
        // System, Application, which rated_items needs to match lines with reasons.
        note_not_checked(why);
    };
    for (const std::string log : {"System", "Application"}) {
        // Doubled braces are fmt's escape for single ones; the lone pair takes the log name.
        // Get-WinEvent raises an error when no event matches, so errors are silenced and a quiet
        // log gives an empty result. It lists the newest events first, which makes the first event
        // of each group the latest one. At most 5000 events per log are counted.
        const std::string script = fmt::format(
            "$start = (Get-Date).AddDays(-7); Get-WinEvent -FilterHashtable @{{LogName='{}'; Level=1,2; StartTime=$start}} "
            "-MaxEvents 5000 -ErrorAction SilentlyContinue | Group-Object ProviderName, Level | ForEach-Object {{ $e = "
            "$_.Group[0]; [PSCustomObject]@{{Source = $e.ProviderName; Level = [int]$e.Level; Count = $_.Count; Id = $e.Id; "
            "Last = $e.TimeCreated.ToString('yyyy-MM-dd HH:mm')}} }} | ConvertTo-Json",
            log);
        std::vector<Json> groups;
        try {
            groups = ps_json(script, std::chrono::seconds(120));
        } catch (const ProbeTimeout&) {
            // A timeout has its own catch ahead of the general one, for a clearer text. Either way
            // the loop goes on with the next log.
            unread(unchecked(log + " log: query timed out"));
            details.push_back("[" + log + "] Query timed out.");
            continue;
        } catch (...) {
            const auto why = failure_text(std::current_exception());
            unread(unchecked(fmt::format("{} log: could not be read ({})", log, why)));
            details.push_back("[" + log + "] Query failed: " + why);
            continue;
        }
        long critical = 0, errors = 0;
        std::vector<std::pair<std::string, long>> totals;  // per source, first-seen order
        for (const auto& group : groups) {
            // A missing or unreadable count adds 0. Level 1 goes to critical and any other value
            // to errors, in line with the query that asks for levels 1 and 2.
            const long count = static_cast<long>(probe::integer_of(group.value("Count", Json())).value_or(0));
            (probe::integer_of(group.value("Level", Json())) == 1 ? critical : errors) += count;
            const auto source = probe::record_text_or(group, "Source", "Unknown");
            // The query groups by source and level, so one source can appear twice. Two critical
            // and five error events of the same source add up to a total of 7.
            auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == source; });
            if (it == totals.end()) {
                totals.emplace_back(source, count);
            } else {
                it->second += count;
            }
        }
        any_critical = any_critical || critical > 0;
        any_errors = any_errors || errors > 0;
        // critical_count in the full scan reads the number before " critical, " and expects digits
        // and " error" after it. Keep that form when changing the text.
        results.push_back(fmt::format("{} log: {} critical, {} error event(s) in the last 7 days.", log, critical, errors));
        if (!totals.empty()) {
            // Stable, so sources with equal totals stay in the order in which they were first
            // seen.
            std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            std::vector<std::string> top;
            for (std::size_t i = 0; i < totals.size() && i < 3; ++i) {
                top.push_back(fmt::format("{} ({})", totals[i].first, totals[i].second));
            }
            results.push_back(fmt::format("Top {} sources: {}", log, join(top, ", ")));
        }
        details.push_back(fmt::format("[{}] {} critical, {} error event(s)", log, critical, errors));
        // The file lists the groups unmerged, so a source with both levels has two rows here
        // although the printed top list shows it once.
        auto ordered = groups;
        std::stable_sort(ordered.begin(), ordered.end(), [](const Json& a, const Json& b) {
            return probe::integer_of(a.value("Count", Json())).value_or(0) > probe::integer_of(b.value("Count", Json())).value_or(0);
        });
        for (const auto& group : ordered) {
            // The count is right-aligned in four columns and the level padded to eight, the length
            // of "Critical", so that the sources line up.
            details.push_back(fmt::format("  {:>4} x {:<8} {} (latest Event ID {} at {})",
                                          probe::record_text(group, "Count"),
                                          probe::integer_of(group.value("Level", Json())) == 1 ? "Critical" : "Error",
                                          probe::record_text_or(group, "Source", "Unknown"), probe::record_text(group, "Id"),
                                          probe::record_text(group, "Last")));
        }
        details.push_back("");
    }
    try {
        std::string content;
        for (const auto& line : details) content += line + "\n";
        // Failing to save costs only the details file: a warning is printed and the results still
        // follow.
        platform::write_file_atomic("event_log_details.txt", content);
    } catch (const std::exception& e) {
        say(std::string("Warning: Could not save technical details: ") + e.what());
    }
    std::vector<std::string> recommendations;
    if (any_critical) recommendations.push_back("Review critical events in Event Viewer (Windows Logs > System/Application).");
    if (any_errors) {
        recommendations.push_back(
            "Recurring errors from one source usually point to a specific driver or app - update or reinstall it.");
    }
    recommendations.insert(recommendations.end(), advice.begin(), advice.end());
    say("Result:");
    for (const auto& line : results) say("- " + line);
    say("Recommendation:");
    // Appears only if no log had critical or error events and each log could be read, because an
    // unread log adds its advice to the list.
    if (recommendations.empty()) say("- No action required.");
    for (const auto& line : recommendations) say("- " + line);
}

void diagnose_update_status() {
    if (linux_further::on_linux()) return linux_further::update_status();
    say("=== Update Status ===");
    // The optional keeps three cases apart: no value means the check failed, an empty list means
    // nothing is pending, and a filled one names the reasons.
    std::optional<std::vector<std::string>> reasons;
    try {
        reasons = reboot_pending();
    } catch (...) {
        say_not_checked(unchecked(std::current_exception(), "pending updates"));
    }
    std::string last;
    try {
        last = probe::trim(run_ps(std::string(LAST_UPDATE_SCRIPT), std::chrono::seconds(30), false).out);
    } catch (...) {
        // The date is a nicety; the status stands without it.
    }
    if (reasons && !reasons->empty()) {
        say(fmt::format("You have updates pending a restart ({}). Restart your computer to finish installing them.",
                        join(*reasons, ", ")));
    } else if (reasons) {
        // update_status_items looks for "No pending updates" here and for "You have updates
        // pending" in the line above, so both wordings are part of the full scan's rating.
        say("No pending updates detected (no restart required).");
    }
    if (!last.empty()) say("Last installed update: " + last);
    say("Check Windows Update in Settings for newly available updates.");
}

void diagnose_resource_history() {
    say("=== Resource Usage History ===");
    try {
        std::vector<std::string> cpu, memory, disk;
        for (int i = 1; i <= 5; ++i) {
            // All three values are read before the sample is printed, so a sample appears complete
            // or not at all. If the third one fails, two sample lines remain, the history lines
            // are skipped and the check reports itself as not checked.
            const double c = cpu_over_one_second();
            const double m = memory_percent();
            const double d = current_drive_percent();
            say(fmt::format("Sample {}: CPU: {}% | Memory: {}% | Disk: {}%", i, percent(c), percent(m), percent(d)));
            cpu.push_back(one_decimal(c));
            memory.push_back(one_decimal(m));
            disk.push_back(one_decimal(d));
        }
        say("CPU usage history: [" + join(cpu, ", ") + "]");
        say("Memory usage history: [" + join(memory, ", ") + "]");
        say("Disk usage history: [" + join(disk, ", ") + "]");
    } catch (...) {
        say_not_checked(unchecked(std::current_exception(), "resource usage"));
    }
}

void diagnose_startup_impact() {
    if (linux_further::on_linux()) return linux_further::startup_impact();
    say("=== Startup Impact Analysis ===");
    try {
        // The query runs before the heading is printed. The full scan takes "Startup Programs" as
        // a sign of success, so the heading must not appear when the query fails.
        const auto output = run_ps(std::string(STARTUP_TABLE_SCRIPT), std::chrono::seconds(60)).out;
        say("Startup Programs:");
        say(probe::trim(output));
        say("\nFor impact rating, check Task Manager > Startup tab.");
    } catch (...) {
        say_not_checked(unchecked(std::current_exception(), "startup programs"));
    }
}

void diagnose_html_report() {
    say("=== Generate HTML Report ===");
    try {
        // Done first, so that the folder exists for the write below; a folder that is already
        // there is no error.
        fs::create_directories(fs::path(app::REPORTS_FOLDER));
        const auto text = platform::read_file_capped("full_report.txt", MAX_FULL_REPORT_BYTES);
        using State = platform::CappedRead::State;
        if (text.state == State::Missing) {
            say("No full_report.txt found. Run Full System Scan first.");
            return;
        }
        if (text.state == State::TooLarge) {
            // Thrown so that the handler below prints it behind "Error generating HTML report",
            // the word by which the full scan recognises a failure. A missing file, in contrast,
            // is a normal case with a hint.
            throw std::runtime_error("full_report.txt is larger than " + platform::size_for_message(MAX_FULL_REPORT_BYTES));
        }
        if (text.state == State::Unreadable) throw std::runtime_error("full_report.txt cannot be read");
        // The report's text is UTF-8; without the declaration a browser guesses, and names such as
        // "José" come out garbled.
        std::vector<std::string> html = {"<html><head><meta charset=\"utf-8\"><title>PC Diagnostic Report</title></head><body>",
                                         "<h2>PC Diagnostic Report</h2>",
                                         fmt::format("<p>Generated by {}</p>", app::APP_NAME_AND_VERSION), "<ul>"};
        auto lines = probe::split_lines(text.content);
        // The report ends with a line break, so splitting leaves an empty last piece that would
        // show up as an empty bullet.
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        for (const auto line : lines) {
            // An item that was not checked is grey, whatever its reason says.
            const char* color = probe::contains(line, ": Not checked") ? "gray"
                                : probe::contains(line, "OK")            ? "green"
                                : probe::contains(line, "Needs Attention") ? "red"
                                                                           : "gray";
            // The text can contain names taken from the machine, so it is escaped; otherwise a "<"
            // in it would be read as markup.
            html.push_back(fmt::format("<li style=\"color:{}\">{}</li>", color, probe::escape_html(probe::trim(line))));
        }
        html.push_back("</ul></body></html>");
        const auto path = fs::path(app::REPORTS_FOLDER) / "full_report.html";
        platform::write_file_atomic(path, join(html, "\n"));
        // Printed after the write succeeded, since the full scan counts this line as an OK result.
        say("HTML report generated: " + platform::path_to_utf8(path));
    } catch (...) {
        say("Error generating HTML report: " + failure_text(std::current_exception()));
    }
}

}  // namespace pexlo::scenarios
