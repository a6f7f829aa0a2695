/*
 * Checks the hardware diagnostics on recorded machines: the processor load test with its worker
 * threads, the section that gathers load, memory, drive and storage results, and the small
 * functions that turn figures into texts. A test changes the recorded profile first, builds a
 * ReplayGuard from it, and then collects, so that metrics, WMI queries and commands are answered
 * from the record while the load itself really runs. Failures are expected as entries in the
 * section and as printed lines, not as exceptions. The last tests call the text functions directly
 * with boundary values and need no guard.
 */
#include "engine/collectors/hardware_diagnostics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/collectors/profiles.h"
#include "platform/output.h"

namespace pexlo::engine {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using ::testing::MatchesRegex;
using testing_support::ReplayGuard;

// The real waits but a short load; recorded metrics answer at once.
LoadTestTiming short_load() {
    LoadTestTiming timing;
    // NotebookWithOneDisk expects a printed duration from 0.3 to 0.9 seconds, so this value and
    // that pattern have to change together.
    timing.load = 300ms;
    timing.pause = 1ms;
    return timing;
}

// Returns the keys in the order the section holds them. That order is insertion order, as "Memory
// Usage Check" comes before "Drive Space Check", so comparing the result also checks the order of
// the entries.
std::vector<std::string> keys_of(const Json& section) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : section.items()) keys.push_back(key);
    return keys;
}

TEST(LoadTest, OneWorkerPerProcessorAndEachEndsByItsDeadline) {
    ReplayGuard replay(test::profile("win11-notebook"));
    // A reference into the guard's metrics, valid as long as replay lives.
    auto& metrics = *replay->metrics();
    LoadTestTiming timing;
    timing.load = 50ms;
    timing.pause = 1ms;
    // Taken right around the call, so that every worker's start and end can be checked to lie
    // between the two.
    const auto before = std::chrono::steady_clock::now();
    const auto run = run_cpu_load(metrics, 8, timing);
    const auto after = std::chrono::steady_clock::now();

    ASSERT_EQ(run.workers.size(), 8u);
    // Eight distinct ids show eight threads. Ids may be reused once a thread has ended and been
    // joined, so workers run one after another could show fewer.
    std::set<std::thread::id> threads;
    for (const auto& worker : run.workers) {
        threads.insert(worker.thread);
        EXPECT_NE(worker.thread, std::this_thread::get_id());
        EXPECT_EQ(worker.deadline - worker.started, 50ms);  // each worker's own deadline
        EXPECT_GE(worker.finished, worker.deadline);        // it worked until the deadline...
        EXPECT_LE(worker.finished, after);                  // ...and had ended when the test returned
        EXPECT_GE(worker.started, before);
        // Even a worker that gets the processor late must complete one round.
        EXPECT_GE(worker.rounds, 1u);
    }
    EXPECT_EQ(threads.size(), 8u);
    // The duration is in seconds, so 0.05 stands for the 50 ms load.
    EXPECT_GE(run.duration, 0.05);
}

TEST(LoadTest, PeakIsTheHighestSample) {
    ReplayGuard replay(test::profile("win11-notebook"));
    const auto run = run_cpu_load(*replay->metrics(), 2, short_load());
    // The same profile gives 12.5 as the baseline and 7.0 after the load in the next test, so 99.1
    // has to come from sampling while the workers run.
    EXPECT_DOUBLE_EQ(run.peak, 99.1);
    EXPECT_GE(replay->replay_metrics()->cpu_percent_calls(), 1);
}

