/*
 * Checks the metrics source that plays back figures from the "metrics" part of a profile, both
 * through the replay host and built directly from JSON. A read gives a status, a value and an
 * error text: recorded figures are read, a recorded error object fails with its own text, and what
 * is absent or null is not present. CPU load is the one figure with state, since its recorded list
 * advances with each call, so the order of those calls matters. Shape errors in the JSON come up
 * on construction and not at the first read.
 */
#include "platform/replay/replay_metrics.h"

#include <gtest/gtest.h>

#include "platform/replay/replay_host.h"

namespace pexlo::platform {
namespace {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

TEST(ReplayMetrics, PresentOnlyWhenTheProfileHasIt) {
    // A profile without metrics, or with null, has no source at all, so callers get a null
    // pointer. An empty object does give a source, one that has nothing to report.
    EXPECT_EQ(ReplayHost(ordered_json{{"os", "windows"}}).metrics(), nullptr);
    EXPECT_EQ(ReplayHost(ordered_json{{"os", "windows"}, {"metrics", nullptr}}).metrics(), nullptr);
    ReplayHost host(ordered_json{{"os", "windows"}, {"metrics", ordered_json::object()}});
    ASSERT_NE(host.metrics(), nullptr);
    EXPECT_EQ(host.metrics()->name(), "recorded metrics");
    // Nothing recorded: nothing present, and nothing invented.
    EXPECT_EQ(host.metrics()->cpu_percent(1s).status, MetricStatus::NotPresent);
    EXPECT_EQ(host.metrics()->virtual_memory().status, MetricStatus::NotPresent);
    EXPECT_EQ(host.metrics()->sensors_battery().status, MetricStatus::NotPresent);
    const auto processes = host.metrics()->processes(100ms);
    EXPECT_EQ(processes.status, MetricStatus::NotPresent);
    // A list that is not present can still be reached through the result and is simply empty.
    EXPECT_TRUE(processes->empty());
}

TEST(ReplayMetrics, AnswersRecordedFigures) {
    // The figures leave out optional parts on purpose: "used" for memory, "physical" for the first
    // drive, "critical" for the sensor and most fields of the second process.
    ReplayMetrics metrics(ordered_json::parse(R"({
      "name": "Win32 metrics",
      "cpu_percent": [3.5, 97.0, 4.0],
      "cpu_count": {"logical": 8, "physical": 4},
      "virtual_memory": {"total": 17179869184, "available": 3435973837, "percent": 80.0},
      "swap_memory": {"error": "access denied"},
      "disk_partitions": [{"device": "C:\\", "mountpoint": "C:\\", "fstype": "NTFS", "options": "rw,fixed"},
                          {"device": "Z:\\", "mountpoint": "Z:\\", "fstype": "", "options": "cdrom", "physical": false}],
      "disk_usage": {"C:\\": {"total": 1000, "used": 452, "free": 548, "percent": 45.2}},
      "sensors_battery": {"percent": 76.0, "power_plugged": true, "seconds_left": "unlimited"},
      "sensors_temperatures": {"coretemp": [{"label": "Package id 0", "current": 45.0, "high": 100.0}]},
      "net_if_addrs": {"Wi-Fi": [{"family": "IPv4", "address": "192.0.2.7", "netmask": "255.255.255.0"}]},
      "boot_time": 1741853700,
      "processes": [{"pid": 4, "name": "System", "cpu_percent": 0.5, "rss": 155648},
                    {"pid": 9, "name": "Registry"}]
    })"));
    EXPECT_EQ(metrics.name(), "Win32 metrics");
    // A plain list is one sequence for all intervals: the 100ms call takes the second figure and
    // the next 1s call the third.
    EXPECT_EQ(metrics.cpu_percent(1s), 3.5);
    EXPECT_EQ(metrics.cpu_percent(100ms), 97.0);
    EXPECT_EQ(metrics.cpu_percent(1s), 4.0);
    EXPECT_EQ(metrics.cpu_percent(1s), 4.0);  // the last one repeats
    // Calls are counted even when the list has run out: four calls for three figures.
    EXPECT_EQ(metrics.cpu_percent_calls(), 4);
    EXPECT_EQ(metrics.cpu_count(true), 8);
    // "used" is not recorded, so it is derived as total minus available.
    EXPECT_EQ(metrics.virtual_memory()->used, 17179869184ull - 3435973837ull);
    EXPECT_EQ(metrics.swap_memory().status, MetricStatus::Failed);
    EXPECT_EQ(metrics.swap_memory().error_text, "access denied");
    // The argument true asks for all partitions. With false, Z: is left out because it is marked
    // as not physical, while C: without that mark counts as physical.
    EXPECT_EQ(metrics.disk_partitions(true)->size(), 2u);
    EXPECT_EQ(metrics.disk_partitions(false)->size(), 1u);
    EXPECT_DOUBLE_EQ(metrics.disk_usage("c:")->percent, 45.2);  // drive letters without case or separator
    EXPECT_EQ(metrics.disk_usage("D:").status, MetricStatus::NotPresent);
    // The word "unlimited" in the recording is mapped to the constant for a battery that is not
    // running down.
    EXPECT_EQ(metrics.sensors_battery()->seconds_left, Battery::POWER_TIME_UNLIMITED);
    EXPECT_EQ(metrics.sensors_temperatures()->at(0).second.at(0).critical, std::nullopt);
    EXPECT_EQ(metrics.net_if_addrs()->at(0).first, "Wi-Fi");
    EXPECT_EQ(metrics.boot_time(), 1741853700.0);
    const auto processes = metrics.processes(100ms).value();
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].rss, 155648u);
    // A figure missing from a process stays empty and does not become 0, which would read as an
    // idle process.
    EXPECT_EQ(processes[1].cpu_percent, std::nullopt);
}

