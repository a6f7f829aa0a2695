/*
 * Replays recorded Windows machines and compares what the checks print, option by option, for
 * disks, input devices, the network adapter, audio, webcam and GPU. A test usually copies a
 * recorded profile, edits its JSON (answers to commands, WMI tables or metrics), builds a Machine
 * from the copy and runs menu options on it. Functions called without a machine, such as
 * get_physical_disks or quick_disk, take their data from the replay, so the Machine must be built
 * first and still be in scope. Where a summary is tested, it is made from the text the options
 * printed before.
 */
#include "diagnostics/components/devices.h"

#include <gtest/gtest.h>

#include "diagnostics/components/checks.h"
#include "diagnostics/components/component_checks.h"
#include "diagnostics/components/summaries.h"

namespace pexlo::components {
namespace {

using nlohmann::ordered_json;
using testing::has;
using testing::Machine;
using testing::profile;

// Replaces (or adds, in front) the recorded answer of every command containing the fragment.
void answer(ordered_json& recorded, const std::string& fragment, ordered_json reply) {
    // The reply is a copy, so the caller's object stays as it was. The mark also lets a later call
    // with the same fragment find and replace this reply, which the load loop in the last GPU test
    // relies on.
    reply["contains"] = fragment;
    auto& commands = recorded["commands"];
    for (auto it = commands.begin(); it != commands.end();) {
        // The search runs over the JSON text of the entry, so it works whether "contains" is a
        // string or a list. An entry without it, such as one known by its argv, gives the text
        // null and stays.
        if (it->value("contains", ordered_json()).dump().find(fragment) != std::string::npos) {
            // erase already returns the entry after the removed one; a further increment would
            // skip an entry, or step past the end after the last.
            it = commands.erase(it);
        } else {
            ++it;
        }
    }
    commands.insert(commands.begin(), reply);
}

// Only the disk list is replaced, recognised by the properties it asks for. The separate query for
// serial number, firmware and interface keeps its recorded answer, so the serial can still appear
// with a new disk list.
ordered_json notebook_with_disks(const std::string& disks_json) {
    auto recorded = profile("win11-notebook-wifi");
    answer(recorded, "FriendlyName, Size, MediaType", {{"stdout", disks_json}});
    return recorded;
}

// Option 5 prints the HDDs and option 6 the SSDs, each followed by the partition usage. The checks
// compare beginnings only, because the partition lines have their own test below.
TEST(DiskChecks, DrivesOfEachTypeAndTheirIdentity) {
    {
        Machine machine("win11-notebook-wifi");
        EXPECT_TRUE(machine.run("6").starts_with(
            "\u2713 SSD Drive: Healthy\n   Example NVMe SSD 1TB - 954GB\n\n   Serial: VQSSD-0000-1111-2222\n"
            "   Firmware: 3B2QGXA7\n   Interface: NVMe\n\nPartition Usage:\n"));
        EXPECT_TRUE(machine.run("5").starts_with(
            "\u26a0 HDD Drive: Warning\n   Example SATA HDD 2TB - 1863GB\n   \u2192 Monitor disk health regularly\n\n"));
    }
    // one NVMe SSD only: no HDD, and the SSD's identity
    {
        // A single disk comes as a bare object instead of a list of one, as PowerShell's
        // ConvertTo-Json writes it, and has to be read all the same.
        Machine machine(notebook_with_disks(
            R"({"FriendlyName": "Example NVMe SSD 1TB", "Size": 1024209543168, "MediaType": "SSD", "HealthStatus": "Healthy"})"));
        // An SSD elsewhere in the machine turns the missing HDD into Not Present with an
        // explanation. With no disk at all, as in the last block, option 6 says Not Found.
        EXPECT_TRUE(machine.run("5").starts_with(
            "\u26a0 HDD Drive: Not Present\n   No HDD installed (system uses SSD)\n\n\nPartition Usage:\n"));
        EXPECT_TRUE(has(machine.run("6"), "   Serial: VQSSD-0000-1111-2222\n"));
    }
    // two SSDs: two blocks, and the identity query answers a list, which prints nothing
    {
        // The media type comes as a number (4 is an SSD, 3 an HDD, 0 unknown) or as text in any
        // case. Sizes are divided by 1024 three times and rounded: 256060514304 bytes are 238.47,
        // printed as 238GB, and 512110190592 are 476.94, printed as 477GB.
        auto recorded = notebook_with_disks(
            R"([{"FriendlyName": "A", "Size": 256060514304, "MediaType": 4, "HealthStatus": "Healthy"},
                {"FriendlyName": "B", "Size": 512110190592, "MediaType": "ssd", "HealthStatus": "Degraded"},
                {"FriendlyName": "C", "Size": 1, "MediaType": 3, "HealthStatus": ["Unhealthy", "Warning"]},
                {"Size": null, "MediaType": 0}])");
        answer(recorded, "Where-Object MediaType -eq 'SSD'", {{"stdout", R"([{"SerialNumber": "1"}, {"SerialNumber": "2"}])"}});
        Machine machine(recorded);
        const auto ssd = machine.run("6");
        EXPECT_TRUE(ssd.starts_with("\u2713 SSD Drive: Healthy\n   A - 238GB\n\n\u26a0 SSD Drive: Warning\n   B - 477GB\n"
                                    "   \u2192 Monitor disk health regularly\n\n\nPartition Usage:\n"))
            << ssd;
        // A size of one byte rounds to 0GB and the drive is still listed. Its health is a list
        // whose first entry, Unhealthy, decides, so the block is Critical and not Warning.
        EXPECT_TRUE(has(machine.run("5"), "\u2717 HDD Drive: Critical\n   C - 0GB\n   \u2192 Backup data immediately\n"));
        const auto disks = get_physical_disks();
        // The disk without a usable type stays in the list, although option 6 above does not print
        // it. The assertion ends the test on a wrong count, before the indexes below could reach
        // past the end.
        ASSERT_EQ(disks.size(), 4u);
        EXPECT_EQ(disks[2].health_status, "Unhealthy");
        EXPECT_EQ(disks[3].media_type, "Unknown");
        EXPECT_EQ(disks[3].name, "Unknown");
    }
    // no disk at all
    {
        Machine machine(notebook_with_disks("[]"));
        EXPECT_TRUE(machine.run("6").starts_with("\u26a0 SSD Drive: Not Found\n   No drive of this type detected\n"));
    }
}

// The verdict of a drive comes from both its HealthStatus and its OperationalStatus, and must not
// spread to the drives beside it.
TEST(DiskChecks, EachDriveByItsOwnHealth) {
    // a healthy SSD beside an HDD predicted to fail, and two SSDs of which the second fails
    Machine machine(notebook_with_disks(
        R"([{"FriendlyName": "Good SSD", "Size": 512110190592, "MediaType": "SSD", "HealthStatus": "Healthy",
             "OperationalStatus": "OK"},
            {"FriendlyName": "Failing HDD", "Size": 1000204886016, "MediaType": "HDD", "HealthStatus": "Warning",
             "OperationalStatus": "Predictive Failure"},
            {"FriendlyName": "Second SSD", "Size": 256060514304, "MediaType": "SSD", "HealthStatus": "Unhealthy",
             "OperationalStatus": ["Predictive Failure", "OK"]}])"));
    // HealthStatus alone says Warning here; the predicted failure in OperationalStatus raises the
    // drive to Critical, with the advice to back up.
    const auto hdd = machine.run("5");
    EXPECT_TRUE(hdd.starts_with("\u2717 HDD Drive: Critical\n   Failing HDD - 932GB\n   \u2192 Backup data immediately\n"))
        << hdd;
    const auto ssd = machine.run("6");
    EXPECT_TRUE(ssd.starts_with("\u2713 SSD Drive: Healthy\n   Good SSD - 477GB\n\n")) << ssd;
    // OperationalStatus may be a list as well. Unhealthy would already make this drive Critical,
    // as it does for disk C above.
    EXPECT_TRUE(has(ssd, "\u2717 SSD Drive: Critical\n   Second SSD - 238GB\n   \u2192 Backup data immediately\n")) << ssd;
    // the quick check names the worst drive, not the first
    EXPECT_EQ(quick_disk("SSD"), (Verdict{"Critical", "Second SSD - 238GB"}));
    EXPECT_EQ(quick_disk("HDD"), (Verdict{"Critical", "Failing HDD - 932GB"}));
    // The summary gets the printed text of both options, so a change in the wording of the blocks
    // can change what it finds.
    const auto summary = format_diagnostic_output("disk", hdd + ssd);
    EXPECT_TRUE(has(summary, "\U0001F534 Critical")) << summary;
    // The names follow the order of the joined text, HDD output first. The sizes are dropped and
    // the healthy SSD is not named.
    EXPECT_TRUE(has(summary, "Affected: Failing HDD, Second SSD.")) << summary;
    // One healthy drive must not put a check mark into a summary that reports failing ones.
    EXPECT_FALSE(has(summary, "\u2705")) << summary;
}