TEST(HardwareDiagnostics, NotebookWithOneDisk) {
    ReplayGuard replay(test::profile("win11-notebook"));
    platform::OutputCapture printed;
    const auto section = collect_hardware_diagnostics(short_load());
    // The output is compared in full, so any extra warning on a healthy machine fails here.
    EXPECT_EQ(printed.text(), "Performing CPU stress test...\nChecking storage health...\n");
    EXPECT_EQ(keys_of(section), (std::vector<std::string>{"CPU Stress Test", "Memory Usage Check",
                                                          "Drive Space Check", "Storage Health"}));
    const auto& cpu = section["CPU Stress Test"];
    // The load test makes no judgement: a successful run is "Info", not "Passed", however high the
    // peak is.
    EXPECT_EQ(cpu["result"], "Info");
    // No hardware monitor: the thermal zone before, nothing after.
    EXPECT_EQ(cpu["temperature"], "Initial: 27.9°C");
    // MatchesRegex must match the whole text. The percentages are recorded and therefore exact;
    // the duration is measured and gets a range.
    EXPECT_THAT(
        cpu["details"].get<std::string>(),
        MatchesRegex("Baseline: 12\\.5%, Peak under load: 99\\.1%, After: 7\\.0%, Duration: 0\\.[3-9]s "
                     "\\(single-process load test; informational only\\)"));
    EXPECT_EQ(section["Memory Usage Check"],
              (ordered_json{{"result", "Passed"}, {"temperature", "N/A"}, {"details", "Usage: 79.9%"}}));
    EXPECT_EQ(section["Drive Space Check"]["details"], "Usage: 45.2%");
    EXPECT_EQ(section["Storage Health"],
              (ordered_json{
                  {"result", "Passed"},
                  {"temperature", "N/A"},
                  {"details", "Example SSD (SSD, NVMe bus): HealthStatus=Healthy, OperationalStatus=OK"}}));
    // Eight workers, one per logical processor of the recorded machine, were started (checked above); the
    // WMI sensor query ran before and after.
    int monitor_queries = 0;
    for (const auto& query : replay->wmi_queries())
        monitor_queries += query.find("OpenHardwareMonitor") != std::string::npos;
    EXPECT_EQ(monitor_queries, 2);
}

TEST(HardwareDiagnostics, DesktopWithTwoDisksAndFullDrive) {
    ReplayGuard replay(test::profile("win10-desktop"));
    platform::OutputCapture printed;
    const auto section = collect_hardware_diagnostics(short_load());
    // With two disks each key carries the disk's name, whereas the notebook's single disk goes
    // under plain "Storage Health".
    EXPECT_EQ(
        keys_of(section),
        (std::vector<std::string>{"CPU Stress Test", "Memory Usage Check", "Drive Space Check",
                                  "Storage Health - Imagined SSD 512", "Storage Health - Imagined HDD 2TB"}));
    EXPECT_EQ(section["CPU Stress Test"]["temperature"], "N/A");
    EXPECT_EQ(section["Memory Usage Check"]["result"], "Warning");
    // Memory at 80.0% sits exactly on the warning limit, while the notebook's 79.9% still passes.
    EXPECT_EQ(section["Memory Usage Check"]["details"], "High usage: 80.0%");
    EXPECT_EQ(section["Drive Space Check"]["result"], "Error");
    EXPECT_EQ(section["Drive Space Check"]["details"], "Critical usage: 95.2%");
    EXPECT_EQ(section["Storage Health - Imagined HDD 2TB"]["result"], "Warning");
    EXPECT_EQ(section["Storage Health - Imagined HDD 2TB"]["details"],
              "Imagined HDD 2TB (HDD, SATA bus): HealthStatus=Warning, OperationalStatus=Predictive Failure");
}

TEST(HardwareDiagnostics, HardwareMonitorReadingsBeforeAndAfter) {
    auto machine = test::profile("win11-notebook");
    // The graphics sensor is listed first with 50.0, so taking the first temperature would give
    // the wrong figure. The sensor has to be chosen by its name.
    machine["wmi"]["root\\OpenHardwareMonitor"] = {
        {"Sensor",
         {{{"SensorType", "Temperature"}, {"Name", "GPU Core"}, {"Value", 50.0}},
          {{"SensorType", "Temperature"}, {"Name", "CPU Package"}, {"Value", 61.0}}}}};
    ReplayGuard replay(machine);
    platform::OutputCapture quiet;
    const auto section = collect_hardware_diagnostics(short_load());
    EXPECT_EQ(section["CPU Stress Test"]["temperature"], "Before: 61.0°C, After: 61.0°C");
    // Once the hardware monitor has answered, the thermal zone is not asked, so no command may
    // mention MSAcpi.
    for (const auto& run : replay->runs()) EXPECT_EQ(describe_command(run).find("MSAcpi"), std::string::npos);
}

TEST(HardwareDiagnostics, WithoutTheMetricsFacilityEverythingIsSkipped) {
    auto machine = test::profile("win11-notebook");
    // Without this key the machine has no metrics at all, which is "Skipped"; a metrics call that
    // exists but fails is an "Error", as the next test shows.
    machine.erase("metrics");
    ReplayGuard replay(machine);
    platform::OutputCapture quiet;
    const auto section = collect_hardware_diagnostics(short_load());
    for (const char* test : {"CPU Stress Test", "Memory Usage Check", "Drive Space Check"}) {
        EXPECT_EQ(section[test]["result"], "Skipped") << test;
        EXPECT_EQ(section[test]["temperature"], "N/A") << test;
    }
    // Storage health comes from the Get-PhysicalDisk command and not from the metrics, so it is
    // unaffected.
    EXPECT_EQ(section["Storage Health"]["result"], "Passed");
}

