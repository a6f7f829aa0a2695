// Wi-Fi, Bluetooth, the wired adapters and the disks on the recorded Linux machines, and on small changes
// of them for each state the kernel and the tools can report.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <fmt/format.h>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/checks.h"
#include "diagnostics/components/console_mode.h"
#include "diagnostics/components/summaries.h"
#include "diagnostics/technical/technical.h"

namespace pexlo::components::linux_network_disks_test {
namespace {

using nlohmann::ordered_json;
using testing::has;
using testing::Machine;

// A recorded Linux machine with its parts merged in, so that a case can change one of its files.
ordered_json linux_machine(const std::string& name) {
    // Indexing a machine without an "include" key adds a null one, which the loop below walks zero
    // times, so a machine recorded in one piece also passes through here unchanged.
    auto recorded = testing::profile(name);
    // A copy, not a reference, because the key is erased on the next line while the loop still
    // needs the names. The key has to go since its parts are merged here, and the result must not
    // ask for them again.
    const auto parts = recorded["include"];
    recorded.erase("include");
    for (const auto& part : parts) {
        auto file = part.get<std::string>();
        // The name loses its last five characters, the length of ".json", because testing::profile
        // is called with bare names such as "linux-notebook".
        const auto piece = testing::profile(file.substr(0, file.size() - 5));
        for (const auto& [key, value] : piece.items()) {
            // Lists such as the commands are appended after the entries already there. Objects
            // such as the files are merged path by path, so when the main recording and a part
            // both hold a path, the part's content wins. A key the main recording lacks starts as
            // null and becomes a list or an object on the first write.
            if (value.is_array()) {
                for (const auto& item : value) recorded[key].push_back(item);
            } else {
                for (const auto& [path, content] : value.items()) recorded[key][path] = content;
            }
        }
    }
    return recorded;
}

// Removes every file, link and folder at or below the path.
void remove_paths(ordered_json& recorded, const std::string& prefix) {
    // The three kinds are separate maps from path to content. An interface has entries in more
    // than one of them, for example its operstate among the files and its driver among the links,
    // so clearing one kind would leave half an interface behind.
    for (const char* kind : {"files", "links", "directories"}) {
        // Without this test the index below would add a null entry for a kind the machine does not
        // have.
        if (!recorded.contains(kind)) continue;
        auto& entries = recorded[kind];
        // The iterator moves on only when nothing was erased, since erase already returns the
        // entry after the removed one. The end is read anew on each turn because erasing shifts
        // the entries of an ordered_json object.
        for (auto it = entries.begin(); it != entries.end();) {
            // The slash keeps neighbours whose names merely begin alike: removing
            // /sys/class/net/eth1 takes /sys/class/net/eth1/carrier with it but leaves
            // /sys/class/net/eth10. The equality covers a path that is itself a file, such as
            // /proc/net/wireless.
            if (it.key() == prefix || it.key().starts_with(prefix + "/"))
                it = entries.erase(it);
            else
                ++it;
        }
    }
}

// The recorded answer of a command, replacing any answer of the same argument vector; without an answer
// the program is missing.
void answer(ordered_json& recorded, const std::vector<std::string>& argv, std::optional<ordered_json> reply) {
    // Must be a list already: nlohmann's insert throws on a null value, so a machine recorded
    // without commands cannot be given an answer this way.
    auto& commands = recorded["commands"];
    for (auto it = commands.begin(); it != commands.end();) {
        // The whole vector has to be equal, word for word and in order. An entry without an argv
        // compares as null, which equals no vector, and so stays.
        if (it->value("argv", ordered_json()) == ordered_json(argv))
            it = commands.erase(it);
        else
            ++it;
    }
    // Ends with this one vector unanswered. Answers of the same program to other arguments stay;
    // remove_program is the one that takes them all.
    if (!reply) return;
    (*reply)["argv"] = argv;
    // The new answer goes ahead of the entries that are left. The reply was passed by value, so
    // writing argv into it does not alter the table of cases it came from.
    commands.insert(commands.begin(), *reply);
}

// Drops the answers of a program whatever its arguments, which is how a machine without the
// package is made: removing "smartctl" on the desktop takes the answers for /dev/sda and /dev/sdb
// alike.
void remove_program(ordered_json& recorded, const std::string& program) {
    auto& commands = recorded["commands"];
    for (auto it = commands.begin(); it != commands.end();) {
        const auto argv = it->value("argv", ordered_json::array());
        // The empty test comes first because argv is const, and indexing an empty const array is
        // undefined in nlohmann's library. An entry without an argv gets the empty default and is
        // kept.
        if (!argv.empty() && argv[0] == program)
            it = commands.erase(it);
        else
            ++it;
    }
}

// Has to match the recorded command exactly. With one word different, answer() would find nothing
// to replace and the recorded reply would stay in place beside the new one.
const std::vector<std::string> IW_LINK = {"iw", "dev", "wlp0s20f3", "link"};
// Terse output gives one row per network with these five fields in this order, parted by colons.
// The rows made up in the signal test follow the same order.
const std::vector<std::string> NMCLI = {
    "nmcli", "-t", "-f", "ACTIVE,SSID,SIGNAL,RATE,DEVICE", "device", "wifi", "list", "--rescan", "no"};

// The value of the summary's status row.
std::string summary_status(const std::string& key, const std::string& printed) {
    // The printed text of a check is the only input, so a test can also pass text it wrote itself
    // or the joined output of two checks.
    const auto fragment = format_diagnostic_output(key, printed);
    const std::string label = "\U0001F4C8 Status";
    auto at = fragment.find(label);
    // The returned text equals no expected status, so the comparison in the test fails and its
    // message shows the whole fragment.
    if (at == std::string::npos) return "<no status in " + fragment + ">";
    at += label.size();
    while (fragment.compare(at, 6, "&nbsp;") == 0) at += 6;
    // Past the label and its padding, two more characters separate it from the value.
    at += 2;
    // The value ends at the next line break tag. If there is none, the count becomes larger than
    // the text and substr returns the rest of the fragment.
    return fragment.substr(at, fragment.find("<br>", at) - at);
}

// Gives the status and its detail as a pair, without printed text. No machine is passed in, so a
// Machine has to be alive in the calling scope for the answer to come from a recording.
Verdict quick(const char* option) {
    return run_diagnostic_silent(option, "");
}

// --- Wi-Fi ---------------------------------------------------------------------------------------

TEST(LinuxWifi, RecordedMachines) {
    {
        // The inner block ends the notebook's Machine before the desktop's is made, so the quick
        // check inside it answers for the notebook.
        Machine machine("linux-notebook");
        // The whole text is compared here, where later cases compare only its start. The two
        // signal lines agree with each other: 2 x (-58 + 100) = 84.
        const auto printed = machine.run("3");
        EXPECT_EQ(
            printed,
            "\u2713 WiFi: Connected\n   wlp0s20f3 (iwlwifi)\n\n   Network: Lindenhof-5G\n   Signal: 84%\n"
            "   Signal Level: -58 dBm\n   Access Point: 02:00:5e:10:00:01\n   Transmit Rate: 780.0 MBit/s\n"
            "   IPv4 Address: 192.0.2.41\n");
        EXPECT_EQ(summary_status("wifi", printed), "\u2705 Excellent");
        // The quick check condenses the same reading into one detail line, with the name and the
        // percentage but without the level in dBm.
        EXPECT_EQ(quick("3"), (Verdict{"Connected", "Network: Lindenhof-5G, Signal: 84%"}));
    }
    Machine machine("linux-desktop");
    const auto printed = machine.run("3");
    EXPECT_EQ(printed,
              "\u26a0 WiFi: Not Found\n   No Wi-Fi adapter in /sys/class/net\n   \u2192 This computer has no "
              "Wi-Fi adapter, or its driver is not loaded (see lspci, lsusb and dmesg)\n\n");
    EXPECT_EQ(summary_status("wifi", printed), "\u26a0\ufe0f Not Found");
    // The advice has to survive the formatting too, not just the status, because it names the
    // tools that tell a missing adapter from a missing driver.
    EXPECT_TRUE(has(format_diagnostic_output("wifi", printed), "lspci, lsusb and dmesg"));
    EXPECT_EQ(quick("3"), (Verdict{"Not Found", "No Wi-Fi adapter found"}));
}

// A level in dBm becomes a percentage as 2 x (dBm + 100), held between 0 and 100: -65 gives 70,
// -75 gives 50, -42 would give 116 and is cut to 100, -104 would give -8 and is raised to 0. A
// percentage from nmcli is taken as it is and has no level line.
TEST(LinuxWifi, SignalFromIwInDbmOrFromNmcliInPercent) {
    struct Case {
        std::optional<int> iw_dbm;  // else iw is missing and nmcli answers
        // Read only when iw_dbm is empty; the rows that set a level leave it at 0.
        int nmcli_percent;
        const char* signal_lines;
        const char* status;
    };
    // The percentages sit on the edges of the ratings: 70 is still Excellent and 69 is Good, 50 is
    // still Good and 49 is Fair, and 29 is Poor. The two sources are mixed on purpose of the
    // edges, since odd percentages cannot come from a whole dBm value.
    const Case cases[] = {
        {-65, 0, "   Signal: 70%\n   Signal Level: -65 dBm\n", "\u2705 Excellent"},
        {std::nullopt, 69, "   Signal: 69%\n", "\u2705 Good"},
        {-75, 0, "   Signal: 50%\n   Signal Level: -75 dBm\n", "\u2705 Good"},
        {std::nullopt, 49, "   Signal: 49%\n", "\u26a0\ufe0f Fair"},
        {std::nullopt, 29, "   Signal: 29%\n", "\u26a0\ufe0f Poor"},
        // the mapping's ends: -50 dBm and stronger is full, -100 dBm and weaker nothing
        {-42, 0, "   Signal: 100%\n   Signal Level: -42 dBm\n", "\u2705 Excellent"},
        {-104, 0, "   Signal: 0%\n   Signal Level: -104 dBm\n", "\u2705 OK"},
    };
    for (const auto& c : cases) {
        // Loaded afresh for each case, so that no change leaks into the next one.
        auto recorded = linux_machine("linux-notebook");
        if (c.iw_dbm) {
            // Only the signal line varies. The recorded nmcli answer stays in place, with its 84%,
            // so these cases also show that the level from iw is preferred.
            answer(recorded, IW_LINK,
                   ordered_json{{"stdout",
                                 {"Connected to 02:00:5e:10:00:01 (on wlp0s20f3)", "\tSSID: Lindenhof-5G",
                                  fmt::format("\tsignal: {} dBm", *c.iw_dbm)}}});
        } else {
            // The recorded /proc/net/wireless is left alone and still says -58 dBm, or 84%.
            // Expecting 69, 49 or 29 therefore shows that nmcli's figure comes before the kernel's
            // table.
            answer(recorded, IW_LINK, std::nullopt);
            // The inactive network stands first and is stronger, so a reader that took the first
            // row would report 90%. Both names hold an escaped colon; splitting at it would shift
            // the later fields and put "5G" where the signal belongs.
            answer(
                recorded, NMCLI,
                ordered_json{{"stdout",
                              {"no:Nachbar\\:Gast:90:54 Mbit/s:wlp0s20f3",
                               fmt::format("yes:Lindenhof\\:5G:{}:270 Mbit/s:wlp0s20f3", c.nmcli_percent)}}});
        }
        // Built after the changes, since the record is handed over at this point.
        Machine machine(recorded);
        const auto printed = machine.run("3");
        SCOPED_TRACE(printed);
        EXPECT_TRUE(has(printed, c.signal_lines));
        EXPECT_EQ(summary_status("wifi", printed), c.status);
        // nmcli escapes the colon inside a name; the active network is the one reported
        EXPECT_TRUE(has(printed, c.iw_dbm ? "   Network: Lindenhof-5G\n" : "   Network: Lindenhof:5G\n"));
    }
}

// Covers the ways a connection can be absent or only partly known. Three outcomes must stay apart:
// a state that was read and is bad, hardware that is not there, and a reading that could not be
// made, which is reported as not checked with its reason.
TEST(LinuxWifi, DownSwitchedOffOrWithoutTools) {
    struct Case {
        const char* what;
        // Edits the case's own copy of the notebook before the Machine is built from it.
        std::function<void(ordered_json&)> change;
        const char* expected;  // the start of the printed text
        Verdict verdict;
    };
    // Changes only the kernel's files. The recorded iw answer still begins with "Connected to", so
    // expecting Disconnected shows that the kernel's state decides and the tool's answer is not
    // enough.
    const auto down = [](ordered_json& r) {
        r["files"]["/sys/class/net/wlp0s20f3/operstate"] = "down\n";
        r["files"]["/sys/class/net/wlp0s20f3/carrier"] = "0\n";
    };
    // The lambdas that call down capture it by reference, which holds because the table and down
    // live in the same function.
    const Case cases[] = {
        {"not associated",
         down,
         "\u2717 WiFi: Disconnected\n   wlp0s20f3 (iwlwifi) is not connected\n   \u2192 Connect to a "
         "wireless network "
         "(nmcli device wifi connect <network name>)\n\n",
         {"Disconnected", "Not connected to any network"}},
        {"soft-blocked",
         [&](ordered_json& r) {
             // The link is down as in the case before; the switch is the one difference, and it
             // turns the advice from joining a network to unblocking the radio.
             down(r);
             r["files"]["/sys/class/rfkill/rfkill0/soft"] = "1\n";
         },
         "\u2717 WiFi: Disconnected\n   wlp0s20f3 (iwlwifi): Wi-Fi is switched off (soft-blocked by rfkill)\n"
         "   \u2192 Turn Wi-Fi on: rfkill unblock wifi (or nmcli radio wifi on)\n\n",
         {"Disconnected", "Wi-Fi is switched off (soft-blocked by rfkill)"}},
        {"a platform switch hard-blocks every radio",
         [&](ordered_json& r) {
             // The adapter's own switch, rfkill0, stays unblocked. The blocking one has another
             // name and shares only the type wlan, so a search by the adapter's name alone would
             // miss it. One blocked switch of the type is enough.
             down(r);
             r["files"]["/sys/class/rfkill/rfkill7/type"] = "wlan\n";
             r["files"]["/sys/class/rfkill/rfkill7/name"] = "halvard-wlan\n";
             r["files"]["/sys/class/rfkill/rfkill7/soft"] = "0\n";
             // A hard block cannot be lifted by software, which is why the expected advice points
             // to a key and not to rfkill unblock.
             r["files"]["/sys/class/rfkill/rfkill7/hard"] = "1\n";
         },
         "\u2717 WiFi: Disconnected\n   wlp0s20f3 (iwlwifi): Wi-Fi is switched off (hard-blocked by a "
         "hardware switch "
         "or key)\n   \u2192 Turn Wi-Fi on with the wireless switch or key of this computer\n\n",
         {"Disconnected", "Wi-Fi is switched off (hard-blocked by a hardware switch or key)"}},
        {"neither iw nor nmcli: the signal from /proc/net/wireless, the name not checked",
         [](ordered_json& r) {
             // With both tools gone the kernel's table still gives -58 dBm, hence 84%, but nothing
             // gives the network name. The connection is reported as working and only the name as
             // not checked.
             remove_program(r, "iw");
             remove_program(r, "nmcli");
         },
         "\u2713 WiFi: Connected\n   wlp0s20f3 (iwlwifi)\n\n   Signal: 84%\n   Signal Level: -58 dBm\n"
         "   IPv4 Address: 192.0.2.41\n\u2298 WiFi Network: Not checked: iw is not installed\n"
         "   \u2192 Install the iw package (sudo apt install iw), then run the check again\n\n",
         {"Connected", "wlp0s20f3 is connected; the network name is not checked"}},
        {"neither tool, and a driver that gives its level in its own units: no signal",
         [](ordered_json& r) {
             remove_program(r, "iw");
             remove_program(r, "nmcli");
             // The level is 198 without a minus sign, so it is no dBm value. Put through the
             // mapping it would give 2 x (198 + 100) = 596, cut to 100%, a perfect signal out of a
             // meaningless figure. The signal lines have to be left out instead.
             r["files"]["/proc/net/wireless"] =
                 "Inter-| sta-|\n face | tus |\nwlp0s20f3: 0000   52.  198.  0  0\n";
         },
         "\u2713 WiFi: Connected\n   wlp0s20f3 (iwlwifi)\n\n   IPv4 Address: 192.0.2.41\n"
         "\u2298 WiFi Network: Not checked: iw is not installed\n",
         {"Connected", "wlp0s20f3 is connected; the network name is not checked"}},
        {"iw fails and nmcli finds NetworkManager stopped",
         [](ordered_json& r) {
             // Installed but failing is told apart from missing: the reason quotes the tool's
             // error and there is no advice to install it. The exit code fits the message, since
             // -16 in eight bits is 240.
             answer(r, IW_LINK,
                    ordered_json{{"stderr", "command failed: Device or resource busy (-16)"},
                                 {"exit_code", 240}});
             // With the second source failing as well, the reason shown is still iw's, and the
             // signal falls back to /proc/net/wireless.
             answer(r, NMCLI,
                    ordered_json{{"stderr", "Error: NetworkManager is not running."}, {"exit_code", 8}});
         },
         "\u2713 WiFi: Connected\n   wlp0s20f3 (iwlwifi)\n\n   Signal: 84%\n   Signal Level: -58 dBm\n"
         "   IPv4 Address: 192.0.2.41\n\u2298 WiFi Network: Not checked: iw could not read the link of "
         "wlp0s20f3: "
         "command failed: Device or resource busy (-16)\n",
         {"Connected", "wlp0s20f3 is connected; the network name is not checked"}},
        {"no wireless interface: no hardware, though iw is installed",
         [](ordered_json& r) {
             // The rfkill switches and the tools' answers stay, so leftovers of a radio must not
             // count as an adapter; only an interface in /sys/class/net does.
             remove_paths(r, "/sys/class/net/wlp0s20f3");
             remove_paths(r, "/proc/net/wireless");
         },
         "\u26a0 WiFi: Not Found\n   No Wi-Fi adapter in /sys/class/net\n",
         {"Not Found", "No Wi-Fi adapter found"}},
        {"no /sys to read",
         [](ordered_json& r) {
             // The metrics are copied into the new object before it replaces the old one, so
             // reading r on the right-hand side is sound. With no /sys the absence of an adapter
             // cannot be concluded, hence not checked and not Not Found.
             r = {{"os", "linux"}, {"metrics", r["metrics"]}};
         },
         "\u2298 WiFi: Not checked: cannot read /sys (sysfs is not mounted)\n",
         {"Not checked: cannot read /sys (sysfs is not mounted)",
          "Run the check on a system with sysfs mounted at /sys"}},
    };
    // Only the start of the text is compared, so that a case lists just the lines it is about. The
    // quick check runs on the same Machine and has to reach the same conclusion.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto recorded = linux_machine("linux-notebook");
        c.change(recorded);
        Machine machine(recorded);
        const auto printed = machine.run("3");
        EXPECT_TRUE(printed.starts_with(c.expected)) << printed;
        EXPECT_EQ(quick("3"), c.verdict);
    }
    // the summary of a Wi-Fi that is down, and of a link whose name was not read
    auto recorded = linux_machine("linux-notebook");
    down(recorded);
    Machine machine(recorded);
    EXPECT_EQ(summary_status("wifi", machine.run("3")), "\u26a0\ufe0f Disconnected");
    // Written by hand, so this tests the summary's reading of the text apart from the check that
    // prints it. A signal of 84% alone would be rated Excellent; the unread name has to keep it
    // from that.
    const std::string partly =
        "\u2713 WiFi: Connected\n   wlp0s20f3 (iwlwifi)\n\n   Signal: 84%\n"
        "\u2298 WiFi Network: Not checked: iw is not installed\n\n";
    EXPECT_TRUE(has(summary_status("wifi", partly), "Partly checked")) << summary_status("wifi", partly);
}

// --- Bluetooth -----------------------------------------------------------------------------------

TEST(LinuxBluetooth, PresentBlockedAndAbsent) {
    // Holds no verdict, because the loop compares the quick check with the printed text itself.
    struct Case {
        const char* what;
        const char* machine;
        std::function<void(ordered_json&)> change;
        const char* expected;
        const char* summary;
    };
    // The adapter's switch is rfkill1 and the Wi-Fi's is rfkill0, so the same change to a
    // different number must give a different result. A blocked adapter is a warning, since it can
    // be switched on again, while a missing one is Not Found.
    const Case cases[] = {
        {"the notebook's adapter", "linux-notebook", [](ordered_json&) {},
         "\u2713 Bluetooth: OK\n   Found 1 device(s)\n\n   hci0 (btusb): on\n", "\u2705 OK"},
        {"soft-blocked", "linux-notebook",
         [](ordered_json& r) { r["files"]["/sys/class/rfkill/rfkill1/soft"] = "1\n"; },
         "\u26a0 Bluetooth: Warning\n   hci0 (btusb) is switched off (soft-blocked by rfkill)\n"
         "   \u2192 Turn Bluetooth on: rfkill unblock bluetooth\n\n   hci0 (btusb): switched off "
         "(soft-blocked by rfkill)\n",
         "\u26a0\ufe0f Switched off"},
        {"hard-blocked", "linux-notebook",
         [](ordered_json& r) { r["files"]["/sys/class/rfkill/rfkill1/hard"] = "1\n"; },
         "\u26a0 Bluetooth: Warning\n   hci0 (btusb) is switched off (hard-blocked by a hardware switch or "
         "key)\n"
         "   \u2192 Turn Bluetooth on with the wireless switch or key of this computer\n\n",
         "\u26a0\ufe0f Switched off"},
        {"a Wi-Fi switch does not block Bluetooth", "linux-notebook",
         [](ordered_json& r) { r["files"]["/sys/class/rfkill/rfkill0/soft"] = "1\n"; },
         "\u2713 Bluetooth: OK\n   Found 1 device(s)\n", "\u2705 OK"},
        {"a second adapter that works beside a blocked one", "linux-notebook",
         [](ordered_json& r) {
             // Both adapters are listed but one is counted: the blocked hci0 does not raise a
             // warning as long as another adapter works.
             r["files"]["/sys/class/rfkill/rfkill1/soft"] = "1\n";
             // The driver link is all that is recorded for hci1. No switch belongs to it, and
             // without a switch it counts as on.
             r["links"]["/sys/class/bluetooth/hci1/device/driver"] =
                 "../../../../../../bus/usb/drivers/btusb";
             r["files"]["/sys/class/bluetooth/hci1:11/type"] = "ACL\n";  // a connection, no adapter
         },
         "\u2713 Bluetooth: OK\n   Found 1 device(s)\n\n   hci0 (btusb): switched off (soft-blocked by "
         "rfkill)\n"
         "   hci1 (btusb): on\n",
         "\u2705 OK"},
        {"the desktop has none", "linux-desktop", [](ordered_json&) {},
         "\u26a0 Bluetooth: Not Found\n   No Bluetooth adapter in /sys/class/bluetooth\n   \u2192 No "
         "Bluetooth hardware "
         "detected\n\n",
         "\U0001F534 Not Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto recorded = linux_machine(c.machine);
        c.change(recorded);
        Machine machine(recorded);
        const auto printed = machine.run("4");
        EXPECT_TRUE(printed.starts_with(c.expected)) << printed;
        EXPECT_EQ(summary_status("bluetooth", printed), c.summary);
        // Status and detail have to stand in the printed text as its first line's end and the
        // indented line after it. For the notebook that is "OK" followed by "Found 1 device(s)". A
        // quick check that drifted from the full one would fail here.
        const auto verdict = quick("4");
        EXPECT_TRUE(has(printed, verdict.first + "\n   " + verdict.second + "\n"))
            << verdict.first << " / " << verdict.second;
    }
}

// --- Wired adapters ------------------------------------------------------------------------------

TEST(LinuxNetworkAdapter, LinkUpDownDisabledAndAbsent) {
    // Each case is checked in three places that have to agree: the printed text, the quick check
    // and the summary. The last has its own wording, such as "Working" for Connected.
    struct Case {
        const char* what;
        const char* machine;
        std::function<void(ordered_json&)> change;
        const char* expected;
        Verdict verdict;
        const char* summary;
    };
    // Leaves the flags alone, so the interface is still enabled and the missing carrier is what
    // tells of the cable. The speed of -1 is what the kernel gives for an unknown speed and must
    // not be printed as one.
    const auto unplug = [](ordered_json& r) {
        r["files"]["/sys/class/net/enp5s0/operstate"] = "down\n";
        r["files"]["/sys/class/net/enp5s0/carrier"] = "0\n";
        r["files"]["/sys/class/net/enp5s0/speed"] = "-1\n";
    };
    const Case cases[] = {
        {"the desktop's link",
         "linux-desktop",
         [](ordered_json&) {},
         "\u2713 Network Adapter: Connected\n   enp5s0 (r8169) - 1 Gbps\n\n   MAC Address: "
         "02:00:5e:20:00:23\n"
         "   IPv4 Address: 198.51.100.23\n",
         {"Connected", "Ethernet connection active"},
         "\u2705 Working"},
        {"2.5 Gb/s with receive errors",
         "linux-desktop",
         [](ordered_json& r) {
             // The kernel gives megabits per second: 2500 is printed as 2.5 Gbps and the recorded
             // 1000 as 1 Gbps, without a needless decimal.
             r["files"]["/sys/class/net/enp5s0/speed"] = "2500\n";
             // One counter above zero is enough for the error line, which then names both
             // directions. The errors do not change the status.
             r["files"]["/sys/class/net/enp5s0/statistics/rx_errors"] = "17\n";
         },
         "\u2713 Network Adapter: Connected\n   enp5s0 (r8169) - 2.5 Gbps\n\n   MAC Address: "
         "02:00:5e:20:00:23\n"
         "   IPv4 Address: 198.51.100.23\n   Errors: 17 received, 0 sent\n",
         {"Connected", "Ethernet connection active"},
         "\u2705 Working"},
        {"cable unplugged",
         "linux-desktop",
         unplug,
         "\u2717 Network Adapter: Disconnected\n   enp5s0 (r8169) - Cable unplugged\n   \u2192 Check network "
         "cable "
         "connection (ip link show enp5s0 tells when the link is up)\n\n",
         {"Disconnected", "Cable unplugged"},
         "\U0001F534 Error"},
        {"brought down",
         "linux-desktop",
         [](ordered_json& r) {
             r["files"]["/sys/class/net/enp5s0/operstate"] = "down\n";
             // Bit 0 of the flags is IFF_UP. It is clear in 0x1002 and set in 0x1003, and this
             // separates a disabled adapter from one without a cable, as operstate is "down" in
             // both.
             r["files"]["/sys/class/net/enp5s0/flags"] = "0x1002\n";
             // The kernel refuses to read the carrier of an interface that is down. The error
             // object stands for that failed read, and it must not hide the verdict the flags
             // give.
             r["files"]["/sys/class/net/enp5s0/carrier"] = {{"error", "Invalid argument"}};
         },
         "\u2717 Network Adapter: Disabled\n   enp5s0 (r8169) - Adapter disabled\n   \u2192 Bring it up: "
         "sudo ip link "
         "set enp5s0 up (or nmcli device connect enp5s0)\n\n",
         {"Disabled", "Ethernet adapter disabled"},
         "\u26a0\ufe0f Disabled"},
        {"an unplugged port beside the notebook's Wi-Fi",
         "linux-notebook",
         [&](ordered_json& r) {
             // Builds the least that makes a wired port on a machine without one: type 1 for
             // Ethernet, flags with IFF_UP set, and a driver link that shows real hardware.
             // Because the Wi-Fi is connected, the empty port is Not In Use and not an error.
             r["files"]["/sys/class/net/enp5s0/type"] = "1\n";
             r["files"]["/sys/class/net/enp5s0/flags"] = "0x1003\n";
             r["links"]["/sys/class/net/enp5s0/device/driver"] = "../../../../bus/pci/drivers/r8169";
             unplug(r);
         },
         "\u26a0 Network Adapter: Not In Use\n   enp5s0 (r8169) - Cable unplugged; Wi-Fi is connected\n\n",
         {"Not In Use", "Cable unplugged; Wi-Fi is connected"},
         "\u2139\ufe0f Not in use"},
        {"the notebook has no port: loopback and Wi-Fi are no wired adapter",
         "linux-notebook",
         [](ordered_json&) {},
         "\u26a0 Network Adapter: Not Present\n   No wired Ethernet adapter present on this system\n",
         {"Not Present", "No wired Ethernet adapter present"},
         "\u2139\ufe0f No wired Ethernet port"},
        {"a bridge is virtual",
         "linux-notebook",
         [](ordered_json& r) {
             // Type 1 and a state of "up" would pass for a working Ethernet port. The type does
             // not settle it, as the notebook's Wi-Fi has type 1 too; the bridge folder and the
             // lack of a device link are what set br0 apart.
             r["files"]["/sys/class/net/br0/type"] = "1\n";
             r["files"]["/sys/class/net/br0/operstate"] = "up\n";
             r["directories"]["/sys/class/net/br0/bridge"] = ordered_json::array();
         },
         "\u26a0 Network Adapter: Not Present\n",
         {"Not Present", "No wired Ethernet adapter present"},
         "\u2139\ufe0f No wired Ethernet port"},
    };
    // The text, the quick check and the summary are all taken from one Machine, so a difference
    // between them comes from the code and not from the data.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto recorded = linux_machine(c.machine);
        c.change(recorded);
        Machine machine(recorded);
        const auto printed = machine.run("16");
        EXPECT_TRUE(printed.starts_with(c.expected)) << printed;
        EXPECT_EQ(quick("16"), c.verdict);
        EXPECT_EQ(summary_status("network", printed), c.summary);
    }
    // the summary's advice names Linux's tools, not the Windows ones, for a disabled and an unplugged port
    for (const auto& [flags, advice] : std::vector<std::pair<std::string, std::string>>{
             {"0x1002", "sudo ip link set &lt;name&gt; up"}, {"0x1003", "dmesg"}}) {
        auto recorded = linux_machine("linux-desktop");
        // Does not clash with unplug, which leaves the flags alone. The carrier reads "0" in both
        // runs, so the flags are the only difference: 0x1002 has to lead to the advice for a
        // disabled port, 0x1003 to that for a missing link.
        recorded["files"]["/sys/class/net/enp5s0/flags"] = flags;
        unplug(recorded);
        Machine machine(recorded);
        const auto fragment = format_diagnostic_output("network", machine.run("16"));
        // The fragment is HTML, so the placeholder is expected with its angle brackets escaped;
        // unescaped, a browser would take it for a tag.
        EXPECT_TRUE(has(fragment, advice)) << fragment;
        EXPECT_FALSE(has(fragment, "Device Manager")) << fragment;
    }
}

// --- Disks ---------------------------------------------------------------------------------------

const std::vector<std::string> SMART_SDB = {"smartctl", "-j", "-a", "/dev/sdb"};
// Like the vector for /dev/sdb, it has to equal the recorded command word for word, so that
// answer() replaces the recorded reply.
const std::vector<std::string> SMART_NVME = {"smartctl", "-j", "-a", "/dev/nvme0n1"};

// Option 5 is the HDD check and option 6 the SSD check. The notebook has just an NVMe drive; the
// desktop has one of each kind, with the HDD failing, so the two checks have to come to different
// results on one machine.
TEST(LinuxDisks, RecordedMachines) {
    {
        Machine machine("linux-notebook");
        // Sizes are in units of 2^30 bytes: the drive's 512110190592 bytes come to 476.9 and are
        // printed as 477GB.
        const auto ssd = machine.run("6");
        EXPECT_TRUE(
            ssd.starts_with("\u2713 SSD Drive: Healthy\n   Corvane CN-512 NVMe SSD (/dev/nvme0n1) - 477GB\n\n"
                            "   Serial: CVN512A0000417\n   Firmware: 2.1.0\n   Interface: NVMe\n"
                            "   SMART Status: passed\n   Power-On Hours: 2140\n"))
            << ssd;
        // every mounted file system, with the figures df shows (the percentage of the space a user can fill)
        EXPECT_TRUE(has(ssd,
                        "\nPartition Usage:\n\u2713 Partition / (/dev/nvme0n1p2): Normal\n"
                        "   196.5GB used of 467.9GB, 248.0GB free (44.2%)\n"
                        "\u2713 Partition /boot/efi (/dev/nvme0n1p1): Normal\n   5.9MB used of 511.0MB, "
                        "505.1MB free (1.1%)\n"))
            << ssd;
        EXPECT_TRUE(machine.run("5").starts_with(
            "\u26a0 HDD Drive: Not Present\n   No HDD installed (system uses SSD)\n"));
        EXPECT_EQ(quick("6"), (Verdict{"Healthy", "Corvane CN-512 NVMe SSD (/dev/nvme0n1) - 477GB"}));
        EXPECT_EQ(quick("5"), (Verdict{"Not Present", "No HDD installed (system uses SSD)"}));
        // The summary takes the text of both checks at once. The missing HDD must not pull the
        // status down when the SSD is healthy.
        EXPECT_EQ(summary_status("disk", machine.run("5") + ssd), "\u2705 Healthy");
    }
    Machine machine("linux-desktop");
    const auto hdd = machine.run("5");
    EXPECT_TRUE(hdd.starts_with(
        "\u2717 HDD Drive: Critical\n   Brightmoor BH4000 HDD (/dev/sdb) - 3726GB\n"
        "   \u2192 Backup data immediately: the drive reports that it is failing (sudo smartctl "
        "-a /dev/sdb)\n\n"))
        << hdd;
    EXPECT_TRUE(has(hdd,
                    "   SMART Status: FAILED\n   Power-On Hours: 38211\n   Temperature: 41\u00b0C\n"
                    "   Reallocated Sectors: 1288\n   Pending Sectors: 48\n"))
        << hdd;
    // The percentage is 3373.1 / (3373.1 + 110.0) = 96.8. Divided by the full 3666.4GB it would be
    // 92.0, because the space reserved by the file system counts as neither used nor free.
    EXPECT_TRUE(
        has(hdd,
            "\u2717 Partition /srv/archive (/dev/sdb1): Critical\n   3373.1GB used of 3666.4GB, 110.0GB free "
            "(96.8%)\n   \u2192 Free up space immediately\n"))
        << hdd;
    const auto ssd = machine.run("6");
    EXPECT_TRUE(
        ssd.starts_with("\u2713 SSD Drive: Healthy\n   Corvane CS-1T SATA SSD (/dev/sda) - 932GB\n\n"
                        "   Serial: CVS1T0000B2231\n   Firmware: SVT02B6Q\n   Interface: SATA\n"))
        << ssd;
    EXPECT_FALSE(has(hdd + ssd, "sr0")) << "the optical drive is no HDD or SSD";
    // The quick check names the drive and leaves the advice to the full check.
    EXPECT_EQ(quick("5"), (Verdict{"Critical", "Brightmoor BH4000 HDD (/dev/sdb) - 3726GB"}));
    const auto summary = format_diagnostic_output("disk", hdd + ssd);
    EXPECT_TRUE(has(summary, "2 (1 SSD, 1 HDD)")) << summary;
    // The worst drive sets the status of the summary, though the SSD beside it is healthy.
    EXPECT_EQ(summary_status("disk", hdd + ssd), "\U0001F534 Critical");
}

// The recorded answer for /dev/sdb is a failing drive, and each case replaces it. What matters is
// that a health that was not read, or that the drive does not offer, is never turned into a good
// or a bad one.
TEST(LinuxDisks, HealthFromSmartctl) {
    struct Case {
        const char* what;
        std::optional<ordered_json> reply;  // smartctl's answer for /dev/sdb; none: smartctl is missing
        const char* expected;
        const char* verdict;
    };
    // The JSON goes in as the text smartctl would print, so the check has to parse it, and invalid
    // JSON can be given in the same way.
    const auto report = [](const char* json, int exit_code = 0) {
        return ordered_json{{"stdout", json}, {"exit_code", exit_code}};
    };
    // The exit code alone does not decide. Codes 1 and 2 come with no health data and lead to not
    // checked, while code 4 comes with a readable report that says SMART is off, which is Unknown.
    // An overall "passed" does not settle it either: 8 pending sectors under id 197 turn it into a
    // warning, where a count of 0 under id 5 adds nothing.
    const Case cases[] = {
        {"smartctl is not installed", std::nullopt,
         "\u2298 HDD Drive: Not checked: smartctl is not installed\n   Brightmoor BH4000 HDD (/dev/sdb) - "
         "3726GB\n"
         "   \u2192 Install the smartmontools package (sudo apt install smartmontools), then run the check "
         "again\n\n",
         "Not checked: smartctl is not installed"},
        {"not permitted without root",
         report(
             R"({"smartctl": {"messages": [{"string": "Smartctl open device: /dev/sdb failed: Permission denied",
                    "severity": "error"}], "exit_status": 2}})",
             2),
         "\u2298 HDD Drive: Not checked: reading SMART data of /dev/sdb needs root\n"
         "   Brightmoor BH4000 HDD (/dev/sdb) - 3726GB\n   \u2192 Run the check again as root (with sudo), "
         "or: sudo "
         "smartctl -a /dev/sdb\n\n",
         "Not checked: reading SMART data of /dev/sdb needs root"},
        {"a device smartctl cannot open",
         report(
             R"({"smartctl": {"messages": [{"string": "/dev/sdb: Unable to detect device type", "severity": "error"}],
                    "exit_status": 1}})",
             1),
         "\u2298 HDD Drive: Not checked: smartctl could not read /dev/sdb: /dev/sdb: Unable to detect device "
         "type\n",
         "Not checked: smartctl could not read /dev/sdb: /dev/sdb: Unable to detect device type"},
        {"an old smartctl without JSON", report("=======> UNRECOGNIZED OPTION: j", 1),
         "\u2298 HDD Drive: Not checked: smartctl answered no JSON (smartmontools 7.0 or newer is needed)\n",
         "Not checked: smartctl answered no JSON (smartmontools 7.0 or newer is needed)"},
        {"SMART switched off", report(R"({"smart_support": {"available": true, "enabled": false}})", 4),
         "\u26a0 HDD Drive: Unknown\n   Brightmoor BH4000 HDD (/dev/sdb) - 3726GB\n"
         "   \u2192 SMART is switched off on this drive: sudo smartctl -s on /dev/sdb\n\n",
         "Unknown"},
        {"no SMART at all", report(R"({"device": {"name": "/dev/sdb"}})"),
         "\u26a0 HDD Drive: Unknown\n   Brightmoor BH4000 HDD (/dev/sdb) - 3726GB\n"
         "   \u2192 The drive does not report its health to the system\n\n",
         "Unknown"},
        {"passed, with pending sectors",
         report(R"({"smart_status": {"passed": true}, "ata_smart_attributes": {"table": [
                      {"id": 5, "raw": {"value": 0}}, {"id": 197, "raw": {"value": 8}}]}})"),
         "\u26a0 HDD Drive: Warning\n   Brightmoor BH4000 HDD (/dev/sdb) - 3726GB\n"
         "   \u2192 Monitor disk health regularly: 8 pending sectors (sudo smartctl -a /dev/sdb)\n\n",
         "Warning"},
        {"passed and clean",
         report(R"({"smart_status": {"passed": true}, "serial_number": "BMH4K0000C7790"})"),
         "\u2713 HDD Drive: Healthy\n   Brightmoor BH4000 HDD (/dev/sdb) - 3726GB\n\n   Serial: "
         "BMH4K0000C7790\n",
         "Healthy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taking smartctl away affects the SSD as well, but the loop asks for the HDD check only,
        // so that does not show here.
        auto recorded = linux_machine("linux-desktop");
        if (c.reply)
            answer(recorded, SMART_SDB, c.reply);
        else
            remove_program(recorded, "smartctl");
        Machine machine(recorded);
        const auto printed = machine.run("5");
        EXPECT_TRUE(printed.starts_with(c.expected)) << printed;
        // Only the status is compared; the detail differs by case, being the drive for a health
        // that was read and the advice for one that was not.
        EXPECT_EQ(quick("5").first, c.verdict);
        // a drive whose health was not read is never critical, in the check or in its summary
        if (std::string(c.verdict) != "Healthy" && std::string(c.verdict) != "Warning") {
            // What is left after the condition is Unknown and the not checked cases. The summary
            // may show neither the red status nor the green tick for them.
            EXPECT_FALSE(has(summary_status("disk", printed), "Critical"));
            EXPECT_FALSE(has(summary_status("disk", printed), "\u2705"));
        }
    }
}

