/*
 * Checks the advice that generate_advice builds from seven report sections and a date. A test
 * fills an Input, calls advise(), and compares titles or title and desc pairs in the lists
 * critical, recommended, optional, informative and okay, including their order. The advice also
 * depends on the machine being replayed, so a ReplayGuard has to be alive when advise() runs: the
 * fixture holds one for Windows, and tests that need another system or loads of their own create
 * theirs. When no rule adds to okay, that list holds two stability items instead, which
 * okay_titles strips.
 */
#include "engine/advice.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fake_metrics.h"
#include "support/replay.h"

namespace pexlo::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeMetricsHost;
using testing_support::ReplayGuard;
using namespace std::chrono;

// A fixed date, so that driver ages do not change with the day on which the tests run.
constexpr year_month_day TODAY{year(2025), month(3), day(14)};

// The sections passed to generate_advice; every test fills only what it needs.
struct Input {
    Json performance = Json::object();
    Json security = Json::object();
    Json hardware = Json::object();
    Json hardware_diagnostics = Json::object();
    Json drivers = Json::array();
    Json system = Json::object();
    Json network = Json::object();

    // Reads the fields as they are at the time of the call, so a test can change one and ask
    // again. All seven sections have the same type, so a swapped pair of arguments would still
    // compile.
    Json advise() const {
        return generate_advice(performance, security, hardware, hardware_diagnostics, drivers, system,
                               network, TODAY);
    }
};

Json profile(const char* os) {
    return Json{{"os", os}};
}

std::vector<std::string> titles(const Json& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.at("title").get<std::string>());
    return out;
}

std::vector<std::pair<std::string, std::string>> items(const Json& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& item : list) out.emplace_back(item.at("title"), item.at("desc"));
    return out;
}

// The okay items the rules added, without the items that close the list.
std::vector<std::string> okay_titles(const Json& advice) {
    // Two endings are possible. If no rule added anything, the list is exactly the two stability
    // items and nothing is left; otherwise a closing Overall System Health item, where present, is
    // taken off the end.
    auto out = titles(advice.at("okay"));
    if (out == std::vector<std::string>{"System Stability", "Core Hardware"}) return {};
    if (!out.empty() && out.back() == "Overall System Health") out.pop_back();
    return out;
}

Json security_with(std::vector<std::pair<const char*, const char*>> statuses) {
    Json security = Json::object();
    for (const auto& [check, status] : statuses) security[check] = {{"status", status}, {"details", "d"}};
    return security;
}