TEST(HardwareDiagnostics, FailuresAreRecordedNotRaised) {
    auto machine = test::profile("win11-notebook");
    // Four sources are broken at once, in different ways: a null load, a recorded error for
    // memory, a usage table without C:, and an empty command output. Each must end in its own
    // entry without stopping the others.
    machine["metrics"]["cpu_percent"] = nullptr;
    machine["metrics"]["virtual_memory"] = {{"error", "denied"}};
    machine["metrics"]["disk_usage"] = ordered_json::object();
    test::command_with(machine, "Get-PhysicalDisk")["stdout"] = "";
    ReplayGuard replay(machine);
    platform::OutputCapture printed;
    const auto section = collect_hardware_diagnostics(short_load());
    EXPECT_THAT(printed.text(),
                ::testing::HasSubstr("CPU stress test error: the processor load could not be read\n"));
    EXPECT_EQ(section["CPU Stress Test"],
              (ordered_json{{"result", "Error"},
                            {"temperature", "N/A"},
                            {"details", "Error: the processor load could not be read"}}));
    EXPECT_EQ(section["Memory Usage Check"]["details"], "Error: memory figures could not be read");
    EXPECT_EQ(section["Drive Space Check"]["details"], "Error: usage of C: could not be read");
    // An empty answer about the disks counts as "Skipped", not as an error of the disks.
    EXPECT_EQ(section["Storage Health"],
              (ordered_json{{"result", "Skipped"},
                            {"temperature", "N/A"},
                            {"details", "Could not query physical disks (Get-PhysicalDisk)"}}));
}

TEST(HardwareDiagnostics, FailedMetricsCallsPrintWhatFailed) {
    struct Case {
        const char* figure;
        ordered_json recorded;
        std::string printed;
        std::string details;  // the recorded entry keeps its short text
    } cases[] = {
        {"cpu_percent",
         {{"error", "GetSystemTimes failed: Access is denied. (5)"}},
         "Processor load: GetSystemTimes failed: Access is denied. (5)\n"
         "CPU stress test error: the processor load could not be read\n",
         "Error: the processor load could not be read"},
        {"cpu_count",
         {{"logical", {{"error", "GetActiveProcessorCount failed: x"}}}},
         "Logical processors: GetActiveProcessorCount failed: x\n"
         "CPU stress test error: the number of logical processors is unknown\n",
         "Error: the number of logical processors is unknown"},
    };
    for (const auto& c : cases) {
        auto machine = test::profile("win11-notebook");
        // Replaces the whole recorded figure, so the case's error is all the collector can find
        // under that name.
        machine["metrics"][c.figure] = c.recorded;
        ReplayGuard replay(machine);
        platform::OutputCapture printed;
        const auto section = collect_hardware_diagnostics(short_load());
        EXPECT_THAT(printed.text(), ::testing::HasSubstr(c.printed)) << c.figure;
        EXPECT_EQ(section["CPU Stress Test"]["details"], c.details) << c.figure;
    }
}

TEST(HardwareDiagnostics, LinuxSensorsAndNoStorageHealth) {
    ReplayGuard replay(ordered_json::parse(R"({
      "os": "linux",
      "metrics": {"cpu_percent": 5.0, "cpu_count": {"logical": 2},
                  "virtual_memory": {"total": 100, "available": 50, "percent": 50.0},
                  "disk_usage": {"/": {"total": 100, "used": 10, "free": 90, "percent": 10.0}},
                  "sensors_temperatures": {"acpitz": [{"current": 30.0}], "nvme": [], "k10temp": [{"current": 40.0}],
                                           "cpu_thermal": [{"current": 55.25}]}}
    })"));
    platform::OutputCapture quiet;
    const auto section = collect_hardware_diagnostics(short_load());
    // "acpitz" and "k10temp" name neither cpu nor core.
    EXPECT_EQ(section["CPU Stress Test"]["temperature"], "Before: 55.2°C, After: 55.2°C");
    EXPECT_EQ(section["Drive Space Check"]["details"], "Usage: 10.0%");
    EXPECT_FALSE(section.contains("Storage Health"));
    // No command at all is run on Linux, which goes with the absent "Storage Health" key.
    EXPECT_TRUE(replay->runs().empty());
}