// On this machine PowerShell gives no answer, so the disks come from Win32_DiskDrive. Its rows
// lead to a name, a size and a type, but the health stays Unknown.
TEST(DiskChecks, WithoutPowerShellTheDisksComeFromWmiWithoutHealth) {
    Machine machine("win10-desktop-wired");
    const auto disks = get_physical_disks();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].name, "Example SATA HDD 2TB");
    EXPECT_EQ(disks[0].media_type, "HDD");
    EXPECT_EQ(disks[0].health_status, "Unknown");
    // a health that no source reports is unknown, never critical (the 0 GB card reader among them)
    const auto hdd = machine.run("5");
    EXPECT_TRUE(hdd.starts_with("\u26a0 HDD Drive: Unknown\n   Example SATA HDD 2TB - 1863GB\n"
                                "   \u2192 The drive does not report its health to the system\n\n"
                                "\u26a0 HDD Drive: Unknown\n   Example Card Reader - 0GB\n"))
        << hdd;
    // Both recorded drives have names that begin with Example, so this one fragment would catch a
    // Critical headline above either of them.
    EXPECT_FALSE(has(hdd, "Critical\n   Example")) << hdd;
    EXPECT_FALSE(has(format_diagnostic_output("disk", hdd), "Critical")) << format_diagnostic_output("disk", hdd);
    EXPECT_TRUE(has(format_diagnostic_output("disk", hdd), "\u2753 Unknown"));
    // Both drives are equally Unknown, and in that case the quick check names the first.
    EXPECT_EQ(quick_disk("HDD"), (Verdict{"Unknown", "Example SATA HDD 2TB - 1863GB"}));

    auto recorded = profile("win10-desktop-wired");
    // Each row leads to its type by another route: NVMe in the model, a SCSI interface written in
    // lower case, the words of the media type, and a model name recognised despite its IDE
    // interface. The last row has the same interface and no such hint, so it counts as an HDD.
    recorded["wmi"]["root\\cimv2"]["Win32_DiskDrive"] = ordered_json::parse(
        R"([{"Model": "Example NVMe 512GB", "Size": "512110190592"}, {"Model": "Plain Disk", "InterfaceType": "scsi"},
            {"Model": "Plain Disk", "MediaType": "Solid state drive"}, {"Model": "Example MTFDKBA512", "InterfaceType": "IDE"},
            {"Model": "Spinning Disk", "InterfaceType": "IDE"}])");
    // The first Machine is still in scope here; the calls below must answer from this later one,
    // which has five disks and not two.
    Machine wmi(recorded);
    std::vector<std::string> types;
    for (const auto& disk : get_physical_disks()) types.push_back(disk.media_type);
    EXPECT_EQ(types, (std::vector<std::string>{"SSD", "SSD", "SSD", "SSD", "HDD"}));
}

