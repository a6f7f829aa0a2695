#include "diagnostics/scenarios/extended.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/output.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/units.h"
#include "probe/values.h"

namespace pexlo::scenarios {
namespace {

namespace fs = std::filesystem;
using platform::say;

constexpr std::string_view DEFENDER_SCRIPT =
    "Get-MpComputerStatus | Select-Object AMServiceEnabled, AntivirusEnabled, RealTimeProtectionEnabled | "
    "Format-Table -AutoSize";
constexpr std::string_view FIREWALL_SCRIPT = "Get-NetFirewallProfile | Select-Object Name, Enabled | Format-Table -AutoSize";
constexpr std::string_view DISK_SCRIPT =
    "Get-PhysicalDisk | Select-Object FriendlyName, OperationalStatus | Format-Table -AutoSize";
constexpr std::string_view LAST_UPDATE_SCRIPT =
    "(Get-HotFix | Sort-Object InstalledOn -Descending | Select-Object -First 1).InstalledOn";
constexpr std::string_view STARTUP_SCRIPT =
    "Get-CimInstance -ClassName Win32_StartupCommand | Select-Object Name, Command, Location | Format-Table "
    "-AutoSize | Out-String -Width 300";

constexpr const char* MINIDUMP_FOLDER = "C:\\Windows\\Minidump";
constexpr std::size_t MAX_FULL_REPORT_BYTES = 16 * 1024 * 1024;

std::mutex speed_test_mutex;
SpeedTestClient& speed_test_client() {
    static SpeedTestClient client;
    return client;
}

std::string failure_text(std::exception_ptr failure) {
    return probe::describe_failure(failure, {.name_silent_type = true});
}

// A load or usage percentage as the metrics facility gives it, with one decimal.
std::string percent(double value) {
    return fmt::format("{:.1f}", value);
}

std::string one_decimal(double value) {
    return fmt::format("{:.1f}", value);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    return probe::join(parts, separator);
}

template <typename T>
T value_of(platform::MetricResult<T> result, std::string_view what) {
    if (!result.has_value()) throw std::runtime_error(fmt::format("{}: {}", what, result.reason()));
    return std::move(result).value();
}

double cpu_over_one_second() {
    return value_of(metrics_facility().cpu_percent(std::chrono::seconds(1)), "processor load");
}

double memory_percent() {
    return value_of(metrics_facility().virtual_memory(), "memory").percent;
}

double current_drive_percent() {
    const auto root = platform::path_to_utf8(platform::host().current_drive_root());
    return value_of(metrics_facility().disk_usage(root), "disk usage").percent;
}

bool is_windows_host() {
    return platform::host().os() == platform::OsKind::Windows;
}

std::string ping_command(int count) {
    const auto host = public_test_host();
    if (!is_plain_host(host)) throw std::runtime_error("the test host is not a host name or address");
    return fmt::format("ping {} {} {}", is_windows_host() ? "-n" : "-c", count, host);
}

// Runs a printing check and returns its lines, for the full scan to rate.
std::vector<std::string> captured_lines(void (*check)()) {
    std::string printed;
    {
        platform::OutputCapture capture;
        check();
        printed = capture.text();
    }
    std::vector<std::string> lines;
    for (const auto line : probe::split_lines(printed)) lines.emplace_back(line);
    return lines;
}

// "- 3 critical" -> "3 critical": the line without its leading "-" and blanks.
std::string without_bullet(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == '-' || probe::is_space(line[i]))) ++i;
    return std::string(line.substr(i));
}

// "(\d+) critical, (\d+) error": the critical count when the line has that form.
std::optional<long> critical_count(std::string_view line) {
    for (std::size_t at = line.find(" critical, "); at != std::string_view::npos; at = line.find(" critical, ", at + 1)) {
        std::size_t begin = at;
        while (begin > 0 && probe::is_ascii_digit(line[begin - 1])) --begin;
        std::size_t i = at + 11;
        const std::size_t digits = i;
        while (i < line.size() && probe::is_ascii_digit(line[i])) ++i;
        if (begin == at || i == digits || line.compare(i, 6, " error") != 0) continue;
        return std::stol(std::string(line.substr(begin, at - begin)));
    }
    return std::nullopt;
}