TEST(HardwareDiagnosticsParts, UsageThresholds) {
    // The limits belong to the higher level: 79.9 passes and 80.0 warns, 89.9 warns and 90.0 is an
    // error.
    struct Case {
        double percent;
        const char* result;
        const char* details;
    } cases[] = {
        {0.0, "Passed", "Usage: 0.0%"},           {79.9, "Passed", "Usage: 79.9%"},
        {80.0, "Warning", "High usage: 80.0%"},   {89.9, "Warning", "High usage: 89.9%"},
        {90.0, "Error", "Critical usage: 90.0%"}, {95.2, "Error", "Critical usage: 95.2%"},
    };
    for (const auto& c : cases) {
        const auto check = usage_check(c.percent);
        EXPECT_EQ(check["result"], c.result) << c.percent;
        EXPECT_EQ(check["details"], c.details) << c.percent;
        EXPECT_EQ(check["temperature"], "N/A");
    }
}

TEST(HardwareDiagnosticsParts, TemperatureTexts) {
    EXPECT_EQ(temperature_text(45.0, 61.0), "Before: 45.0°C, After: 61.0°C");
    // One reading alone is labelled by when it was taken, "Initial" or "Final". 27.85 is stored
    // slightly above its decimal value and so rounds up to 27.9, unlike the 55.25 above.
    EXPECT_EQ(temperature_text(27.85, std::nullopt), "Initial: 27.9°C");
    EXPECT_EQ(temperature_text(std::nullopt, 61.04), "Final: 61.0°C");
    EXPECT_EQ(temperature_text(std::nullopt, std::nullopt), "N/A");
}

TEST(HardwareDiagnosticsParts, ThermalZoneAnswers) {
    // The whole answer must be one number, apart from the line end that the shell adds. "27.8.5"
    // is therefore rejected and not read as 27.8, and an error message or empty output gives no
    // reading.
    EXPECT_EQ(thermal_zone_reading("27.85\r\n"), 27.85);
    EXPECT_EQ(thermal_zone_reading("-5.5"), -5.5);
    EXPECT_EQ(thermal_zone_reading("42"), 42.0);
    EXPECT_EQ(thermal_zone_reading(""), std::nullopt);
    EXPECT_EQ(thermal_zone_reading("Get-WmiObject : Not supported"), std::nullopt);
    EXPECT_EQ(thermal_zone_reading("27.8.5"), std::nullopt);
}

TEST(HardwareDiagnosticsParts, StorageHealthEntries) {
    // Four disks cover a repeated name, a missing name, and details that are missing, null or
    // empty; all three of these kinds of gap must read "Unknown".
    const auto entries = storage_health_entries({
        ordered_json{{"FriendlyName", "Same"}, {"HealthStatus", "Healthy"}},
        ordered_json{{"HealthStatus", "Unhealthy"}, {"MediaType", ""}, {"OperationalStatus", nullptr}},
        ordered_json{{"FriendlyName", "Same"}, {"HealthStatus", "Pending"}},
        ordered_json{{"FriendlyName", "Fourth"}},
    });
    // Four disks give three entries. The second "Same" replaces the first one's values but keeps
    // its place at the front, and the nameless disk is called after its position, counted from 1.
    EXPECT_EQ(keys_of(entries), (std::vector<std::string>{"Storage Health - Same", "Storage Health - Disk 2",
                                                          "Storage Health - Fourth"}));
    // "Pending" is no known health status and gives "Unknown", replacing the "Passed" that a
    // healthy disk would have.
    EXPECT_EQ(entries["Storage Health - Same"]["result"], "Unknown");  // the later disk of that label
    EXPECT_EQ(entries["Storage Health - Disk 2"]["result"], "Error");
    EXPECT_EQ(entries["Storage Health - Disk 2"]["details"],
              "Disk 2 (Unknown, Unknown bus): HealthStatus=Unhealthy, OperationalStatus=Unknown");
    EXPECT_EQ(entries["Storage Health - Fourth"]["details"],
              "Fourth (Unknown, Unknown bus): HealthStatus=Unknown, OperationalStatus=Unknown");
}

}  // namespace
}  // namespace pexlo::engine
