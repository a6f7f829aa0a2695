// Performance, drivers, installed software and processes on recorded machines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/collectors/collectors.h"
#include "engine/collectors/drivers.h"
#include "engine/collectors/inventory_lists.h"
#include "engine/collectors/processes.h"
#include "engine/collectors/profiles.h"
#include "platform/output.h"

namespace pexlo::engine {
namespace {

using nlohmann::ordered_json;
using testing_support::ReplayGuard;

// Reduces a list to its names, so that order and selection can be compared in one step. A null
// name becomes "<null>", because converting it to a string would throw.
std::vector<std::string> names_of(const Json& list) {
    std::vector<std::string> names;
    for (const auto& entry : list)
        names.push_back(entry["name"].is_null() ? "<null>" : entry["name"].get<std::string>());
    return names;
}

// Percentages and sizes come back as finished text with one decimal, used before total, so a
// change of format fails here as well as a wrong figure.
TEST(Performance, FiguresFromTheMetricsFacility) {
    ReplayGuard replay(test::profile("win11-notebook"));
    EXPECT_EQ(get_performance_metrics(), (ordered_json{{"cpu_usage", "12.5%"},
                                                       {"memory_usage", "12.8 GB / 16.0 GB"},
                                                       {"pagefile_usage", "0.2 GB / 2.5 GB"}}));
}

// Each figure is fetched on its own: with the swap reading failing, processor and memory keep
// their values and just the page file turns into "N/A".
TEST(Performance, SwapFailureOnlyLosesThePageFile) {
    ReplayGuard replay(test::profile("win10-desktop"));
    const auto section = get_performance_metrics();
    EXPECT_EQ(section["cpu_usage"], "35.0%");
    EXPECT_EQ(section["memory_usage"], "6.4 GB / 8.0 GB");
    EXPECT_EQ(section["pagefile_usage"], "N/A");
}

// A machine with nothing but a system name. The fields stay present with "N/A" and the process
// list is empty, so callers need no special case for missing metrics.
TEST(Performance, WithoutTheMetricsFacility) {
    ReplayGuard replay(ordered_json{{"os", "windows"}});
    EXPECT_EQ(get_performance_metrics(),
              (ordered_json{{"cpu_usage", "N/A"}, {"memory_usage", "N/A"}, {"pagefile_usage", "N/A"}}));
    EXPECT_EQ(get_processes_info(), ordered_json::array());
}

// The date is taken from the first eight characters, and what follows is ignored, even asterisks.
// Those eight must form a real calendar day: 20240229 passes because 2024 is a leap year, 20230230
// does not. Null, empty, shorter or non-numeric text gives "N/A".
TEST(Drivers, DateForms) {
    struct Case {
        Json date;
        const char* expected;
    } cases[] = {
        {"20230115000000.******+***", "2023-01-15"},
        {"20230115", "2023-01-15"},
        {nullptr, "N/A"},
        {"", "N/A"},
        {"2023011", "N/A"},
        {"20231301000000.000000+000", "N/A"},  // month 13
        {"20230230", "N/A"},                   // 30 February
        {"20240229", "2024-02-29"},
        {"yesterday", "N/A"},
    };
    for (const auto& c : cases) EXPECT_EQ(driver_date(c.date), c.expected) << c.date;
}

TEST(Drivers, FromWmiInTheSystemsOrder) {
    ReplayGuard replay(test::profile("win11-notebook"));
    const auto drivers = get_drivers_info();
    // Stops the test if the count is off, since the indexes below would otherwise reach past the
    // end of the list.
    ASSERT_EQ(drivers.size(), 3u);
    EXPECT_EQ(drivers[0], (ordered_json{{"name", "Imagined Wi-Fi 7 BE200"},
                                        {"driver_version", "23.30.0.6"},
                                        {"date", "2023-01-15"},
                                        {"signed", true},
                                        {"manufacturer", "Imagined Semiconductors"}}));
    EXPECT_EQ(drivers[1]["date"], "N/A");
    EXPECT_TRUE(drivers[2]["name"].is_null());  // kept, shown as "None"
    EXPECT_EQ(drivers[2]["signed"], false);
    // No command may mention the driver class. A match would mean that PowerShell was asked
    // although WMI had already answered.
    for (const auto& run : replay->runs())
        EXPECT_EQ(describe_command(run).find("Win32_PnPSignedDriver"), std::string::npos);
}

// The recorded WMI query fails, so the list comes from PowerShell. The output is compared in full:
// the WMI error is the one line printed, and the fallback itself adds nothing.
TEST(Drivers, WmiFailureFallsBackToPowerShell) {
    ReplayGuard replay(test::profile("win10-desktop"));
    platform::OutputCapture printed;
    const auto drivers = get_drivers_info();
    EXPECT_EQ(printed.text(), "WMI drivers error: 0x80041003\n");
    EXPECT_EQ(names_of(drivers), (std::vector<std::string>{"Imagined Gigabit Ethernet", "Imagined USB Hub"}));
    EXPECT_EQ(drivers[0]["date"], "2023-01-15");
    EXPECT_EQ(drivers[1]["date"], "N/A");
    // An unknown signature stays null and is not turned into false, which would claim an unsigned
    // driver.
    EXPECT_TRUE(drivers[1]["signed"].is_null());
    // back() on an empty list is undefined, so this must hold before the last command's time limit
    // is examined. That limit is two minutes.
    ASSERT_FALSE(replay->runs().empty());
    EXPECT_EQ(replay->runs().back().timeout, std::chrono::seconds(120));
}

// An empty answer is treated like a failed one, because a Windows machine without any driver is
// not plausible.
TEST(Drivers, EmptyWmiAnswerAlsoAsksPowerShell) {
    auto machine = test::profile("win11-notebook");
    machine["wmi"]["root\\cimv2"]["Win32_PnPSignedDriver"] = ordered_json::array();
    // The reply is a single object and not an array, and it must still become a list with one
    // entry. A property it does not carry, such as the version, ends up as null.
    machine["commands"].push_back(
        {{"contains", "Win32_PnPSignedDriver"},
         {"stdout", R"({"DeviceName":"Only one","DriverDate":"20200101","IsSigned":true})"}});
    ReplayGuard replay(machine);
    const auto drivers = get_drivers_info();
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_EQ(drivers[0]["date"], "2020-01-01");
    EXPECT_TRUE(drivers[0]["driver_version"].is_null());
}

// Linux: the loaded modules, by name; the version where a module declares one, the kernel as maker of
// every module that is not marked out-of-tree.
TEST(Drivers, LinuxKernelModules) {
    // The modules are recorded as iwlwifi, imagined_gpu, ahci and expected in alphabetical order.
    // The "O" in "(OE)" marks the second as out-of-tree, and it alone has a version file. The
    // sample covers both kinds of maker and both kinds of version.
    ReplayGuard replay(ordered_json{
        {"os", "linux"},
        {"files",
         {{"/proc/modules", "iwlwifi 503808 1 iwlmvm, Live 0x0000000000000000\n"
                            "imagined_gpu 61440 0 - Live 0x0000000000000000 (OE)\n"
                            "ahci 49152 3 - Live 0x0000000000000000\n"},
          {"/sys/module/imagined_gpu/version", "535.1\n"}}}});
    const auto drivers = get_drivers_info();
    ASSERT_EQ(drivers.size(), 3u);
    EXPECT_EQ(drivers[0], (ordered_json{{"name", "ahci"},
                                        {"driver_version", nullptr},
                                        {"date", "N/A"},
                                        {"signed", nullptr},
                                        {"manufacturer", "Linux kernel"}}));
    EXPECT_EQ(drivers[1]["driver_version"], "535.1");
    EXPECT_EQ(drivers[1]["manufacturer"], nullptr);  // out of tree: its maker is not told
    EXPECT_EQ(drivers[2]["name"], "iwlwifi");
    // Everything is read from files, so a driver scan on Linux must not start a command.
    EXPECT_TRUE(replay->runs().empty());
}

// The list is empty in both halves, for different reasons. An unreadable module file is reported
// in the output, while on a Mac no drivers are listed at all.
TEST(Drivers, NoneWhereTheSystemListsNone) {
    ReplayGuard replay(ordered_json{{"os", "linux"}, {"files", {{"/proc/modules", {{"error", "permission denied"}}}}}});
    platform::OutputCapture printed;
    EXPECT_EQ(get_drivers_info(), ordered_json::array());
    EXPECT_THAT(printed.text(), ::testing::HasSubstr("cannot read /proc/modules"));
    // Installed on top of the Linux machine, which stays alive until the test ends; the call below
    // is answered by this newer one.
    ReplayGuard mac(ordered_json{{"os", "mac"}});
    EXPECT_EQ(get_drivers_info(), ordered_json::array());
}

// Covers the registry route from raw entries to the finished list: filtering, merging of the
// 64-bit and 32-bit keys, sorting and the formatting of sizes.
TEST(Software, WindowsUninstallKeys) {
    ReplayGuard replay(test::profile("win11-notebook"));
    platform::OutputCapture printed;
    const auto software = get_installed_software();
    // Sorted without case; no entry for the update without a display name or the empty one.
    EXPECT_EQ(names_of(software),
              (std::vector<std::string>{"Alpha", "beta", "VORQUIL Control Center", "zeta"}));
    // An entry with nothing but a name still has all fields, filled with "N/A".
    EXPECT_EQ(software[0], (ordered_json{{"name", "Alpha"},
                                         {"version", "N/A"},
                                         {"publisher", "N/A"},
                                         {"install_date", "N/A"},
                                         {"size", "N/A"},
                                         {"update", "N/A"}}));
    EXPECT_EQ(software[1]["size"], "N/A");  // "large" is not a size
    // The 64-bit key's entry wins over the 32-bit one.
    EXPECT_EQ(software[2]["version"], "3.2.0");
    EXPECT_EQ(software[2]["publisher"], "VORQUIL");
    EXPECT_EQ(software[2]["size"], "2.0 MB");
    // The date is passed on as the registry holds it and is not rewritten as 2024-02-01, unlike
    // the driver dates.
    EXPECT_EQ(software[3]["install_date"], "20240201");
    EXPECT_EQ(software[3]["size"], "0.5 MB");
    // The whole output is compared, including the two spaces in front of the progress lines. The
    // counts are taken after filtering and merging, so they equal the length of the list.
    EXPECT_EQ(printed.text(),
              "  Scanning for installed software using the Uninstall registry keys...\n"
              "  Final count: 4 installed software packages found\n"
              "Found 4 installed programs\n");
}

// Finding nothing is a normal result: the list is empty and the closing count is still printed,
// with zero.
TEST(Software, WindowsWithoutUninstallKeys) {
    ReplayGuard replay(test::profile("win10-desktop"));
    platform::OutputCapture printed;
    EXPECT_EQ(get_installed_software(), ordered_json::array());
    EXPECT_THAT(printed.text(), ::testing::HasSubstr("Final count: 0 installed"));
}

// The sources the full scan's software check reads; a name listed twice keeps its first source.
TEST(Software, LinuxSourcesFirstOneWins) {
    // In the dpkg arguments the doubled backslash leaves a literal backslash and "t" for dpkg to
    // interpret, while in the recorded output it is a real tab. The command has to match these
    // arguments exactly to get its answer. The "rc" row is a removed package with configuration
    // files left behind, and it must not be listed.
    ReplayGuard replay(ordered_json::parse(R"({
      "os": "linux",
      "commands": [
        {"argv": ["dpkg-query", "-W", "-f", "${db:Status-Abbrev}\\t${Package}\\t${Version}\\n"],
         "stdout": "ii \tbash\t5.2.15-2+b2\nii \tfirefox-esr\t115.9.1esr-1\nrc \tremoved\t1.0\n"},
        {"argv": ["snap", "list"], "stdout": "Name Version Rev Tracking Publisher Notes\nfirefox 124.0 3836 latest/stable mozilla** -\nbash 5.2 1 latest/stable x -\n"},
        {"argv": ["flatpak", "list", "--app", "--columns=application,version"], "stdout": "org.example.Editor\t2.1\n"}
      ]})"));
    platform::OutputCapture printed;
    const auto software = get_installed_software();
    // The order follows the sources, APT, Flatpak and then Snap, not the alphabet. The bash from
    // Snap is dropped because APT already listed that name, whereas firefox stays, since
    // firefox-esr is a different name.
    EXPECT_EQ(names_of(software), (std::vector<std::string>{"bash", "firefox-esr", "org.example.Editor", "firefox"}));
    // Entries on Linux have a "source" and no size or update field, so code reading both kinds of
    // list cannot count on the same keys.
    EXPECT_EQ(software[0], (ordered_json{{"name", "bash"},
                                         {"version", "5.2.15-2+b2"},
                                         {"publisher", "Package Manager"},
                                         {"install_date", "N/A"},
                                         {"source", "APT"}}));
    EXPECT_EQ(software[2]["version"], "2.1");
    EXPECT_EQ(software[2]["source"], "Flatpak");
    EXPECT_EQ(software[3]["source"], "Snap");
    EXPECT_THAT(printed.text(), ::testing::HasSubstr("Found 4 installed programs\n"));
}

// A package manager that cannot be asked is said, and nothing is claimed from it.
TEST(Software, LinuxPackagesThatCannotBeListedAreSaid) {
    // dpkg-query exists but exits with 2. The empty list alone would look like a machine without
    // packages, so the printed line has to carry the command's own error text.
    ReplayGuard replay(ordered_json::parse(R"({"os": "linux", "commands": [
        {"argv": ["dpkg-query", "-W", "-f", "${db:Status-Abbrev}\\t${Package}\\t${Version}\\n"],
         "exit_code": 2, "stderr": "dpkg-query: error: cannot access archive"}]})"));
    platform::OutputCapture printed;
    EXPECT_EQ(get_installed_software(), ordered_json::array());
    EXPECT_THAT(printed.text(), ::testing::HasSubstr("packages not listed: dpkg packages not counted: dpkg-query: error"));
}

// Sorted by processor use, highest first. System and Idle both count as 0.0 and keep the order in
// which the system listed them, so the sort must be stable.
TEST(Processes, BusiestFirstTiesInEnumerationOrder) {
    ReplayGuard replay(test::profile("win11-notebook"));
    const auto processes = get_processes_info();
    EXPECT_EQ(names_of(processes),
              (std::vector<std::string>{"MsMpEng.exe", "explorer.exe", "System", "Idle", "svchost.exe"}));
    EXPECT_EQ(
        processes[0],
        (ordered_json{
            {"name", "MsMpEng.exe"}, {"pid", 2000}, {"cpu", "12.3"}, {"memory", 200}, {"status", "Normal"}}));
    EXPECT_EQ(processes[2]["cpu"], "0.0");
    EXPECT_EQ(processes[3]["cpu"], "0.0");  // unknown counts as zero
    EXPECT_EQ(processes[3]["memory"], 0);
    // Memory is given in whole MiB and rounded to the nearest, not cut off: 5.5 becomes 6.
    EXPECT_EQ(processes[4]["memory"], 6);  // 5.5 MiB
}

TEST(Processes, EntriesFromAnyList) {
    // Builds a process from the figures that matter here. The processor and memory figures are
    // optional, so a process that could not be read can be described as well.
    const auto process = [](int pid, std::optional<double> cpu, std::optional<std::uint64_t> rss) {
        platform::ProcessInfo info;
        info.pid = pid;
        info.cpu_percent = cpu;
        info.rss = rss;
        return info;
    };
    const std::vector<platform::ProcessInfo> list = {
        process(10, 150.04, 1048576), process(11, std::nullopt, std::nullopt), process(12, 0.0, 1)};
    // Works on a plain list, so no machine has to be installed. Use above 100% is kept, with
    // 150.04 shown as "150.0". Missing figures do not remove an entry, and a single byte of memory
    // rounds to 0 MiB.
    const auto entries = process_entries(list);
    EXPECT_EQ(entries[0]["cpu"], "150.0");  // several processors
    EXPECT_EQ(entries[1]["pid"], 11);
    EXPECT_EQ(entries[2]["memory"], 0);
}

}  // namespace
}  // namespace pexlo::engine