void progress_line(int current, int total, std::string_view text) {
    constexpr int width = 30;
    const int filled = static_cast<int>(std::lround(width * static_cast<double>(current) / total));
    platform::say_raw(fmt::format("[{}{}] {}/{} {}\r", std::string(static_cast<std::size_t>(filled), '='),
                                  std::string(static_cast<std::size_t>(width - filled), '-'), current, total, text));
    platform::flush_output();
}

// --- The full scan's own probes --------------------------------------------------------------------------

void blue_screen_items(std::vector<ReportItem>& items) {
    const auto listing = platform::host().list_directory(MINIDUMP_FOLDER);
    using Status = platform::DirectoryListing::Status;
    switch (listing.status) {
        case Status::Listed: {
            const auto n = std::count_if(listing.names.begin(), listing.names.end(),
                                         [](const std::string& name) { return name.ends_with(".dmp"); });
            if (n > 0) {
                items.push_back({"Blue Screen", "Needs Attention", fmt::format("{} minidump files found. Recent BSODs detected.", n)});
            } else {
                items.push_back({"Blue Screen", "OK", "No minidump files found. No recent BSODs detected."});
            }
            return;
        }
        case Status::AccessDenied:
            items.push_back({"Blue Screen", "Unknown", "Access denied to Minidump directory."});
            return;
        case Status::NotFound:
            items.push_back({"Blue Screen", "Unknown", "Minidump directory not found."});
            return;
        case Status::Failed:
            items.push_back({"Blue Screen", "Unknown", "Error checking BSOD status."});
            return;
    }
}

void performance_items(std::vector<ReportItem>& items) {
    try {
        const double cpu = cpu_over_one_second();
        const double memory = memory_percent();
        const double disk = current_drive_percent();
        items.push_back(cpu > 80 ? ReportItem{"CPU Usage", "Needs Attention", fmt::format("High CPU usage: {}%.", percent(cpu))}
                                 : ReportItem{"CPU Usage", "OK", fmt::format("Usage: {}%.", percent(cpu))});
        items.push_back(memory > 80
                            ? ReportItem{"Memory Usage", "Needs Attention", fmt::format("High memory usage: {}%.", percent(memory))}
                            : ReportItem{"Memory Usage", "OK", fmt::format("Usage: {}%.", percent(memory))});
        items.push_back(disk > 90 ? ReportItem{"Disk Usage", "Needs Attention", fmt::format("Disk nearly full: {}%.", percent(disk))}
                                  : ReportItem{"Disk Usage", "OK", fmt::format("Usage: {}%.", percent(disk))});
    } catch (...) {
        items.push_back({"System Performance", "Unknown", "Error checking system performance."});
    }
}

void network_items(std::vector<ReportItem>& items) {
    try {
        if (has_connectivity(run_command(ping_command(2), std::chrono::seconds(30)))) {
            items.push_back({"Internet Connectivity", "OK", "Internet connectivity is working."});
        } else {
            items.push_back({"Internet Connectivity", "Needs Attention", "No internet connectivity detected."});
        }
    } catch (...) {
        items.push_back({"Internet Connectivity", "Unknown", "Error checking connectivity."});
    }
}

void driver_items(std::vector<ReportItem>& items) {
    try {
        const auto devices = get_problem_devices();
        if (!devices.empty()) {
            items.push_back({"Drivers", "Needs Attention",
                             fmt::format("{} problematic device(s) found. Check Device Manager.", devices.size())});
        } else {
            items.push_back({"Drivers", "OK", "No driver errors detected."});
        }
    } catch (...) {
        items.push_back({"Drivers", "Unknown", "Error checking driver status."});
    }
}

void boot_items(std::vector<ReportItem>& items) {
    try {
        const double boot = value_of(metrics_facility().boot_time(), "boot time");
        const double uptime = static_cast<double>(std::time(nullptr)) - boot;
        if (uptime < 3600) {
            items.push_back({"Boot Time", "OK", fmt::format("System booted recently ({:.0f} minutes ago).", uptime / 60)});
        } else {
            items.push_back({"Boot Time", "OK", fmt::format("System has been running for {:.1f} hours.", uptime / 3600)});
        }
    } catch (...) {
        items.push_back({"Boot Time", "Unknown", "Error checking boot time."});
    }
}

