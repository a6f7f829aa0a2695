// The system-wide dump of the scan of all components: every block handles its own failures.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>

#include "diagnostics/components/linux/power_sources.h"
#include "diagnostics/technical/sources.h"
#include "diagnostics/technical/technical.h"
#include "platform/local_time.h"
#include "platform/machine_files.h"
#include "probe/runners.h"
#include "probe/text.h"

namespace pexlo::technical {

namespace {

// A block: its lines, or on any failure escaping them, the block's error line.
void block(Details& details, std::string_view error_prefix, const std::function<void()>& body) {
    // Whatever the body added before it threw stays in the text, because the body writes straight
    // into the shared Details; the error line then follows those lines. Catching everything keeps
    // one failing block from stopping the blocks after it.
    try {
        body();
    } catch (...) {
        // failure_text reads the exception being handled, so this call has to stay inside the
        // catch.
        details.add(std::string(error_prefix) + failure_text());
    }
    // Outside the try, so one empty line closes the block after success and after failure alike.
    details.blank();
}

// /etc/os-release's PRETTY_NAME, quotes removed; empty when it names none.
std::string linux_distribution() {
    const auto text = platform::machine_text("/etc/os-release");
    for (const auto line : probe::split_lines(text)) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        // 12 is the length of "PRETTY_NAME=", so only what follows the equals sign is kept. The
        // first matching line decides the result.
        auto value = probe::trim_view(line.substr(12));
        // The size test covers a value that is a single quote character: front and back would then
        // be the same character, and size() - 2 would wrap around. Quotes are removed only as a
        // matching pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return {};
}

// The two core counts stand outside the inner try blocks, so a missing count throws out to block
// and ends the whole section with its error line. Frequency and usage failures are caught here and
// cost only their own lines.
void cpu_block(Details& details) {
    details.add("=== CPU INFORMATION ===");
    auto& facility = metrics();
    details.add(fmt::format("Physical cores: {}", required(facility.cpu_count(false))));
    details.add(fmt::format("Total cores: {}", required(facility.cpu_count(true))));
    try {
        // There are three outcomes: a reading is printed, a failed read is thrown to the catch
        // below, and a result that is neither prints no line at all.
        if (const auto frequency = facility.cpu_frequency(); frequency.has_value()) {
            details.add("Max Frequency: " + fixed(frequency->max_mhz, 2) + "Mhz");
            details.add("Min Frequency: " + fixed(frequency->min_mhz, 2) + "Mhz");
            details.add("Current Frequency: " + fixed(frequency->current_mhz, 2) + "Mhz");
        } else if (frequency.failed()) {
            // Thrown only to reach the fixed line in the catch; the error text itself is not
            // printed.
            throw std::runtime_error(frequency.error_text);
        }
    } catch (...) {
        details.add("CPU frequency information not available");
    }
    try {
        details.add("Current CPU Usage: " + fixed(required(facility.cpu_percent(100ms)), 1) + "%");
        details.add("CPU Usage Per Core:");
        // The inner try keeps a per-core failure away from the outer catch, which would otherwise
        // report all usage as unavailable although the overall figure is already printed.
        try {
            const auto cores = required(facility.cpu_percent_per_core(100ms));
            for (std::size_t i = 0; i < cores.size(); ++i) {
                details.add(fmt::format("  Core {}: {}%", i, fixed(cores[i], 1)));
            }
        } catch (...) {
            details.add("Per-core CPU usage not available");
        }
    } catch (...) {
        details.add("CPU usage information not available");
    }
}

// Physical memory is mandatory: without it required throws and block writes the error line under
// the heading. Swap has its own try, so a system that cannot report it still shows the memory
// figures.
void memory_block(Details& details) {
    details.add("=== MEMORY INFORMATION ===");
    auto& facility = metrics();
    const auto memory = required(facility.virtual_memory());
    details.add("Total: " + gigabytes(memory.total) + " GB");
    details.add("Available: " + gigabytes(memory.available) + " GB");
    details.add("Used: " + gigabytes(memory.used) + " GB");
    details.add("Percentage: " + fixed(memory.percent, 1) + "%");
    try {
        const auto swap = required(facility.swap_memory());
        details.add("Swap Total: " + gigabytes(swap.total) + " GB");
        details.add("Swap Free: " + gigabytes(swap.free) + " GB");
        details.add("Swap Used: " + gigabytes(swap.used) + " GB");
        details.add("Swap Percentage: " + fixed(swap.percent, 1) + "%");
    } catch (...) {
        details.add("Swap memory information not available");
    }
}

// Runs without the block wrapper, so the try has to include metrics(), which throws when there is
// no facility. Partitions printed before a failure stay in the text.
void disk_block(Details& details) {
    details.add("=== DISK INFORMATION ===");
    try {
        auto& facility = metrics();
        // required returns the list by value, and the range-for keeps that temporary alive until
        // the loop ends.
        for (const auto& partition : required(facility.disk_partitions(false))) {
            details.add("Device: " + partition.device);
            details.add("  Mountpoint: " + partition.mountpoint);
            details.add("  File system type: " + partition.fstype);
            // The result is tested here instead of going through required, so one mountpoint that
            // cannot be read gets a note and the loop goes on to the next partition.
            const auto usage = facility.disk_usage(partition.mountpoint);
            if (usage.has_value()) {
                details.add("  Total Size: " + gigabytes(usage->total) + " GB");
                details.add("  Used: " + gigabytes(usage->used) + " GB");
                details.add("  Free: " + gigabytes(usage->free) + " GB");
                // The casts come before the division because integer division would give 0 for any
                // disk that is not full: 50 used of 200 total gives 0.25, printed as 25.0%. A
                // total of zero is answered with 0 to avoid dividing by it.
                const double percent =
                    usage->total == 0 ? 0.0 : static_cast<double>(usage->used) / static_cast<double>(usage->total) * 100;
                details.add("  Percentage: " + fixed(percent, 1) + "%");
            } else {
                details.add("  Disk usage information not accessible");
            }
            details.blank();
        }
    } catch (...) {
        details.add("Disk information error: " + failure_text());
        details.blank();
    }
}

// Traffic totals and interface addresses are tested separately, so either can be missing while the
// other is printed. Only metrics() itself throwing turns the section into an error line.
void network_block(Details& details) {
    details.add("=== NETWORK INFORMATION ===");
    auto& facility = metrics();
    if (const auto io = facility.net_io_counters(); io.has_value()) {
        details.add("Total Bytes Sent: " + megabytes(io->bytes_sent) + " MB");
        details.add("Total Bytes Received: " + megabytes(io->bytes_recv) + " MB");
    } else {
        details.add("Network IO statistics not available");
    }
    const auto interfaces = facility.net_if_addrs();
    if (!interfaces) {
        details.add("Network interface information not available");
        // Leaves only this function; block still adds the closing empty line.
        return;
    }
    for (const auto& [name, addresses] : *interfaces) {
        details.add("Interface: " + name);
        for (const auto& address : addresses) {
            const auto family = family_name(address.family);
            // A family without a printable name falls back to the neutral label "Address".
            details.add(family.empty() ? "  Address: " + address.address : "  " + family + ": " + address.address);
        }
    }
}

// Linux: the power-supply class as the power checks read it.
void linux_battery_block(Details& details) {
    // The unchecked reason is tested before the empty battery list, so that a failed read is not
    // reported as a desktop system.
    const auto supplies = components::linux_power::read_power_supplies();
    if (supplies.unchecked) {
        details.add("Battery: Not checked: " + supplies.unchecked->reason);
        return;
    }
    if (supplies.batteries.empty()) {
        details.add("No battery information available (Desktop system)");
        return;
    }
    // Only the first battery is described; front() is valid because the empty list has returned
    // above.
    const auto& battery = supplies.batteries.front();
    details.add(battery.percent ? fmt::format("Battery Percentage: {}%", std::lround(*battery.percent))
                                : std::string("Battery Percentage: not reported"));
    const auto plugged = supplies.plugged();
    details.add(!plugged ? "Power Plugged: Unknown" : *plugged ? "Power Plugged: Yes" : "Power Plugged: No");
    // An unknown power state counts as not plugged in here, so the time estimate still follows
    // "Power Plugged: Unknown".
    if (plugged.value_or(false)) return;
    const auto seconds = battery.seconds_left();
    details.add(seconds ? "Time Left: " + hours_minutes(*seconds) : std::string("Battery time estimation not available"));
}

// Linux is answered before metrics() is called, so that branch does not depend on the metrics
// facility.
void battery_block(Details& details) {
    details.add("=== BATTERY INFORMATION ===");
    if (platform::host().os() == platform::OsKind::Linux) {
        linux_battery_block(details);
        return;
    }
    const auto battery = metrics().sensors_battery();
    // A failed read has to be sorted out before the empty test below; it becomes the block's error
    // line instead of the desktop message.
    if (battery.failed()) throw std::runtime_error(battery.error_text);
    if (!battery) {
        details.add("No battery information available (Desktop system)");
        return;
    }
    details.add("Battery Percentage: " + fmt::format("{}", static_cast<long long>(std::lround(battery->percent))) + "%");
    // An unreported power state counts as unplugged, so the time estimate is considered for it
    // too.
    const bool plugged = battery->power_plugged.value_or(false);
    details.add(plugged ? "Power Plugged: Yes" : "Power Plugged: No");
    if (!plugged) {
        // Zero and above are real seconds. Among the negative values only POWER_TIME_UNKNOWN gets
        // a line; another negative value adds nothing.
        if (battery->seconds_left >= 0) {
            details.add("Time Left: " + hours_minutes(battery->seconds_left));
        } else if (battery->seconds_left == platform::Battery::POWER_TIME_UNKNOWN) {
            details.add("Battery time estimation not available");
        }
    }
}

}  // namespace

// Runs the sections one after another into a single Details. Failures inside a section are handled
// there, so the outer catch serves what runs between them, such as the date line; it drops the
// collected text and returns a short summary instead.
std::string get_comprehensive_technical_details() {
    Details details;
    try {
        details.add("=== COMPREHENSIVE SYSTEM TECHNICAL DETAILS ===");
        details.add("Scan Date: " + platform::local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S"));
        details.blank();

        // The lambdas capture details by reference, which holds because block runs each of them
        // before it returns.
        block(details, "System information error: ", [&] {
            details.add("=== SYSTEM INFORMATION ===");
            const auto values = platform_values();
            details.add("Operating System: " + values.system + " " + values.release + " " + values.version);
            if (platform::host().os() == platform::OsKind::Linux) {
                const auto pretty = linux_distribution();
                if (!pretty.empty()) details.add("Distribution: " + pretty);
            }
            details.add("Platform: " + values.platform);
            details.add("Architecture: " + values.bits);
            details.add("Processor: " + values.processor);
            details.add("Machine: " + values.machine);
            details.add("Node: " + values.node);
        });
        block(details, "CPU information error: ", [&] { cpu_block(details); });
        block(details, "Memory information error: ", [&] { memory_block(details); });
        // The disk block writes its own error line and the empty line after it.
        disk_block(details);
        // The disk section already ends each partition with an empty line, so this is a second
        // one; with no partitions it is the only one after the heading.
        details.blank();
        block(details, "Network information error: ", [&] { network_block(details); });
        block(details, "Battery information error: ", [&] { battery_block(details); });
        block(details, "Boot time information error: ", [&] {
            details.add("=== BOOT INFORMATION ===");
            const auto boot = required(metrics().boot_time());
            const std::tm local = platform::local_time(static_cast<std::time_t>(boot));
            // tm_year counts from 1900 and tm_mon from 0, hence the additions. The numbers are not
            // padded: 5 March 2024, 09:07:03 prints as 2024/3/5 9:7:3.
            details.add(fmt::format("Boot Time: {}/{}/{} {}:{}:{}", local.tm_year + 1900, local.tm_mon + 1,
                                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec));
        });
        block(details, "Process information error: ", [&] {
            details.add("=== PROCESS INFORMATION ===");
            const auto processes = required(metrics().processes(0ms));
            details.add(fmt::format("Total running processes: {}", processes.size()));
        });
        return details.text();
    } catch (...) {
        // The failure text is taken first, while the exception is still the one being handled, and
        // before any further call is made.
        const auto error = failure_text();
        const auto values = platform_values();
        return "Error gathering comprehensive technical details: " + error + "\n\nBasic system information:\nOS: " +
               values.system + " " + values.release + "\nProcessor: " + values.processor +
               "\nArchitecture: " + values.bits;
    }
}

}  // namespace pexlo::technical
