/*
 * Runs get_system_info against replayed machines, so the answers of WMI, PowerShell, the registry,
 * shell commands and the environment come from a JSON profile instead of the host. A ReplayGuard
 * has to be alive before the collector is called, and it also records the commands and WMI queries
 * made, which some tests inspect afterwards. Several tests remove parts of a profile to show which
 * source is used next. The last two call the text helpers directly, without a replay.
 */
#include "engine/collectors/system_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/collectors/collectors.h"
#include "engine/collectors/profiles.h"
#include "platform/output.h"

namespace pexlo::engine {
namespace {

using nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing_support::ReplayGuard;

// Differs from N/A: this text is expected where the sources hold placeholders, and on the Windows
// profiles also where nothing answers, while Linux gives N/A when dmidecode is refused.
constexpr const char* NOT_SET = "Not set by manufacturer";

TEST(SystemInfo, Windows11NotebookPrefersRealIdentities) {
    ReplayGuard replay(test::profile("win11-notebook"));
    const auto s = get_system_info();
    EXPECT_EQ(s["os_version"], "Microsoft Windows 11 Pro 10.0.22631");
    EXPECT_EQ(s["build_number"], "22631");
    EXPECT_EQ(s["installation_date"], "20240105");
    EXPECT_EQ(s["total_memory"], "16.0 GB");
    EXPECT_EQ(s["domain"], "WORKGROUP");
    EXPECT_EQ(s["user_name"], "ADA-NB-0042\\ada");
    EXPECT_EQ(s["processor"], "Imagined Core i7-1360P");
    EXPECT_EQ(s["bios_version"], "VQ14.1.07");
    EXPECT_EQ(s["bios_date"], "20240312");
    EXPECT_EQ(s["bios_manufacturer"], "VORQUIL");
    EXPECT_EQ(s["timezone"], "(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna");
    EXPECT_EQ(s["region"], "Netherlands");
    EXPECT_EQ(s["computer_name"], "ADA-NB-0042");
    // The expected value follows the pointer size of the test binary, not the profile, so a 32-bit
    // build expects 32bit from this same machine.
    EXPECT_EQ(s["os_architecture"], sizeof(void*) == 8 ? "64bit" : "32bit");
    // WMI says "System manufacturer": the product's vendor is the first real source.
    EXPECT_EQ(s["manufacturer"], "VORQUIL");
    EXPECT_EQ(s["model"], "VQ Book 14 G3");
    EXPECT_EQ(s["sku"], "VQB14-G3-NL");
    // BIOS "To be filled by O.E.M." and product "Default string": the base board's serial.
    EXPECT_EQ(s["serial_number"], "VQBB-4711-0815");
    // The shape alone is pinned here; the arithmetic is left to the Uptime test. The doubled
    // backslashes make the parentheses literal instead of a regex group.
    EXPECT_THAT(
        s["uptime"].get<std::string>(),
        MatchesRegex("[0-9]+d [0-9]+h [0-9]+m \\(booted [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}\\)"));
    EXPECT_THAT(s["current_datetime"].get<std::string>(),
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));