// The limits include their lower end: 79.9 % is Normal, 80.0 % already High and 90.0 % already
// Critical.
TEST(DiskChecks, PartitionUsageThresholds) {
    auto recorded = profile("win11-notebook-wifi");
    auto& metrics = recorded["metrics"];
    metrics["disk_partitions"] = ordered_json::parse(
        R"([{"device": "C:\\", "mountpoint": "C:\\", "physical": true}, {"device": "D:\\", "mountpoint": "D:\\", "physical": true},
            {"device": "E:\\", "mountpoint": "E:\\", "physical": true}, {"device": "F:\\", "mountpoint": "F:\\", "physical": true},
            {"device": "N:\\", "mountpoint": "N:\\", "physical": false}])");
    // Totals of 1000 bytes print as 0.0GB, which leaves the percentage as the only figure that can
    // decide the status.
    metrics["disk_usage"] = ordered_json::parse(
        R"({"C:\\": {"total": 1000, "used": 799, "free": 201, "percent": 79.9},
            "D:\\": {"total": 1000, "used": 800, "free": 200, "percent": 80.0},
            "E:\\": {"total": 1000, "used": 900, "free": 100, "percent": 90.0},
            "F:\\": {"error": "The device is not ready."}})");
    Machine machine(recorded);
    const auto out = machine.run("6");
    // If the heading were missing, find would return npos and substr would throw, so the test
    // would fail here rather than compare the wrong text.
    const auto usage = out.substr(out.find("Partition Usage:"));
    // The comparison runs to the end of the output, which is what proves that F: and N: are left
    // out.
    EXPECT_EQ(usage,
              "Partition Usage:\n"
              "\u2713 Partition C:\\: Normal\n   0.0GB / 0.0GB (79.9%)\n"
              "\u26a0 Partition D:\\: High\n   0.0GB / 0.0GB (80.0%)\n   \u2192 Consider cleaning up files\n"
              "\u2717 Partition E:\\: Critical\n   0.0GB / 0.0GB (90.0%)\n   \u2192 Free up space immediately\n");
}