// Goes through sys_days so that months and leap years are counted by the calendar:
// days_before(365) is 2024-03-14 and days_before(800) is 2023-01-04. Month and day are padded to
// two digits.
std::string days_before(int days) {
    const year_month_day date{sys_days(TODAY) - std::chrono::days(days)};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

class AdviceTest : public ::testing::Test {
  protected:
    ReplayGuard guard{profile("windows")};
};

TEST_F(AdviceTest, EmptySectionsGiveOnlyTheTwoStabilityItems) {
    const Json advice = Input{}.advise();
    ASSERT_EQ(advice.size(), 5u);
    for (const char* list : {"critical", "recommended", "optional", "informative"}) {
        EXPECT_THAT(advice.at(list), IsEmpty()) << list;
    }
    EXPECT_THAT(items(advice.at("okay")),
                ElementsAre(std::pair<std::string, std::string>{"System Stability",
                                                                "System is generally stable and operational"},
                            std::pair<std::string, std::string>{
                                "Core Hardware", "Essential hardware components are functioning"}));
}

// None of the odd shapes may throw. A null section, a string for disks and an object for drivers
// add nothing, whereas the numbers 1 and 2 in gpus still count as two entries; the first is shown
// under the fallback name and without a memory size in brackets.
TEST_F(AdviceTest, NullAndOddlyShapedSectionsAreReadWithFallbacks) {
    Input input;
    input.system = nullptr;
    input.network = nullptr;
    input.hardware = {{"disks", "not a list"}, {"gpus", {1, 2}}};
    input.drivers = Json::object();
    input.hardware_diagnostics = Json::array();
    const Json advice = input.advise();
    EXPECT_THAT(titles(advice.at("informative")), ElementsAre("Multiple GPUs Detected"));
    EXPECT_THAT(okay_titles(advice), ElementsAre("Graphics Card 1", "Graphics Card 2"));
    EXPECT_EQ(advice.at("okay").at(0).at("desc"), "Unknown GPU - GPU is functioning normally");
}

// The statuses are given in the reverse of the expected order, so the result shows the order of
// the rules and not that of the input.
TEST_F(AdviceTest, SecurityProblemsAreCriticalInRuleOrderFollowedByUnsignedDrivers) {
    Input input;
    input.security =
        security_with({{"updates", "Outdated"}, {"antivirus", "Disabled"}, {"firewall", "Disabled"}});
    // Only b counts as unsigned. The entry c has no signed field, and a missing field is not taken
    // for false.
    input.drivers = {{{"name", "a"}, {"signed", true}}, {{"name", "b"}, {"signed", false}}, {{"name", "c"}}};
    const Json advice = input.advise();
    EXPECT_THAT(titles(advice.at("critical")), ElementsAre("Disabled Firewall", "Disabled Antivirus",
                                                           "Outdated System Updates", "Unsigned Drivers"));
    EXPECT_EQ(advice.at("critical").at(0).at("desc"),
              "Enable the firewall to protect against unauthorized access.");
    EXPECT_EQ(advice.at("critical").at(3).at("desc"),
              "1 unsigned drivers detected. Remove or replace with signed versions.");
    EXPECT_THAT(okay_titles(advice), IsEmpty());
}

// A status is compared as a whole and with its case: "Partially Enabled" does not pass for
// Enabled, nor "disabled" for Disabled.
TEST_F(AdviceTest, SecurityStatusesOtherThanTheExactWordsGiveNoItem) {
    Input input;
    input.security =
        security_with({{"firewall", "Partially Enabled"}, {"antivirus", "disabled"}, {"uac", "Unknown"}});
    const Json advice = input.advise();
    for (const char* list : {"critical", "recommended", "optional", "informative"}) {
        EXPECT_THAT(advice.at(list), IsEmpty()) << list;
    }
    EXPECT_THAT(titles(advice.at("okay")), ElementsAre("System Stability", "Core Hardware"));
}

TEST_F(AdviceTest, EnabledSecurityChecksAreOkayInTableOrder) {
    Input input;
    // Given in the reverse of the expected order. Updates count as okay with "Up to date", the
    // other checks with "Enabled".
    input.security = security_with({{"auto_update", "Enabled"},
                                    {"updates", "Up to date"},
                                    {"uac", "Enabled"},
                                    {"antivirus", "Enabled"},
                                    {"firewall", "Enabled"}});
    EXPECT_THAT(okay_titles(input.advise()),
                ElementsAre("Firewall Protection", "Antivirus Protection", "User Account Control",
                            "System Updates", "Automatic Updates"));
}

// Not a TEST_F, because the machine changes within the test. Each guard lives in its own block, so
// the Windows one is gone before the Linux one is created; the same input then gives the item only
// under the first.
TEST(AdviceUacTest, DisabledUacIsOptionalOnlyOnWindows) {
    Input input;
    input.security = security_with({{"uac", "Disabled"}});
    {
        ReplayGuard guard{profile("windows")};
        const Json advice = input.advise();
        EXPECT_THAT(items(advice.at("optional")),
                    ElementsAre(std::pair<std::string, std::string>{
                        "UAC Disabled", "Consider enabling UAC for better security."}));
    }
    {
        ReplayGuard guard{profile("linux")};
        EXPECT_THAT(input.advise().at("optional"), IsEmpty());
    }
}

TEST_F(AdviceTest, DiskUsageAboveEightyIsOneProblemAndTheOthersAreHealthy) {
    Input input;
    // C: at 85.0% and E: at 99.0% share one recommended item, and D: is healthy. F: at exactly
    // 80.0% gets no healthy item, so that wording ends below 80%.
    input.hardware = {{"disks",
                       {{{"device", "C:"}, {"size", "500 GB"}, {"usage", "85.0% Full"}},
                        {{"device", "D:"}, {"size", "1000 GB"}, {"usage", "20.0% Full"}},
                        {{"device", "E:"}, {"size", "64 GB"}, {"usage", "99.0% Full"}},
                        {{"device", "F:"}, {"size", "32 GB"}, {"usage", "80.0% Full"}}}}};
    const Json advice = input.advise();
    EXPECT_THAT(items(advice.at("recommended")),
                ElementsAre(std::pair<std::string, std::string>{
                    "High Disk Usage on Some Drives",
                    "Free up disk space on drives over 80% full to improve performance."}));
    EXPECT_THAT(items(advice.at("okay")).front(),
                (std::pair<std::string, std::string>{"Storage - D:",
                                                     "1000 GB with 20.0% Full used - Storage is healthy"}));
    EXPECT_THAT(okay_titles(advice), ElementsAre("Storage - D:"));
}

TEST_F(AdviceTest, UnreadableDiskUsageIsOperationalAndMissingFieldsFallBack) {
    Input input;
    // "N/A" is no percentage, so the disk is called operational without a figure. The empty object
    // falls back to a usage of 0% instead, and that counts as healthy.
    input.hardware = {
        {"disks", {{{"device", "Disk 0"}, {"size", "256 GB"}, {"usage", "N/A"}}, Json::object()}}};
    const Json advice = input.advise();
    EXPECT_THAT(advice.at("recommended"), IsEmpty());
    EXPECT_THAT(items(advice.at("okay")),
                ElementsAre(std::pair<std::string, std::string>{"Storage - Disk 0",
                                                                "256 GB - Storage is operational"},
                            std::pair<std::string, std::string>{"Storage - Unknown Disk",
                                                                "N/A with 0% used - Storage is healthy"},
                            std::pair<std::string, std::string>{
                                "Overall System Health",
                                "Found 2 components working properly - System is in good condition"}));
}

TEST_F(AdviceTest, DriversOlderThan365WholeDaysAreOutdated) {
    Input input;
    // Two of these count: the one 366 days old and the one 800 days old, whose time part does not
    // hinder the reading. 365 days is still within the limit. The remaining entries have no
    // readable date, month 13 included, and are passed over rather than counted as old.
    input.drivers = {{{"date", days_before(366)}, {"signed", true}},
                     {{"date", days_before(365)}},
                     {{"date", days_before(800) + "T00:00:00"}},
                     {{"date", "N/A"}},
                     {{"date", nullptr}},
                     {{"date", "2019-13-01"}},
                     {{"date", "garbage"}},
                     {{"name", "no date"}}};
    const Json advice = input.advise();
    EXPECT_THAT(
        items(advice.at("recommended")),
        ElementsAre(std::pair<std::string, std::string>{
            "Outdated Drivers", "2 drivers older than 1 year. Update them for stability and security."}));
    EXPECT_THAT(advice.at("critical"), IsEmpty());
}

TEST_F(AdviceTest, DriverAgeCountsCalendarDaysAcrossALeapDay) {
    Input input;
    input.drivers = {{{"date", "2024-03-13"}}};  // 366 days before 2025-03-14, 2024 being a leap year
    EXPECT_THAT(titles(input.advise().at("recommended")), ElementsAre("Outdated Drivers"));
    input.drivers = {{{"date", "2024-3-14"}}};  // one-digit months read too; exactly 365 days
    EXPECT_THAT(input.advise().at("recommended"), IsEmpty());
}

// The result decides the list: Warning goes to recommended, Error to critical, Passed to okay, and
// Info adds nothing by itself. The temperature is judged separately, so Sensor, passed at 81°C,
// appears in both informative and okay.
TEST_F(AdviceTest, DiagnosticResultsAndHighTemperatures) {
    Input input;
    input.hardware_diagnostics = {
        {"CPU Stress Test",
         {{"result", "Info"}, {"temperature", "Before: 45.0°C, After: 85.0°C"}, {"details", "x"}}},
        {"Memory Usage Check",
         {{"result", "Warning"}, {"temperature", "N/A"}, {"details", "Memory at 91.0%"}}},
        {"Drive Space Check", {{"result", "Error"}, {"temperature", "N/A"}}},
        {"Storage Health", {{"result", "Passed"}, {"temperature", "N/A"}, {"details", "Disk OK"}}},
        {"Sensor", {{"result", "Passed"}, {"temperature", "81°C"}}},
    };
    const Json advice = input.advise();
    // The CPU entry is split at the comma: 45.0°C before the test is not high, so only the "After"
    // part is quoted.
    EXPECT_THAT(
        items(advice.at("informative")),
        ElementsAre(
            std::pair<std::string, std::string>{"High CPU Stress Test Temperature",
                                                "After: 85.0°C detected; consider improving cooling."},
            std::pair<std::string, std::string>{"High Sensor Temperature",
                                                "81°C detected; consider improving cooling."}));
    EXPECT_THAT(
        items(advice.at("recommended")),
        ElementsAre(std::pair<std::string, std::string>{
            "Memory Usage Check Warning", "Memory Usage Check shows warning status. Memory at 91.0%"}));
    // A missing details text leaves the trailing space.
    EXPECT_THAT(items(advice.at("critical")), ElementsAre(std::pair<std::string, std::string>{
                                                  "Drive Space Check Error", "Drive Space Check failed. "}));
    // Storage Health stands before Sensor as in the input; sorted by name it would be the other
    // way round. Entries therefore keep the order in which they were given. Sensor has no details
    // and gets the general sentence.
    EXPECT_THAT(
        items(advice.at("okay")),
        ElementsAre(std::pair<std::string, std::string>{"Storage Health", "Test passed - Disk OK"},
                    std::pair<std::string, std::string>{"Sensor", "Diagnostic test completed successfully"},
                    std::pair<std::string, std::string>{
                        "Overall System Health",
                        "Found 2 components working properly - System is in good condition"}));
}

TEST_F(AdviceTest, TemperatureReadings) {
    struct Case {
        const char* temperature;
        std::vector<std::string> readings;
    };
    // A reading has to be above 80: "80.0°C" gives nothing and 81.0 does. Parts between commas are
    // judged one by one, so "A: 81.0°C, B: 90.5°C" leads to two items.
    const std::vector<Case> cases = {
        {"Before: 45.0°C, After: 61.0°C", {}},
        {"80.0°C", {}},
        {"A: 81.0°C, B: 90.5°C", {"A: 81.0°C", "B: 90.5°C"}},
        {"A: 85.0°C, B: hot°C, C: 90.0°C", {"A: 85.0°C"}},             // an unreadable reading ends the scan
        {"85.0 degrees", {}},                                          // no °C at all
        {"Zone 1: 82.5°C (max 95°C)", {"Zone 1: 82.5°C (max 95°C)"}},  // the part is the reading
        {"Peak: 88°C, Note: warm", {"Peak: 88°C"}},
    };
    for (const auto& c : cases) {
        Input input;
        // Info keeps the result itself from adding an item, so the informative items found here
        // come from the temperature.
        input.hardware_diagnostics = {{"T", {{"result", "Info"}, {"temperature", c.temperature}}}};
        const Json advice = input.advise();
        std::vector<std::string> readings;
        for (const auto& item : advice.at("informative")) {
            const std::string desc = item.at("desc");
            // Cuts "A: 81.0°C detected; consider improving cooling." down to "A: 81.0°C". Should
            // the marker be absent, find gives npos and substr keeps the whole sentence, so the
            // comparison fails with the full text.
            readings.push_back(desc.substr(0, desc.find(" detected;")));
        }
        EXPECT_EQ(readings, c.readings) << c.temperature;
    }
}

// Down is disconnected and does not use up one of the three places, so Eth 1, Wi-Fi and the
// nameless adapter are listed while Eth 4 and Eth 5 come too late. "Connected", "UP" and "enabled"
// are all accepted as working.
TEST_F(AdviceTest, OnlyTheFirstThreeWorkingAdaptersAreListed) {
    Input input;
    input.network = {{"network_adapters",
                      {{{"name", "Down"}, {"type", "Ethernet"}, {"status", "Disconnected"}},
                       {{"name", "Eth 1"}, {"type", "Ethernet"}, {"status", "Connected"}},
                       {{"name", "Wi-Fi"}, {"type", "WiFi"}, {"status", "UP"}},
                       {{"status", "enabled"}},
                       {{"name", "Eth 4"}, {"type", "Ethernet"}, {"status", "OK"}},
                       {{"name", "Eth 5"}, {"type", "Ethernet"}, {"status", "Connected"}}}},
                     {"wifi_status", {{"status", "Connected"}}},
                     {"internet_connectivity", {{"status", "Available"}}}};
    const Json advice = input.advise();
    // The title follows the type: Ethernet, WiFi, and plain Network Adapter when the type is
    // missing. Five components are counted, the three adapters, the wireless connection and the
    // internet connection; the closing item does not count itself.
    EXPECT_THAT(
        items(advice.at("okay")),
        ElementsAre(std::pair<std::string, std::string>{"Ethernet Adapter",
                                                        "Eth 1 - Network adapter is working properly"},
                    std::pair<std::string, std::string>{"WiFi Adapter",
                                                        "Wi-Fi - Network adapter is working properly"},
                    std::pair<std::string, std::string>{
                        "Network Adapter", "Unknown Adapter - Network adapter is working properly"},
                    std::pair<std::string, std::string>{
                        "WiFi Connection", "Connected to Network - Wireless network is functioning"},
                    std::pair<std::string, std::string>{"Internet Connectivity",
                                                        "Internet connection is active and working"},
                    std::pair<std::string, std::string>{
                        "Overall System Health",
                        "Found 5 components working properly - System is in good condition"}));
}

// The informative item gives the full number, 3, while cards are made for the first two only. The
// closing count of 2 is thus the number of okay items, not of GPUs found.
TEST_F(AdviceTest, ThreeGpusGiveOneInformativeItemAndTwoOkayCards) {
    Input input;
    input.hardware = {{"gpus",
                       {{{"name", "Vega"}, {"adapter_ram", "2.0 GB"}},
                        {{"name", "RTX"}, {"adapter_ram", "8.0 GB"}},
                        {{"name", "Third"}, {"adapter_ram", "1.0 GB"}}}}};
    const Json advice = input.advise();
    EXPECT_THAT(
        items(advice.at("informative")),
        ElementsAre(std::pair<std::string, std::string>{
            "Multiple GPUs Detected", "3 GPUs found. Ensure drivers are optimized for multi-GPU setup."}));
    EXPECT_THAT(
        items(advice.at("okay")),
        ElementsAre(std::pair<std::string, std::string>{"Graphics Card 1",
                                                        "Vega (2.0 GB) - GPU is functioning normally"},
                    std::pair<std::string, std::string>{"Graphics Card 2",
                                                        "RTX (8.0 GB) - GPU is functioning normally"},
                    std::pair<std::string, std::string>{
                        "Overall System Health",
                        "Found 2 components working properly - System is in good condition"}));
}

TEST_F(AdviceTest, SixOkayItemsCloseWithTheirCount) {
    Input input;
    input.system = {{"os_version", "Windows 11 Home"}, {"processor", "Imagined CPU 7"}};
    input.hardware = {{"ram", "16 GB"}, {"gpus", {{{"name", "iGPU"}}}}};
    input.security = security_with({{"firewall", "Enabled"}, {"antivirus", "Enabled"}});
    const Json advice = input.advise();
    // The order is fixed by the rules across the sections: system fields first, then memory and
    // graphics from hardware, then security.
    EXPECT_THAT(okay_titles(advice),
                ElementsAre("Operating System", "Processor", "System Memory", "Graphics Card 1",
                            "Firewall Protection", "Antivirus Protection"));
    EXPECT_EQ(advice.at("okay").at(0).at("desc"), "Running Windows 11 Home - System is operational");
    EXPECT_EQ(advice.at("okay").at(1).at("desc"), "Imagined CPU 7 - CPU is functioning normally");
    EXPECT_EQ(advice.at("okay").at(2).at("desc"), "16 GB installed - Memory hardware is operational");
    EXPECT_EQ(advice.at("okay").back().at("desc"),
              "Found 6 components working properly - System is in good condition");
}

TEST_F(AdviceTest, NotAvailableSystemFieldsGiveNoItem) {
    Input input;
    // "N/A" is treated like a missing field, and a computer name leads to no item by itself.
    input.system = {{"os_version", "N/A"}, {"computer_name", "X"}};
    input.hardware = {{"ram", "N/A"}};
    EXPECT_THAT(okay_titles(input.advise()), IsEmpty());
}

TEST_F(AdviceTest, BatteryRows) {
    struct Case {
        Json hardware;
        const char* desc;  // nullptr: no battery item
    };
    // The battery text decides whether there is an item at all: "No battery detected" and "N/A"
    // give none even beside a health of 90%. The health text then picks the sentence. A percentage
    // or "GOOD" gives the health wording; a missing value, or one marked "N/A (unknown)" although
    // it also holds 90%, gives the plain one.
    const std::vector<Case> cases = {
        {{{"battery", "87% charge, On Battery"}, {"battery_health", "92.5%"}},
         "Battery detected with health status - Power system is working"},
        {{{"battery", "Present"}, {"battery_health", "GOOD"}},
         "Battery detected with health status - Power system is working"},
        {{{"battery", "87% charge, Plugged In"}}, "Battery system detected and operational"},
        {{{"battery", "87% charge"}, {"battery_health", "N/A (unknown) 90%"}},
         "Battery system detected and operational"},
        {{{"battery", "Battery Error"}, {"battery_health", "degraded"}}, nullptr},
        {{{"battery", "No battery detected"}, {"battery_health", "90%"}}, nullptr},
        {{{"battery", "N/A"}, {"battery_health", "90%"}}, nullptr},
        {{{"battery", ""}, {"battery_health", "unknown"}}, nullptr},
    };
    for (const auto& c : cases) {
        Input input;
        input.hardware = c.hardware;
        const Json okay = input.advise().at("okay");
        if (c.desc == nullptr) {
            EXPECT_THAT(titles(okay), ElementsAre("System Stability", "Core Hardware")) << c.hardware.dump();
        } else {
            ASSERT_GE(okay.size(), 1u);
            EXPECT_EQ(okay.at(0).at("title"), "Battery System") << c.hardware.dump();
            EXPECT_EQ(okay.at(0).at("desc"), c.desc) << c.hardware.dump();
        }
    }
}

TEST_F(AdviceTest, OutdatedDriversAreRecommendedBeforeUnsignedDriversAreCritical) {
    Input input;
    // One driver can count in two lists: both are old as well as unsigned, so each of the two
    // items reports 2.
    input.drivers = {{{"date", "2001-01-01"}, {"signed", false}},
                     {{"date", "2002-02-02"}, {"signed", false}}};
    const Json advice = input.advise();
    EXPECT_EQ(advice.at("recommended").at(0).at("desc"),
              "2 drivers older than 1 year. Update them for stability and security.");
    EXPECT_EQ(advice.at("critical").at(0).at("desc"),
              "2 unsigned drivers detected. Remove or replace with signed versions.");
}

TEST(AdviceMetricsTest, LiveMeasurementsDecideTheLoadItems) {
    struct Case {
        std::optional<double> cpu;
        std::optional<double> memory;
        std::vector<std::string> recommended;
        std::vector<std::pair<std::string, std::string>> okay;
    };
    // The loads are printed with one decimal, 12.345 as 12.3%. Memory is high only above 80, so
    // 80.5 is reported and 80.0 is not; a CPU load of 95.0 adds nothing to the recommended list.
    const std::vector<Case> cases = {
        {12.345,
         50.0,
         {},
         {{"CPU Performance", "CPU usage at 12.3% - Performance is good"},
          {"Memory Performance", "Memory usage at 50.0% - Memory is performing well"}}},
        {70.0, 80.0, {}, {}},  // exactly at the limits: neither good nor high
        {95.0, 80.5, {"High Memory Usage"}, {}},
        {std::nullopt, std::nullopt, {}, {}},  // failed measurements are skipped
    };
    for (const auto& c : cases) {
        // The loads are set first, because the host is moved into the guard below. The guard lives
        // for one case only, so each case is measured on a host of its own.
        auto host = std::make_unique<FakeMetricsHost>(profile("windows"));
        host->fake.cpu_load = c.cpu;
        host->fake.memory_load = c.memory;
        ReplayGuard guard{std::move(host)};
        Input input;
        // These texts only ask for the measurements; their figures are not used. With "1.0%" here
        // the first case still reports 12.3%.
        input.performance = {{"cpu_usage", "1.0%"}, {"memory_usage", "1.0 GB / 2.0 GB"}};
        const Json advice = input.advise();
        EXPECT_EQ(titles(advice.at("recommended")), c.recommended);
        auto okay = items(advice.at("okay"));
        if (!c.okay.empty()) okay.pop_back();  // the closing item
        if (c.okay.empty()) okay.clear();      // the two stability items
        EXPECT_EQ(okay, c.okay);
    }
}

TEST(AdviceMetricsTest, MeasuresOnlyWhenPerformanceHasTheKeys) {
    auto host = std::make_unique<FakeMetricsHost>(profile("windows"));
    // Taken before the host is moved. Moving a unique_ptr passes on the pointer and leaves the
    // object where it is, so the reference stays valid as long as the guard keeps the host.
    auto& fake = host->fake;
    fake.cpu_load = 5.0;
    fake.memory_load = 95.0;
    ReplayGuard guard{std::move(host)};
    Input input;
    input.performance = {{"pagefile_usage", "1.0 GB / 2.0 GB"}};
    const Json advice = input.advise();
    EXPECT_THAT(advice.at("recommended"), IsEmpty());
    // Neither cpu_usage nor memory_usage is present in the input, and the counters show that the
    // host was not even asked.
    EXPECT_EQ(fake.cpu_calls, 0);
    EXPECT_EQ(fake.memory_calls, 0);
}

TEST_F(AdviceTest, WithoutMetricsTheLiveRulesAreSkipped) {
    Input input;
    // The keys ask for both loads, but the fixture's guard was made from a profile alone. No
    // figure is then taken from the texts instead: "1.0%" would otherwise pass as a good CPU load.
    input.performance = {{"cpu_usage", "1.0%"}, {"memory_usage", "1.0 GB / 2.0 GB"}};
    const Json advice = input.advise();
    EXPECT_THAT(advice.at("recommended"), IsEmpty());
    EXPECT_THAT(titles(advice.at("okay")), ElementsAre("System Stability", "Core Hardware"));
}

}  // namespace
}  // namespace pexlo::engine