void battery_items(std::vector<ReportItem>& items) {
    try {
        if (!is_windows_host()) {
            items.push_back({"Battery", "Unknown", "Battery info only available on Windows."});
            return;
        }
        const auto battery = metrics_facility().sensors_battery();
        if (battery.status == platform::MetricStatus::NotPresent) {
            items.push_back({"Battery", "Unknown", "No battery detected (desktop?)."});
            return;
        }
        const double level = value_of(battery, "battery").percent;
        if (level < 20) {
            items.push_back({"Battery", "Needs Attention", fmt::format("Low battery: {}%.", probe::plain_number(level))});
        } else {
            items.push_back({"Battery", "OK", fmt::format("Battery: {}%.", probe::plain_number(level))});
        }
    } catch (...) {
        items.push_back({"Battery", "Unknown", "Error checking battery status."});
    }
}

void hung_items(std::vector<ReportItem>& items) {
    try {
        std::vector<std::string> names;
        for (const auto& application : find_hung_windows()) names.push_back(application.name);
        if (!names.empty()) {
            items.push_back({"Hung Processes", "Needs Attention", fmt::format("Hung processes detected: {}.", joined(names, ", "))});
        } else {
            items.push_back({"Hung Processes", "OK", "No hung processes found."});
        }
    } catch (...) {
        items.push_back({"Hung Processes", "Unknown", "Error checking for hung processes."});
    }
}

// A printing check rated line by line; rate() adds the items of one line.
void rated_items(std::vector<ReportItem>& items, void (*check)(), const ReportItem& failure,
                 const std::function<void(const std::string&, std::vector<ReportItem>&)>& rate) {
    try {
        for (const auto& line : captured_lines(check)) rate(line, items);
    } catch (...) {
        items.push_back(failure);
    }
}

}  // namespace

// --- Security, hardware, software ------------------------------------------------------------------------

std::vector<ReportItem> diagnose_security() {
    std::vector<ReportItem> items;
    try {
        if (probe::contains(run_ps(std::string(DEFENDER_SCRIPT), std::chrono::seconds(30)).out, "True")) {
            items.push_back({"Antivirus/Defender", "OK", "Windows Defender is enabled."});
        } else {
            items.push_back({"Antivirus/Defender", "Needs Attention",
                             "Windows Defender is disabled. Enable it or install another antivirus."});
        }
    } catch (...) {
        items.push_back({"Antivirus/Defender", "Unknown", "Could not determine antivirus status."});
    }
    try {
        if (probe::contains(run_ps(std::string(FIREWALL_SCRIPT), std::chrono::seconds(30)).out, "True")) {
            items.push_back({"Firewall", "OK", "Firewall is enabled."});
        } else {
            items.push_back({"Firewall", "Needs Attention", "Firewall is disabled. Enable Windows Firewall."});
        }
    } catch (...) {
        items.push_back({"Firewall", "Unknown", "Could not determine firewall status."});
    }
    try {
        const auto reasons = reboot_pending();
        if (!reasons.empty()) {
            items.push_back({"Windows Update", "Needs Attention",
                             fmt::format("Restart pending to finish installing updates ({}).", joined(reasons, ", "))});
        } else {
            items.push_back({"Windows Update", "OK",
                             "No restart pending for updates. Check Settings for newly available updates."});
        }
    } catch (...) {
        items.push_back({"Windows Update", "Unknown", "Could not determine update status."});
    }
    return items;
}

