/*
 * Runs a processor load test and checks memory use, drive space and, on Windows, disk health,
 * giving records of result, temperature and details. collect_hardware_diagnostics calls the checks
 * in turn, and they turn their own exceptions into records, so one failure does not cost the
 * others. The load test takes load and temperature on both sides of run_cpu_load. That function
 * starts the workers and samples the load on the calling thread until an atomic counter shows that
 * they are done.
 */
#include "engine/collectors/hardware_diagnostics.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/collectors/collectors.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/capabilities.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/units.h"
#include "probe/values.h"

namespace pexlo::engine {

using namespace probe;
namespace {

using platform::host;
using platform::say;
using Clock = std::chrono::steady_clock;

constexpr const char* NO_METRICS = "Skipped: the system metrics facility is not available";
constexpr const char* THERMAL_ZONE_COMMAND =
    "powershell -command \"Get-WmiObject -Namespace root/WMI -Class MSAcpi_ThermalZoneTemperature | "
    "Select-Object -First 1 | ForEach-Object { ($_.CurrentTemperature / 10) - 273.15 }\"";
// OperationalStatus can hold several values, so they are joined into one text that the details
// line can print.
constexpr const char* PHYSICAL_DISK_SCRIPT =
    "Get-PhysicalDisk | Select-Object FriendlyName,MediaType,BusType,HealthStatus,"
    "@{n='OperationalStatus';e={($_.OperationalStatus) -join ', '}}";

Json record(std::string result, std::string temperature, std::string details) {
    return Json{{"result", std::move(result)},
                {"temperature", std::move(temperature)},
                {"details", std::move(details)}};
}

// The cut applies to the message alone, so the details hold at most 50 characters of it after
// "Error: ".
Json error_record(const std::exception& e, const char* result = "Error") {
    return record(result, "N/A", "Error: " + std::string(e.what()).substr(0, 50));
}

std::string celsius(double value) {
    return fmt::format("{:.1f}°C", value);
}

// The first CPU temperature of the hardware monitor's namespace; nullopt when it has none or cannot be read.
std::optional<double> hardware_monitor_temperature() {
    const auto result =
        host().wmi_query("root\\OpenHardwareMonitor", "SELECT * FROM Sensor WHERE SensorType='Temperature'");
    if (!result.ok()) return std::nullopt;
    for (const auto& sensor : result.instances) {
        // The type is checked again on the record itself, whatever the query returned.
        if (record_text(sensor, "SensorType") != "Temperature" ||
            !contains(record_text(sensor, "Name"), "CPU"))
            continue;
        const auto value = sensor.value("Value", Json());
        if (value.is_number()) return value.get<double>();
        // A value that is not a number goes through the same strict parsing as the thermal zone
        // text. The first matching sensor decides either way; later ones are not tried.
        return thermal_zone_reading(value_text(value));
    }
    return std::nullopt;
}

// Accepts sensor groups by part of their name in lower case, so "coretemp" matches through "core".
// Groups without readings are skipped, and the first reading of the first match is taken.
std::optional<double> linux_cpu_temperature() {
    if (!METRICS_AVAILABLE()) return std::nullopt;
    for (const auto& [name, readings] : host().metrics()->sensors_temperatures().value()) {
        const auto lowered = lower(name);
        if ((contains(lowered, "cpu") || contains(lowered, "core")) && !readings.empty())
            return readings.front().current;
    }
    return std::nullopt;
}

// Temperature is a side figure of the load test, so a failure gives nullopt and does not stop the
// test. On Windows the hardware monitor is asked first and the thermal zone second.
std::optional<double> temperature_before() {
    try {
        if (IS_WINDOWS()) {
            // The monitor's namespace exists only while it runs; the thermal zone is the usual answer.
            if (WMI_AVAILABLE()) {
                if (const auto reading = hardware_monitor_temperature()) return reading;
            }
            const auto output = run_command(THERMAL_ZONE_COMMAND);
            return output ? thermal_zone_reading(*output) : std::nullopt;
        }
        if (IS_LINUX()) return linux_cpu_temperature();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// On Windows this asks only the hardware monitor. Where the thermal zone supplied the first figure
// and no monitor runs, the record therefore shows an "Initial:" temperature alone.
std::optional<double> temperature_after() {
    try {
        if (IS_WINDOWS()) return WMI_AVAILABLE() ? hardware_monitor_temperature() : std::nullopt;
        if (IS_LINUX()) return linux_cpu_temperature();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Returns a load or throws, because a baseline or after figure that is missing would make the
// test's summary meaningless.
double measured_load(platform::Metrics& metrics, std::chrono::milliseconds interval) {
    const auto load = metrics.cpu_percent(interval);
    if (!load) {
        // The recorded error stays short; the line before it says what failed.
        if (load.failed()) say("Processor load: " + load.error_text);
        throw std::runtime_error("the processor load could not be read");
    }
    return *load;
}

// Keeps one processor busy until its deadline. The time starts inside the thread, so each worker
// gets the full load time however late it was started.
void load_worker(LoadWorkerReport& report, std::chrono::milliseconds load, std::atomic<int>& running) {
    report.thread = std::this_thread::get_id();
    report.started = Clock::now();
    report.deadline = report.started + load;
    while (Clock::now() < report.deadline) {
        // The clock is read once per 10000 calculations, which keeps the thread computing; the
        // deadline can be passed by up to one such round.
        for (int step = 0; step < 10000; ++step) {
            // Volatile forces the store, so the compiler cannot drop a calculation whose result
            // nobody reads.
            volatile double discarded = std::sqrt(static_cast<double>(step)) * std::numbers::pi;
            (void)discarded;
        }
        ++report.rounds;
    }
    report.finished = Clock::now();
    // Must stay the last step: the counter tells run_cpu_load that the report is complete. The
    // release here pairs with the acquire in its loop.
    running.fetch_sub(1, std::memory_order_release);
}

// Measures baseline, temperature, load phase, load again and temperature again, in that order, so
// that the pairs enclose the load phase. The result is "Info" when it completes, since the figures
// are reported and not judged. Missing metrics give "Skipped", and an unreadable load or processor
// count gives "Error".
Json cpu_stress_test(const LoadTestTiming& timing) {
    try {
        say("Performing CPU stress test...");
        if (!METRICS_AVAILABLE()) return record("Skipped", "N/A", NO_METRICS);
        auto& metrics = *host().metrics();
        const auto workers = metrics.cpu_count(true);
        if (workers.failed()) say("Logical processors: " + workers.error_text);
        if (!workers || *workers < 1) throw std::runtime_error("the number of logical processors is unknown");
        const double baseline = measured_load(metrics, timing.settle);
        const auto before = temperature_before();
        const auto run = run_cpu_load(metrics, *workers, timing);
        const double after_load = measured_load(metrics, timing.settle);
        const auto after = temperature_after();
        return record(
            "Info", temperature_text(before, after),
            fmt::format("Baseline: {:.1f}%, Peak under load: {:.1f}%, After: {:.1f}%, Duration: {:.1f}s "
                        "(single-process load test; informational only)",
                        baseline, run.peak, after_load, run.duration));
    } catch (const std::exception& e) {
        say(std::string("CPU stress test error: ") + e.what());
        return error_record(e);
    }
}

Json memory_check() {
    try {
        if (!METRICS_AVAILABLE()) return record("Skipped", "N/A", NO_METRICS);
        const auto memory = host().metrics()->virtual_memory();
        if (!memory) throw std::runtime_error("memory figures could not be read");
        return usage_check(memory->percent);
    } catch (const std::exception& e) {
        return error_record(e);
    }
}

Json drive_space_check() {
    try {
        if (!METRICS_AVAILABLE()) return record("Skipped", "N/A", NO_METRICS);
        // Only one drive is judged: C: on Windows, the root file system elsewhere.
        const std::string drive = IS_WINDOWS() ? "C:" : "/";
        const auto usage = host().metrics()->disk_usage(drive);
        if (!usage) throw std::runtime_error("usage of " + drive + " could not be read");
        return usage_check(usage->percent);
    } catch (const std::exception& e) {
        return error_record(e);
    }
}

}  // namespace

// Starts the workers, records the highest load seen while they run, and returns once all have
// ended. A failed sample is ignored and leaves the peak as it was. With zero or negative workers
// no thread starts and the sampling loop is skipped.
LoadRun run_cpu_load(platform::Metrics& metrics, int workers, const LoadTestTiming& timing) {
    LoadRun run;
    // The reports get their final size before any thread starts, because the workers hold
    // references into this vector and a reallocation would leave those dangling.
    run.workers.resize(static_cast<std::size_t>(std::max(workers, 0)));
    std::atomic<int> running{static_cast<int>(run.workers.size())};
    std::vector<std::thread> threads;
    // Room is reserved up front, so adding a thread does not have to move the ones already
    // running.
    threads.reserve(run.workers.size());
    const auto start = Clock::now();
    try {
        for (auto& report : run.workers) {
            threads.emplace_back(load_worker, std::ref(report), timing.load, std::ref(running));
        }
    } catch (...) {
        // Threads that did start end by their deadline; wait for them before giving up.
        running.fetch_sub(static_cast<int>(run.workers.size() - threads.size()));
        // Destroying a thread that is still joinable ends the program, and the workers still use
        // the reports and the counter on this stack, so the joins must come before the rethrow.
        for (auto& thread : threads) thread.join();
        throw;
    }
    // The last sample and pause may run past the workers' deadline, so the duration measured below
    // can be longer than the configured load time.
    while (running.load(std::memory_order_acquire) > 0) {
        if (const auto load = metrics.cpu_percent(timing.sample)) run.peak = std::max(run.peak, *load);
        std::this_thread::sleep_for(timing.pause);
    }
    for (auto& thread : threads) thread.join();
    run.duration = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// The label shows which readings exist: both give "Before: 45.2°C, After: 61.0°C", one alone gives
// "Initial:" or "Final:", and none gives "N/A".
std::string temperature_text(std::optional<double> before, std::optional<double> after) {
    if (before && after) return "Before: " + celsius(*before) + ", After: " + celsius(*after);
    if (before) return "Initial: " + celsius(*before);
    if (after) return "Final: " + celsius(*after);
    return "N/A";
}

// Below 80 passes, from 80 up to but not including 90 warns, and 90 or more is an error. The
// unrounded value is compared, and a value that is not a number fails both tests and ends as an
// error.
Json usage_check(double percent) {
    const auto figure = one_decimal(percent);
    if (percent < 80) return record("Passed", "N/A", "Usage: " + figure + "%");
    if (percent < 90) return record("Warning", "N/A", "High usage: " + figure + "%");
    return record("Error", "N/A", "Critical usage: " + figure + "%");
}

std::optional<double> thermal_zone_reading(const std::string& output) {
    const auto text = trim(output);
    std::string digits;
    for (const char c : text) {
        // Dropping points and minus signs leaves only digits in a plain decimal, so exponents,
        // units, "nan" and error messages are refused before conversion. "27.85" is checked as
        // "2785".
        if (c != '.' && c != '-') digits.push_back(c);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // Catches points or signs in the wrong place: "1-2" passes the digit check, but std::stod
        // stops after the "1", so only 1 of 3 characters is used.
        if (used != text.size()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Turns disk records into entries keyed by check name. An empty list gives one "Skipped" entry, so
// the section still says that the check was attempted.
Json storage_health_entries(const std::vector<Json>& disks) {
    Json entries = Json::object();
    if (disks.empty()) {
        entries["Storage Health"] =
            record("Skipped", "N/A", "Could not query physical disks (Get-PhysicalDisk)");
        return entries;
    }
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const auto& disk = disks[i];
        const auto health = record_text_or(disk, "HealthStatus", "Unknown");
        // Unnamed disks are numbered from 1, so the first one becomes "Disk 1".
        const auto label = record_text_or(disk, "FriendlyName", fmt::format("Disk {}", i + 1));
        const auto details = fmt::format("{} ({}, {} bus): HealthStatus={}, OperationalStatus={}", label,
                                         record_text_or(disk, "MediaType", "Unknown"),
                                         record_text_or(disk, "BusType", "Unknown"), health,
                                         record_text_or(disk, "OperationalStatus", "Unknown"));
        const auto lowered = lower(health);
        // The comparison ignores case; any other health text, including a missing one, gives
        // "Unknown" and is not taken as a pass.
        const char* result = lowered == "healthy"     ? "Passed"
                             : lowered == "warning"   ? "Warning"
                             : lowered == "unhealthy" ? "Error"
                                                      : "Unknown";
        // A single disk keeps the plain key; with several, the label is added to tell them apart.
        const auto name = disks.size() == 1 ? std::string("Storage Health") : "Storage Health - " + label;
        entries[name] = record(result, "N/A", details);
    }
    return entries;
}

// Takes the timing as a parameter so that a caller can choose the load and sampling times;
// get_hardware_diagnostics uses the defaults.
Json collect_hardware_diagnostics(const LoadTestTiming& timing) {
    Json section = Json::object();
    section["CPU Stress Test"] = cpu_stress_test(timing);
    section["Memory Usage Check"] = memory_check();
    section["Drive Space Check"] = drive_space_check();
    if (IS_WINDOWS()) {
        try {
            say("Checking storage health...");
            const auto disks = storage_health_entries(run_powershell_json(PHYSICAL_DISK_SCRIPT, 60s));
            // The entries are copied into the section one by one, which puts them beside the other
            // checks and not in an object of their own.
            for (const auto& [name, entry] : disks.items()) section[name] = entry;
        } catch (const std::exception& e) {
            // A failed disk query is marked "Skipped", because it says nothing about the health of
            // the disks.
            section["Storage Health"] = error_record(e, "Skipped");
        }
    }
    return section;
}

Json get_hardware_diagnostics() {
    return collect_hardware_diagnostics(LoadTestTiming{});
}

}  // namespace pexlo::engine