TEST(LinuxDisks, TheQuickCheckNamesTheWorstDrive) {
    // a second HDD beside the failing one, in each health; a drive not read ranks above a healthy one
    struct Case {
        // An empty value becomes the refusal without root in the loop below.
        std::optional<ordered_json> sdb;  // none: not readable
        const char* sdc;
        Verdict verdict;
    };
    // No model is recorded for this drive, so its line is just the path and the size.
    const std::string sdc_line = "/dev/sdc - 932GB";
    // Together the rows give the order: a warning outranks a drive not checked, which outranks a
    // healthy one, and Unknown outranks healthy too. Between two healthy drives the first,
    // /dev/sdb, is named. For a drive not checked the detail is the advice in place of the drive.
    const Case cases[] = {
        {std::nullopt,
         R"({"smart_status": {"passed": true}})",
         {"Not checked: reading SMART data of /dev/sdb needs root",
          "Run the check again as root (with sudo), or: sudo smartctl -a /dev/sdb"}},
        {std::nullopt,
         R"({"smart_status": {"passed": true}, "ata_smart_attributes": {"table": [{"id": 5, "raw": {"value": 2}}]}})",
         {"Warning", sdc_line}},
        {ordered_json{{"stdout", R"({"smart_status": {"passed": true}})"}},
         R"({"device": {}})",
         {"Unknown", sdc_line}},
        {ordered_json{{"stdout", R"({"smart_status": {"passed": true}})"}},
         R"({"smart_status": {"passed": true}})",
         {"Healthy", "Brightmoor BH4000 HDD (/dev/sdb) - 3726GB"}},
    };
    for (const auto& c : cases) {
        auto recorded = linux_machine("linux-desktop");
        answer(recorded, SMART_SDB,
               c.sdb.value_or(ordered_json{
                   {"stdout", R"({"smartctl": {"messages": [{"string": "Permission denied"}]}})"},
                   {"exit_code", 2}}));
        // The kernel counts in sectors of 512 bytes: 1953525168 x 512 is 1000204886016 bytes, or
        // 931.5 units of 2^30, printed as 932GB.
        recorded["files"]["/sys/block/sdc/size"] = "1953525168\n";
        // Makes the drive an HDD; with 0 it would be left to the SSD check and could not compete
        // with /dev/sdb here.
        recorded["files"]["/sys/block/sdc/queue/rotational"] = "1\n";
        answer(recorded, {"smartctl", "-j", "-a", "/dev/sdc"}, ordered_json{{"stdout", c.sdc}});
        Machine machine(recorded);
        EXPECT_EQ(quick("5"), c.verdict) << c.sdc;
    }
}