std::vector<std::pair<std::string, std::string>> installed_programs() {
    if (!is_windows_host()) throw std::runtime_error("the registry is not available on this system");
    static constexpr std::string_view KEYS[] = {
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    };
    auto& host = platform::host();
    const auto text = [&](const std::string& key, const std::string& name) {
        const auto value = host.registry_value(key, name);
        return value ? probe::text_of(value->data) : std::string();
    };
    std::map<std::string, std::string> programs;
    for (const auto key : KEYS) {
        const auto subkeys = host.registry_subkeys(std::string(key));
        if (!subkeys) continue;
        for (const auto& subkey : *subkeys) {
            const std::string path = std::string(key) + "\\" + subkey;
            const auto name = text(path, "DisplayName");
            if (name.empty()) continue;
            const auto system_component = host.registry_value(path, "SystemComponent");
            if (system_component && probe::integer_of(system_component->data) == 1) continue;
            programs[name] = text(path, "DisplayVersion");
        }
    }
    return {programs.begin(), programs.end()};
}

std::vector<ReportItem> diagnose_software() {
    try {
        const auto programs = installed_programs();
        return {{"Installed Software", "OK",
                 fmt::format("{} installed programs found. Review for outdated or unknown programs.", programs.size())}};
    } catch (...) {
        return {{"Installed Software", "Unknown", "Could not retrieve software list."}};
    }
}

std::vector<ReportItem> diagnose_hardware() {
    std::vector<ReportItem> items;
    try {
        if (probe::contains(run_ps(std::string(DISK_SCRIPT), std::chrono::seconds(30)).out, "OK")) {
            items.push_back({"Disk Health", "OK", "All disks report OK status."});
        } else {
            items.push_back({"Disk Health", "Needs Attention", "One or more disks may have issues. Check output."});
        }
    } catch (...) {
        items.push_back({"Disk Health", "Unknown", "Could not determine disk health."});
    }
    try {
        const double used = memory_percent();
        if (used < 80) {
            items.push_back({"Memory (RAM)", "OK", fmt::format("Usage is {}%.", percent(used))});
        } else {
            items.push_back({"Memory (RAM)", "Needs Attention",
                             fmt::format("High usage: {}%. Consider upgrading or closing apps.", percent(used))});
        }
    } catch (...) {
        items.push_back({"Memory (RAM)", "Unknown", "Could not determine RAM usage."});
    }
    try {
        const double load = cpu_over_one_second();
        if (load < 80) {
            items.push_back({"CPU", "OK", fmt::format("Usage is {}%.", percent(load))});
        } else {
            items.push_back({"CPU", "Needs Attention", fmt::format("High usage: {}%.", percent(load))});
        }
    } catch (...) {
        items.push_back({"CPU", "Unknown", "Could not determine CPU usage."});
    }
    return items;
}

// --- The printing checks ---------------------------------------------------------------------------------

void diagnose_temperature_health() {
    say("=== Hardware Temperature & Health ===");
    try {
        const auto [readings, error] = read_thermal_zones();
        if (!readings.empty()) {
            std::vector<std::string> texts;
            bool hot = false;
            for (const auto& reading : readings) {
                texts.push_back(one_decimal(reading.celsius) + "°C");
                hot = hot || reading.celsius > 80;
            }
            say("CPU Temperature(s): " + joined(texts, ", "));
            say(hot ? "Warning: High CPU temperature detected!" : "CPU temperature is normal.");
        } else {
            say(fmt::format("Could not read CPU temperature ({}).", error));
        }
    } catch (...) {
        say("Error reading CPU temperature: " + failure_text(std::current_exception()));
    }
    try {
        const auto output = run_ps(std::string(DISK_SCRIPT), std::chrono::seconds(30)).out;
        say("\nDisk Health:");
        say(probe::trim(output));
        say(probe::contains(output, "OK") ? "All disks report OK status." : "Warning: One or more disks may have issues.");
    } catch (...) {
        say("Error reading disk health: " + failure_text(std::current_exception()));
    }
    say("\nNote: For more detailed temperature info, use OpenHardwareMonitor or HWMonitor.");
}

void set_speed_test_client(SpeedTestClient client) {
    std::lock_guard lock(speed_test_mutex);
    speed_test_client() = std::move(client);
}