TEST(ReplayMetrics, LoadPerInterval) {
    // The keys are intervals in milliseconds, each with a sequence of its own. The two 100ms calls
    // do not move the 1000ms list on, so it continues with 5.0, and a single figure behaves like a
    // list of one that repeats.
    ReplayMetrics metrics(ordered_json::parse(R"({"cpu_percent": {"1000": [3.0, 5.0], "100": 97.5}})"));
    EXPECT_EQ(metrics.cpu_percent(1000ms), 3.0);
    EXPECT_EQ(metrics.cpu_percent(100ms), 97.5);
    EXPECT_EQ(metrics.cpu_percent(100ms), 97.5);
    EXPECT_EQ(metrics.cpu_percent(1000ms), 5.0);
    EXPECT_EQ(metrics.cpu_percent(50ms).status, MetricStatus::NotPresent);  // no figure for it and no default
}

TEST(ReplayMetrics, RecordedFailuresTellWhatFailed) {
    // Errors may stand at several levels: for a whole metric, for one interval, for one element of
    // a load list, for one of the two CPU counts or for one drive. The null entries, and
    // swap_memory, which is left out, must come back as not present with no error text.
    ReplayMetrics metrics(ordered_json::parse(R"({
      "cpu_percent": {"1000": {"error": "GetSystemTimes failed: Access is denied."},
                      "100": [5.0, {"error": "GetSystemTimes failed: The parameter is incorrect."}]},
      "cpu_count": {"logical": 4, "physical": {"error": "GetLogicalProcessorInformationEx failed: x"}},
      "cpu_frequency": {"error": "CallNtPowerInformation(ProcessorInformation) failed: NTSTATUS 0xC0000022"},
      "virtual_memory": {"error": "GlobalMemoryStatusEx failed: y"},
      "disk_partitions": {"error": "GetLogicalDriveStringsW failed: z"},
      "disk_usage": {"C:\\": {"error": "GetDiskFreeSpaceExW(C:\\) failed: Access is denied."}, "E:\\": null},
      "net_io_counters": {"error": "GetIfTable2 failed: w"},
      "sensors_battery": {"error": "GetSystemPowerStatus failed: The device is not ready."},
      "sensors_temperatures": null,
      "processes": {"error": "NtQuerySystemInformation(SystemProcessInformation) failed: NTSTATUS 0xC0000017"}
    })"));
    // The rows run in order against one metrics object. "cpu_percent 100" stands twice because its
    // first call reads 5.0 and only the second reaches the recorded error; swapping the rows would
    // break both.
    struct Case {
        const char* call;
        MetricStatus status;
        std::string error_text;
    } cases[] = {
        {"cpu_percent 1000", MetricStatus::Failed, "GetSystemTimes failed: Access is denied."},
        {"cpu_percent 100", MetricStatus::Read, ""},
        {"cpu_percent 100", MetricStatus::Failed, "GetSystemTimes failed: The parameter is incorrect."},
        {"cpu_count logical", MetricStatus::Read, ""},
        {"cpu_count physical", MetricStatus::Failed, "GetLogicalProcessorInformationEx failed: x"},
        {"cpu_frequency", MetricStatus::Failed,
         "CallNtPowerInformation(ProcessorInformation) failed: NTSTATUS 0xC0000022"},
        {"virtual_memory", MetricStatus::Failed, "GlobalMemoryStatusEx failed: y"},
        {"swap_memory", MetricStatus::NotPresent, ""},
        {"disk_partitions", MetricStatus::Failed, "GetLogicalDriveStringsW failed: z"},
        {"disk_usage C:", MetricStatus::Failed, "GetDiskFreeSpaceExW(C:\\) failed: Access is denied."},
        {"disk_usage E:", MetricStatus::NotPresent, ""},
        {"net_io_counters", MetricStatus::Failed, "GetIfTable2 failed: w"},
        {"sensors_battery", MetricStatus::Failed, "GetSystemPowerStatus failed: The device is not ready."},
        {"sensors_temperatures", MetricStatus::NotPresent, ""},
        {"processes", MetricStatus::Failed,
         "NtQuerySystemInformation(SystemProcessInformation) failed: NTSTATUS 0xC0000017"},
    };
    const auto answer = [&](const std::string& call) -> std::pair<MetricStatus, std::string> {
        // The metrics return results of different value types. This reduces them to the status and
        // error text they share, so one table can cover them all.
        const auto of = [](const auto& result) { return std::pair{result.status, result.error_text}; };
        if (call == "cpu_percent 1000") return of(metrics.cpu_percent(1000ms));
        if (call == "cpu_percent 100") return of(metrics.cpu_percent(100ms));
        if (call == "cpu_count logical") return of(metrics.cpu_count(true));
        if (call == "cpu_count physical") return of(metrics.cpu_count(false));
        if (call == "cpu_frequency") return of(metrics.cpu_frequency());
        if (call == "virtual_memory") return of(metrics.virtual_memory());
        if (call == "swap_memory") return of(metrics.swap_memory());
        if (call == "disk_partitions") return of(metrics.disk_partitions(true));
        if (call == "disk_usage C:") return of(metrics.disk_usage("c:"));
        if (call == "disk_usage E:") return of(metrics.disk_usage("E:\\"));
        if (call == "net_io_counters") return of(metrics.net_io_counters());
        if (call == "sensors_battery") return of(metrics.sensors_battery());
        if (call == "sensors_temperatures") return of(metrics.sensors_temperatures());
        // Text not matched above ends here, so a new row in the table needs its own branch before
        // this line.
        return of(metrics.processes(100ms));
    };
    for (const auto& c : cases) {
        const auto [status, error_text] = answer(c.call);
        EXPECT_EQ(status, c.status) << c.call;
        EXPECT_EQ(error_text, c.error_text) << c.call;
    }
}