TEST(LinuxDisks, NvmeHealthLog) {
    struct Case {
        // The members of the health log without their braces, which the loop adds.
        const char* log;
        const char* status_line;
        const char* advice;
    };
    // The overall status says "passed" in each case, so the log alone makes the difference. Wear
    // is a matter of degree: 99% is healthy and only shown, while 104%, past the rated endurance,
    // is a warning. The critical warning is a set of bits, and its value matters: 1 is a warning,
    // 4 is critical.
    const Case cases[] = {
        {R"("critical_warning": 0, "media_errors": 3, "percentage_used": 12)", "\u26a0 SSD Drive: Warning\n",
         "3 media errors"},
        {R"("critical_warning": 0, "media_errors": 0, "percentage_used": 104)", "\u26a0 SSD Drive: Warning\n",
         "rated endurance used up"},
        {R"("critical_warning": 1, "media_errors": 0, "percentage_used": 40)", "\u26a0 SSD Drive: Warning\n",
         "critical warning 0x01"},
        // reliability degraded
        {R"("critical_warning": 4, "media_errors": 0, "percentage_used": 40)", "\u2717 SSD Drive: Critical\n",
         "Backup data immediately"},
        {R"("critical_warning": 0, "media_errors": 0, "percentage_used": 99)", "\u2713 SSD Drive: Healthy\n",
         "   Wear: 99% of rated endurance used\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        auto recorded = linux_machine("linux-notebook");
        // The last two braces close the log and the document around it. The answer replaces the
        // recorded one as a whole, so details such as the model come from the kernel's files and
        // not from here.
        answer(
            recorded, SMART_NVME,
            ordered_json{
                {"stdout",
                 std::string(R"({"smart_status": {"passed": true}, "nvme_smart_health_information_log": {)") +
                     c.log + "}}"}});
        Machine machine(recorded);
        const auto printed = machine.run("6");
        EXPECT_TRUE(printed.starts_with(c.status_line)) << printed;
        EXPECT_TRUE(has(printed, c.advice)) << printed;
    }
}

// A device can have a size and a rotational flag and still be no drive. Each one left out also has
// to appear in the technical details with its reason, so that a user can see why it is missing
// from the checks.
TEST(LinuxDisks, WhichBlockDevicesAreDrives) {
    auto recorded = linux_machine("linux-desktop");
    // a loop device, zram, a multipath path, an empty card reader and a USB stick are no HDD or SSD
    for (const char* name : {"loop0", "zram0", "nvme0c0n1", "sdc", "sdd"}) {
        // A size above zero and a rotational flag of 1 would make each of them an HDD, so leaving
        // them out has to come from another trait. For loop0 and zram0 that is the name alone.
        recorded["files"][std::string("/sys/block/") + name + "/size"] = "4096\n";
        recorded["files"][std::string("/sys/block/") + name + "/queue/rotational"] = "1\n";
    }
    recorded["files"]["/sys/block/nvme0c0n1/hidden"] = "1\n";
    // Replaces the 4096 sectors set above: a reader without a card exists as a device but holds
    // nothing.
    recorded["files"]["/sys/block/sdc/size"] = "0\n";
    recorded["files"]["/sys/block/sdd/removable"] = "1\n";
    // an NVMe drive is an SSD whatever its rotational flag says
    recorded["files"]["/sys/block/nvme1n1/size"] = "500118192\n";
    // Taken at its word, this flag would list the drive under the HDD check. The size of 500118192
    // sectors is 238.5 units of 2^30 bytes, which gives the 238GB looked for below.
    recorded["files"]["/sys/block/nvme1n1/queue/rotational"] = "1\n";
    Machine machine(recorded);
    const auto hdd = machine.run("5");
    // The real HDD still has to be found among the added devices; a filter that dropped too much
    // would pass the checks for absent names.
    EXPECT_TRUE(hdd.starts_with("\u2717 HDD Drive: Critical\n")) << hdd;
    for (const char* name : {"loop0", "zram0", "nvme0c0n1", "sdc", "sdd", "sr0"})
        EXPECT_FALSE(has(hdd, name)) << name;
    EXPECT_TRUE(has(machine.run("6"), "/dev/nvme1n1 - 238GB")) << machine.run("6");
    // Reads the same recording as the checks above, since the Machine is still alive.
    const auto details = technical::get_raw_technical_details("disk");
    for (const char* line : {"loop0: not counted: loop device", "zram0: not counted: compressed RAM",
                             "nvme0c0n1: not counted: hidden path", "sdc: not counted: no medium",
                             "sdd: not counted: removable medium", "sr0: not counted: optical drive"}) {
        EXPECT_TRUE(has(details, line)) << line;
    }
    // without /sys/block nothing can be told
    recorded["directories"]["/sys/block"] = {{"error", "Permission denied"}};
    // The files below /sys/block are still recorded, but the folder cannot be listed. The result
    // has to be not checked, because "Not Present" would claim something nobody could see.
    Machine refused(recorded);
    EXPECT_TRUE(
        refused.run("6").starts_with("\u2298 SSD Drive: Not checked: cannot list /sys/block (root only)\n"));
}

// Both limits belong to the worse side: exactly 80.0 is High and exactly 90.0 is Critical, while
// 79.9 is still Normal.
TEST(LinuxDisks, PartitionThresholds) {
    struct Case {
        double percent;
        const char* line;
    };
    // The first line ends with the tick of the next partition, which proves that no advice stands
    // between the two.
    const Case cases[] = {
        {79.9,
         "\u2713 Partition / (/dev/nvme0n1p2): Normal\n   196.5GB used of 467.9GB, 248.0GB free "
         "(79.9%)\n\u2713"},
        {80.0,
         "\u26a0 Partition / (/dev/nvme0n1p2): High\n   196.5GB used of 467.9GB, 248.0GB free "
         "(80.0%)\n   \u2192 Consider cleaning up files\n"},
        {90.0,
         "\u2717 Partition / (/dev/nvme0n1p2): Critical\n   196.5GB used of 467.9GB, 248.0GB free "
         "(90.0%)\n   \u2192 Free up space immediately\n"}};
    for (const auto& c : cases) {
        auto recorded = linux_machine("linux-notebook");
        // Only the percentage changes and the sizes stay, so the two no longer fit together. The
        // expected lines hold because the recorded percentage is used as given and not worked out
        // again from the sizes.
        recorded["metrics"]["disk_usage"]["/"]["percent"] = c.percent;
        Machine machine(recorded);
        EXPECT_TRUE(has(machine.run("6"), c.line)) << machine.run("6");
    }
    // a file system whose usage cannot be read is not checked; the others are listed
    auto recorded = linux_machine("linux-notebook");
    // The error object takes the place of the figures for this one mount point; its text has to
    // reach the user as the reason.
    recorded["metrics"]["disk_usage"]["/boot/efi"] = {{"error", "statvfs /boot/efi: Permission denied"}};
    Machine machine(recorded);
    EXPECT_TRUE(has(machine.run("6"),
                    "\u2298 Partition /boot/efi: Not checked: the usage reading failed (statvfs "
                    "/boot/efi: Permission denied)\n"))
        << machine.run("6");
}

// --- Technical details ---------------------------------------------------------------------------

TEST(LinuxTechnicalDetails, BothMachines) {
    struct Case {
        const char* machine;
        const char* key;
        // Each part has to occur somewhere in the text; their order is not tested. A part that
        // spans several lines does fix the order of those lines.
        std::vector<const char*> parts;
    };
    // The details show raw values where the checks interpret them: 1000 Mb/s and not 1 Gbps, the
    // size in bytes, and the attribute table's own figures. The byte counters are above
    // 4294967296, so they would be wrong if they passed through 32 bits.
    const Case cases[] = {
        {"linux-notebook",
         "wifi",
         {"=== Linux Wi-Fi Interfaces (/sys/class/net) ===\nInterface: wlp0s20f3\n  Kind: wireless (type 1)\n"
          "  Operational State: up\n",
          "  Driver: iwlwifi\n  PHY: phy0\n  IPv4 Address: 192.0.2.41\n", "wlp0s20f3: 0000   52.  -58.",
          "rfkill0: phy0 (wlan), soft blocked: no, hard blocked: no",
          "=== iw dev wlp0s20f3 link ===\nConnected to",
          "=== nmcli device wifi list ===\nyes:Lindenhof-5G:84"}},
        {"linux-desktop",
         "wifi",
         {"No wireless interface",
          "/proc/net/wireless ===\nNot available: cannot read /proc/net/wireless: no such file",
          "No wlan switch in /sys/class/rfkill"}},
        {"linux-notebook",
         "bluetooth",
         {"Adapter: hci0\n  Driver: btusb\n  Device: ../../../1-10:1.0\n  State: on",
          "rfkill1: hci0 (bluetooth), soft blocked: no, hard blocked: no"}},
        {"linux-desktop",
         "bluetooth",
         {"No Bluetooth adapter in /sys/class/bluetooth", "No bluetooth switch"}},
        {"linux-desktop",
         "network",
         {"Interface: enp5s0\n  Kind: wired (type 1)\n  Operational State: up\n  Enabled (IFF_UP): yes\n"
          "  Carrier: 1\n  Speed: 1000 Mb/s\n  MAC Address: 02:00:5e:20:00:23\n  Driver: r8169\n"
          "  IPv4 Address: 198.51.100.23\n  rx_bytes: 42949672960",
          "Interface: lo\n  Kind: virtual (type 772)",
          "=== Network Statistics (recorded metrics) ===\nBytes Sent: 9663676416"}},
        {"linux-notebook", "network", {"Interface: wlp0s20f3\n  Kind: wireless"}},
        {"linux-notebook",
         "disk",
         {"Drive: /dev/nvme0n1\n  Type: SSD (queue/rotational: 0)\n  Model: Corvane CN-512 NVMe SSD\n"
          "  Size: 512110190592 bytes (477GB)",
          "=== lsblk ===\n{",
          "=== SMART Data: smartctl -j -a /dev/nvme0n1 ===\nmodel_name: Corvane CN-512 NVMe SSD",
          "Verdict: Healthy", "NVMe health log:\n  critical_warning: 0",
          "=== Disk Space Analysis ===\nDevice: /dev/nvme0n1p2\nMountpoint: /\nFile System: ext4"}},
        {"linux-desktop",
         "disk",
         {"Drive: /dev/sdb\n  Type: HDD (queue/rotational: 1)", "  Interface: SATA\n  Driver: sd",
          "sr0: not counted: optical drive", "Verdict: Critical",
          "  5 Reallocated_Sector_Ct: 1 / 1 / 36, raw 1288", "Mountpoint: /srv/archive"}},
    };
    // These machines are used as recorded, by name, so no parts need merging by the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + c.key);
        Machine machine(c.machine);
        const auto text = technical::get_raw_technical_details(c.key);
        for (const auto* part : c.parts) EXPECT_TRUE(has(text, part)) << part << "\nin:\n" << text;
        // Names of Windows facilities would mean that the details of the wrong platform were
        // built.
        for (const char* windows : {"WMI", "PowerShell", "Registry", "netsh"})
            EXPECT_FALSE(has(text, windows)) << windows;
    }
    // a tool that is missing is said so in the details
    auto recorded = linux_machine("linux-desktop");
    remove_program(recorded, "smartctl");
    Machine machine(recorded);
    // The heading still names the command for /dev/sda, so that the reader knows what would have
    // been run, and the reason stands in place of its output.
    EXPECT_TRUE(has(technical::get_raw_technical_details("disk"),
                    "=== SMART Data: smartctl -j -a /dev/sda ===\nNot checked: smartctl is not installed"));
}

}  // namespace
}  // namespace pexlo::components::linux_network_disks_test
