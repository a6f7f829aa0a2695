/*
 * Turns the JSON results of a scan into advice: title and description pairs sorted into the lists
 * critical, recommended, optional, informative and okay. generate_advice creates the empty lists,
 * bundles its inputs in Sections and calls the functions of RULES one after another, each reading
 * Sections and appending to the same advice object. The order of that table is therefore the order
 * of the rows within a list. close_okay_list has to run last, because it counts what the other
 * rules put into okay. The memory and CPU rules measure the load while they run, so the same scan
 * data can give different rows at different times.
 */
#include "engine/advice.h"

#include <ctime>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "platform/host.h"
#include "probe/capabilities.h"
#include "probe/display.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::engine {

using namespace probe;

namespace {

using namespace std::chrono_literals;

// Holds references, not copies, so it must not outlive the arguments of generate_advice. It is
// filled by position, so a change in the member order has to be repeated there; several members
// share one type and the compiler would not notice a swap.
struct Sections {
    const Json& performance;
    const Json& security;
    const Json& hardware;
    const Json& hardware_diagnostics;
    const Json& drivers;
    const Json& system;
    const Json& network;
    std::chrono::sys_days today;
};

// The list name should be one of those generate_advice creates. A misspelt name raises no error:
// indexing creates the key and push_back turns it into a new array.
void add(Json& advice, std::string_view list, std::string title, std::string desc) {
    advice[std::string(list)].push_back(Json{{"title", std::move(title)}, {"desc", std::move(desc)}});
}

// The status text of one security check; a missing check or status reads as empty.
std::string check_status(const Json& security, std::string_view check) {
    return field_text(map_field(security, check), "status", "");
}

// A disk's usage number: its usage text (default "0%") up to the first "%".
std::optional<double> usage_number(const Json& disk) {
    // "85%" becomes "85" and then 85.0. Without a percent sign find returns npos and the whole
    // text is parsed. A disk with no usage text counts as 0, while text that is not a number gives
    // nullopt, which the callers treat differently.
    const std::string usage = field_text(disk, "usage", "0%");
    return parse_number(std::string_view(usage).substr(0, usage.find('%')));
}

// The two live measurements; skipped (nullopt) without the metrics facility or when they fail.
std::optional<double> memory_load_now() {
    // Each call measures again, so high_memory_usage and memory_performance work from separate
    // readings within one run. Failure can arrive as an empty result or as an exception, and both
    // end as nullopt.
    platform::Metrics* metrics = platform::host().metrics();
    if (metrics == nullptr) return std::nullopt;
    try {
        const auto memory = metrics->virtual_memory();
        if (!memory) return std::nullopt;
        return memory->percent;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> cpu_load_now() {
    platform::Metrics* metrics = platform::host().metrics();
    if (metrics == nullptr) return std::nullopt;
    try {
        const auto load = metrics->cpu_percent(100ms);
        if (!load) return std::nullopt;
        return *load;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// yyyy-mm-dd in the first ten characters of a driver date; months and days may have one digit.
std::optional<std::chrono::sys_days> driver_date(std::string_view text) {
    // Cuts off a time of day after a full-length date, so "2023-04-05T10:00" is read as
    // "2023-04-05". Shorter text is left as it is.
    text = text.substr(0, 10);
    std::size_t i = 0;
    // Reads digits from position i and leaves i behind them, up to max_digits. The position is
    // shared with separator, so the calls below have to follow the order of the text.
    const auto number = [&](std::size_t min_digits, std::size_t max_digits) -> std::optional<int> {
        int value = 0;
        std::size_t digits = 0;
        while (i < text.size() && digits < max_digits && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits < min_digits) return std::nullopt;
        return value;
    };
    // The bounds test comes first so that text ending early is not read past its end. The position
    // moves on even when the character is no hyphen, which does not matter because the callers
    // then give up.
    const auto separator = [&] { return i < text.size() && text[i++] == '-'; };
    const auto y = number(4, 4);
    if (!y || !separator()) return std::nullopt;
    const auto m = number(1, 2);
    if (!m || !separator()) return std::nullopt;
    const auto d = number(1, 2);
    // The whole cut text must be used up: in "2023-1-234" the day takes "23", the "4" is left over
    // and the date is rejected.
    if (!d || i != text.size()) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*y),
                                           std::chrono::month(static_cast<unsigned>(*m)),
                                           std::chrono::day(static_cast<unsigned>(*d))};
    // Digits alone do not make a date: without this test 2023-02-30 would silently convert to 2
    // March.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days(date);
}

// Problem rules 1-3 and 8, and okay rows 9-13: one security check in one state.
struct StatusRule {
    // The status is compared exactly, including case, and list is the key of the advice list that
    // receives the row. The views refer to string literals, so they stay valid for the whole run.
    std::string_view check;
    std::string_view status;
    std::string_view list;
    std::string_view title;
    std::string_view desc;
};

// Applied outside Linux only; linux_security_problems words the same checks for that system.
constexpr StatusRule SECURITY_PROBLEMS[] = {
    {"firewall", "Disabled", "critical", "Disabled Firewall",
     "Enable the firewall to protect against unauthorized access."},
    {"antivirus", "Disabled", "critical", "Disabled Antivirus", "Enable antivirus protection immediately."},
    {"updates", "Outdated", "critical", "Outdated System Updates",
     "Install pending updates to patch security vulnerabilities."},
};

// Kept out of the table above because uac_disabled applies it later in RULES and on Windows only.
constexpr StatusRule UAC_PROBLEM = {"uac", "Disabled", "optional", "UAC Disabled",
                                    "Consider enabling UAC for better security."};

// For a check listed here and among the problems the two statuses differ, so it can yield a
// problem row or an okay row but not both. A status named in neither table yields no row.
constexpr StatusRule SECURITY_OKAY[] = {
    {"firewall", "Enabled", "okay", "Firewall Protection",
     "Windows Firewall is enabled and protecting your system"},
    {"antivirus", "Enabled", "okay", "Antivirus Protection", "Antivirus protection is active and running"},
    {"uac", "Enabled", "okay", "User Account Control", "UAC is enabled - System security is active"},
    {"updates", "Up to date", "okay", "System Updates", "System is up to date with latest security patches"},
    {"auto_update", "Enabled", "okay", "Automatic Updates",
     "Windows Update service is running and keeping system updated"},
};

// An absent check reads as an empty status, which equals none of the statuses in the tables, so
// missing data adds nothing.
void apply(const StatusRule& rule, const Json& security, Json& advice) {
    if (non_empty(security) && check_status(security, rule.check) == rule.status) {
        add(advice, rule.list, std::string(rule.title), std::string(rule.desc));
    }
}

// Problem rules, in the order they fire.

// Linux names its own tools; a row that is "Not checked" is neither a problem nor fine.
void linux_security_problems(const Sections& s, Json& advice) {
    const Json& updates = map_field(s.security, "updates");
    if (check_status(s.security, "updates") == "Outdated") {
        // A missing or non-integer count is taken as 0.
        const auto count = [&](std::string_view key) {
            return integer_of(field_or_null(updates, key)).value_or(0);
        };
        const auto pending = count("pending");
        const auto security = count("security_pending");
        // One row is added, never both: 12 pending with 3 security updates gives a critical row
        // saying "3 of the 12", while 12 pending with 0 gives a recommended row for 12 packages.
        if (security > 0) {
            add(advice, "critical", "Security Updates Pending",
                fmt::format("{} of the {} pending updates are security updates. "
                            "Install them with `sudo apt upgrade`.",
                            security, pending));
        } else {
            add(advice, "recommended", "Pending System Updates",
                fmt::format("{} package updates are pending. Install them with `sudo apt upgrade`.",
                            pending));
        }
    }
    // The details text opens the descriptions below, and each of them continues with a full stop
    // and the command to run.
    const auto details = [&](std::string_view check) {
        return field_text(map_field(s.security, check), "details", "");
    };
    if (check_status(s.security, "firewall") == "Disabled") {
        add(advice, "recommended", "No Firewall Rules",
            details("firewall") +
                ". Turn a firewall on: `sudo ufw enable` (ufw), `sudo systemctl enable --now firewalld` "
                "(firewalld) or `sudo systemctl enable --now nftables` with rules in /etc/nftables.conf.");
    }
    if (check_status(s.security, "antivirus") == "Disabled") {
        add(advice, "optional", "Program Confinement Off",
            details("antivirus") +
                ". `sudo aa-status` (AppArmor) or `getenforce` (SELinux) shows the state; turn it on as your "
                "distribution documents it.");
    }
    if (check_status(s.security, "auto_update") == "Disabled") {
        add(advice, "optional", "Automatic Updates Off",
            details("auto_update") +
                ". `sudo dpkg-reconfigure -plow unattended-upgrades` turns on the automatic installation of "
                "security updates (after `sudo apt install unattended-upgrades` where it is missing).");
    }
}

void security_problems(const Sections& s, Json& advice) {
    if (IS_LINUX()) {
        // An empty security section means nothing was scanned, so it gives no advice. The other
        // systems need no such test here, because apply makes it for each rule.
        if (non_empty(s.security)) linux_security_problems(s, advice);
        return;
    }
    for (const auto& rule : SECURITY_PROBLEMS) apply(rule, s.security, advice);
}

void high_disk_usage(const Sections& s, Json& advice) {
    for (const auto& disk : list_field(s.hardware, "disks")) {
        if (!disk.is_object()) continue;
        const auto usage = usage_number(disk);
        // The limit is strict and storage asks for less than 80, so a disk at exactly 80% appears
        // neither as a problem nor as healthy.
        if (usage && *usage > 80) {
            add(advice, "recommended", "High Disk Usage on Some Drives",
                "Free up disk space on drives over 80% full to improve performance.");
            // One row stands for all full drives, so the search stops at the first.
            return;
        }
    }
}

void high_memory_usage(const Sections& s, Json& advice) {
    // The scan's memory_usage only decides whether the rule runs; its value is not used, because
    // the comparison takes a fresh measurement.
    if (!find_field(s.performance, "memory_usage")) return;
    const auto load = memory_load_now();
    if (load && *load > 80) {
        add(advice, "recommended", "High Memory Usage", "Close unnecessary applications to free memory.");
    }
}

void outdated_drivers(const Sections& s, Json& advice) {
    // The loop expects a list of drivers; any other shape of the section is skipped.
    if (!non_empty(s.drivers) || !s.drivers.is_array()) return;
    int count = 0;
    for (const auto& driver : s.drivers) {
        const Json* date = find_field(driver, "date");
        if (date == nullptr || date->is_null()) continue;
        const std::string text = display_text(*date);
        if (text == "N/A") continue;
        const auto day = driver_date(text);
        // Unreadable dates are not counted. The age is in whole days and must exceed 365: on
        // 2024-03-01 a driver of 2023-03-02 is 365 days old and passes, one of 2023-03-01 is 366
        // days old, because of the leap day, and counts.
        if (day && (s.today - *day).count() > 365) ++count;
    }
    if (count > 0) {
        add(advice, "recommended", "Outdated Drivers",
            fmt::format("{} drivers older than 1 year. Update them for stability and security.", count));
    }
}

void unsigned_drivers(const Sections& s, Json& advice) {
    if (!non_empty(s.drivers) || !s.drivers.is_array()) return;
    int count = 0;
    for (const auto& driver : s.drivers) {
        const Json* is_signed = find_field(driver, "signed");
        // Only a real boolean false counts. A missing or null value, or one stored as text, means
        // the signature state is unknown, and that must not raise a critical row.
        if (is_signed && is_signed->is_boolean() && !is_signed->get<bool>()) ++count;
    }
    if (count > 0) {
        add(advice, "critical", "Unsigned Drivers",
            fmt::format("{} unsigned drivers detected. Remove or replace with signed versions.", count));
    }
}

void uac_disabled(const Sections& s, Json& advice) {
    if (IS_WINDOWS()) apply(UAC_PROBLEM, s.security, advice);
}

// Readings above 80 °C in a temperature text such as "Before: 45.0°C, After: 85.0°C".
void high_temperatures(const std::string& test, const std::string& temperature, Json& advice) {
    if (!contains(temperature, "°C")) return;
    // Walks through the comma-separated parts. In "Before: 45.0°C, After: 85.0°C" the first part
    // gives 45 and adds nothing, the second gives 85 and adds a row whose text starts with "After:
    // 85.0°C".
    std::string_view rest = temperature;
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        if (contains(part, "°C")) {
            // Cuts at the degree sign and then after the last colon before it, so "After: 85.0°C"
            // leaves just the number and a label may itself contain colons.
            std::string_view number = part.substr(0, part.find("°"));
            if (const auto colon = number.rfind(':'); colon != std::string_view::npos) {
                number.remove_prefix(colon + 1);
            }
            const auto value = parse_number(number);
            if (!value) return;  // an unreadable reading ends the scan of this entry
            if (*value > 80) {
                const std::string reading = trim(part);
                add(advice, "informative", fmt::format("High {} Temperature", test),
                    reading + " detected; consider improving cooling.");
            }
        }
        // Must come before the next line: npos + 1 wraps to 0, so nothing would be removed and the
        // loop would never end.
        if (comma == std::string_view::npos) return;
        rest.remove_prefix(comma + 1);
    }
}

// The key of each entry is the test's name and goes into the titles. Results other than Warning
// and Error add no row here; passed_diagnostics handles "Passed".
void diagnostic_results(const Sections& s, Json& advice) {
    if (!s.hardware_diagnostics.is_object()) return;
    for (const auto& [test, entry] : s.hardware_diagnostics.items()) {
        if (!entry.is_object()) continue;
        const std::string result = field_text(entry, "result", "");
        const std::string details = field_text(entry, "details", "");
        if (result == "Warning") {
            add(advice, "recommended", test + " Warning",
                fmt::format("{} shows warning status. {}", test, details));
        } else if (result == "Error") {
            add(advice, "critical", test + " Error", fmt::format("{} failed. {}", test, details));
        }
        // Checked whatever the result was, so a test that passed can still report a high
        // temperature, and a failed one can add two kinds of rows.
        high_temperatures(test, field_text(entry, "temperature", "N/A"), advice);
    }
}

void multiple_gpus(const Sections& s, Json& advice) {
    const Json& gpus = list_field(s.hardware, "gpus");
    if (gpus.size() > 1) {
        add(advice, "informative", "Multiple GPUs Detected",
            fmt::format("{} GPUs found. Ensure drivers are optimized for multi-GPU setup.", gpus.size()));
    }
}

// The okay list, in the order its rows are built.

void operating_system_and_processor(const Sections& s, Json& advice) {
    if (!non_empty(s.system)) return;
    if (const auto os = field_text(s.system, "os_version"); os != "N/A") {
        add(advice, "okay", "Operating System", fmt::format("Running {} - System is operational", os));
    }
    if (const auto cpu = field_text(s.system, "processor"); cpu != "N/A") {
        add(advice, "okay", "Processor", fmt::format("{} - CPU is functioning normally", cpu));
    }
}

void cpu_performance(const Sections& s, Json& advice) {
    // As with memory, the scanned field only switches the rule on and the load is measured now. At
    // 70% or more the row is simply left out; no rule reports a high CPU load as a problem.
    if (!find_field(s.performance, "cpu_usage")) return;
    const auto load = cpu_load_now();
    if (load && *load < 70) {
        add(advice, "okay", "CPU Performance",
            fmt::format("CPU usage at {:.1f}% - Performance is good", *load));
    }
}

void memory_performance(const Sections& s, Json& advice) {
    if (!find_field(s.performance, "memory_usage")) return;
    const auto load = memory_load_now();
    // The strict limit mirrors high_memory_usage: a load of exactly 80 satisfies neither rule.
    if (load && *load < 80) {
        add(advice, "okay", "Memory Performance",
            fmt::format("Memory usage at {:.1f}% - Memory is performing well", *load));
    }
}

void system_memory(const Sections& s, Json& advice) {
    if (!non_empty(s.hardware)) return;
    if (const auto ram = field_text(s.hardware, "ram"); ram != "N/A") {
        add(advice, "okay", "System Memory",
            fmt::format("{} installed - Memory hardware is operational", ram));
    }
}

void graphics_cards(const Sections& s, Json& advice) {
    int i = 0;
    for (const auto& gpu : list_field(s.hardware, "gpus")) {
        // The counter rises before the test, so titles are numbered from 1 and the third card ends
        // the loop.
        if (++i > 2) break;
        // The memory in brackets only when the adapter reports it.
        const auto memory = field_text(gpu, "adapter_ram", "N/A");
        add(advice, "okay", fmt::format("Graphics Card {}", i),
            fmt::format("{}{} - GPU is functioning normally", field_text(gpu, "name", "Unknown GPU"),
                        memory == "N/A" ? std::string() : " (" + memory + ")"));
    }
}

void storage(const Sections& s, Json& advice) {
    for (const auto& disk : list_field(s.hardware, "disks")) {
        if (!disk.is_object()) continue;
        const auto usage = usage_number(disk);
        const std::string title = "Storage - " + field_text(disk, "device", "Unknown Disk");
        const std::string size = field_text(disk, "size", "N/A");
        // Usage that cannot be read still gives an okay row, only without the figure. A disk at
        // 80% or more gets no okay row.
        if (!usage) {
            add(advice, "okay", title, size + " - Storage is operational");
        } else if (*usage < 80) {
            add(advice, "okay", title,
                fmt::format("{} with {} used - Storage is healthy", size, field_text(disk, "usage", "0%")));
        }
    }
}

void battery(const Sections& s, Json& advice) {
    const std::string text = field_text(s.hardware, "battery", "N/A");
    if (text == "N/A" || contains(text, "No battery")) return;
    const std::string health = field_text(s.hardware, "battery_health", "N/A");
    const std::string health_lower = lower(health);
    // "N/A" anywhere in the health text rules it out, even next to a percent sign. So "92%" or
    // "Good" gives the row with health status, while "Unknown" falls through to the second row,
    // provided the battery text is neither empty nor an error.
    const bool readable_health =
        !contains(health, "N/A") && (contains(health_lower, "good") || contains(health_lower, "excellent") ||
                                     contains(health_lower, "normal") || contains(health, "%"));
    if (readable_health) {
        add(advice, "okay", "Battery System",
            "Battery detected with health status - Power system is working");
    } else if (!text.empty() && !contains(lower(text), "error")) {
        add(advice, "okay", "Battery System", "Battery system detected and operational");
    }
}

// Here desc is a suffix to the check's own details, not a full description as in SECURITY_OKAY.
// That is why one starts with a dash and the others are empty.
constexpr StatusRule LINUX_SECURITY_OKAY[] = {
    {"firewall", "Enabled", "okay", "Firewall Protection", " - incoming connections are filtered"},
    {"antivirus", "Enabled", "okay", "Program Confinement", ""},
    {"updates", "Up to date", "okay", "System Updates", ""},
    {"auto_update", "Enabled", "okay", "Automatic Updates", ""},
};

void security_okay(const Sections& s, Json& advice) {
    if (!IS_LINUX()) {
        for (const auto& rule : SECURITY_OKAY) apply(rule, s.security, advice);
        return;
    }
    if (!non_empty(s.security)) return;
    // The row's own details say what was found; the rule adds what it means.
    for (const auto& rule : LINUX_SECURITY_OKAY) {
        // A check that is disabled or could not be read is passed over, so it does not appear
        // among the things that work.
        if (check_status(s.security, rule.check) != rule.status) continue;
        add(advice, rule.list, std::string(rule.title),
            field_text(map_field(s.security, rule.check), "details", "") + std::string(rule.desc));
    }
}

// Linux: what the scan could not read, each with its reason, so that an empty answer is not taken for a
// good one.
void not_checked_items(const Sections& s, Json& advice) {
    if (!IS_LINUX()) return;
    constexpr std::string_view NOT_CHECKED = "Not checked";
    static constexpr std::pair<std::string_view, std::string_view> SECURITY_ROWS[] = {
        {"firewall", "Firewall"},
        {"antivirus", "AppArmor / SELinux"},
        {"updates", "System Updates"},
        {"auto_update", "Automatic Updates"}};
    for (const auto& [check, label] : SECURITY_ROWS) {
        // The status of a check is compared as a whole because its reason sits in a separate
        // details field. The values handled further down carry the reason in the same text and are
        // matched by prefix.
        if (check_status(s.security, check) != NOT_CHECKED) continue;
        add(advice, "informative", fmt::format("{} Not Checked", label),
            field_text(map_field(s.security, check), "details", ""));
    }
    const Json& internet = map_field(s.network, "internet_connectivity");
    if (field_text(internet, "status", "") == NOT_CHECKED)
        add(advice, "informative", "Internet Connectivity Not Checked", field_text(internet, "details", ""));
    // Values that carry their reason: "Not checked: /etc/resolv.conf: Permission denied".
    const auto value_rows = [&](const Json& section,
                                std::initializer_list<std::pair<std::string_view, std::string_view>> rows) {
        for (const auto& [key, label] : rows) {
            const auto text = field_text(section, key, "");
            if (!text.starts_with(NOT_CHECKED)) continue;
            // Removing the prefix from the example above leaves ": /etc/resolv.conf: Permission
            // denied"; the leading colon and space are then dropped, while the later colon stays.
            // A bare "Not checked" gives an empty description.
            auto reason = text.substr(NOT_CHECKED.size());
            if (reason.starts_with(": ")) reason.erase(0, 2);
            add(advice, "informative", fmt::format("{} Not Checked", label), reason);
        }
    };
    // Name resolution is read from the status field of the DNS settings, next to the server
    // address.
    value_rows(map_field(s.network, "dns_settings"),
               {{"primary_dns", "DNS Servers"}, {"status", "Name Resolution"}});
    value_rows(s.system,
               {{"installation_date", "Installation Date"}, {"region", "Region"}, {"domain", "Domain"}});
}

void network_okay(const Sections& s, Json& advice) {
    if (!non_empty(s.network)) return;
    int shown = 0;
    for (const auto& adapter : list_field(s.network, "network_adapters")) {
        // At most three adapters are listed. The counter rises only for working ones, so
        // disconnected adapters at the head of the list do not use up the places.
        if (shown == 3) break;
        // Lower-cased first, so that "Up" and "UP" both match the words below.
        const std::string status = lower(field_text(adapter, "status", ""));
        if (status != "up" && status != "connected" && status != "enabled" && status != "ok") continue;
        ++shown;
        add(advice, "okay", field_text(adapter, "type", "Network") + " Adapter",
            field_text(adapter, "name", "Unknown Adapter") + " - Network adapter is working properly");
    }
    const Json& wifi = map_field(s.network, "wifi_status");
    if (const auto status = lower(field_text(wifi, "status", ""));
        status == "connected" || status == "online") {
        add(advice, "okay", "WiFi Connection",
            fmt::format("Connected to {} - Wireless network is functioning",
                        field_text(wifi, "ssid", "Network")));
    }
    const Json& internet = map_field(s.network, "internet_connectivity");
    const auto status = lower(field_text(internet, "status", ""));
    // Accepts "available" in addition to the words used for WiFi. A "Not checked" status matches
    // none of them and is left to not_checked_items.
    if (status == "connected" || status == "online" || status == "available") {
        add(advice, "okay", "Internet Connectivity", "Internet connection is active and working");
    }
}

void passed_diagnostics(const Sections& s, Json& advice) {
    if (!s.hardware_diagnostics.is_object()) return;
    for (const auto& [test, entry] : s.hardware_diagnostics.items()) {
        // The exact word is required, so warnings, errors and entries without a result stay out of
        // the okay list.
        if (field_text(entry, "result", "") != "Passed") continue;
        const std::string details = field_text(entry, "details", "");
        add(advice, "okay", test,
            details.empty() ? std::string("Diagnostic test completed successfully")
                            : "Test passed - " + details);
    }
}

void close_okay_list(const Sections&, Json& advice) {
    Json& okay = advice["okay"];
    // With nothing found to be working, two general rows are added so that the okay list is never
    // returned empty.
    if (okay.empty()) {
        add(advice, "okay", "System Stability", "System is generally stable and operational");
        add(advice, "okay", "Core Hardware", "Essential hardware components are functioning");
    } else {
        // Taken before the summary row is added, so the row does not count itself: 7 rows give
        // "Found 7 components" as the eighth. It counts rows, so two graphics cards count as two.
        const auto n = okay.size();
        add(advice, "okay", "Overall System Health",
            fmt::format("Found {} components working properly - System is in good condition", n));
    }
}

using Rule = void (*)(const Sections&, Json&);

// A new rule for the okay list belongs above close_okay_list, otherwise its rows are missing from
// the total and follow the summary.
constexpr Rule RULES[] = {
    // problems
    security_problems,
    high_disk_usage,
    high_memory_usage,
    outdated_drivers,
    unsigned_drivers,
    uac_disabled,
    diagnostic_results,
    multiple_gpus,
    not_checked_items,
    // what works
    operating_system_and_processor,
    cpu_performance,
    memory_performance,
    system_memory,
    graphics_cards,
    storage,
    battery,
    security_okay,
    network_okay,
    passed_diagnostics,
    close_okay_list,
};

}  // namespace

std::chrono::year_month_day local_today() {
    // Uses the computer's time zone, so the day changes at local midnight. The tm fields are
    // offsets: year 124 and month 2 stand for March 2024.
    const std::tm now = fmt::localtime(std::time(nullptr));
    return std::chrono::year_month_day{std::chrono::year(now.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(now.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(now.tm_mday))};
}

// Supplies the current local date. The overload below takes the date as an argument, so driver
// ages can be worked out for a chosen day.
Json generate_advice(const Json& performance, const Json& security, const Json& hardware,
                     const Json& hardware_diagnostics, const Json& drivers, const Json& system,
                     const Json& network) {
    return generate_advice(performance, security, hardware, hardware_diagnostics, drivers, system, network,
                           local_today());
}

Json generate_advice(const Json& performance, const Json& security, const Json& hardware,
                     const Json& hardware_diagnostics, const Json& drivers, const Json& system,
                     const Json& network, std::chrono::year_month_day today) {
    // All lists are created up front, so a reader of the result finds an empty array, not a
    // missing key, when no rule fired.
    Json advice = Json::object();
    for (const char* list : {"critical", "recommended", "optional", "informative", "okay"}) {
        advice[list] = Json::array();
    }
    // The order must match the members of Sections. The date is converted to a count of days here,
    // so that outdated_drivers can subtract directly.
    const Sections sections{performance, security, hardware, hardware_diagnostics,
                            drivers,     system,   network,  std::chrono::sys_days(today)};
    for (const Rule rule : RULES) rule(sections, advice);
    return advice;
}

}  // namespace pexlo::engine