void diagnose_network_speed() {
    say("=== Network Speed Test ===");
    SpeedTestClient client;
    {
        std::lock_guard lock(speed_test_mutex);
        client = speed_test_client();
    }
    if (!client.download_bps || !client.upload_bps || !client.ping_ms) {
        say("Speed test client is not installed or no speed-test server is configured "
            "(set PEXLO_SPEED_TEST_URL or speed_test_url in server_config.json).");
        return;
    }
    try {
        say("Testing download speed...");
        say(fmt::format("Download Speed: {:.2f} Mbps", client.download_bps() / 1'000'000));
        say("Testing upload speed...");
        say(fmt::format("Upload Speed: {:.2f} Mbps", client.upload_bps() / 1'000'000));
        say(fmt::format("Ping: {:.1f} ms", client.ping_ms()));
    } catch (...) {
        say("Error running speed test: " + failure_text(std::current_exception()));
    }
}

void diagnose_event_log() {
    say("=== Event Log Analysis ===");
    std::vector<std::string> details = {
        fmt::format("=== Event Log Technical Details ({}) ===", platform::local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S")),
        "Critical (Level 1) and Error (Level 2) events from the last 7 days, grouped by source.", ""};
    std::vector<std::string> results;
    bool any_critical = false, any_errors = false;
    for (const std::string log : {"System", "Application"}) {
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
            results.push_back(log + " log: query timed out.");
            details.push_back("[" + log + "] Query timed out.");
            continue;
        } catch (...) {
            results.push_back(log + " log: could not be read.");
            details.push_back("[" + log + "] Query failed: " + failure_text(std::current_exception()));
            continue;
        }
        long critical = 0, errors = 0;
        std::vector<std::pair<std::string, long>> totals;  // per source, first-seen order
        for (const auto& group : groups) {
            const long count = static_cast<long>(probe::integer_of(group.value("Count", Json())).value_or(0));
            (probe::integer_of(group.value("Level", Json())) == 1 ? critical : errors) += count;
            const auto source = probe::record_text_or(group, "Source", "Unknown");
            auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == source; });
            if (it == totals.end()) {
                totals.emplace_back(source, count);
            } else {
                it->second += count;
            }
        }
        any_critical = any_critical || critical > 0;
        any_errors = any_errors || errors > 0;
        results.push_back(fmt::format("{} log: {} critical, {} error event(s) in the last 7 days.", log, critical, errors));
        if (!totals.empty()) {
            std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            std::vector<std::string> top;
            for (std::size_t i = 0; i < totals.size() && i < 3; ++i) {
                top.push_back(fmt::format("{} ({})", totals[i].first, totals[i].second));
            }
            results.push_back(fmt::format("Top {} sources: {}", log, joined(top, ", ")));
        }
        details.push_back(fmt::format("[{}] {} critical, {} error event(s)", log, critical, errors));
        auto ordered = groups;
        std::stable_sort(ordered.begin(), ordered.end(), [](const Json& a, const Json& b) {
            return probe::integer_of(a.value("Count", Json())).value_or(0) > probe::integer_of(b.value("Count", Json())).value_or(0);
        });
        for (const auto& group : ordered) {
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
    say("Result:");
    for (const auto& line : results) say("- " + line);
    say("Recommendation:");
    if (recommendations.empty()) say("- No action required.");
    for (const auto& line : recommendations) say("- " + line);
}

void diagnose_update_status() {
    say("=== Update Status ===");
    try {
        const auto reasons = reboot_pending();
        std::string last;
        try {
            last = probe::trim(run_ps(std::string(LAST_UPDATE_SCRIPT), std::chrono::seconds(30), false).out);
        } catch (...) {
            // The date is a nicety; the status stands without it.
        }
        if (!reasons.empty()) {
            say(fmt::format("You have updates pending a restart ({}). Restart your computer to finish installing them.",
                            joined(reasons, ", ")));
        } else {
            say("No pending updates detected (no restart required).");
        }
        if (!last.empty()) say("Last installed update: " + last);
        say("Check Windows Update in Settings for newly available updates.");
    } catch (...) {
        say("Error checking update status: " + failure_text(std::current_exception()));
    }
}