// A device counts when its name contains the kind and its class fits. The class may be the kind's
// own or one of the two spellings for HID devices.
TEST(InputChecks, DevicesOfTheirClassByName) {
    auto recorded = profile("win10-desktop-wired");
    // Of the rows named keyboard, the backlight service fails by its class System and the HID
    // keyboard by its status Error. Four remain: USB, Extra, Fourth and Fifth.
    recorded["wmi"]["root\\cimv2"]["Win32_PnPEntity"] = ordered_json::parse(R"([
        {"Name": "Example Touch Pad", "PNPClass": "HIDClass", "Status": "OK"},
        {"Name": "USB Keyboard", "PNPClass": "Keyboard", "Status": "OK"},
        {"Name": "Keyboard Backlight Service", "PNPClass": "System", "Status": "OK"},
        {"Name": "HID Keyboard Device", "PNPClass": "Keyboard", "Status": "Error"},
        {"Name": "Extra KEYBOARD", "PNPClass": "HIDClass", "Status": "OK"},
        {"Name": "Fourth keyboard", "PNPClass": "Human Interface Device", "Status": "OK"},
        {"Name": "Fifth keyboard", "PNPClass": "Keyboard", "Status": "OK"},
        {"Name": "HID-compliant mouse", "PNPClass": "Mouse", "Status": "Degraded"}])");
    Machine machine(recorded);
    // All four are counted, but only the first three names are printed. The broken keyboard does
    // not spoil the OK, since others work.
    EXPECT_EQ(machine.run("10"), "\u2713 Keyboard: OK\n   Found 4 working device(s)\n\n"
                                 "   USB Keyboard\n   Extra KEYBOARD\n   Fourth keyboard\n");
    // a touch pad spelt apart is not a touchpad
    EXPECT_EQ(machine.run("11"), "\u26a0 Touchpad: Not Found\n   No devices detected\n\n");
    // Here the only mouse is Degraded, so no working device is left and the result is Error rather
    // than Not Found.
    EXPECT_EQ(machine.run("12"), "\u2717 Mouse: Error\n   Devices found but not working properly\n"
                                 "   \u2192 Check device drivers or connections\n\n");
}

