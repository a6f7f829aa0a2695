/*
 * Runs the Linux device source on recorded file trees and small hand-made machines, and checks it
 * at two stages: the JSON from linux_device_output, then the titled rows build_device_info makes
 * of it. A ReplayGuard must exist before the source is called, because it puts the recorded files
 * in place of the real ones. Addresses, usable memory and mounted drives are not read from those
 * files here but handed in through LinuxSources and DeviceFacts. The last test installs no guard
 * and reads the computer it runs on.
 */
#include "device/linux_source.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "device/builder.h"
#include "device/collect.h"
#include "device/copy_text.h"
#include "device/support_lookup.h"
#include "platform/local_time.h"
#include "device/section_rows.h"
#include "support/replay.h"

namespace pexlo::device {
namespace {

using Rows = std::vector<DeviceRow>;

// The output on a Linux machine whose files are the recorded tree below the fixtures folder.
probe::Json output_of_tree(const std::string& tree, const LinuxSources& sources = {}) {
    // The guard ends with this function, so callers receive finished JSON and build_device_info
    // works on it after the recorded machine is gone.
    testing_support::ReplayGuard machine(
        nlohmann::ordered_json{{"os", "linux"}, {"system_root", std::string(PEXLO_FIXTURES_DIR) + "/" + tree}});
    return linux_device_output(sources);
}

probe::Json recorded_notebook() {
    LinuxSources sources;
    // wlan0 lists its IPv6 address first, so a source that simply took the first entry would fail
    // the check of the "ip" list.
    sources.addresses = {{"lo", {{"IPv4", "127.0.0.1", "255.0.0.0", ""}}},
                         {"wlan0", {{"IPv6", "fe80::1", "", ""}, {"IPv4", "192.0.2.33", "255.255.255.0", ""}}}};
    return output_of_tree("procfs", sources);
}

using testing_support::rows;

TEST(LinuxDeviceSource, RecordedNotebookGivesTheScriptsShape) {
    const auto output = recorded_notebook();
    // A key that is present with a null value passes here; the loop guards the shape, and the
    // checks below it guard chosen values.
    for (const char* key : {"cs", "os", "osDisplayVersion", "osUBR", "bios", "board", "product", "smbios", "cpu",
                            "mem", "gpu", "disks", "net", "ip", "battery", "batDesign", "batFull", "batCycle"})
        EXPECT_TRUE(output.contains(key)) << key;
    EXPECT_EQ(output["product"][0]["UUID"], "4C4C4544-0013-3510-8036-B2C04F4A3013");
    // The serial numbers need root: empty, never a failure.
    EXPECT_TRUE(output["bios"][0]["SerialNumber"].is_null());
    // wlan0 is second in the list handed in but has index 3, so the index is not the list
    // position. Its IPv6 address is left out.
    EXPECT_EQ(output["ip"], probe::Json::parse(R"([{"InterfaceIndex":1,"IPAddress":"127.0.0.1"},
                                                   {"InterfaceIndex":3,"IPAddress":"192.0.2.33"}])"));
}

TEST(LinuxDeviceSource, RecordedNotebookBuildsEverySection) {
    DeviceFacts facts;
    // 16869380096 / 2^30 is about 15.71, which the Memory section shows as 15.7 GB usable and
    // rounds up to an installed size of 16 GB.
    facts.usable_memory = 16869380096;
    facts.program_bits = 64;
    const auto info = build_device_info(recorded_notebook(), false, facts);
    const auto& s = info.summary;
    EXPECT_EQ(s.model, "PX13");
    EXPECT_EQ(s.manufacturer, "VORQUIL");
    EXPECT_TRUE(s.is_laptop);
    EXPECT_TRUE(s.has_battery);  // the mouse's battery does not count
    EXPECT_EQ(s.os, "Debian GNU/Linux 12");
    // The null serial number of the JSON becomes an empty string in the summary, while the System
    // & BIOS section words it as "Not set by manufacturer".
    EXPECT_EQ(s.serial, "");
    EXPECT_EQ(s.bios, "PX13.2.01");

    // The rated clock differs from the 2.40GHz inside the model name, so a value parsed from the
    // name would fail here.
    EXPECT_EQ(rows(info, "Processor"), (Rows{{"Model", "Imagined Core i7-0000U CPU @ 2.40GHz"},
                                             {"Cores / threads", "2 cores / 4 threads"},
                                             {"Rated clock speed", "4.80 GHz"},
                                             {"Cache", "L2 2.5 MB · L3 12 MB"}}));
    EXPECT_EQ(rows(info, "Memory"), (Rows{{"Installed", "About 16 GB (estimated from 15.7 GB usable)"}}));
    EXPECT_EQ(rows(info, "Graphics"),
              (Rows{{"Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]", "Driver i915"},
                    {"Advanced Micro Devices, Inc. [AMD/ATI] Navi 23 [Radeon RX 6600/6600 XT/6600M]",
                     "8 GB memory · Driver amdgpu 6.1.0"},
                    {"Display", "1920 × 1200"}}));
    // Sizes are in powers of 1024 while the model names use powers of 1000: 2 TB is 2 * 10^12 /
    // 2^40, or about 1.8.
    EXPECT_EQ(rows(info, "Storage"), (Rows{{"VQ NVMe 512GB", "476.9 GB NVMe SSD · Health: Unknown"},
                                           {"Imagined HDD 2TB", "1.8 TB SATA HDD · Health: Unknown"}}));
    // The connected wlan0 comes before the unconnected eno1, so the rows are not sorted by name.
    EXPECT_EQ(rows(info, "Network"),
              (Rows{{"wlan0", "iwlwifi · Connected · 192.0.2.33 · MAC 00-11-22-33-44-66"},
                    {"eno1", "Intel Corporation Ethernet Connection (13) I219-LM · Not connected · MAC 00-11-22-33-44-55"}}));
    // Health is full charge over design capacity: 40,000 / 50,000 = 80%.
    EXPECT_EQ(rows(info, "Battery"), (Rows{{"Design capacity", "50,000 mWh"},
                                           {"Full charge capacity", "40,000 mWh"},
                                           {"Battery health", "80%"},
                                           {"Charge cycles", "123"}}));
    // The row shows local time, so the expected text goes through the same conversion and the test
    // holds in any time zone.
    const auto boot = platform::local_time(1741853700);
    EXPECT_EQ(rows(info, "Operating System"),
              (Rows{{"Edition", "Debian GNU/Linux"},
                    {"Version", "12 (build 6.1.0-18-amd64)"},
                    {"Architecture", "64-bit"},
                    {"Computer name", "ada-px13"},
                    {"Last boot", fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", boot.tm_year + 1900, boot.tm_mon + 1,
                                              boot.tm_mday, boot.tm_hour, boot.tm_min)}}));
    EXPECT_EQ(rows(info, "System & BIOS"), (Rows{{"Manufacturer", "VORQUIL"},
                                                 {"Model", "PX13_PX13"},
                                                 {"SKU", "PX13-EU"},
                                                 {"Motherboard", "VORQUIL PX13MB"},
                                                 {"BIOS", "PX13.2.01 (2024-03-02)"},
                                                 {"Serial number", "Not set by manufacturer"},
                                                 {"Device UUID", "4C4C4544-0013-3510-8036-B2C04F4A3013"}}));
}

TEST(LinuxDeviceSource, AnEmptyTreeGivesEmptyListsNotFailures) {
    const auto output = output_of_tree("device");  // no procfs or sysfs below
    EXPECT_TRUE(output["cpu"].empty());
    EXPECT_TRUE(output["disks"].empty());
    EXPECT_TRUE(output["battery"].empty());
    const auto info = build_device_info(output, false, DeviceFacts{});
    // The section must exist even with no graphics card: were it absent, rows() would return a
    // "missing section" row and the comparison would fail.
    EXPECT_EQ(rows(info, "Graphics"), (Rows{{"Graphics", "Not detected"}}));
}

// A virtual machine without a model in its firmware: a virtio disk (which calls itself rotational), the
// root and home file systems, and firmware identifiers that only root may read.
nlohmann::ordered_json virtual_machine(nlohmann::ordered_json dmi_files) {
    // The kernel gives a block device's size in 512-byte sectors: 536870912 * 512 bytes is 256 GB,
    // the size expected in the Storage row.
    nlohmann::ordered_json files = {
        {"/proc/sys/kernel/hostname", "vq-guest\n"},
        {"/sys/block/vda/size", "536870912\n"},
        {"/sys/block/vda/queue/rotational", "1\n"},
    };
    // Keys are bare file names below the firmware folder. A value is either the file's text or an
    // object with "error", which makes reading that file fail; an empty argument adds no firmware
    // files.
    for (auto& [path, content] : dmi_files.items()) files["/sys/class/dmi/id/" + path] = content;
    // The link target places vda below a virtio device. The size and the rotational flag alone
    // would also fit a hard disk.
    return {{"os", "linux"},
            {"files", files},
            {"links", {{"/sys/block/vda", "../devices/pci0000:00/0000:00:04.0/virtio2/block/vda"}}}};
}

TEST(LinuxDeviceSource, VirtualMachineIsDescribedAsOne) {
    testing_support::ReplayGuard machine(virtual_machine({}));
    DeviceFacts facts;
    facts.usable_memory = 2147483648;
    // The two numbers are total and free bytes: 42949672960 is 40 GB and 10737418240 is 10 GB. The
    // trailing slash of "/home/" must vanish from the label, while the root stays "/".
    facts.drives = {{"/dev/vda1", "/", "ext4", 42949672960, 10737418240},
                    {"/dev/vda2", "/home/", "xfs", 21474836480, 21474836480}};
    const auto info = build_device_info(linux_device_output({}), false, facts);
    EXPECT_EQ(rows(info, "Storage"), (Rows{{"vda", "256 GB Virtual disk · Health: Unknown"},
                                           {"Drive /", "10 GB free of 40 GB (ext4 on /dev/vda1)"},
                                           {"Drive /home", "20 GB free of 20 GB (xfs on /dev/vda2)"}}));
    EXPECT_EQ(rows(info, "Memory"), (Rows{{"Installed", "About 2 GB (estimated from 2 GB usable)"}}));
    // A fixed time keeps the text independent of the clock; tm_year counts from 1900.
    std::tm now{};
    now.tm_year = 127;
    const auto text = device_info_text(info, now);
    // Cuts out what lies between the first line and the first blank line, keeping one line break.
    // It must be the host name alone, as this firmware offers no model to print beside it.
    EXPECT_EQ(text.substr(text.find('\n') + 1, text.find("\n\n") - text.find('\n')), "vq-guest\n");
    EXPECT_EQ(rows(info, "System & BIOS").at(3), (DeviceRow{"Serial number", "Not set by manufacturer"}));

    // Installed while the first guard is still alive, and the source reads from this newer one.
    // The serial file now exists but refuses to be read, which must be worded differently from a
    // file that is absent.
    testing_support::ReplayGuard root_only(virtual_machine({{"product_serial", {{"error", "permission denied"}}}}));
    EXPECT_EQ(rows(build_device_info(linux_device_output({}), false, facts), "System & BIOS").at(3),
              (DeviceRow{"Serial number", "Readable by the administrator (root) only"}));
}

// The support look-ups read the firmware's own files on Linux, and say why when root owns them.
TEST(LinuxDeviceSource, SupportLookupsReadTheFirmwareFiles) {
    const nlohmann::ordered_json denied = {{"error", "permission denied"}};
    // Serial numbers lose spaces and hyphens ("VQ-77 12" becomes "VQ7712"), while device ids keep
    // their hyphens and are put in upper case. A board serial can serve for both values, as "BRD9"
    // and "BRD-9". In that last case unreadable is false although the UUID is denied, because a
    // value was found; placeholders also give false, because the files could be read.
    struct Case {
        const char* name;
        nlohmann::ordered_json dmi;
        std::optional<std::string> serial;
        std::optional<std::string> device_id;
        bool unreadable;  // both look-ups name the files root owns
    } cases[] = {
        {"readable", {{"product_serial", "VQ-77 12\n"}, {"product_uuid", "5a1f0c2e-0000-4000-8000-00000000beef\n"}},
         "VQ7712", "5A1F0C2E-0000-4000-8000-00000000BEEF", false},
        {"root only", {{"product_serial", denied}, {"board_serial", denied}, {"product_uuid", denied}},
         std::nullopt, std::nullopt, true},
        {"placeholders", {{"product_serial", "To Be Filled By O.E.M.\n"}, {"product_uuid", "00000000-0000-0000-0000-000000000000\n"}},
         std::nullopt, std::nullopt, false},
        {"uuid root only, board serial readable", {{"product_uuid", denied}, {"board_serial", "BRD-9\n"}},
         "BRD9", "BRD-9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ReplayGuard machine(virtual_machine(c.dmi));
        const auto serial = get_serial_number(nullptr);
        const auto device_id = get_unique_device_id(nullptr);
        EXPECT_EQ(serial.value, c.serial);
        EXPECT_EQ(device_id.value, c.device_id);
        EXPECT_TRUE(machine->runs().empty());  // no PowerShell, no other program
        for (const auto* lookup : {&serial, &device_id}) {
            EXPECT_EQ(!lookup->unreadable_reason.empty(), c.unreadable) << lookup->unreadable_reason;
            // The path is cut after "product_" so that one check fits both the serial and the UUID
            // file.
            if (c.unreadable) EXPECT_NE(lookup->unreadable_reason.find("/sys/class/dmi/id/product_"), std::string::npos);
        }
    }
}

// This machine, for real: whatever it has, the processor and memory are read.
TEST(LinuxDeviceSource, ThisMachine) {
    if (platform::host().os() != platform::OsKind::Linux) GTEST_SKIP() << "not Linux";
    const auto info = collect_device_info();
    EXPECT_FALSE(info.summary.partial);
    EXPECT_GT(info.summary.threads, 0);
    const auto processor = rows(info, "Processor");
    // Has to be an ASSERT: front() on an empty vector is undefined, so the test must stop here.
    ASSERT_FALSE(processor.empty());
    EXPECT_NE(processor.front().value, "Unknown");
    EXPECT_NE(rows(info, "Memory").front().value.find("usable"), std::string::npos);
    for (const auto& section : info.sections) {
        // Checks nothing; it prints the rows so that a person can compare them with the actual
        // machine.
        for (const auto& row : section.rows) std::printf("%s | %s: %s\n", section.title.c_str(), row.label.c_str(), row.value.c_str());
    }
}

}  // namespace
}  // namespace pexlo::device