void diagnose_resource_history() {
    say("=== Resource Usage History ===");
    try {
        std::vector<std::string> cpu, memory, disk;
        for (int i = 1; i <= 5; ++i) {
            const double c = cpu_over_one_second();
            const double m = memory_percent();
            const double d = current_drive_percent();
            say(fmt::format("Sample {}: CPU: {}% | Memory: {}% | Disk: {}%", i, percent(c), percent(m), percent(d)));
            cpu.push_back(one_decimal(c));
            memory.push_back(one_decimal(m));
            disk.push_back(one_decimal(d));
        }
        say("CPU usage history: [" + joined(cpu, ", ") + "]");
        say("Memory usage history: [" + joined(memory, ", ") + "]");
        say("Disk usage history: [" + joined(disk, ", ") + "]");
    } catch (...) {
        say("Error checking resource usage: " + failure_text(std::current_exception()));
    }
}

void diagnose_startup_impact() {
    say("=== Startup Impact Analysis ===");
    try {
        const auto output = run_ps(std::string(STARTUP_SCRIPT), std::chrono::seconds(60)).out;
        say("Startup Programs:");
        say(probe::trim(output));
        say("\nFor impact rating, check Task Manager > Startup tab.");
    } catch (...) {
        say("Error analyzing startup impact: " + failure_text(std::current_exception()));
    }
}

void diagnose_html_report() {
    say("=== Generate HTML Report ===");
    try {
        fs::create_directories("reports");
        const auto text = platform::read_file_capped("full_report.txt", MAX_FULL_REPORT_BYTES);
        using State = platform::CappedRead::State;
        if (text.state == State::Missing) {
            say("No full_report.txt found. Run Full System Scan first.");
            return;
        }
        if (text.state == State::TooLarge) {
            throw std::runtime_error("full_report.txt is larger than " + platform::size_for_message(MAX_FULL_REPORT_BYTES));
        }
        if (text.state == State::Unreadable) throw std::runtime_error("full_report.txt cannot be read");
        std::vector<std::string> html = {"<html><head><title>PC Diagnostic Report</title></head><body>",
                                         "<h2>PC Diagnostic Report</h2>", "<ul>"};
        auto lines = probe::split_lines(text.content);
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        for (const auto line : lines) {
            const char* color = probe::contains(line, "OK") ? "green" : probe::contains(line, "Needs Attention") ? "red" : "gray";
            html.push_back(fmt::format("<li style=\"color:{}\">{}</li>", color, probe::escape_html(probe::trim(line))));
        }
        html.push_back("</ul></body></html>");
        const auto path = fs::path("reports") / "full_report.html";
        platform::write_file_atomic(path, joined(html, "\n"));
        say("HTML report generated: " + platform::path_to_utf8(path));
    } catch (...) {
        say("Error generating HTML report: " + failure_text(std::current_exception()));
    }
}

// --- The full system scan ---------------------------------------------------------------------------------