TEST(NetworkAdapterCheck, WiredAdaptersOnly) {
    // One telling string is enough: Ethernet 3 sounds wired, but the description beside it says
    // virtual.
    EXPECT_TRUE(is_non_ethernet({"Ethernet 3", "Hyper-V Virtual Ethernet Adapter"}));
    // Empty strings stand for fields the adapter does not have and must neither match nor stop the
    // search.
    EXPECT_TRUE(is_non_ethernet({"", "Example Wi-Fi 6E", ""}));
    EXPECT_TRUE(is_non_ethernet({"WireGuard Tunnel"}));
    EXPECT_FALSE(is_non_ethernet({"Ethernet", "Example PCIe GbE Controller"}));

    struct Case {
        const char* adapters;
        const char* expected;
    };
    // In the long list the first two adapters are dropped by their names. Ethernet 2 has no
    // description and no speed, so its own name and Unknown are printed. A null status also reads
    // Unknown and gives a Warning, as only Up counts as connected. An empty answer means no wired
    // adapter and is not a failure.
    const Case cases[] = {
        // a notebook without wired port
        {R"({"Name": "Wi-Fi", "InterfaceDescription": "Example Wi-Fi 6E", "Status": "Up", "PhysicalMediaType": "Native 802.11"})",
         "\u26a0 Network Adapter: Not Present\n   No wired Ethernet adapter present on this system\n"
         "   \u2192 Use Wi-Fi, or a USB/Thunderbolt Ethernet adapter for a wired connection\n\n"},
        // whatever their media type says, virtual and wireless adapters are not wired ports
        {R"([{"Name": "vEthernet", "InterfaceDescription": "Hyper-V Virtual Ethernet Adapter", "Status": "Up", "MediaType": "802.3"},
            {"Name": "Wi-Fi 2", "InterfaceDescription": "USB Adapter", "Status": "Up", "PhysicalMediaType": "802.3"},
            {"Name": "Ethernet", "InterfaceDescription": "Example GbE", "Status": "Up", "LinkSpeed": "1 Gbps",
             "MacAddress": "02-00-5E-30-00-01", "PhysicalMediaType": "802.3"},
            {"Name": "Ethernet 2", "InterfaceDescription": "", "Status": "Up", "PhysicalMediaType": "802.3"},
            {"Name": "Ethernet 3", "InterfaceDescription": "Dock NIC", "Status": "Not Connected", "MediaType": "802.3"},
            {"Name": "Ethernet 4", "InterfaceDescription": "Dock NIC 2", "Status": null, "MediaType": "802.3"}])",
         "\u2713 Network Adapter: Connected\n   Example GbE - 1 Gbps\n\n   MAC Address: 02-00-5E-30-00-01\n"
         "\u2713 Network Adapter: Connected\n   Ethernet 2 - Unknown\n\n"
         "\u26a0 Network Adapter: Warning\n   Dock NIC - Status: Not Connected\n\n"
         "\u26a0 Network Adapter: Warning\n   Dock NIC 2 - Status: Unknown\n\n"},
        {"", "\u26a0 Network Adapter: Not Present\n   No wired Ethernet adapter present on this system\n"},
    };
    // Only the beginning is compared, so an expected text may end before the output does.
    for (const auto& c : cases) {
        auto recorded = profile("win11-notebook-wifi");
        answer(recorded, "Get-NetAdapter -Physical", {{"stdout", c.adapters}});
        Machine machine(recorded);
        EXPECT_TRUE(machine.run("16").starts_with(c.expected)) << machine.run("16");
    }

    // neither PowerShell nor WMI
    auto recorded = profile("win10-desktop-wired");
    // With both sources gone the check may not claim that no adapter is present; it says why it
    // could not look and what to do.
    recorded["wmi"]["available"] = false;
    Machine machine(recorded);
    EXPECT_EQ(machine.run("16"),
              "\u2298 Network Adapter: Not checked: PowerShell could not be started\n"
              "   \u2192 Install or enable Windows PowerShell, then run the check again\n\n");
}

