// USB, sound and cameras on the recorded Linux machines, and on small changes of them: hubs with and
// without their driver, names from usb.ids, a sound card with and without output, no card, a camera
// present, absent and without its driver, sources that cannot be read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/checks.h"
#include "diagnostics/components/summaries.h"
#include "diagnostics/technical/technical.h"

namespace pexlo::components {
namespace {

using nlohmann::ordered_json;
using testing::has;
using testing::Machine;

// A recorded machine with its parts merged in, to change before replaying it.
ordered_json linux_machine(const std::string& name) {
    // The machine is handed out by value, so a case can edit its copy freely without the edits
    // showing up in the next case that names the same machine.
    return testing_support::machine(name)->profile();
}

// Removes every file, link and folder at or below the path.
void remove_below(ordered_json& recorded, const std::string& path) {
    // Files, links and folder listings are kept in three separate maps keyed by full path, so a
    // folder is only gone once its keys have left all three. Only keys are compared: a listing
    // stored under a parent path is left as it is.
    for (const char* kind : {"files", "links", "directories"}) {
        // Indexing a non-const JSON object with a missing key would insert a null member, so kinds
        // the recording lacks are skipped instead of being added.
        if (!recorded.contains(kind)) continue;
        auto& entries = recorded[kind];
        // ordered_json keeps its members in a vector, so an erase moves the later ones down. That
        // is why end() is asked for again on each pass and the step forward is made in the body.
        for (auto it = entries.begin(); it != entries.end();) {
            const auto& key = it.key();
            // The added slash stops the match at a path boundary: removing
            // /sys/class/video4linux/video2 takes video2/name along, but would leave a video20
            // alone.
            if (key == path || key.starts_with(path + "/")) {
                // erase returns the position of the entry that moved into the gap. Stepping on
                // after it would skip that entry, so only the other branch increments.
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }
}

using Change = std::function<void(ordered_json&)>;

// Builds the profile that a test replays: a fresh copy of the recorded machine, with the case's
// change applied to it. The recording itself stays as it was, so the cases do not depend on their
// order.
ordered_json changed(const std::string& name, const Change& change) {
    auto recorded = linux_machine(name);
    // Calling an empty std::function throws std::bad_function_call, so the empty UNCHANGED has to
    // be caught here.
    if (change) change(recorded);
    return recorded;
}

// Deliberately left empty; changed() tests for that and returns the recording as it is. Copies of
// it in the case tables are empty too.
const Change UNCHANGED;

// Empties all three maps, so not just /sys goes but also recorded paths such as /proc/asound and
// usb.ids. The reports must then say "Not checked" because nothing can be read, which is a
// different answer from the "Not Found" that NO_USB and NO_SOUND lead to. The maps stay in place
// as empty objects, so code that looks up the keys still finds them.
const Change NO_SYS = [](ordered_json& r) {
    r["files"] = ordered_json::object();
    r["links"] = ordered_json::object();
    r["directories"] = ordered_json::object();
};

// Takes away only the USB bus and the name list. The rest of /sys is still there, so the missing
// bus counts as a fact about the machine ("Not Found") and not as a failed read.
const Change NO_USB = [](ordered_json& r) {
    remove_below(r, "/sys/bus/usb");
    remove_below(r, "/usr/share/misc/usb.ids");
};

// Runs the quick check of one menu option. The machine is not a parameter: the caller must have a
// Machine alive, as that decides what the check sees. The lookup result is dereferenced without a
// test, so the option has to be one the catalogue knows.
Verdict quick(const std::string& option) {
    return run_quick_check(*find_component(option));
}

// --- USB ---------------------------------------------------------------------------------------------

TEST(LinuxUsb, HubsAndDevicesOfBothMachines) {
    // One replay: the machine, the change made to it, the texts its report must contain and the
    // texts it must not. Both lists hold substrings, so a case pins only the part of the report it
    // is about.
    struct Case {
        const char* machine;
        Change change;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    // Declared before the table because one lambda below captures it by reference; it has to
    // outlive the loop that runs the changes.
    const std::string camera = "/sys/bus/usb/devices/1-5";
    // Neighbouring literals without a comma join into one string, which must then appear in one
    // piece, while a comma makes two independent searches. The first case is a single string for
    // that reason: it proves the order of the devices, where a plain text sort would put 1-10
    // before 1-3, and its closing blank line proves that nothing follows bus 2. Its count of 3 is
    // the two root hubs plus the hub on port 3.
    const Case cases[] = {
        // root hubs and the internal hub work; the hub and the Bluetooth module are named by usb.ids;
        // port 10 comes after port 5
        {"linux-notebook",
         UNCHANGED,
         {"\u2713 USB: OK\n   Found 3 working USB hub(s)\n"
          "   \u2022 Bus 1: xHCI Host Controller - USB 2.0 root hub, 480 Mbit/s\n"
          "   \u2022 Bus 1, port 3: Larkspur Microsystems LM-610 4-Port Hub - hub, 480 Mbit/s\n"
          "   \u2022 Bus 1, port 5: Sorrel Optics Integrated Camera - 480 Mbit/s, driver uvcvideo\n"
          "   \u2022 Bus 1, port 10: Larkspur Microsystems LB-3 Bluetooth Adapter - 12 Mbit/s, driver "
          "btusb\n"
          "   \u2022 Bus 2: xHCI Host Controller - USB 3.1 root hub, 10000 Mbit/s\n\n"},
         {}},
        {"linux-desktop",
         UNCHANGED,
         {"\u2713 USB: OK\n   Found 2 working USB hub(s)\n",
          "   \u2022 Bus 1, port 3: Korvell USB Keyboard - 12 Mbit/s, driver usbhid\n",
          "   \u2022 Bus 1, port 4: Korvell Optical Mouse - 12 Mbit/s, driver usbhid\n",
          "   \u2022 Bus 1, port 5: Brightwater Audio StudioMic USB - 12 Mbit/s, drivers snd-usb-audio, "
          "usbhid\n"},
         {}},
        // a hub whose interface the hub driver does not hold is not working
        {"linux-notebook",
         [](ordered_json& r) { r["links"].erase("/sys/bus/usb/devices/1-3:1.0/driver"); },
         {"\u26a0 USB: Warning\n   Found 2 working USB hub(s); 1 without a driver: Larkspur Microsystems "
          "LM-610 4-Port Hub "
          "(bus 1, port 3)\n",
          "Bus 1, port 3: Larkspur Microsystems LM-610 4-Port Hub - hub, 480 Mbit/s, no driver (not "
          "working)\n",
          "   \u2192 Reconnect the hub, then look for its errors with `dmesg | grep -i usb`"},
         {}},
        // a root hub without driver counts as well
        {"linux-desktop",
         [](ordered_json& r) { r["links"].erase("/sys/bus/usb/devices/2-0:1.0/driver"); },
         {"\u26a0 USB: Warning\n   Found 1 working USB hub(s); 1 without a driver: xHCI Host Controller (bus "
          "2)\n"},
         {}},
        // without usb.ids the ids stand in for the missing strings; a vendor known without its product
        {"linux-notebook",
         [](ordered_json& r) { r["files"].erase("/usr/share/misc/usb.ids"); },
         {"Bus 1, port 3: USB device [2e81:0610] - hub",
          "Bus 1, port 10: USB device [2e81:0b3c] - 12 Mbit/s"},
         {}},
        {"linux-notebook",
         [](ordered_json& r) { r["files"]["/sys/bus/usb/devices/1-10/idProduct"] = "0b3d\n"; },
         {"Bus 1, port 10: Larkspur Microsystems device [2e81:0b3d] - 12 Mbit/s, driver btusb"},
         {}},
        // a device that names only its maker, one without drivers, one that is blocked
        {"linux-notebook",
         [&](ordered_json& r) {
             // The device must keep its full name without this file, so the product part has to
             // come from another source. Erasing a key that does not exist does nothing and raises
             // no error, so a mistyped path here would leave the case testing the unchanged
             // machine.
             r["files"].erase(camera + "/product");
             // The camera has two interfaces, and a device's line names the drivers of its
             // interfaces, as the StudioMic with its two drivers shows. Both links must go before
             // the line can read "no driver".
             r["links"].erase(camera + ":1.0/driver");
             r["links"].erase(camera + ":1.1/driver");
         },
         {"Bus 1, port 5: Sorrel Optics Integrated Camera - 480 Mbit/s, no driver\n"},
         {}},
        {"linux-desktop",
         [](ordered_json& r) { r["files"]["/sys/bus/usb/devices/1-4/authorized"] = "0\n"; },
         {"\u2713 USB: OK\n", "Bus 1, port 4: Korvell Optical Mouse - 12 Mbit/s, blocked (not authorized)\n"},
         {}},
        // no USB controller at all: the machine lacks it
        {"linux-notebook",
         NO_USB,
         {"\u26a0 USB: Not Found\n   No USB controller found on this system\n   \u2192 If the machine has "
          "USB ports"},
         {"\u2022"}},
        {"linux-notebook",
         [](ordered_json& r) {
             // Must come before the next line, since it also erases the folder's own listing. The
             // empty listing added afterwards means a bus that exists with nothing on it, and the
             // report words that differently from a bus folder that is absent.
             remove_below(r, "/sys/bus/usb/devices");
             r["directories"]["/sys/bus/usb/devices"] = ordered_json::array();
         },
         {"\u26a0 USB: Not Found\n   No USB controller found: the USB bus has no root hub\n"},
         {}},
        // sources that cannot be read are not checked
        {"linux-desktop",
         [](ordered_json& r) {
             // The braces build an object with the member "error" where a listing would be an
             // array; this is how a profile records a read that failed. For "Permission denied"
             // the report prints "(root only)" in place of the reason.
             r["directories"]["/sys/bus/usb/devices"] = {{"error", "Permission denied"}};
         },
         {"\u2298 USB: Not checked: cannot list /sys/bus/usb/devices (root only)\n"},
         {"Not Found"}},
        {"linux-desktop",
         NO_SYS,
         {"\u2298 USB: Not checked: cannot read /sys, where the kernel lists the devices\n"},
         {}},
    };
    for (const auto& c : cases) {
        // The Machine lives until the end of the iteration, so the report is made while this
        // case's profile is in force and the next case starts with its own.
        Machine machine(changed(c.machine, c.change));
        const auto out = machine.run("14");
        // EXPECT and not ASSERT: a missing part does not stop the loop, so one run shows all the
        // parts and cases that fail, each with the whole report.
        for (const auto& part : c.expected)
            EXPECT_TRUE(has(out, part)) << c.machine << "\n" << out << "\nwants: " << part;
        for (const auto& part : c.absent) EXPECT_FALSE(has(out, part)) << c.machine << "\n" << out;
    }
}

// --- Sound -------------------------------------------------------------------------------------------

const Change MIC_BESIDE_SPEAKERS = [](ordered_json& r) {
    // File content may be given as an array of lines without line ends, as here, or as one string.
    // ALSA uses two lines per card. Card 1 is added here only and not under /sys/class/sound,
    // which is why its expected heading names no driver while card 0 has one in the recording.
    r["files"]["/proc/asound/cards"] =
        ordered_json::array({" 0 [PCH            ]: HDA-Intel - HDA Intel PCH",
                             "                      HDA Intel PCH at 0x6001190000 irq 147",
                             " 1 [StudioMic      ]: USB-Audio - StudioMic USB",
                             "                      Brightwater Audio StudioMic USB at usb-0000:00:14.0-4"});
    // Each line starts with card and device number. Card 0 gives one output and one input, card 1
    // one input, which makes the expected "outputs: 1, inputs: 2".
    r["files"]["/proc/asound/pcm"] =
        ordered_json::array({"00-00: HV2570 Analog : HV2570 Analog : playback 1 : capture 1",
                             "01-00: USB Audio : USB Audio : capture 1"});
};

// Both folders have to go: with only /proc/asound removed, the class folder would still name the
// cards, as a case below shows.
const Change NO_SOUND = [](ordered_json& r) {
    remove_below(r, "/proc/asound");
    remove_below(r, "/sys/class/sound");
};

// Checks the two verdicts of the sound report, one for each card and one for the system. A card
// that only records is fine while another card plays, but gives a warning when it is the only one;
// a card without any PCM device gives a warning in both places.
TEST(LinuxAudio, CardsWithAndWithoutOutput) {
    struct Case {
        const char* machine;
        Change change;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"linux-notebook",
         UNCHANGED,
         {"\u2713 Audio Device: OK\n   HDA Intel PCH (card 0, driver snd_hda_intel) - 4 outputs, 1 input\n"
          "   Outputs: HV2570 Analog, HDMI 0, HDMI 1, HDMI 2\n   Inputs: HV2570 Analog\n\n"
          "\u2713 Audio System: OK\n   Found 1 working audio device(s); outputs: 4, inputs: 1\n\n"}},
        // the desktop's only card records: no output device is a warning, not a fault
        {"linux-desktop",
         UNCHANGED,
         {"\u26a0 Audio Device: Warning\n   StudioMic USB (card 0, driver snd-usb-audio) - no output "
          "(playback) device, 1 input\n"
          "   Inputs: USB Audio\n\n",
          "\u26a0 Audio System: Warning\n   Found 1 sound card, but no output (playback) device; inputs: 1\n"
          "   \u2192 Connect speakers or headphones"}},
        // a microphone beside a card that plays is fine
        {"linux-notebook",
         MIC_BESIDE_SPEAKERS,
         {"\u2713 Audio Device: OK\n   StudioMic USB (card 1) - input only, 1 input\n",
          "\u2713 Audio System: OK\n   Found 2 working audio device(s); outputs: 1, inputs: 2\n"}},
        // a card with no PCM device at all
        {"linux-notebook",
         [](ordered_json& r) {
             // Runs first because it writes the pcm file too. The line after it replaces that file
             // with one that knows only card 0, so card 1 is still listed but has no device: "1
             // working audio device(s) of 2". The capture part is gone as well, hence "inputs: 0".
             MIC_BESIDE_SPEAKERS(r);
             r["files"]["/proc/asound/pcm"] = "00-00: HV2570 Analog : HV2570 Analog : playback 1\n";
         },
         {"\u26a0 Audio Device: Warning\n   StudioMic USB (card 1) - no playback or capture device\n",
          "\u26a0 Audio System: Warning\n   Found 1 working audio device(s) of 2; outputs: 1, inputs: 0\n"}},
        // without /proc/asound/pcm the class folder's PCM nodes count
        {"linux-notebook",
         [](ordered_json& r) { r["files"].erase("/proc/asound/pcm"); },
         {"HDA Intel PCH (card 0, driver snd_hda_intel) - 4 outputs, 1 input\n"
          "   Outputs: device 0, device 3, device 7, device 8\n   Inputs: device 0\n"}},
        // without /proc/asound the class folder still names the cards
        {"linux-desktop",
         [](ordered_json& r) { remove_below(r, "/proc/asound"); },
         {"\u26a0 Audio Device: Warning\n   StudioMic (card 0, driver snd-usb-audio) - no output (playback) "
          "device, 1 input\n"
          "   Inputs: device 0\n"}},
        // no card: ALSA says so, or there is no ALSA at all
        {"linux-desktop",
         [](ordered_json& r) { r["files"]["/proc/asound/cards"] = "--- no soundcards ---\n"; },
         {"\u26a0 Audio System: Not Found\n   No sound card found: ALSA lists none\n   \u2192 If the machine "
          "has sound hardware"}},
        {"linux-notebook",
         NO_SOUND,
         {"\u26a0 Audio System: Not Found\n   No sound card found: ALSA lists none\n"}},
        // sources that cannot be read
        {"linux-notebook",
         [](ordered_json& r) {
             // An error other than a refused permission is passed on in its own words, without the
             // "(root only)" note.
             r["files"]["/proc/asound/cards"] = {{"error", "Input/output error"}};
         },
         {"\u2298 Audio System: Not checked: cannot read /proc/asound/cards: Input/output error\n"}},
        {"linux-notebook",
         [](ordered_json& r) {
             // /proc/asound is still readable here, yet the refused class folder is enough to
             // leave the whole sound system unchecked.
             r["directories"]["/sys/class/sound"] = {{"error", "Permission denied"}};
         },
         {"\u2298 Audio System: Not checked: cannot list /sys/class/sound (root only)\n"}},
        {"linux-notebook", NO_SYS, {"\u2298 Audio System: Not checked: cannot read /sys"}},
    };
    for (const auto& c : cases) {
        Machine machine(changed(c.machine, c.change));
        // One run prints a section for each card and then the one for the system, so a case can
        // pin both from the same text.
        const auto out = machine.run("17");
        for (const auto& part : c.expected)
            EXPECT_TRUE(has(out, part)) << c.machine << "\n" << out << "\nwants: " << part;
    }
}

// --- Cameras -----------------------------------------------------------------------------------------

const Change CAMERA_WITHOUT_DRIVER = [](ordered_json& r) {
    // The driver links must go together with the video devices. If the links stayed, the report
    // would say "driver uvcvideo bound, but no video device", which a later case tests. The USB
    // device itself stays, and through it the camera is still known.
    remove_below(r, "/sys/class/video4linux");
    r["links"].erase("/sys/bus/usb/devices/1-5:1.0/driver");
    r["links"].erase("/sys/bus/usb/devices/1-5:1.1/driver");
};

// A second camera on port 6, whose video device is video2.
const Change SECOND_CAMERA = [](ordered_json& r) {
    // This reference stays valid only while no new top-level key is added to the profile, because
    // ordered_json keeps its members in a vector. "links", used further down, already exists in
    // the recorded notebook.
    auto& files = r["files"];
    files["/sys/bus/usb/devices/1-6/idVendor"] = "3f7a\n";
    files["/sys/bus/usb/devices/1-6/idProduct"] = "0c40\n";
    files["/sys/bus/usb/devices/1-6/bDeviceClass"] = "ef\n";
    files["/sys/bus/usb/devices/1-6/product"] = "Desk Camera\n";
    // 0e is the USB video class. It stands on the interface and not on the device, whose own class
    // above is a different one.
    files["/sys/bus/usb/devices/1-6:1.0/bInterfaceClass"] = "0e\n";
    r["links"]["/sys/bus/usb/devices/1-6:1.0/driver"] = "../../../../../../bus/usb/drivers/uvcvideo";
    files["/sys/class/video4linux/video2/name"] = "Desk Camera\n";
    // The link ends in the same interface name as the USB entries above. This ties video2 to the
    // device on port 6, so the two count as one camera and the report says 2 working cameras, not
    // 3.
    r["links"]["/sys/class/video4linux/video2/device"] = "../../../1-6:1.0";
};

// Follows a camera through its two sources, the USB bus and the video devices. A camera with a
// video device is working, a USB camera without one is an error, and a video device with no USB or
// PCI hardware behind it is not counted.
TEST(LinuxWebcam, PresentAbsentAndWithoutDriver) {
    struct Case {
        const char* machine;
        Change change;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    // The absent texts guard against near misses. In the first case "video1" would show that the
    // metadata node was reported too, and "Found" would show either the heading for several
    // cameras or a "Not Found".
    const Case cases[] = {
        // one camera for its two video devices (capture and metadata)
        {"linux-notebook",
         UNCHANGED,
         {"\u2713 Webcam: OK\n   Integrated Camera\n   Connection: USB\n   Device: /dev/video0 (driver "
          "uvcvideo)\n\n"},
         {"video1", "Found"}},
        {"linux-desktop",
         UNCHANGED,
         {"\u26a0 Webcam: Not Found\n   No physical camera devices detected\n"},
         {}},
        // a USB camera that no video device stands for
        {"linux-notebook",
         CAMERA_WITHOUT_DRIVER,
         {"\u2717 Webcam: Error\n   Integrated Camera - no driver bound\n   \u2192 Load the camera driver "
          "with `sudo modprobe uvcvideo`"},
         {"OK"}},
        {"linux-notebook",
         [](ordered_json& r) { remove_below(r, "/sys/class/video4linux"); },
         {"\u2717 Webcam: Error\n   Integrated Camera - driver uvcvideo bound, but no video device\n"},
         {}},
        // two cameras, one of them without its driver as well
        {"linux-notebook",
         SECOND_CAMERA,
         {"\u2713 Webcam: OK\n   Found 2 working cameras\n   \u2022 Integrated Camera (/dev/video0)\n"
          "   \u2022 Desk Camera (/dev/video2)\n   Connection: USB\n\n"},
         {}},
        {"linux-notebook",
         [](ordered_json& r) {
             // Adds the whole second camera and then takes its video device and driver link away
             // again, so the order matters. What is left is a USB device with a video interface,
             // which must get its own error section beside the working camera.
             SECOND_CAMERA(r);
             remove_below(r, "/sys/class/video4linux/video2");
             r["links"].erase("/sys/bus/usb/devices/1-6:1.0/driver");
         },
         {"\u2713 Webcam: OK\n   Integrated Camera\n",
          "\u2717 Webcam: Error\n   Desk Camera - no driver bound\n"},
         {}},
        // the capture node stands for the camera, whichever number its metadata node has
        {"linux-notebook",
         [](ordered_json& r) {
             // Swaps the recorded indexes, where video0 has 0 and video1 has 1. The node with
             // index 0 is the one to report, so the device must change to /dev/video1.
             r["files"]["/sys/class/video4linux/video0/index"] = "1\n";
             r["files"]["/sys/class/video4linux/video1/index"] = "0\n";
         },
         {"   Device: /dev/video1 (driver uvcvideo)\n"}, {"video0"}},
        // a loopback device that programs feed is no camera
        {"linux-desktop",
         [](ordered_json& r) {
             // The desktop has no video devices of its own, so this file alone creates one. It has
             // no device link, hence nothing that could prove hardware.
             r["files"]["/sys/class/video4linux/video0/name"] = "Dummy video device (0x0000)\n";
         },
         {"\u26a0 Webcam: Not Found\n"},
         {}},
        {"linux-desktop",
         [](ordered_json& r) {
             r["files"]["/sys/class/video4linux/video0/name"] = "OBS Virtual Camera\n";
             // Here a device link exists, but it ends in the loopback driver's own name and not in
             // a USB interface or a PCI address, so a link alone must not be enough.
             r["links"]["/sys/class/video4linux/video0/device"] = "../../../v4l2loopback.0";
         },
         {"\u26a0 Webcam: Not Found\n"},
         {}},
        // a camera on the PCI bus (no USB) named by its driver
        {"linux-desktop",
         [](ordered_json& r) {
             r["files"]["/sys/class/video4linux/video0/name"] = "Front Camera\n";
             // The link ends in a PCI address, which makes the connection "Integrated". No driver
             // link is recorded, so the device line must end right after /dev/video0.
             r["links"]["/sys/class/video4linux/video0/device"] = "../../../0000:00:05.0";
         },
         {"\u2713 Webcam: OK\n   Front Camera\n   Connection: Integrated\n   Device: /dev/video0\n"},
         {}},
        // sources that cannot be read are not checked, never "not found"
        {"linux-notebook",
         [](ordered_json& r) {
             // The camera's USB entries are intact here. Without the list of video devices the
             // check must still not call the camera absent.
             r["directories"]["/sys/class/video4linux"] = {{"error", "Permission denied"}};
         },
         {"\u2298 Webcam: Not checked: cannot list /sys/class/video4linux (root only)\n"},
         {"Not Found"}},
        {"linux-desktop", NO_SYS, {"\u2298 Webcam: Not checked: cannot read /sys"}, {"Not Found"}},
    };
    for (const auto& c : cases) {
        Machine machine(changed(c.machine, c.change));
        const auto out = machine.run("18");
        for (const auto& part : c.expected)
            EXPECT_TRUE(has(out, part)) << c.machine << "\n" << out << "\nwants: " << part;
        for (const auto& part : c.absent) EXPECT_FALSE(has(out, part)) << c.machine << "\n" << out;
    }
}

// --- Quick checks ------------------------------------------------------------------------------------

TEST(LinuxPeripherals, QuickChecks) {
    // The expected verdict holds a status and a detail and is compared as a whole, unlike the
    // substrings used for the full reports, so any change of wording in a quick check has to be
    // made here too.
    struct Case {
        const char* machine;
        Change change;
        const char* option;
        Verdict expected;
    };
    // The quick checks word their results in their own way. With one of the notebook's three hubs
    // without its driver, the full report says "Found 2 working USB hub(s); 1 without a driver",
    // while the verdict here is "1 of 3 USB hubs without a driver".
    const Case cases[] = {
        {"linux-notebook", UNCHANGED, "14", {"OK", "Found 3 working USB hub(s)"}},
        {"linux-notebook",
         [](ordered_json& r) { r["links"].erase("/sys/bus/usb/devices/1-3:1.0/driver"); },
         "14",
         {"Warning", "1 of 3 USB hubs without a driver"}},
        {"linux-notebook", NO_USB, "14", {"Not Found", "No USB controller found"}},
        {"linux-notebook", UNCHANGED, "17", {"OK", "Found 1 working audio device(s)"}},
        {"linux-desktop", UNCHANGED, "17", {"Warning", "No output (playback) device on 1 sound card"}},
        {"linux-notebook", NO_SOUND, "17", {"Not Found", "No sound card found"}},
        {"linux-notebook", UNCHANGED, "18", {"OK", "Found 1 working physical camera(s)"}},
        {"linux-notebook",
         CAMERA_WITHOUT_DRIVER,
         "18",
         {"Error", "Camera found but not working: no driver bound"}},
        {"linux-desktop", UNCHANGED, "18", {"Not Found", "No physical cameras detected"}},
    };
    for (const auto& c : cases) {
        // The variable is not used by name in the loop, but it has to stay: it puts the case's
        // machine in place for quick(), which receives only the option.
        Machine machine(changed(c.machine, c.change));
        EXPECT_EQ(quick(c.option), c.expected) << c.machine << " option " << c.option;
    }
    // a machine whose /sys cannot be read: every one is not checked
    Machine unreadable(changed("linux-desktop", NO_SYS));
    // The reason is part of the status itself, so only the first half of the verdict is compared.
    // All three options must give the same words.
    for (const char* option : {"14", "17", "18"}) {
        EXPECT_EQ(quick(option).first, "Not checked: cannot read /sys, where the kernel lists the devices")
            << option;
    }
}

// --- Summaries ---------------------------------------------------------------------------------------

TEST(LinuxPeripherals, SummariesReadTheLinuxReports) {
    // The option picks the report to run and the key picks the summary made from it. The two must
    // belong together: 14 with usb, 17 with audio, 18 with webcam.
    struct Case {
        const char* machine;
        Change change;
        const char* option;
        const char* key;
        std::vector<std::string> expected;
    };
    // The summaries are HTML, so labels are padded with &nbsp; to a width of 20: "USB Hubs Found"
    // has 14 characters and 6 spaces, "USB Status" has 10 and 10. A renamed label needs its
    // padding counted again.
    const Case cases[] = {
        {"linux-notebook",
         UNCHANGED,
         "14",
         "usb",
         {"USB Hubs Found&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;: 3",
          "\u2705 USB system is functioning properly with 3 working hubs."}},
        {"linux-notebook",
         NO_USB,
         "14",
         "usb",
         {"USB Status&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;: Not Found",
          "\u2139\ufe0f Not Present", "No USB controller found on this machine."}},
        {"linux-notebook",
         UNCHANGED,
         "17",
         "audio",
         {"Audio Devices: 1 found<br>\n\u2705 Working: 1<br>\n\U0001F508 Outputs: 4<br>\n\U0001F4C8 Status: "
          "\u2705 Working<br>\n",
          "\u2705 1 audio device working properly."}},
        {"linux-desktop",
         UNCHANGED,
         "17",
         "audio",
         {"Audio Devices: 1 found<br>\n\u2705 Working: 0<br>\n\U0001F508 Outputs: 0<br>\n"
          "\U0001F4C8 Status: \u26a0\ufe0f No output device<br>\n",
          "No output (playback) device: the sound card only records."}},
        {"linux-notebook",
         NO_SOUND,
         "17",
         "audio",
         {"Audio Devices: 0 found", "Status: \u2139\ufe0f Not Present",
          "No sound card found on this machine."}},
        {"linux-notebook",
         UNCHANGED,
         "18",
         "webcam",
         {"\u2022 Integrated Camera<br>\n", "\u2705 1 webcam device detected"}},
        {"linux-desktop", UNCHANGED, "18", "webcam", {"Not Detected", "No webcam detected."}},
        {"linux-notebook",
         CAMERA_WITHOUT_DRIVER,
         "18",
         "webcam",
         {"\u274c Error", "found but not working properly"}},
    };
    for (const auto& c : cases) {
        Machine machine(changed(c.machine, c.change));
        // The summary is made from the text of the report and its key alone. Rewording a report
        // can therefore break its summary, which is why this test feeds in real reports and not
        // samples.
        const auto summary = format_diagnostic_output(c.key, machine.run(c.option));
        for (const auto& part : c.expected)
            EXPECT_TRUE(has(summary, part)) << c.machine << " " << c.key << "\n"
                                            << summary << "\nwants: " << part;
        // A summary of a Linux report must not send the user to tools that exist only on Windows.
        for (const char* windows : {"Device Manager", "Windows Audio"})
            EXPECT_FALSE(has(summary, windows)) << summary;
    }
    // a USB fault on Linux names Linux's tools
    Machine machine("linux-notebook");
    // The report is written by hand because none of the cases above yields a USB error, only OK
    // and "Not Found". The Linux machine declared just before must stay in scope, since the advice
    // depends on the system in place.
    const auto failing = format_diagnostic_output("usb", "\u2717 USB: Error\n");
    EXPECT_TRUE(has(failing, "`dmesg | grep -i usb`")) << failing;
    EXPECT_FALSE(has(failing, "Device Manager")) << failing;
}

// --- Technical details -------------------------------------------------------------------------------

TEST(LinuxPeripherals, TechnicalDetails) {
    // Only a key is needed here, as the details are gathered straight from the machine and not
    // from a report.
    struct Case {
        const char* machine;
        Change change;
        const char* key;
        std::vector<std::string> expected;
    };
    // In the first case the names taken from usb.ids are counted once each: the hub 2e81:0610 and
    // the Bluetooth adapter 2e81:0b3c share a vendor, which gives 1 vendor and 2 products. The
    // desktop's devices bring their own names, so the list is not needed there.
    const Case cases[] = {
        {"linux-notebook",
         UNCHANGED,
         "usb",
         {"=== USB devices (/sys/bus/usb/devices) ===\nusb1: xHCI Host Controller [1d6b:0002]\n"
          "  Class: 09 (Hub), USB 2.0, 480 Mbit/s\n  Manufacturer: Linux 6.1.0-28-amd64 xhci-hcd\n"
          "  Product: xHCI Host Controller\n  Interface 1-0:1.0: class 09 (Hub), driver hub\n",
          "1-10: Larkspur Microsystems LB-3 Bluetooth Adapter [2e81:0b3c]\n  Class: e0 (Wireless), USB "
          "2.01, 12 Mbit/s\n"
          "  Interface 1-10:1.0: class e0 (Wireless), driver btusb\n",
          "=== USB id names ===\n/usr/share/misc/usb.ids: names of 1 vendor(s) and 2 product(s) used"}},
        {"linux-desktop",
         UNCHANGED,
         "usb",
         {"1-3: Korvell USB Keyboard [3f1a:0b21]\n  Class: 00 (Per interface), USB 2.0, 12 Mbit/s\n",
          "Every device names itself; usb.ids was not needed"}},
        {"linux-notebook",
         [](ordered_json& r) { r["files"].erase("/usr/share/misc/usb.ids"); },
         "usb",
         {"usb.ids is not installed (package usb.ids)"}},
        {"linux-notebook", NO_USB, "usb", {"No USB controller found (/sys/bus/usb/devices is absent)"}},
        {"linux-notebook",
         UNCHANGED,
         "audio",
         {"=== ALSA sound cards (/proc/asound/cards) ===\n 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n",
          "=== ALSA PCM devices (/proc/asound/pcm) ===\n00-00: HV2570 Analog",
          "card0: id PCH, device 0000:00:1f.3, driver snd_hda_intel\nNodes: card0, controlC0, hwC0D0, "
          "hwC0D2, pcmC0D0c,",
          "=== ALSA version (/proc/asound/version) ===\nAdvanced Linux Sound Architecture Driver Version"}},
        {"linux-desktop",
         UNCHANGED,
         "audio",
         {"00-00: USB Audio : USB Audio : capture 1",
          "card0: id StudioMic, device 1-5:1.0, driver snd-usb-audio"}},
        {"linux-notebook",
         NO_SOUND,
         "audio",
         {"No ALSA sound card (/proc/asound is absent)", "No sound devices (/sys/class/sound is absent)"}},
        {"linux-notebook",
         [](ordered_json& r) {
             // A failed read must show up under the heading of its own section. Unlike the
             // listings in the reports, this text gives both the reason and the "(root only)"
             // note.
             r["files"]["/proc/asound/pcm"] = {{"error", "Permission denied"}};
         },
         "audio",
         {"=== ALSA PCM devices (/proc/asound/pcm) ===\nNot checked: cannot read /proc/asound/pcm: "
          "Permission denied (root only)"}},
        {"linux-notebook",
         UNCHANGED,
         "webcam",
         {"video0: Integrated Camera: Integrated C\n  Index: 0, device: 1-5:1.0, driver: uvcvideo\n",
          "video1: Integrated Camera: Integrated C\n  Index: 1,",
          "=== USB video-class interfaces (class 0e) ===\n1-5:1.0: Sorrel Optics Integrated Camera "
          "[3f7a:0c21], subclass 01, "
          "driver uvcvideo\n1-5:1.1:",
          "=== Cameras ===\nIntegrated Camera: /dev/video0"}},
        {"linux-desktop",
         UNCHANGED,
         "webcam",
         {"No video devices (/sys/class/video4linux is empty or absent)", "class 0e) ===\nNone",
          "No physical camera"}},
        {"linux-notebook",
         CAMERA_WITHOUT_DRIVER,
         "webcam",
         {"subclass 01, driver none", "Integrated Camera: no video device - no driver bound"}},
        {"linux-desktop", NO_SYS, "webcam", {"Not checked: cannot read /sys"}},
    };
    for (const auto& c : cases) {
        Machine machine(changed(c.machine, c.change));
        // Takes no machine either, so it has to be called while the case's Machine is alive.
        const auto text = technical::get_raw_technical_details(c.key);
        for (const auto& part : c.expected)
            EXPECT_TRUE(has(text, part)) << c.machine << " " << c.key << "\n" << text << "\nwants: " << part;
        // The first three words belong to the Windows way of gathering details. "Error gathering"
        // is in the list for another reason: it would show that the gathering failed as a whole.
        for (const char* windows : {"WMI", "PowerShell", "Registry", "Error gathering"})
            EXPECT_FALSE(has(text, windows)) << text;
    }
}

}  // namespace
}  // namespace pexlo::components