void diagnose_full_system(const FullScanPace& pace) {
    say("=== Full System Scan ===");
    static constexpr std::string_view STEPS[] = {
        "Scanning system...",          "Scanning performance...",       "Scanning network...",
        "Scanning drivers...",         "Scanning boot time...",         "Scanning battery...",
        "Scanning for hung processes...", "Scanning security...",        "Scanning hardware...",
        "Scanning software...",        "Scanning hardware temperature & health...", "Testing network speed...",
        "Analyzing event logs...",     "Checking update status...",     "Checking resource usage history...",
        "Analyzing startup impact...", "Generating HTML report...",
    };
    constexpr int total = static_cast<int>(std::size(STEPS));
    std::vector<ReportItem> items;
    const auto append = [&](std::vector<ReportItem> more) { items.insert(items.end(), more.begin(), more.end()); };

    for (int step = 1; step <= total; ++step) {
        progress_line(step, total, STEPS[step - 1]);
        std::this_thread::sleep_for(pace.step_wait);
        switch (step) {
            case 1: blue_screen_items(items); break;
            case 2: performance_items(items); break;
            case 3: network_items(items); break;
            case 4: driver_items(items); break;
            case 5: boot_items(items); break;
            case 6: battery_items(items); break;
            case 7: hung_items(items); break;
            case 8: append(diagnose_security()); break;
            case 9: append(diagnose_hardware()); break;
            case 10: append(diagnose_software()); break;
            case 11:
                rated_items(items, &diagnose_temperature_health,
                            {"Temperature & Health", "Unknown", "Error checking temperature/health."},
                            [](const std::string& line, std::vector<ReportItem>& out) {
                                if (probe::contains(line, "Warning")) {
                                    out.push_back({"Temperature & Health", "Needs Attention", line});
                                } else if (probe::contains(line, "normal") || probe::contains(line, "OK")) {
                                    out.push_back({"Temperature & Health", "OK", line});
                                }
                            });
                break;
            case 12:
                rated_items(items, &diagnose_network_speed, {"Network Speed", "Unknown", "Error running speed test."},
                            [](const std::string& line, std::vector<ReportItem>& out) {
                                if (probe::contains(line, "Error") || probe::contains(line, "not installed")) {
                                    out.push_back({"Network Speed", "Unknown", line});
                                } else if (probe::contains(line, "Download Speed") || probe::contains(line, "Upload Speed")) {
                                    out.push_back({"Network Speed", "OK", line});
                                }
                            });
                break;
            case 13:
                rated_items(items, &diagnose_event_log, {"Event Log", "Unknown", "Error analyzing event logs."},
                            [](const std::string& line, std::vector<ReportItem>& out) {
                                if (const auto critical = critical_count(line)) {
                                    out.push_back({"Event Log", *critical > 0 ? "Needs Attention" : "OK", without_bullet(line)});
                                } else if (probe::contains(line, "could not be read") || probe::contains(line, "timed out")) {
                                    out.push_back({"Event Log", "Unknown", without_bullet(line)});
                                }
                            });
                break;
            case 14:
                try {
                    const auto lines = captured_lines(&diagnose_update_status);
                    const auto find = [&](auto predicate) { return std::find_if(lines.begin(), lines.end(), predicate); };
                    if (auto it = find([](const std::string& l) {
                            return probe::contains(l, "No pending updates") || probe::contains(l, "up to date");
                        });
                        it != lines.end()) {
                        items.push_back({"Update Status", "OK", *it});
                    } else if (auto pending = find([](const std::string& l) {
                                   return probe::contains(l, "You have updates pending") || probe::icontains(l, "pending updates");
                               });
                               pending != lines.end()) {
                        items.push_back({"Update Status", "Needs Attention", *pending});
                    } else if (auto error = find([](const std::string& l) { return probe::contains(l, "Error"); });
                               error != lines.end()) {
                        items.push_back({"Update Status", "Unknown", *error});
                    }
                } catch (...) {
                    items.push_back({"Update Status", "Unknown", "Error checking update status."});
                }
                break;
            case 15:
                rated_items(items, &diagnose_resource_history, {"Resource History", "Unknown", "Error checking resource usage."},
                            [](const std::string& line, std::vector<ReportItem>& out) {
                                if (probe::contains(line, "Error")) {
                                    out.push_back({"Resource History", "Unknown", line});
                                } else if (probe::contains(line, "%") || probe::contains(line, "GPU")) {
                                    out.push_back({"Resource History", "OK", line});
                                }
                            });
                break;
            case 16:
                rated_items(items, &diagnose_startup_impact, {"Startup Impact", "Unknown", "Error analyzing startup impact."},
                            [](const std::string& line, std::vector<ReportItem>& out) {
                                if (probe::contains(line, "Error")) {
                                    out.push_back({"Startup Impact", "Unknown", line});
                                } else if (probe::contains(line, "Startup Programs")) {
                                    out.push_back({"Startup Impact", "OK", line});
                                }
                            });
                break;
            case 17:
                rated_items(items, &diagnose_html_report, {"HTML Report", "Unknown", "Error generating HTML report."},
                            [](const std::string& line, std::vector<ReportItem>& out) {
                                if (probe::contains(line, "Error")) {
                                    out.push_back({"HTML Report", "Unknown", line});
                                } else if (probe::contains(line, "HTML report generated")) {
                                    out.push_back({"HTML Report", "OK", line});
                                }
                            });
                break;
            default: break;
        }
    }

    platform::say_raw(std::string(80, ' ') + "\r");
    say("\n--- Full System Report ---");
    std::string report;
    for (const auto& item : items) {
        const auto line = fmt::format("{}: {} - {}", item.name, item.status, item.message);
        say(line);
        report += line + "\n";
    }
    try {
        platform::write_file_atomic("full_report.txt", report);
    } catch (const std::exception& e) {
        say(std::string("Warning: Could not save full_report.txt: ") + e.what());
    }

    say("\nSummary:");
    std::vector<const ReportItem*> issues;
    for (const auto& item : items) {
        if (item.status == "Needs Attention") issues.push_back(&item);
    }
    if (issues.empty()) {
        say("No major problems found. Your system appears healthy!");
        say("Recommendations: Keep your system updated, restart occasionally, and monitor for issues. If you notice any "
            "problems, use the individual diagnostics one by one for targeted checks.");
    } else {
        say(fmt::format("{} issue(s) found. Please review the following recommendations:", issues.size()));
        for (std::size_t i = 0; i < issues.size(); ++i) {
            say(fmt::format("{}. {}: {}", i + 1, issues[i]->name, issues[i]->message));
        }
        say("Recommendations: Address each issue one by one as listed above. For further help, consult Windows Help or a "
            "technician.");
    }
    say("\nReport saved to full_report.txt.");
}