// Without a sound device that has a status, the result rests on the Windows Audio service, as sc
// reports it.
TEST(AudioCheck, ServiceWithoutDevices) {
    struct Case {
        ordered_json reply;
        const char* expected;
    };
    // A stopped service is a Warning, a failing sc command an Error, and a timeout means Not
    // checked, because nothing was learnt about the service.
    const Case cases[] = {
        {{{"stdout", "STATE : 4  RUNNING"}}, "\u2713 Audio System: OK\n   Windows Audio Service running\n\n"},
        {{{"stdout", "STATE : 1  STOPPED"}},
         "\u26a0 Audio System: Warning\n   Windows Audio Service not running\n   \u2192 Start Windows Audio Service\n\n"},
        {{{"stdout", "[SC] OpenService FAILED 1060"}, {"exit_code", 1060}},
         "\u2717 Audio System: Error\n   Unable to check audio service\n\n"},
        {{{"timeout", true}},
         "\u2298 Audio System: Not checked: sc timed out after 5 seconds\n"
         "   \u2192 Run the check again when the system is less busy\n\n"},
    };
    for (const auto& c : cases) {
        auto recorded = profile("win10-desktop-wired");
        // A device without a status does not count as found, which brings the service query into
        // play.
        recorded["wmi"]["root\\cimv2"]["Win32_SoundDevice"] = ordered_json::parse(R"([{"Name": "No status"}])");
        auto reply = c.reply;
        // This command is matched by its arguments and not by a fragment, so answer() does not
        // fit. The three strings become a JSON array.
        reply["argv"] = {"sc", "query", "AudioSrv"};
        recorded["commands"].insert(recorded["commands"].begin(), reply);
        Machine machine(recorded);
        EXPECT_EQ(machine.run("17"), c.expected);
    }
    auto recorded = profile("win10-desktop-wired");
    // A device that reports a status gets its own block. As it is the only one and does not work,
    // the overall verdict is an Error too.
    recorded["wmi"]["root\\cimv2"]["Win32_SoundDevice"] = ordered_json::parse(R"([{"Name": "Speakers", "Status": "Error"}])");
    Machine machine(recorded);
    EXPECT_TRUE(has(machine.run("17"), "\u2717 Audio Device: Error\n   Speakers - Error\n   \u2192 Check audio drivers\n"));
    EXPECT_TRUE(has(machine.run("17"), "\u2717 Audio System: Error\n   No working audio devices found\n"));
}