TEST(ReplayMetrics, MalformedFiguresFailWhenLoaded) {
    // Nothing is read from these objects, so the exception has to come from the constructor.
    // Covered are a process without a pid, text in place of a figure, both in a plain list and
    // under an interval, and an array where the outer object belongs.
    EXPECT_THROW(ReplayMetrics(ordered_json::parse(R"({"processes": [{"name": "no pid"}]})")),
                 std::runtime_error);
    EXPECT_THROW(ReplayMetrics(ordered_json::parse(R"({"cpu_percent": ["high"]})")), std::runtime_error);
    EXPECT_THROW(ReplayMetrics(ordered_json::parse(R"({"cpu_percent": {"100": ["high"]}})")),
                 std::runtime_error);
    EXPECT_THROW(ReplayMetrics(ordered_json::array()), std::runtime_error);
}

TEST(ReplayHostPlatform, IdentityFromTheProfile) {
    ReplayHost host(
        ordered_json::parse(R"({"os": "windows", "platform": {"release": "10", "version": "10.0.22631",
                                            "node": "ADA-NB-0042"}})"));
    const auto identity = host.platform_identity();
    // The "platform" object records no system name; it follows from "os", with windows turned into
    // "Windows".
    EXPECT_EQ(identity.system, "Windows");
    EXPECT_EQ(identity.release, "10");
    EXPECT_EQ(identity.version, "10.0.22631");
    EXPECT_EQ(identity.node, "ADA-NB-0042");
}

}  // namespace
}  // namespace pexlo::platform