// --- The console program ----------------------------------------------------------------------------------

namespace {

struct MenuEntry {
    std::string_view number;
    std::string_view text;
    void (*run)();
};

void full_system() {
    diagnose_full_system();
}

constexpr MenuEntry MENU[] = {
    {"1", "Blue Screen Error", &diagnose_blue_screen},
    {"2", "Slow System", &diagnose_slow_system},
    {"3", "Wireless Connectivity", &diagnose_wireless_connectivity},
    {"4", "Driver Errors", &diagnose_driver_errors},
    {"5", "Slow Boot Time", &diagnose_slow_boot},
    {"6", "Battery Problems", &diagnose_battery_problems},
    {"7", "System Not Responding", &diagnose_system_not_responding},
    {"8", "Full System Scan", &full_system},
    {"9", "Hardware Temperature & Health", &diagnose_temperature_health},
    {"10", "Network Speed Test", &diagnose_network_speed},
    {"11", "Event Log Analysis", &diagnose_event_log},
    {"12", "Update Status & Recommendations", &diagnose_update_status},
    {"13", "Resource Usage History", &diagnose_resource_history},
    {"14", "Startup Impact Analysis", &diagnose_startup_impact},
    {"15", "Generate HTML Report", &diagnose_html_report},
};

const MenuEntry* find_entry(std::string_view number) {
    for (const auto& entry : MENU) {
        if (entry.number == number) return &entry;
    }
    return nullptr;
}

// A check that fails as a whole (the slow system's details file, a missing metrics facility) is told and
// the program goes on.
void run_entry(const MenuEntry& entry) {
    try {
        entry.run();
    } catch (...) {
        say(fmt::format("Error running {}: {}", entry.text, failure_text(std::current_exception())));
    }
    platform::flush_output();
}

}  // namespace

int run_scenario_check(const std::string& number) {
    const auto* entry = find_entry(number);
    if (entry == nullptr) {
        say("Invalid scenario argument.");
        return 0;
    }
    run_entry(*entry);
    return 0;
}

int scenarios_menu(std::istream& in) {
    std::string line;
    while (true) {
        say("\n=== PC Diagnostic Tool ===");
        for (const auto& entry : MENU) say(fmt::format("{}. {}", entry.number, entry.text));
        say("0. Exit");
        platform::say_raw("Select an option: ");
        platform::flush_output();
        // The end of the input (a closed pipe, end of file) ends the program as "0" would, quietly.
        if (!std::getline(in, line)) {
            say("");
            platform::flush_output();
            return 0;
        }
        const auto choice = probe::trim(line);
        if (choice == "0") {
            say("Goodbye!");
            platform::flush_output();
            return 0;
        }
        if (const auto* entry = find_entry(choice)) {
            run_entry(*entry);
        } else {
            say("Invalid choice. Try again.");
        }
    }
}

}  // namespace pexlo::scenarios