TEST(WebcamCheck, VirtualCamerasAreIgnored) {
    // The names are matched without regard to case, and the word Camera alone does not make a
    // device virtual.
    EXPECT_TRUE(is_virtual_camera("Microsoft Camera Front"));
    EXPECT_TRUE(is_virtual_camera("OBS VIRTUAL CAMERA"));
    EXPECT_FALSE(is_virtual_camera("Example Integrated Camera"));

    struct Case {
        const char* devices;
        const char* camera_class;  // what Get-PnpDevice -Class Camera answers
        const char* expected;
    };
    // One working camera prints its name; two or more print a count and a list, with Unknown
    // Camera for an empty name. A broken camera is not counted while others work. In the row with
    // three devices the connection is Integrated because the first one sits on PCI, although it is
    // broken and the first working one, Rear, is on USB.
    const Case cases[] = {
        // only virtual cameras among the devices: the camera class decides
        {R"([{"Name": "Microsoft Camera Front", "PNPClass": "Camera", "Status": "OK"}])",
         R"([{"FriendlyName": "Microsoft Camera Front", "Status": "OK"}, {"FriendlyName": "Desk Cam", "Status": "OK"}])",
         "\u2713 Webcam: OK\n   Desk Cam\n\n"},
        {"[]",
         R"([{"FriendlyName": "Desk Cam", "Status": "OK"}, {"FriendlyName": "", "Status": "OK"},
             {"FriendlyName": "Broken Cam", "Status": "Error"}])",
         "\u2713 Webcam: OK\n   Found 2 working cameras\n\n   \u2022 Desk Cam\n   \u2022 Unknown Camera\n"},
        {"[]", R"({"FriendlyName": "Teams Camera", "Status": "OK"})",
         "\u26a0 Webcam: Not Found\n   No physical camera devices detected\n\n"},
        {"[]", "", "\u26a0 Webcam: Not Found\n   No physical camera devices detected\n\n"},
        // devices found: the first one's bus tells the connection
        {R"([{"Name": "Front Imaging Sensor", "PNPClass": "System", "Status": "Error", "DeviceID": "PCI\\VEN_0000"},
            {"Name": "Rear", "PNPClass": "Image", "Status": "OK", "DeviceID": "USB\\VID_0000"},
            {"Name": "Side", "PNPClass": "Camera", "Status": "OK"}])",
         "", "\u2713 Webcam: OK\n   Found 2 working cameras\n\n   \u2022 Rear\n   \u2022 Side\n   Connection: Integrated\n"},
        {R"([{"Name": "USB Video Device", "PNPClass": "Image", "Status": "Error"}])", "",
         "\u2717 Webcam: Error\n   Camera devices found but not working\n   \u2192 Check drivers and privacy settings\n\n"},
    };
    for (const auto& c : cases) {
        auto recorded = profile("win11-notebook-wifi");
        recorded["wmi"]["root\\cimv2"]["Win32_PnPEntity"] = ordered_json::parse(c.devices);
        // An empty answer here shows that the devices from WMI were enough, or that neither source
        // knows a camera.
        answer(recorded, "Get-PnpDevice -Class Camera", {{"stdout", c.camera_class}});
        Machine machine(recorded);
        EXPECT_EQ(machine.run("18"), c.expected) << c.devices;
    }
}