namespace pexlo::engine {
namespace {

// The lists a full scan keeps for its data document on Linux: PCI and USB devices with their drivers, the
// devices that do nothing without the driver they lack, the journal's critical entries.
TEST(InventoryLists, LinuxDevicesProblemsAndCriticalEvents) {
    const char* usb = "/sys/bus/usb/devices/";
    // The two PCI devices have no driver link. The USB camera is spread over two folders: the ids
    // and the product name belong to the device 1-4, while the class and the driver link belong to
    // its interface 1-4:1.0, so the collector has to bring both together.
    ReplayGuard replay(ordered_json{
        {"os", "linux"},
        {"files",
         {{"/sys/bus/pci/devices/0000:00:00.0/class", "0x060000\n"},
          {"/sys/bus/pci/devices/0000:00:00.0/vendor", "0x8086\n"},
          {"/sys/bus/pci/devices/0000:00:00.0/device", "0x4621\n"},
          {"/sys/bus/pci/devices/0000:00:14.3/class", "0x028000\n"},
          {"/sys/bus/pci/devices/0000:00:14.3/vendor", "0x8086\n"},
          {"/sys/bus/pci/devices/0000:00:14.3/device", "0x51f0\n"},
          {std::string(usb) + "1-4/idVendor", "1d6b\n"},
          {std::string(usb) + "1-4/idProduct", "0104\n"},
          {std::string(usb) + "1-4/product", "Imagined Camera\n"},
          {std::string(usb) + "1-4:1.0/bInterfaceClass", "0e\n"}}},
        {"links", {{std::string(usb) + "1-4:1.0/driver", "../../../../bus/usb/drivers/uvcvideo"}}},
        {"commands",
         ordered_json::array(
             {{{"argv", {"journalctl", "-p", "crit", "--since", "-7d", "-o", "json", "--no-pager", "-n", "100"}},
               {"stdout", R"({"__REALTIME_TIMESTAMP":"1798000000000000","_TRANSPORT":"kernel","MESSAGE":"mce: CPU0 machine check"})"
                          "\nnot json\n"}}})}});
    const auto lists = collect_inventory_lists();
    ASSERT_EQ(lists["devices"].size(), 3u);
    EXPECT_EQ(lists["devices"][0]["status"], "No driver");  // a host bridge, which needs none
    // The id joins vendor and device number without their 0x prefix and adds the bus address,
    // which keeps two identical cards apart.
    EXPECT_EQ(lists["devices"][1]["id"], "PCI 8086:51f0 at 0000:00:14.3");
    // The driver's name is the last part of the link's target, here "uvcvideo".
    EXPECT_EQ(lists["devices"][2]["status"], "Driver uvcvideo");
    // Only the network controller lacks a driver it needs.
    ASSERT_EQ(lists["problem_devices"].size(), 1u);
    EXPECT_EQ(lists["problem_devices"][0]["id"], "PCI 8086:51f0 at 0000:00:14.3");
    // The journal's second line is not JSON and is skipped without losing the entry before it.
    ASSERT_EQ(lists["critical_events"].size(), 1u);
    EXPECT_EQ(lists["critical_events"][0]["source"], "kernel");
    EXPECT_EQ(lists["critical_events"][0]["message"], "mce: CPU0 machine check");

    // A journal that cannot be asked is not "no critical events".
    ReplayGuard without(ordered_json{{"os", "linux"}, {"files", {{"/sys/bus/usb/devices/usb1/idVendor", "1d6b\n"}}}});
    // No journalctl answer is recorded for this machine, so the field is null. An empty array is
    // reserved for a journal that was read and held nothing critical.
    EXPECT_TRUE(collect_inventory_lists()["critical_events"].is_null());
}

}  // namespace
}  // namespace pexlo::engine