    // The operating system check is not needed when WMI gave caption and build.
    for (const auto& run : replay->runs())
        EXPECT_THAT(describe_command(run), ::testing::Not(HasSubstr("BuildNumber")));
}

TEST(SystemInfo, Windows10DesktopWhereWmiFails) {
    ReplayGuard replay(test::profile("win10-desktop"));
    // The capture must start before the collector runs, because the WMI error is printed during
    // the call.
    platform::OutputCapture printed;
    const auto s = get_system_info();
    EXPECT_EQ(printed.text(), "WMI error: 0x80041003\n");
    // Every identity source is a placeholder.
    EXPECT_EQ(s["manufacturer"], NOT_SET);
    EXPECT_EQ(s["model"], NOT_SET);
    EXPECT_EQ(s["sku"], NOT_SET);
    EXPECT_EQ(s["serial_number"], NOT_SET);
    EXPECT_EQ(s["os_version"], "Microsoft Windows 10 Pro 10.0.19045");  // the PowerShell check
    EXPECT_EQ(s["build_number"], "19045");
    EXPECT_EQ(s["region"], "DE");  // Get-WinHomeLocation refused: the registry
    EXPECT_EQ(s["processor"], "N/A");
    EXPECT_EQ(s["total_memory"], "N/A");
    EXPECT_NE(s["timezone"], "N/A");  // the C runtime's zone name
    EXPECT_EQ(s["computer_name"], "OFFICE-PC-07");
}

TEST(SystemInfo, NoIdentityAnswerAtAll) {
    auto machine = test::profile("win10-desktop");
    // With commands, registry and metrics gone, the profile's platform entry is left to name the
    // system, so the version comes without an edition and the build number is the full 10.0.19045
    // instead of 19045.
    machine["commands"] = ordered_json::array();
    machine["registry"] = ordered_json::object();
    machine.erase("metrics");
    ReplayGuard replay(machine);
    platform::OutputCapture quiet;
    const auto s = get_system_info();
    for (const char* key : {"manufacturer", "model", "sku", "serial_number"})
        EXPECT_EQ(s[key], NOT_SET) << key;
    EXPECT_EQ(s["os_version"], "Windows 10");
    EXPECT_EQ(s["build_number"], "10.0.19045");
    EXPECT_EQ(s["region"], "N/A");
    EXPECT_EQ(s["uptime"], "N/A");
}

TEST(SystemInfo, Windows11WithoutWmiIsToldByTheBuildNumber) {
    auto machine = test::profile("win11-notebook");
    // Turning WMI off removes the caption and build, so the name has to be worked out from a build
    // number. 22631 is above 22000, the first Windows 11 build, which gives Windows 11.
    machine["wmi"]["available"] = false;
    machine["platform"]["version"] = "";  // the platform reports no build either
    ReplayGuard replay(machine);
    const auto s = get_system_info();
    // The operating system check has no answer in this profile; the registry decides.
    EXPECT_EQ(s["os_version"], "Windows 11");
    EXPECT_EQ(s["build_number"], "22631");
    EXPECT_EQ(s["manufacturer"], "VORQUIL");  // from the identity query alone
    EXPECT_EQ(s["serial_number"], "VQBB-4711-0815");
    EXPECT_TRUE(replay->wmi_queries().empty());
}

TEST(SystemInfo, RegistryBuildBelowWindows11KeepsTheName) {
    auto machine = test::profile("win11-notebook");
    machine["wmi"]["available"] = false;
    // 21999 is one below 22000, so it tests the edge of the rule. The platform version stays in
    // place this time, and it is what build_number reports, while the name follows the registry's
    // lower number.
    machine["registry"]["HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"]["values"]
           ["CurrentBuildNumber"] = "21999";
    ReplayGuard replay(machine);
    const auto s = get_system_info();
    EXPECT_EQ(s["os_version"], "Windows 10");
    EXPECT_EQ(s["build_number"], "10.0.22631");
}

TEST(SystemInfo, LinuxCommandsWithoutRootKeepNA) {
    // The json delimiter is needed because the kernel version holds a closing parenthesis followed
    // by a quote, which would end a plain raw string early.
    ReplayGuard replay(ordered_json::parse(R"json({
      "os": "linux",
      "platform": {"release": "6.1.0-18-amd64", "version": "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)",
                   "node": "workbench"},
      "env": {"LOGNAME": "ada"},
      "commands": [
        {"command_line": "uptime -p", "stdout": "up 2 hours, 5 minutes\n"},
        {"command_line": "lscpu | grep 'Model name' | cut -d ':' -f2", "stdout": "          Imagined CPU 9000\n"},
        {"contains": "dmidecode", "exit_code": 1, "stderr": "sudo: a password is required"}
      ],
      "metrics": {"virtual_memory": {"total": 16000000000, "available": 8000000000, "used": 8000000000,
                                     "free": 8000000000, "percent": 50.0}}})json"));
    // The replayed total of 16000000000 bytes divided by 1024 three times is 14.90, hence 14.9 GB
    // below. The padding that cut leaves before the processor name has to be trimmed.
    const auto s = get_system_info();
    EXPECT_EQ(s["os_version"], "Linux 6.1.0-18-amd64");
    // The kernel release, not the last word of the version string.
    EXPECT_EQ(s["build_number"], "6.1.0-18-amd64");
    EXPECT_EQ(s["uptime"], "up 2 hours, 5 minutes");
    EXPECT_EQ(s["processor"], "Imagined CPU 9000");
    // The metrics facility's total, as the hardware section reads it.
    EXPECT_EQ(s["total_memory"], "14.9 GB");
    EXPECT_EQ(s["user_name"], "ada");
    // A refused command is no answer at all, so these stay N/A and do not turn into the
    // manufacturer placeholder text.
    for (const char* key :
         {"manufacturer", "model", "serial_number", "bios_version", "bios_date", "bios_manufacturer"}) {
        EXPECT_EQ(s[key], "N/A") << key;
    }
    EXPECT_FALSE(s.contains("sku"));
    // sudo never asks: a password prompt cannot stall the scan.
    int dmidecode_runs = 0;
    for (const auto& run : replay->runs()) {
        const auto line = describe_command(run);
        if (line.find("dmidecode") == std::string::npos) continue;
        ++dmidecode_runs;
        EXPECT_EQ(line.rfind("sudo -n dmidecode -s ", 0), 0u) << line;
    }
    EXPECT_EQ(dmidecode_runs, 7);
}

TEST(SystemInfo, LinuxIdentityFromSysfsBeforeDmidecode) {
    struct Case {
        const char* serial_answer;
        const char* serial;
    };
    // The serial number is readable by root only, so dmidecode is asked for it and for nothing else.
    for (const auto& c : {Case{"VQ-INVENTED-0001\n", "VQ-INVENTED-0001"},
                          Case{"To be filled by O.E.M.\n", NOT_SET}}) {
        // The guard lives inside the loop, so each case starts with its own list of runs and the
        // exact comparison at the end holds for both. system_root redirects the sysfs reads to the
        // fixture tree, and the one scripted command supplies the serial number.
        ReplayGuard replay(ordered_json{
            {"os", "linux"},
            {"system_root", std::string(PEXLO_FIXTURES_DIR) + "/procfs"},
            {"commands", ordered_json::array({{{"command_line", "sudo -n dmidecode -s system-serial-number"},
                                               {"stdout", c.serial_answer}}})}});
        const auto s = get_system_info();
        EXPECT_EQ(s["manufacturer"], "VORQUIL");
        EXPECT_EQ(s["model"], "PX13_PX13");
        // The first answer loses its newline; the second is a known placeholder, so a serial that
        // was answered but is useless becomes the not-set text, not N/A.
        EXPECT_EQ(s["serial_number"], c.serial);
        EXPECT_EQ(s["bios_version"], "PX13.2.01");
        EXPECT_EQ(s["bios_date"], "20240302");
        EXPECT_EQ(s["bios_manufacturer"], "Imagined Firmware Ltd.");
        std::vector<std::string> dmidecode_runs;
        for (const auto& run : replay->runs()) {
            if (const auto line = describe_command(run); line.find("dmidecode") != std::string::npos)
                dmidecode_runs.push_back(line);
        }
        EXPECT_EQ(dmidecode_runs, std::vector<std::string>{"sudo -n dmidecode -s system-serial-number"});
    }
}

TEST(SystemInfo, ComputerNameFallsBackToTheNetworkName) {
    auto machine = test::profile("win11-notebook");
    machine["platform"].erase("node");
    machine["env"]["COMPUTERNAME"] = "ADA-NB-0042";
    ReplayGuard replay(machine);
    EXPECT_EQ(get_system_info()["computer_name"], "ADA-NB-0042");
}

TEST(SystemInfo, MacHardwareOverview) {
    ReplayGuard replay(ordered_json::parse(R"({
      "os": "mac",
      "platform": {"release": "23.4.0", "version": "Darwin Kernel Version 23.4.0", "node": "imagined-mac"},
      "commands": [
        {"command_line": "uptime", "stdout": "10:00  up 3 days,  2:05, 2 users"},
        {"command_line": "system_profiler SPHardwareDataType", "stdout": [
          "Hardware:", "", "    Hardware Overview:", "",
          "      Model Name: Imagined Book", "      Processor Name: Imagined M9",
          "      Memory: 16 GB", "      Serial Number (system): VQMAC0042"]}
      ]})"));
    const auto s = get_system_info();
    EXPECT_EQ(s["os_version"], "Darwin 23.4.0");
    EXPECT_EQ(s["uptime"], "10:00  up 3 days,  2:05, 2 users");
    EXPECT_EQ(s["model"], "Imagined Book");
    EXPECT_EQ(s["processor"], "Imagined M9");
    EXPECT_EQ(s["total_memory"], "16 GB");
    EXPECT_EQ(s["serial_number"], "VQMAC0042");
    EXPECT_EQ(s["manufacturer"], "N/A");
}

TEST(SystemInfoFormats, Uptime) {
    // tm_year counts from 1900 and tm_mon from 0, so these fields mean 13 March 2025, 08:15.
    std::tm boot{};
    boot.tm_year = 2025 - 1900;
    boot.tm_mon = 2;
    boot.tm_mday = 13;
    boot.tm_hour = 8;
    boot.tm_min = 15;
    // 93959 seconds: one day leaves 7559, two hours leave 359, five minutes leave 59, and that
    // rest is dropped, not rounded.
    EXPECT_EQ(format_uptime(86400 + 2 * 3600 + 5 * 60 + 59, boot), "1d 2h 5m (booted 2025-03-13 08:15)");
    EXPECT_EQ(format_uptime(59, boot), "0d 0h 0m (booted 2025-03-13 08:15)");
    // Days are the largest unit and keep counting past a month, and zero parts are still written.
    EXPECT_EQ(format_uptime(40 * 86400 + 23 * 3600, boot), "40d 23h 0m (booted 2025-03-13 08:15)");
}

TEST(SystemInfoFormats, HardwareOverviewField) {
    // Total Memory Slots also contains Memory but comes later, so the first hit gives 8 GB and not
    // 2. The indent before Memory does not matter, and a name that is missing gives an empty
    // string.
    const std::string overview = "Model Name: A\nChip: B\n  Memory: 8 GB\nTotal Memory Slots: 2\n";
    EXPECT_EQ(hardware_overview_field(overview, "Memory"), "8 GB");  // the first line that names it
    EXPECT_EQ(hardware_overview_field(overview, "Model Name"), "A");
    EXPECT_EQ(hardware_overview_field(overview, "Serial Number"), "");
}

}  // namespace
}  // namespace pexlo::engine