// The adapters come from WMI, the memory size preferably from the driver, and the load is one
// figure for the whole machine, printed once after the last adapter.
TEST(GpuCheck, VideoMemoryFromTheDriverAndTheBusiestEngine) {
    auto recorded = profile("win11-notebook-wifi");
    auto& adapters = recorded["wmi"]["root\\cimv2"]["Win32_VideoController"];
    // Read as an unsigned 32-bit number this is 4293918720, just under 4 GB. The output must still
    // say 8.0GB, the driver's figure.
    adapters[0]["AdapterRAM"] = -1048576;
    adapters.push_back({{"Name", "Example Basic Display"}, {"Status", "Degraded"}});
    // The nameless adapter is skipped but keeps its number, so the output goes from GPU 3 to GPU
    // 5.
    adapters.push_back({{"Name", nullptr}, {"Status", "OK"}});
    // 268435456 bytes are exactly 0.25 GB and print as 0.2GB. The null driver version removes the
    // driver part of the line.
    adapters.push_back({{"Name", "Example Spare"}, {"Status", "OK"}, {"AdapterRAM", 268435456}, {"DriverVersion", nullptr}});
    // A load above 100 is cut to 100.0 %.
    answer(recorded, "GPU Engine(*)", {{"stdout", "130"}});
    Machine machine(recorded);
    EXPECT_EQ(machine.run("19"),
              "\u2713 GPU 1: OK\n   Example GPU - 8.0GB VRAM, Driver: 31.0.15.5222\n\n"
              "   Temperature: Not available via standard Windows APIs\n"
              "\u2713 GPU 2: OK\n   Example Integrated Graphics - 0.5GB VRAM, Driver: 31.0.101.5186\n\n"
              "   Temperature: Not available via standard Windows APIs\n"
              "\u2717 GPU 3: Error\n   Example Basic Display - Degraded\n   \u2192 Check graphics drivers\n\n"
              "   Temperature: Not available via standard Windows APIs\n"
              "\u2713 GPU 5: OK\n   Example Spare - 0.2GB VRAM\n\n"
              "   Temperature: Not available via standard Windows APIs\n"
              "   Utilization: 100.0% (High, busiest GPU engine)\n");

    // The driver's figure is found by the adapter name in any case, even when WMI gives no size.
    // For an unknown adapter the WMI value must do, also when it comes as text.
    EXPECT_EQ(gpu_vram_bytes("example gpu", nullptr), 8589934592u);
    EXPECT_EQ(gpu_vram_bytes("Unknown Adapter", -1), std::nullopt);
    EXPECT_EQ(gpu_vram_bytes("Unknown Adapter", "4293918720"), 4293918720u);

    // The highest line wins, with a comma read as the decimal sign: 12,5 and 49,99 give 49.99.
    // Empty or unreadable text gives no value, and a failed command gives none even though it
    // printed 55.
    for (const auto& [reply, expected] : std::vector<std::pair<ordered_json, std::optional<double>>>{
             {{{"stdout", "12,5\r\n49,99\r\n"}}, 49.99},
             {{{"stdout", ""}}, std::nullopt},
             {{{"stdout", "n/a"}}, std::nullopt},
             {{{"stdout", "55"}, {"exit_code", 1}}, std::nullopt}}) {
        auto variant = profile("win11-notebook-wifi");
        answer(variant, "GPU Engine(*)", reply);
        Machine gpu(variant);
        EXPECT_EQ(gpu_utilization(), expected) << reply.dump();
    }
}

TEST(GpuCheck, NoAdapterAndUtilisationLevels) {
    auto recorded = profile("win11-notebook-wifi");
    // An adapter without a status is not counted, so the list is treated as empty.
    recorded["wmi"]["root\\cimv2"]["Win32_VideoController"] = ordered_json::parse(R"([{"Name": "X"}])");
    {
        Machine machine(recorded);
        EXPECT_EQ(machine.run("19"), "\u26a0 GPU: Not Found\n   No graphics devices detected\n\n");
    }
    recorded["wmi"]["root\\cimv2"]["Win32_VideoController"] = ordered_json::parse(R"([{"Name": "X", "Status": "OK"}])");
    // Below 50 the load is Low, from 50 Normal and from 85 High; each pair tests the last value
    // below a limit and the limit itself.
    for (const auto& [load, level] : std::vector<std::pair<std::string, std::string>>{
             {"49.9", "49.9% (Low"}, {"50", "50.0% (Normal"}, {"84.9", "84.9% (Normal"}, {"85", "85.0% (High"}}) {
        // The same profile is used in every round; answer() first removes the reply of the round
        // before.
        answer(recorded, "GPU Engine(*)", {{"stdout", load}});
        Machine machine(recorded);
        EXPECT_TRUE(has(machine.run("19"), "   Utilization: " + level + ", busiest GPU engine)\n")) << machine.run("19");
    }
    // A load that cannot be measured must read Not Available and not show up as zero.
    answer(recorded, "GPU Engine(*)", {{"timeout", true}});
    Machine machine(recorded);
    EXPECT_TRUE(has(machine.run("19"), "   Utilization: Not Available\n"));
}

}  // namespace
}  // namespace pexlo::components
