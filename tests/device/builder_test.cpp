/*
 * Checks how the recorded output of the device script and the locally gathered facts become a
 * summary and titled sections of rows. Each test feeds one kind of output to build_device_info: a
 * full notebook, a desktop with placeholder identifiers, single objects in place of lists,
 * unreadable text, or a few battery keys. Script values win where they are usable, and the facts
 * fill the gaps. The expected rows are compared whole and in order, so a changed label, separator
 * or row position fails a test.
 */
#include "device/builder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "device/script.h"
#include "device/section_rows.h"

namespace pexlo::device {
namespace {

using Rows = std::vector<DeviceRow>;

// Parses the recording directly, without parse_script_output, so the caller has to state whether
// the output is partial. A missing fixture leaves the stream unreadable, and the parse then throws
// instead of giving an empty object.
probe::Json recorded(const std::string& name) {
    std::ifstream file(std::string(PEXLO_FIXTURES_DIR) + "/device/" + name + ".json");
    return probe::Json::parse(file);
}

// The fallback values differ from the recordings on purpose where it matters, for example 6
// physical cores and the host name, so a test can tell which source a row came from.
DeviceFacts facts() {
    DeviceFacts facts;
    facts.physical_cores = 6;
    facts.logical_cores = 12;
    facts.usable_memory = 16869380096;  // 15.7 GB
    // Total and free space are in bytes: 536870912000 / 1024³ is 500 GB and 128849018880 / 1024³
    // is 120 GB, the figures expected in the Drive C: rows.
    facts.drives = {{"C:\\", "C:\\", "NTFS", 536870912000, 128849018880}};
    facts.processor_description = "Intel64 Family 6 Model 186 Stepping 3, GenuineIntel";
    facts.os_name = "Windows";
    facts.os_release = "10";
    facts.os_version = "10.0.19045";
    facts.host_name = "FALLBACK-HOST";
    facts.program_bits = 64;
    return facts;
}

// Joining icon and title lets one comparison cover the order of the sections, their names and
// their icons.
std::vector<std::string> titles(const DeviceInfo& info) {
    std::vector<std::string> found;
    for (const auto& section : info.sections) found.push_back(section.icon + " " + section.title);
    return found;
}

using testing_support::rows;

TEST(DeviceBuilder, NotebookWithBatteryAndTwoGraphicsAdapters) {
    const auto info = build_device_info(recorded("notebook-two-gpus"), false, facts());
    const auto& s = info.summary;
    EXPECT_EQ(s.model, "PX15 Gen 2");  // the doubled name collapsed
    EXPECT_EQ(s.manufacturer, "VORQUIL");
    EXPECT_TRUE(s.is_laptop);
    EXPECT_EQ(s.os, "Windows 11 Pro 23H2");
    EXPECT_EQ(s.serial, "VQ 1234-56_78");
    EXPECT_EQ(s.uuid, "4C4C4544-0042-3510-8036-B2C04F4A3032");
    EXPECT_EQ(s.bios, "PX15.1.07");
    // The facts say 6 physical cores, so 10 shows that the script's figure takes precedence over
    // them.
    EXPECT_EQ(s.cores, 10);
    EXPECT_EQ(s.threads, 12);
    EXPECT_TRUE(s.has_battery);
    EXPECT_FALSE(s.partial);

    EXPECT_EQ(titles(info), (std::vector<std::string>{"⚙️ Processor", "🧠 Memory", "🎮 Graphics", "💾 Storage",
                                                      "🌐 Network", "🔋 Battery", "🪟 Operating System",
                                                      "🧾 System & BIOS"}));
    EXPECT_EQ(rows(info, "Processor"), (Rows{{"Model", "Imagined(R) Core(TM) i7-1365U CPU"},
                                             {"Cores / threads", "10 cores / 12 threads"},
                                             {"Rated clock speed", "1.80 GHz"},
                                             {"Cache", "L2 6.5 MB · L3 12 MB"}}));
    // Two sources meet in the first row: the installed size is that of the modules, 2 × 8 GB,
    // while the usable size is usable_memory from the facts, 16869380096 / 1024³ = 15.7.
    EXPECT_EQ(rows(info, "Memory"), (Rows{{"Installed", "16 GB (15.7 GB usable)"},
                                          {"Type / speed", "DDR5 · 4800 MT/s"},
                                          {"Modules", "2 × 8 GB"},
                                          {"Manufacturer", "Micron, Samsung"},
                                          {"Part number", "M425R1GB4BB0-CQKOL"}}));
    // The second adapter's memory comes from the driver key, not the 4 GB-capped figure.
    EXPECT_EQ(rows(info, "Graphics"),
              (Rows{{"Imagined Iris Xe Graphics", "1 GB memory · Driver 31.0.101.4502 (2023-06-20)"},
                    {"Imagined RTX 4070 Laptop GPU", "8 GB memory · Driver 31.0.15.3667"},
                    {"Display", "1920 × 1200 @ 60 Hz"}}));
    // The disk row comes from the recording and the drive row from the facts, which is why the
    // drive is still listed when the script gives nothing.
    EXPECT_EQ(rows(info, "Storage"), (Rows{{"VQ NVMe 1TB", "953.9 GB NVMe SSD · Health: Healthy"},
                                           {"Drive C:", "120 GB free of 500 GB (NTFS)"}}));
    // Adapters that are up first; a link-local address is never shown.
    EXPECT_EQ(rows(info, "Network"),
              (Rows{{"Wi-Fi", "Imagined Wi-Fi 6E AX211 · Connected · 866.7 Mbps · 192.0.2.17 · MAC 00-11-22-33-44-66"},
                    {"Ethernet", "Imagined Ethernet I219-LM · Not connected · MAC 00-11-22-33-44-55"}}));
    // Health is full charge capacity over design capacity: 31,350 / 57,000 = 55%, low enough here
    // to bring the advice to replace the battery.
    EXPECT_EQ(rows(info, "Battery"), (Rows{{"Design capacity", "57,000 mWh"},
                                           {"Full charge capacity", "31,350 mWh"},
                                           {"Battery health", "55% (consider replacement)"},
                                           {"Charge cycles", "412"}}));
    // The computer name and build are those of the recording. FALLBACK-HOST and 10.0.19045 from
    // the facts must not appear while the script has answered.
    EXPECT_EQ(rows(info, "Operating System"), (Rows{{"Edition", "Windows 11 Pro"},
                                                    {"Version", "23H2 (build 22631.3007)"},
                                                    {"Architecture", "64-bit"},
                                                    {"Computer name", "ADA-NB-0042"},
                                                    {"Installed on", "2024-01-15"},
                                                    {"Last boot", "2026-12-14 08:03"}}));
    // The model is shown here as the firmware gives it, with the doubled name, and only the
    // summary uses the collapsed form.
    EXPECT_EQ(rows(info, "System & BIOS"), (Rows{{"Manufacturer", "VORQUIL"},
                                                 {"Model", "PX15_PX15 Gen 2"},
                                                 {"SKU", "PX15-G2-EU"},
                                                 {"Motherboard", "VORQUIL PX15MB"},
                                                 {"BIOS", "PX15.1.07 (2024-03-02)"},
                                                 {"Serial number", "VQ 1234-56_78"},
                                                 {"Device UUID", "4C4C4544-0042-3510-8036-B2C04F4A3032"}}));
}

TEST(DeviceBuilder, DesktopWithOemPlaceholderIdentifiers) {
    // 25701302272 / 1024³ is 23.9 GB, matching the 24 GB of modules below. Clearing the drives
    // means that Storage can only hold disks from the recording.
    auto desktop_facts = facts();
    desktop_facts.usable_memory = 25701302272;  // 23.9 GB
    desktop_facts.drives.clear();
    const auto info = build_device_info(recorded("desktop-oem-placeholders"), false, desktop_facts);
    const auto& s = info.summary;
    EXPECT_EQ(s.manufacturer, "Imagined Boards Inc.");  // the product vendor behind the board's placeholder
    EXPECT_EQ(s.model, "BUILD-PC-07");                   // no real model: the computer name
    EXPECT_EQ(s.serial, "");
    EXPECT_EQ(s.uuid, "");  // all F's
    EXPECT_FALSE(s.is_laptop);
    EXPECT_FALSE(s.has_battery);
    EXPECT_EQ(s.os, "Windows 10 Home");
    // One section fewer than for the notebook, because Battery is left out altogether instead of
    // being shown empty. section() then returns a null pointer, which callers must check before
    // they read rows.
    EXPECT_EQ(info.sections.size(), 7u);
    EXPECT_EQ(info.section("Battery"), nullptr);

    // The Sockets row appears for this machine with two processors, while the single-processor
    // recordings have no such row.
    EXPECT_EQ(rows(info, "Processor"), (Rows{{"Model", "Imagined Ryzen 7 5800X 8-Core Processor"},
                                             {"Cores / threads", "8 cores / 16 threads"},
                                             {"Rated clock speed", "3.80 GHz"},
                                             {"Cache", "L2 4 MB · L3 32 MB"},
                                             {"Sockets", "2"}}));
    // Modules of unequal size are listed one by one, 8 GB + 16 GB, where equal ones are written as
    // count × size. The memory type is not known here, so only the speed remains in the second
    // row.
    EXPECT_EQ(rows(info, "Memory"), (Rows{{"Installed", "24 GB (23.9 GB usable)"},
                                          {"Type / speed", "3200 MT/s"},
                                          {"Modules", "8 GB + 16 GB"},
                                          {"Manufacturer", "Kingston, Unknown"},
                                          {"Part number", "KF432C16"}}));
    // An adapter with neither memory nor driver details still gets its row, with a dash as the
    // value. The display row leaves out the refresh rate when there is none.
    EXPECT_EQ(rows(info, "Graphics"),
              (Rows{{"Imagined Radeon RX 6600", "—"}, {"Display", "2560 × 1440"}}));
    // A disk without a usable name keeps its row under the label Disk, so a drive is not lost from
    // the list because its details are missing.
    EXPECT_EQ(rows(info, "Storage"), (Rows{{"Imagined HDD 2TB", "1.8 TB SATA HDD · Health: Warning"},
                                           {"Disk", "Unknown Drive · Health: Unknown"}}));
    EXPECT_EQ(rows(info, "Network"), (Rows{{"Network", "No physical adapters found"}}));
    // Without a display version such as 23H2 the row starts with the build itself, and the
    // revision after the dot is left out too.
    EXPECT_EQ(rows(info, "Operating System"), (Rows{{"Edition", "Windows 10 Home"},
                                                    {"Version", "Build 19045"},
                                                    {"Architecture", "64-bit"},
                                                    {"Computer name", "BUILD-PC-07"},
                                                    {"Installed on", "2023-05-01"},
                                                    {"Last boot", "2026-12-13 19:45"}}));
    // The identifiers are treated differently when they are placeholders: model, SKU and serial
    // number keep their rows with a set text, but the UUID row disappears. The BIOS date is
    // dropped when there is none.
    EXPECT_EQ(rows(info, "System & BIOS"), (Rows{{"Manufacturer", "Imagined Boards Inc."},
                                                 {"Model", "Not set by manufacturer"},
                                                 {"SKU", "Not set by manufacturer"},
                                                 {"Motherboard", "Imagined Boards Inc. B550 IMAGINE"},
                                                 {"BIOS", "2801"},
                                                 {"Serial number", "Not set by manufacturer"}}));
}

TEST(DeviceBuilder, SingleObjectsAndWrappedArraysReadLikeLists) {
    // PowerShell can write a one-element result as a bare object, or wrap an array in an object
    // with its count. Both shapes have to give the same rows as a plain list.
    const auto info = build_device_info(recorded("single-objects"), false, facts());
    EXPECT_EQ(info.summary.model, "PX14");
    EXPECT_TRUE(info.summary.is_laptop);  // PCSystemType says desktop, but a battery is present
    EXPECT_EQ(info.summary.uuid, "");     // all zeros
    // A cache level without a figure is skipped together with its separator, so only L3 is left.
    EXPECT_EQ(rows(info, "Processor"), (Rows{{"Model", "Imagined Core i5"},
                                             {"Cores / threads", "4 cores / 8 threads"},
                                             {"Rated clock speed", "2.40 GHz"},
                                             {"Cache", "L3 8 MB"}}));
    EXPECT_EQ(rows(info, "Memory"), (Rows{{"Installed", "16 GB (15.7 GB usable)"},
                                          {"Type / speed", "DDR4 · 3200 MT/s"},
                                          {"Modules", "1 × 16 GB"},
                                          {"Manufacturer", "Hynix"},
                                          {"Part number", "HMA82GS6"}}));
    EXPECT_EQ(rows(info, "Graphics"), (Rows{{"Imagined UHD Graphics", "1 GB memory · Driver 30.0.1 (2022-02-02)"}}));
    EXPECT_EQ(rows(info, "Storage"), (Rows{{"VQ SSD", "476.9 GB SATA SSD · Health: Healthy"},
                                           {"Drive C:", "120 GB free of 500 GB (NTFS)"}}));
    EXPECT_EQ(rows(info, "Network"), (Rows{{"Ethernet", "Imagined GbE · Connected · 1 Gbps · 198.51.100.4"}}));
    // Without administrator rights the design capacity is missing.
    EXPECT_EQ(rows(info, "Battery"), (Rows{{"Full charge capacity", "41,000 mWh"},
                                           {"Battery health", "Run VORQUIL as administrator to measure"}}));
    // Installation and last boot have no row when their dates are missing, as no fact can stand in
    // for them.
    EXPECT_EQ(rows(info, "Operating System"), (Rows{{"Edition", "Windows 11 Home"},
                                                    {"Version", "23H2 (build 22631.2861)"},
                                                    {"Architecture", "64-bit"},
                                                    {"Computer name", "ADA-PX14"}}));
    EXPECT_EQ(rows(info, "System & BIOS"), (Rows{{"Manufacturer", "VORQUIL"},
                                                 {"Model", "PX14"},
                                                 {"SKU", "PX14-US"},
                                                 {"Motherboard", "VORQUIL PX14MB"},
                                                 {"BIOS", "PX14.0.3 (2023-11-11)"},
                                                 {"Serial number", "VQ7000"}}));
}

class UnreadableOutput : public testing::TestWithParam<const char*> {};

TEST_P(UnreadableOutput, IsPartialAndBuiltFromFallbacks) {
    const auto output = parse_script_output(GetParam());
    // An assertion that stops the test, because the rows below only make sense for output that was
    // recognised as unreadable.
    ASSERT_TRUE(output.partial);
    const auto info = build_device_info(output.object, output.partial, facts());
    EXPECT_TRUE(info.summary.partial);
    EXPECT_EQ(info.summary.model, "FALLBACK-HOST");
    EXPECT_EQ(info.summary.cores, 6);
    EXPECT_EQ(info.summary.threads, 12);
    EXPECT_EQ(rows(info, "Processor"), (Rows{{"Model", "Intel64 Family 6 Model 186 Stepping 3, GenuineIntel"},
                                             {"Cores / threads", "6 cores / 12 threads"}}));
    // No module sizes are available, so the installed size is estimated from the usable one, 15.7
    // GB becoming 16 GB, and the text says that it is an estimate.
    EXPECT_EQ(rows(info, "Memory"), (Rows{{"Installed", "About 16 GB (estimated from 15.7 GB usable)"}}));
    EXPECT_EQ(rows(info, "Graphics"), (Rows{{"Graphics", "Not detected"}}));
    EXPECT_EQ(rows(info, "Storage"), (Rows{{"Drive C:", "120 GB free of 500 GB (NTFS)"}}));
    EXPECT_EQ(rows(info, "Network"), (Rows{{"Network", "No physical adapters found"}}));
    // Edition is the system name and release from the facts joined together. The build is the full
    // os_version, 10.0.19045, and not just its last part.
    EXPECT_EQ(rows(info, "Operating System"), (Rows{{"Edition", "Windows 10"},
                                                    {"Version", "Build 10.0.19045"},
                                                    {"Architecture", "64-bit"},
                                                    {"Computer name", "FALLBACK-HOST"}}));
    EXPECT_EQ(rows(info, "System & BIOS"), (Rows{{"Manufacturer", "Not set by manufacturer"},
                                                 {"Model", "Not set by manufacturer"},
                                                 {"SKU", "Not set by manufacturer"},
                                                 {"Serial number", "Not set by manufacturer"}}));
}

// Five ways to be unreadable: nothing, blanks only, text that is not JSON, JSON cut off in the
// middle, and valid JSON that is a list where an object is needed.
INSTANTIATE_TEST_SUITE_P(Outputs, UnreadableOutput,
                         testing::Values("", "  \r\n", "WARNING: something went wrong", "{\"cs\": [", "[1, 2]"));

TEST(DeviceBuilder, BatteryHealthIsCappedAndCyclesNeedAFigure) {
    // Full charge exceeds design capacity, 41,000 / 40,000 = 102.5%, so health has to stop at
    // 100%. A cycle count of 0 is taken as no figure and gives no row.
    probe::Json output = {{"battery", {{{"Name", "B"}}}},
                          {"batDesign", {{{"DesignedCapacity", 40000}}}},
                          {"batFull", {{{"FullChargedCapacity", 41000}}}},
                          {"batCycle", {{{"CycleCount", 0}}}}};
    auto info = build_device_info(output, false, facts());
    EXPECT_EQ(rows(info, "Battery"), (Rows{{"Design capacity", "40,000 mWh"},
                                           {"Full charge capacity", "41,000 mWh"},
                                           {"Battery health", "100%"}}));
    // With a battery but neither capacity, one Details row replaces the figures. This differs from
    // the case where only the design capacity is missing, which still shows the full charge.
    output = {{"battery", {{{"Name", "B"}}}}};
    info = build_device_info(output, false, facts());
    EXPECT_EQ(rows(info, "Battery"), (Rows{{"Details", "Capacity details need administrator rights"}}));
}

}  // namespace
}  // namespace pexlo::device
