// Keyboard, touchpad, mouse, display and GPU on Linux: the two recorded Linux machines, and small
// changes of them for the cases they do not show.
#include "diagnostics/components/linux/input_display_sources.h"

#include <gtest/gtest.h>

#include "diagnostics/components/checks.h"
#include "diagnostics/components/linux/linux_checks.h"
#include "diagnostics/components/summaries.h"
#include "diagnostics/technical/technical.h"
#include "platform/machine_files.h"

namespace pexlo::components {
namespace {

using nlohmann::ordered_json;
using testing::has;
using testing::Machine;
using namespace linux_input_display;

// The notebook has an I2C touchpad, a built-in panel on eDP-1 and an Intel GPU with the i915
// driver. The desktop has a USB keyboard and mouse, a monitor on DP-1 and an AMD GPU with the
// amdgpu driver.
constexpr const char* NOTEBOOK = "linux-notebook";
constexpr const char* DESKTOP = "linux-desktop";

// A recorded machine with its parts merged in, to change before replaying it.
ordered_json recorded(const std::string& name) {
    // Returned by value, so a test can change its profile without touching what the next test
    // gets.
    return testing_support::machine(name)->profile();
}

// Every recorded file and link below the folder removed.
void remove_under(ordered_json& profile, const std::string& folder) {
    // Recorded directory entries are left alone; a test that needs a folder to refuse listing sets
    // one itself. If a kind is missing, the index adds a null entry, which has nothing to loop
    // over.
    for (const char* kind : {"files", "links"}) {
        auto& entries = profile[kind];
        for (auto it = entries.begin(); it != entries.end();) {
            // The folder is compared as a plain prefix. With a slash at the end only its contents
            // go; without one, an entry with exactly that name goes too.
            it = it.key().starts_with(folder) ? entries.erase(it) : std::next(it);
        }
    }
}

// A Linux machine that records no files at all.
ordered_json bare_linux() {
    // Neither /proc nor /sys has anything in it here. The checks must then say that they could not
    // look, not that the machine has no such device.
    return {{"os", "linux"}, {"metrics", {{"name", "recorded metrics"}}}};
}

// Raw EDID bytes are not valid UTF-8, so a JSON profile cannot carry them as text and takes them
// as base64. Three bytes become four digits; the 128 bytes of an EDID make 42 full groups and one
// of two bytes, 172 characters with one = at the end.
std::string base64(std::string_view bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // char may be signed: without the cast a byte such as 0xFF would be extended with ones and
        // overwrite the bits above its place.
        unsigned chunk = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
        // The shift binds more tightly than &, so this takes the top six of the 24 bits.
        out += DIGITS[chunk >> 18 & 63];
        out += DIGITS[chunk >> 12 & 63];
        // One byte left over gives two digits and two = signs, two bytes give three digits and
        // one.
        out += i + 1 < bytes.size() ? DIGITS[chunk >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? DIGITS[chunk & 63] : '=';
    }
    return out;
}

// The EDID of a recorded output, as the kernel gives it.
std::string recorded_edid(const char* machine, const char* output) {
    // The replay has to exist while the file is read. The bytes are returned as a string of their
    // own, so they outlive it.
    Machine replay(machine);
    return platform::read_machine_file(std::string("/sys/class/drm/") + output + "/edid").text;
}

// The byte changed and the checksum made right again.
std::string with_byte(std::string edid, std::size_t at, char value) {
    // The position must lie below 127, as byte 127 is overwritten by the new checksum, and the
    // EDID needs its full 128 bytes.
    edid[at] = value;
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += static_cast<unsigned char>(edid[i]);
    // All 128 bytes must add up to a multiple of 256. A sum of 1000 leaves 232, so the checksum is
    // 24 and the total 1024. The outer remainder turns 256 into 0 when the sum already fits.
    edid[127] = static_cast<char>((256 - sum % 256) % 256);
    return edid;
}

std::string summary_of(const std::string& key, const std::string& output) {
    return format_diagnostic_output(key, output);
}

// --- Keyboard, touchpad and mouse --------------------------------------------------------------------

TEST(LinuxInputChecks, EachKindOnTheRecordedMachines) {
    struct Case {
        const char* machine;
        const char* option;
        const char* printed;
    };
    const Case cases[] = {
        // the power button and the video bus have keys but are no keyboard
        {NOTEBOOK, "10",
         "\u2713 Keyboard: OK\n   Found 1 working device(s)\n\n   AT Translated Set 2 keyboard (PS/2)\n"},
        // the keyboard's media-key interfaces are no second keyboard
        {DESKTOP, "10",
         "\u2713 Keyboard: OK\n   Found 1 working device(s)\n\n   Korvell USB Keyboard (USB)\n"},
        {NOTEBOOK, "11",
         "\u2713 Touchpad: OK\n   Found 1 working device(s)\n\n   HLVD0A1B:00 1A2B:3C4D Touchpad (I2C)\n"},
        {DESKTOP, "11", "\u26a0 Touchpad: Not Found\n   No devices detected\n\n"},
        // the touchpad's own "Mouse" interface is no mouse
        {NOTEBOOK, "12", "\u26a0 Mouse: Not Found\n   No devices detected\n\n"},
        {DESKTOP, "12", "\u2713 Mouse: OK\n   Found 1 working device(s)\n\n   Korvell Optical Mouse (USB)\n"},
    };
    // The whole output is compared, so a device that wrongly counts as a second keyboard or mouse
    // changes both the number and the list and fails the test.
    for (const auto& c : cases) {
        Machine machine(c.machine);
        EXPECT_EQ(machine.run(c.option), c.printed) << c.machine << " option " << c.option;
    }

    Machine notebook(NOTEBOOK);
    // The touchpad summary covers the mouse as well, so it gets the output of options 11 and 12
    // joined in this order.
    const auto touch = summary_of("touchpad", notebook.run("11") + notebook.run("12"));
    EXPECT_TRUE(
        has(touch, "\u2705 Touchpad is functioning properly.<br>\u2139\ufe0f No external mouse detected."))
        << touch;
    EXPECT_TRUE(has(touch, "\u2022 HLVD0A1B:00 1A2B:3C4D Touchpad (I2C)<br>\n")) << touch;
    // The mouse block says Not Found, and its line "No devices detected" has the same indent as a
    // device name. It must not end up as a bullet.
    EXPECT_FALSE(has(touch, "\u2022 No devices detected")) << "a Not Found block names no device\n" << touch;
    Machine desktop(DESKTOP);
    // A missing touchpad is described as normal on a desktop instead of as a fault.
    const auto pointer = summary_of("touchpad", desktop.run("11") + desktop.run("12"));
    EXPECT_TRUE(
        has(pointer,
            "No touchpad detected (normal for desktop systems).<br>\u2705 Mouse is functioning properly."))
        << pointer;
    EXPECT_TRUE(has(summary_of("keyboard", desktop.run("10")),
                    "Keyboard is functioning properly (1 device detected)."));
}

TEST(LinuxInputChecks, KindsFromHandlersBitsAndNames) {
    // Each row is one device in the format of /proc/bus/input/devices, without its I: line, which
    // the loop adds.
    struct Case {
        const char* what;
        std::string block;
        // The kernel prints a bitmap as hex words, highest word first, and the width of a word is
        // that of its long. The text does not tell the width, so the same line means other bits
        // with 32 than with 64.
        unsigned word_bits;
        InputKind kind;
    };
    // The lowest word stands last. In fffffffffffffffe bits 1 to 63 are set, so the first 63 key
    // codes are all present, among them the letters.
    const std::string keyboard_keys = "B: KEY=402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe";
    // The rows differ in one trait at a time. EV=120013 has bit 20, the key repeat, and EV=13
    // lacks it; the hotkeys have the repeat but no typing keys. For the touchpad, e520 in the
    // sixth 64-bit word starts at bit 320 and so sets bit 325, the finger tool. With 32-bit words
    // it is the eleventh, which starts at 320 as well. The touchscreen's 400 in that place sets
    // only bit 330, the touch itself.
    const Case cases[] = {
        {"keyboard", "N: Name=\"K\"\nH: Handlers=sysrq kbd event2\nB: EV=120013\n" + keyboard_keys, 64,
         InputKind::Keyboard},
        {"keys without repeat", "N: Name=\"K\"\nH: Handlers=kbd event2\nB: EV=13\n" + keyboard_keys, 64,
         InputKind::KeyDevice},
        {"repeat without typing keys",
         "N: Name=\"Hotkeys\"\nH: Handlers=kbd event6\nB: EV=100013\nB: KEY=10000000000000 0", 64,
         InputKind::KeyDevice},
        {"keyboard in 32-bit words",
         "N: Name=\"K\"\nH: Handlers=kbd event2\nB: EV=120013\nB: KEY=2 0 3803078 f800d001 feffffdf ffefffff "
         "ffffffff fffffffe",
         32, InputKind::Keyboard},
        // named neither touchpad nor trackpad: found by its absolute axes and finger tool
        {"touchpad by its bits",
         "N: Name=\"ELAN0501:00 04F3:3060\"\nH: Handlers=mouse2 event7\nB: PROP=5\nB: EV=1b\n"
         "B: KEY=e520 10000 0 0 0 0\nB: ABS=2e0800000000003",
         64, InputKind::Touchpad},
        {"touchpad bits in 32-bit words",
         "N: Name=\"ELAN0501:00 04F3:3060\"\nH: Handlers=mouse2 event7\nB: EV=1b\n"
         "B: KEY=e520 0 10000 0 0 0 0 0 0 0 0\nB: ABS=2e08000 3",
         32, InputKind::Touchpad},
        {"touchscreen",
         "N: Name=\"ELAN9008:00 04F3:2C82\"\nH: Handlers=mouse3 event8\nB: PROP=2\nB: EV=1b\n"
         "B: KEY=400 0 0 0 0 0\nB: ABS=3273800000000003",
         64, InputKind::Touchscreen},
        {"absolute pointer of a virtual machine",
         "N: Name=\"QEMU QEMU USB Tablet\"\nH: Handlers=mouse0 event3\nB: EV=1f\n"
         "B: KEY=70000 0 0 0 0\nB: REL=900\nB: ABS=3",
         64, InputKind::Mouse},
        {"mouse without a mouse handler", "N: Name=\"M\"\nH: Handlers=event9\nB: EV=17\nB: REL=103", 64,
         InputKind::Mouse},
        {"lid switch", "N: Name=\"Lid Switch\"\nH: Handlers=event0\nB: EV=21\nB: SW=1", 64, InputKind::Other},
    };
    for (const auto& c : cases) {
        // Every block gets the same bus, vendor and product, so these numbers cannot be what
        // separates the kinds.
        const auto devices =
            parse_input_devices("I: Bus=0018 Vendor=04f3 Product=3060 Version=0100\n" + c.block + "\n");
        ASSERT_EQ(devices.size(), 1u) << c.what;
        // input_kinds takes the whole list because the kind of one device can depend on another,
        // as the list below shows.
        EXPECT_EQ(input_kinds(devices, c.word_bits).front(), c.kind) << c.what;
    }

    // a touchpad's mouse interface: the same device, or its name with Mouse for Touchpad
    const auto devices = parse_input_devices(
        "I: Bus=0018 Vendor=1a2b Product=3c4d Version=0100\nN: Name=\"HLVD0A1B:00 Mouse\"\nS: "
        "Sysfs=/devices/x/0018:1A2B.0001/input/input11\n"
        "H: Handlers=mouse0 event4 \nB: EV=17\nB: REL=3\n\n"
        "I: Bus=0018 Vendor=1a2b Product=3c4d Version=0100\nN: Name=\"HLVD0A1B:00 Touchpad\"\nS: "
        "Sysfs=/devices/x/0018:1A2B.0001/input/input12\n"
        "H: Handlers=mouse1 event5 \nB: EV=1b\nB: KEY=e520 10000 0 0 0 0\nB: ABS=2e0800000000003\n\n"
        "I: Bus=0018 Vendor=1a2b Product=3c4d Version=0100\nN: Name=\"HLVD0A1B:00 Mouse\"\nS: "
        "Sysfs=/devices/y/input/input13\n"
        "H: Handlers=mouse2 event6 \nB: EV=17\nB: REL=3\n\n"
        "I: Bus=0003 Vendor=3f1a Product=7e02 Version=0111\nN: Name=\"Korvell Optical Mouse\"\nS: "
        "Sysfs=/devices/z/input/input14\n"
        "H: Handlers=mouse3 event7 \nB: EV=17\nB: REL=1943\n");
    // The indexes below need four devices, so a wrong count ends the test here.
    ASSERT_EQ(devices.size(), 4u);
    // The handler line ends in a space, which must not produce an empty third handler.
    EXPECT_EQ(devices[0].handlers, (std::vector<std::string>{"mouse0", "event4"}));
    // The node is the last part of the Sysfs path.
    EXPECT_EQ(devices[0].input_node(), "input11");
    // The first entry shares the device 0018:1A2B.0001 with the touchpad and stands before it, so
    // looking only at earlier entries would miss the link. The third lies under another path and
    // is tied to the touchpad by its name. The Korvell mouse matches in neither way and remains a
    // mouse.
    EXPECT_EQ(input_kinds(devices, 64),
              (std::vector<InputKind>{InputKind::TouchpadPointer, InputKind::Touchpad,
                                      InputKind::TouchpadPointer, InputKind::Mouse}));
}

TEST(LinuxInputChecks, AListThatCannotBeReadIsNotCheckedAndAnEmptyOneHasNoDevices) {
    struct Case {
        const char* what;
        ordered_json devices;  // null: the file is absent
        const char* printed;
        const char* quick_status;
    };
    // A refusal leaves the question open and is Not checked, with the advice to use root. An empty
    // or absent list is an answer: there is no such device.
    const Case cases[] = {
        {"refused",
         {{"error", "Permission denied"}},
         "\u2298 Keyboard: Not checked: cannot read /proc/bus/input/devices: Permission denied (root only)\n"
         "   \u2192 Run the check again as root (with sudo)\n\n",
         "Not checked: cannot read /proc/bus/input/devices: Permission denied (root only)"},
        {"no input device at all (a server)", "", "\u26a0 Keyboard: Not Found\n   No devices detected\n\n",
         "Not Found"},
        {"no input subsystem", nullptr, "\u26a0 Keyboard: Not Found\n   No devices detected\n\n",
         "Not Found"},
    };
    for (const auto& c : cases) {
        auto profile = recorded(NOTEBOOK);
        // A null cannot simply be stored, since the case needs a file that is absent and not one
        // with odd contents.
        if (c.devices.is_null())
            profile["files"].erase("/proc/bus/input/devices");
        else
            profile["files"]["/proc/bus/input/devices"] = c.devices;
        Machine machine(profile);
        EXPECT_EQ(machine.run("10"), c.printed) << c.what;
        // The quick check puts the full reason into the status itself, so only the first half of
        // the verdict is compared.
        EXPECT_EQ(linux_quick_input("Keyboard").first, c.quick_status) << c.what;
        // The heading has to appear in all three cases, so the reader sees where the check looked
        // even if nothing was found.
        const auto details = technical::get_raw_technical_details("keyboard");
        EXPECT_TRUE(has(details, "=== Keyboards (/proc/bus/input/devices) ===\n")) << details;
    }
    // a machine whose /proc cannot be read at all
    Machine bare(bare_linux());
    // This differs from the absent file above, where the rest of /proc is still there: with no
    // /proc at all the result is Not checked and not Not Found.
    EXPECT_EQ(bare.run("12"),
              "\u2298 Mouse: Not checked: cannot read /proc (the kernel's list of input devices)\n"
              "   \u2192 Run the check on a Linux system with /proc mounted\n\n");
    EXPECT_TRUE(has(technical::get_raw_technical_details("touchpad"),
                    "=== Touchpads (/proc/bus/input/devices) ===\nNot checked: cannot read /proc"));
}

// The quick checks must agree with the full options on both machines. Their text is shorter: it
// gives the count without names, and no advice.
TEST(LinuxInputChecks, QuickChecks) {
    struct Case {
        const char* machine;
        const char* kind;
        Verdict verdict;
    };
    const Case cases[] = {
        {NOTEBOOK, "Keyboard", {"OK", "Found 1 device(s)"}},
        {DESKTOP, "Keyboard", {"OK", "Found 1 device(s)"}},
        {NOTEBOOK, "Touchpad", {"OK", "Found 1 device(s)"}},
        {DESKTOP, "Touchpad", {"Not Found", "No devices detected"}},
        {NOTEBOOK, "Mouse", {"Not Found", "No devices detected"}},
        {DESKTOP, "Mouse", {"OK", "Found 1 device(s)"}},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        EXPECT_EQ(linux_quick_input(c.kind), c.verdict) << c.machine << " " << c.kind;
    }
}

TEST(LinuxInputChecks, TechnicalDetailsOfBothMachines) {
    struct Case {
        const char* machine;
        const char* key;
        // Each part is searched for on its own in the whole text. Lines within one part must
        // follow each other directly, while the order of the parts is not tested.
        std::vector<std::string> parts;
    };
    // Devices that the options leave out are still shown here, each with the reason it was not
    // counted: the power button and the media-key interface as no keyboard, and the touchpad's
    // pointer interface as no mouse.
    const Case cases[] = {
        {NOTEBOOK,
         "keyboard",
         {"=== Keyboards (/proc/bus/input/devices) ===\nName: AT Translated Set 2 keyboard\nKind: "
          "keyboard\nBus: 0011 (PS/2)\n",
          "Handlers: sysrq kbd leds event2\nDriver: atkbd\n", "EV: 120013\n",
          "=== Other devices with keys ===\nName: Power Button\nKind: keys or switches, no keyboard\n",
          "Name: Video Bus\n",
          "=== Keyboard layout (/etc/default/keyboard) ===\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"gb\"\n"}},
        {DESKTOP,
         "keyboard",
         {"Name: Korvell USB Keyboard\nKind: keyboard\nBus: 0003 (USB)\nVendor:Product: 3f1a:0b21\n",
          "Name: Korvell USB Keyboard Consumer Control\nKind: keys or switches, no keyboard\n",
          "XKBOPTIONS=\"compose:ralt\""}},
        {NOTEBOOK,
         "touchpad",
         {"=== Touchpads (/proc/bus/input/devices) ===\nName: HLVD0A1B:00 1A2B:3C4D Touchpad\nKind: "
          "touchpad\nBus: 0018 (I2C)\n",
          "Driver: hid-multitouch\n",
          "=== Mice and other pointing devices ===\nName: HLVD0A1B:00 1A2B:3C4D Mouse\n"
          "Kind: the touchpad's own pointer interface (not counted as a mouse)\n"}},
        {DESKTOP,
         "touchpad",
         {"=== Touchpads (/proc/bus/input/devices) ===\nNo touchpad in /proc/bus/input/devices\n",
          "=== Mice and other pointing devices ===\nName: Korvell Optical Mouse\nKind: mouse\n",
          "REL: 1943"}},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        const auto details = technical::get_raw_technical_details(c.key);
        for (const auto& part : c.parts)
            EXPECT_TRUE(has(details, part)) << c.machine << " " << c.key << ": " << part << "\n" << details;
    }
}

// --- EDID --------------------------------------------------------------------------------------------

TEST(LinuxEdid, TheBaseBlockOrNoName) {
    const auto panel = recorded_edid(NOTEBOOK, "card0-eDP-1");
    // The tests below change bytes 40 and 75 and rewrite byte 127, so a shorter recording has to
    // stop the test here.
    ASSERT_EQ(panel.size(), 128u);
    const auto edid = parse_edid(panel);
    EXPECT_EQ(edid.state, Edid::State::Valid);
    EXPECT_EQ(edid.name, "HV140WU-A1");
    EXPECT_EQ(edid.manufacturer, "HLV");
    EXPECT_EQ(edid.product, 0x140Au);
    EXPECT_EQ(edid.week, 12);
    EXPECT_EQ(edid.year, 2024);
    EXPECT_EQ(edid.width_cm, 30);
    EXPECT_EQ(edid.height_cm, 19);
    // These come from the EDID's own preferred timing and not from the mode list of the driver.
    EXPECT_EQ(edid.preferred_width, 1920);
    EXPECT_EQ(edid.preferred_height, 1200);
    // an extension block after the base block
    EXPECT_EQ(parse_edid(panel + std::string(128, '\0')).name, "HV140WU-A1");

    struct Case {
        const char* what;
        std::string bytes;
        Edid::State state;
        const char* text;
    };
    auto changed = panel;
    // The checksum is left as it was, so the sum is off by one and no longer a multiple of 256.
    // The same bytes serve below as an EDID that cannot be used.
    changed[40] = static_cast<char>(changed[40] + 1);
    // The row without a header goes through with_byte, so its checksum is right and only the
    // header can be the reason for the refusal. The state keeps the causes apart, and the text
    // adds the size where there are bytes at all.
    const Case cases[] = {
        {"a changed byte", changed, Edid::State::BadChecksum, "checksum wrong (128 bytes)"},
        {"no header", with_byte(panel, 1, 0x00), Edid::State::BadHeader, "no EDID header (128 bytes)"},
        {"cut short", panel.substr(0, 100), Edid::State::Short, "too short (100 bytes)"},
        {"none", "", Edid::State::Missing, "none"},
    };
    for (const auto& c : cases) {
        const auto read = parse_edid(c.bytes);
        EXPECT_EQ(read.state, c.state) << c.what;
        EXPECT_EQ(edid_state_text(read), c.text) << c.what;
        // A block that is refused may not pass on half-read fields, so the name and the maker must
        // both be empty.
        EXPECT_TRUE(read.name.empty() && read.manufacturer.empty()) << c.what;
    }

    // without a name descriptor (its tag made a dummy's) the monitor goes by its maker
    Connector connector;
    connector.name = "eDP-1";
    // Byte 75 is the tag of the descriptor that holds the name. with_byte repairs the checksum, so
    // the EDID stays valid and only the name is gone.
    connector.edid = parse_edid(with_byte(panel, 75, 0x10));
    EXPECT_TRUE(connector.edid.valid());
    // The output's name decides the word after the maker: eDP is a built-in panel, DP a monitor.
    EXPECT_EQ(connector.monitor_name(), "HLV panel");
    connector.name = "DP-2";
    EXPECT_EQ(connector.monitor_name(), "HLV monitor");
    EXPECT_EQ(connector.resolution(), "1920x1200")
        << "the EDID's preferred timing when the driver lists no modes";
    // With a bad EDID and no modes from the driver, nothing is left to give a name or a size.
    connector.edid = parse_edid(changed);
    EXPECT_EQ(connector.monitor_name(), "Monitor name unknown");
    EXPECT_EQ(connector.resolution(), "Unknown");
}

// --- Display -----------------------------------------------------------------------------------------

TEST(LinuxDisplayChecks, ConnectedOutputsAndTheRest) {
    // Each row starts from a recorded machine, applies one change and then tests three views of
    // the result: the full option, the quick check and the summary.
    struct Case {
        const char* what;
        const char* machine;
        std::function<void(ordered_json&)> change;
        std::string printed;
        Verdict quick;
        // The status as the summary shows it; the loop adds the line break that must follow.
        const char* summary_status;
    };
    const std::string drm = "/sys/class/drm/";
    // The lambdas below hold this text and the bytes of the monitor by reference. Both must stay
    // in scope until the loop has called them.
    const auto monitor = recorded_edid(DESKTOP, "card0-DP-1");
    // A connected output with a picture is OK even if its EDID is unreadable; connected but
    // disabled is Not In Use. Nothing connected and no driver are both Not Found with different
    // reasons, and only a folder that cannot be read gives Not checked.
    const Case cases[] = {
        {"as recorded",
         NOTEBOOK,
         [](ordered_json&) {},
         "\u2713 Display 1: OK\n   HV140WU-A1 - 1920x1200 - built-in panel (eDP-1)\n\n"
         "Outputs with nothing connected: HDMI-A-1\n",
         {"OK", "HV140WU-A1 - 1920x1200"},
         "\u2705 Working"},
        {"as recorded",
         DESKTOP,
         [](ordered_json&) {},
         "\u2713 Display 1: OK\n   KRV 27Q - 2560x1440 - DisplayPort (DP-1)\n\nOutputs with nothing "
         "connected: HDMI-A-1\n",
         {"OK", "KRV 27Q - 2560x1440"},
         "\u2705 Working"},
        // a monitor whose EDID cannot be read still shows its picture
        {"a bad EDID",
         NOTEBOOK,
         [&](ordered_json& p) { p["files"][drm + "card0-eDP-1/edid"] = "\x01\x02 not an EDID"; },
         "\u2713 Display 1: OK\n   Monitor name unknown - 1920x1200 - built-in panel (eDP-1)\n\n"
         "Outputs with nothing connected: HDMI-A-1\n",
         {"OK", "Monitor name unknown - 1920x1200"},
         "\u2705 Working"},
        // the built-in panel comes first though its name sorts last
        {"a second monitor",
         NOTEBOOK,
         [&](ordered_json& p) {
             // These four files turn the empty HDMI output into a connected one; status says that
             // a monitor is plugged in, enabled that it shows a picture.
             p["files"][drm + "card0-HDMI-A-1/status"] = "connected\n";
             p["files"][drm + "card0-HDMI-A-1/enabled"] = "enabled\n";
             // The first mode is the preferred one and gives the printed 2560x1440.
             p["files"][drm + "card0-HDMI-A-1/modes"] = "2560x1440\n1920x1080\n";
             // The notebook now reads the desktop's own monitor, which is why its name KRV 27Q
             // appears on the HDMI output.
             p["files"][drm + "card0-HDMI-A-1/edid"] = {{"base64", base64(monitor)}};
         },
         "\u2713 Display 1: OK\n   HV140WU-A1 - 1920x1200 - built-in panel (eDP-1)\n\n"
         "\u2713 Display 2: OK\n   KRV 27Q - 2560x1440 - HDMI (HDMI-A-1)\n\n",
         {"OK", "HV140WU-A1 - 1920x1200"},
         "\u2705 Working"},
        {"switched off",
         DESKTOP,
         [&](ordered_json& p) { p["files"][drm + "card0-DP-1/enabled"] = "disabled\n"; },
         "\u26a0 Display 1: Not In Use\n   KRV 27Q - 2560x1440 - DisplayPort (DP-1) - connected, switched "
         "off\n"
         "   \u2192 Switch it on in the desktop's display settings\n\nOutputs with nothing connected: "
         "HDMI-A-1\n",
         {"Not In Use", "KRV 27Q - connected, switched off"},
         "\u26a0\ufe0f Not In Use"},
        {"lid closed, nothing plugged in",
         NOTEBOOK,
         [&](ordered_json& p) { p["files"][drm + "card0-eDP-1/status"] = "disconnected\n"; },
         "\u26a0 Display: Not Found\n   No monitor connected to eDP-1, HDMI-A-1\n"
         "   \u2192 Check the monitor's cable and that it is switched on\n\n",
         {"Not Found", "No monitor connected"},
         "\u274c Not Available"},
        {"no graphics driver",
         DESKTOP,
         [&](ordered_json& p) { remove_under(p, drm); },
         "\u26a0 Display: Not Found\n   No display outputs: no graphics driver offers one "
         "(/sys/class/drm)\n\n",
         {"Not Found", "No display outputs found"},
         "\u274c Not Available"},
        {"refused",
         DESKTOP,
         [&](ordered_json& p) {
             // Up to here this is the case of the missing graphics driver; the error on the
             // folder, set next, is what turns Not Found into Not checked.
             remove_under(p, drm);
             p["directories"]["/sys/class/drm"] = {{"error", "Permission denied"}};
         },
         "\u2298 Display: Not checked: cannot list /sys/class/drm (root only)\n   \u2192 Run the check again "
         "as root (with sudo)\n\n",
         {"Not checked: cannot list /sys/class/drm (root only)", "Run the check again as root (with sudo)"},
         "<span style=\"color:#6c757d;\">\u2298 Not checked</span>"},
        {"no /sys",
         DESKTOP,
         [](ordered_json& p) { p = bare_linux(); },
         "\u2298 Display: Not checked: cannot read /sys (the kernel's device tree)\n"
         "   \u2192 Run the check on a Linux system with /sys mounted\n\n",
         {"Not checked: cannot read /sys (the kernel's device tree)",
          "Run the check on a Linux system with /sys mounted"},
         "<span style=\"color:#6c757d;\">\u2298 Not checked</span>"},
    };
    for (const auto& c : cases) {
        // Every row gets a new copy, so the change of one row cannot reach the next. The Machine
        // is built only after the change.
        auto profile = recorded(c.machine);
        c.change(profile);
        Machine machine(profile);
        const auto printed = machine.run("13");
        EXPECT_EQ(printed, c.printed) << c.machine << ": " << c.what;
        // The quick check takes no text and looks at the replayed machine itself, while the
        // summary below works on what option 13 printed.
        EXPECT_EQ(linux_quick_display(), c.quick) << c.machine << ": " << c.what;
        const auto summary = summary_of("display", printed);
        // With the line break attached, a status that goes on with further words does not pass.
        EXPECT_TRUE(has(summary, std::string(c.summary_status) + "<br>")) << c.what << "\n" << summary;
    }
}

TEST(LinuxDisplayChecks, SummaryListsEachDisplayByItsFirstLine) {
    // No Machine is needed, because the summary is made from this text alone.
    const auto summary = summary_of(
        "display",
        "\u2713 Display 1: OK\n   HV140WU-A1 - 1920x1200 - built-in panel (eDP-1)\n\n"
        "\u26a0 Display 2: Not In Use\n   KRV 27Q - 2560x1440 - HDMI (HDMI-A-1) - connected, switched off\n"
        "   \u2192 Switch it on in the desktop's display settings\n\nOutputs with nothing connected: DP-1\n");
    // The first line under each headline is taken apart at its dashes: the name comes first, the
    // resolution goes into brackets, and the kind of connection is left out.
    EXPECT_TRUE(
        has(summary,
            "\u2705 Display 1: HV140WU-A1 (1920x1200)<br>\u26a0\ufe0f Display 2: KRV 27Q (2560x1440)<br>"))
        << summary;
    // The first sentence speaks only of the displays in use, so one that is switched off does not
    // count as a fault; it is counted separately.
    EXPECT_TRUE(
        has(summary,
            "\u2705 The displays in use are functioning properly.<br>\u26a0\ufe0f 1 connected display is "
            "switched off - switch on in the display settings if needed."))
        << summary;
    // Two displays are connected, but a setup counts as multi-monitor only by those in use, and
    // that is one.
    EXPECT_FALSE(has(summary, "multi-monitor")) << "one display is in use" << summary;
}

TEST(LinuxDisplayChecks, TechnicalDetailsOfBothMachines) {
    struct Case {
        const char* machine;
        std::vector<std::string> parts;
    };
    // The screen size is worked out from whole centimetres: 30 by 19 gives a diagonal of 35.5 cm,
    // which is 14.0 inches. Of the ten modes the first six are listed, followed by the total.
    const Case cases[] = {
        {NOTEBOOK,
         {"=== Graphics adapters (/sys/class/drm) ===\ncard0: Intel Corporation Alder Lake-P GT2 [Iris Xe "
          "Graphics]\n"
          "PCI address: 0000:00:02.0\nPCI id: 8086:46a6\nDriver: i915\nVideo memory: not reported by the "
          "driver\n"
          "Utilization: Not checked: the i915 driver does not report how busy the GPU is\n",
          "=== Display outputs ===\ncard0-eDP-1: connected, enabled\nType: built-in panel\n"
          "Modes: 1920x1200, 1920x1080, 1600x1200, 1680x1050, 1280x1024, 1440x900, ... (10 in all, the first "
          "preferred)\n"
          "EDID: valid (128 bytes)\nMonitor name: HV140WU-A1\nManufacturer: HLV, product code 140a\nMade: "
          "week 12 of 2024\n"
          "Screen size: 30 x 19 cm (14.0\")\n",
          "card0-HDMI-A-1: disconnected, disabled\nType: HDMI\nEDID: none\n"}},
        {DESKTOP,
         {"Driver: amdgpu\nVideo memory: 12.0GB, 1.2GB in use\nUtilization: 7% (Low)\nTemperature: 46\u00b0C "
          "(edge)\n",
          "card0-DP-1: connected, enabled\nType: DisplayPort\n", "Monitor name: KRV 27Q\n"}},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        const auto details = technical::get_raw_technical_details("display");
        for (const auto& part : c.parts)
            EXPECT_TRUE(has(details, part)) << c.machine << ": " << part << "\n" << details;
    }
    auto profile = recorded(NOTEBOOK);
    // The five letters stand for an EDID of five bytes, far below the 128 of a base block.
    profile["files"]["/sys/class/drm/card0-eDP-1/edid"] = "short";
    Machine machine(profile);
    const auto details = technical::get_raw_technical_details("display");
    // The details give the reason for the refusal and its effect on the name, where option 13 only
    // says that the name is unknown.
    EXPECT_TRUE(has(details,
                    "EDID: too short (5 bytes)\nMonitor name: unknown (the monitor's EDID cannot be read)\n"))
        << details;
}

// --- GPU ---------------------------------------------------------------------------------------------

TEST(LinuxGpuChecks, AdaptersTheirFiguresAndWhatTheDriverDoesNotReport) {
    // As with the displays, a row changes one thing on a recorded machine. Here the full option
    // and the quick check are compared, without a summary.
    struct Case {
        const char* what;
        const char* machine;
        std::function<void(ordered_json&)> change;
        std::string printed;
        Verdict quick;
    };
    // Captured by reference in the lambdas below, so it has to outlive the loop that calls them.
    const std::string card = "/sys/class/drm/card0/device/";
    // An adapter with a driver is OK even when some of its figures are missing; each missing
    // figure is explained in its own line. Without pci.ids the vendor and device numbers replace
    // the name, yet the quick check can still say Intel.
    const Case cases[] = {
        // i915 keeps no busy counter: its load is not checked, never 0 %
        {"as recorded",
         NOTEBOOK,
         [](ordered_json&) {},
         "\u2713 GPU 1: OK\n   Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics], Driver: i915\n\n"
         "   Temperature: Not checked: the i915 driver reports no GPU temperature\n"
         "   Utilization: Not checked: the i915 driver does not report how busy the GPU is\n",
         {"OK", "Found 1 GPU(s): Intel"}},
        {"as recorded",
         DESKTOP,
         [](ordered_json&) {},
         "\u2713 GPU 1: OK\n   Advanced Micro Devices, Inc. [AMD/ATI] Navi 22 [Radeon RX 6700/6700 XT/6750 "
         "XT / 6800M/6850M XT]"
         " - 12.0GB VRAM, Driver: amdgpu\n\n   Video memory in use: 1.2GB of 12.0GB\n   Temperature: "
         "46\u00b0C (edge)\n"
         "   Utilization: 7% (Low)\n",
         {"OK", "Found 1 GPU(s): AMD"}},
        {"a busy GPU",
         DESKTOP,
         [&](ordered_json& p) { p["files"][card + "gpu_busy_percent"] = "91\n"; },
         "\u2713 GPU 1: OK\n   Advanced Micro Devices, Inc. [AMD/ATI] Navi 22 [Radeon RX 6700/6700 XT/6750 "
         "XT / 6800M/6850M XT]"
         " - 12.0GB VRAM, Driver: amdgpu\n\n   Video memory in use: 1.2GB of 12.0GB\n   Temperature: "
         "46\u00b0C (edge)\n"
         "   Utilization: 91% (High)\n",
         {"OK", "Found 1 GPU(s): AMD"}},
        {"a refused busy counter",
         DESKTOP,
         [&](ordered_json& p) {
             // An object with an error in place of the text makes the read fail. Only the load
             // line changes; memory and temperature are read from other files and stay.
             p["files"][card + "gpu_busy_percent"] = {{"error", "Permission denied"}};
         },
         "\u2713 GPU 1: OK\n   Advanced Micro Devices, Inc. [AMD/ATI] Navi 22 [Radeon RX 6700/6700 XT/6750 "
         "XT / 6800M/6850M XT]"
         " - 12.0GB VRAM, Driver: amdgpu\n\n   Video memory in use: 1.2GB of 12.0GB\n   Temperature: "
         "46\u00b0C (edge)\n"
         "   Utilization: Not checked: cannot read /sys/class/drm/card0/device/gpu_busy_percent: Permission "
         "denied (root only)\n",
         {"OK", "Found 1 GPU(s): AMD"}},
        {"no pci.ids",
         NOTEBOOK,
         [](ordered_json& p) { p["files"].erase("/usr/share/misc/pci.ids"); },
         "\u2713 GPU 1: OK\n   Graphics adapter 8086:46a6, Driver: i915\n\n"
         "   Temperature: Not checked: the i915 driver reports no GPU temperature\n"
         "   Utilization: Not checked: the i915 driver does not report how busy the GPU is\n",
         {"OK", "Found 1 GPU(s): Intel"}},
        // a second adapter on PCI that no driver serves has no card of its own
        {"an adapter without a driver",
         DESKTOP,
         [](ordered_json& p) {
             // Class codes that begin with 03 are display controllers, so this device counts as a
             // GPU. It has no driver link and no card under /sys/class/drm, and can be found only
             // through the PCI list. The quick check then names this adapter instead of counting
             // the GPUs.
             p["files"]["/sys/bus/pci/devices/0000:07:00.0/class"] = "0x030200\n";
             p["files"]["/sys/bus/pci/devices/0000:07:00.0/vendor"] = "0x10de\n";
             p["files"]["/sys/bus/pci/devices/0000:07:00.0/device"] = "0x25a2\n";
         },
         "\u2713 GPU 1: OK\n   Advanced Micro Devices, Inc. [AMD/ATI] Navi 22 [Radeon RX 6700/6700 XT/6750 "
         "XT / 6800M/6850M XT]"
         " - 12.0GB VRAM, Driver: amdgpu\n\n   Video memory in use: 1.2GB of 12.0GB\n   Temperature: "
         "46\u00b0C (edge)\n"
         "   Utilization: 7% (Low)\n"
         "\u2717 GPU 2: Error\n   Graphics adapter 10de:25a2 - no driver in use\n"
         "   \u2192 Install its graphics driver; `lspci -k` lists the kernel modules that can serve it\n\n",
         {"Error", "Graphics adapter 10de:25a2 - no driver in use"}},
        {"no graphics adapter",
         NOTEBOOK,
         [](ordered_json& p) {
             // Both places have to be emptied. With only the card gone, the PCI device would still
             // be found, as in the case above, and reported as an adapter without a driver.
             remove_under(p, "/sys/class/drm/");
             // There is no slash at the end, so an entry for the device itself is removed along
             // with the files below it.
             remove_under(p, "/sys/bus/pci/devices/0000:00:02.0");
         },
         "\u26a0 GPU: Not Found\n   No graphics devices detected\n\n",
         {"Not Found", "No graphics devices detected"}},
        {"no /sys",
         NOTEBOOK,
         [](ordered_json& p) { p = bare_linux(); },
         "\u2298 GPU: Not checked: cannot read /sys (the kernel's device tree)\n"
         "   \u2192 Run the check on a Linux system with /sys mounted\n\n",
         {"Not checked: cannot read /sys (the kernel's device tree)",
          "Run the check on a Linux system with /sys mounted"}},
    };
    for (const auto& c : cases) {
        auto profile = recorded(c.machine);
        c.change(profile);
        Machine machine(profile);
        const auto printed = machine.run("19");
        EXPECT_EQ(printed, c.printed) << c.machine << ": " << c.what;
        // A load that could not be read must not appear as zero. The space in front keeps figures
        // such as 10% or 100% from matching.
        EXPECT_FALSE(has(printed, " 0%")) << c.what;
        EXPECT_EQ(linux_quick_gpu(), c.quick) << c.machine << ": " << c.what;
    }
}

TEST(LinuxGpuChecks, PciNamesOfTheVendorsOwnDevices) {
    // The indent carries the meaning in this list: a vendor starts the line, its devices have one
    // tab and their subsystems two. The lines that begin with C open the device classes, which
    // follow the same pattern but are no vendors.
    const std::string ids =
        "# comment\n1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t73df  Navi 22\n\t\t1002 0e36  Radeon RX "
        "6700 XT\n"
        "10de  NVIDIA Corporation\n\t25a2  GA107M [GeForce RTX 3050 Mobile]\n8086  Intel Corporation\n"
        "\t46a6  Alder Lake-P GT2 [Iris Xe Graphics]\nC 03  Display controller\n\t00  VGA compatible "
        "controller\n";
    struct Case {
        const char* vendor;
        const char* device;
        const char* vendor_name;
        const char* device_name;
    };
    // The numbers are compared without regard to case. A device counts only with one tab and below
    // its own vendor: 0e36 has two tabs, and 25a2 belongs to 10de and not to 8086. In both cases
    // the vendor's name is still returned.
    const Case cases[] = {
        {"1002", "73df", "Advanced Micro Devices, Inc. [AMD/ATI]", "Navi 22"},
        {"10DE", "25A2", "NVIDIA Corporation", "GA107M [GeForce RTX 3050 Mobile]"},
        {"1002", "0e36", "Advanced Micro Devices, Inc. [AMD/ATI]", ""},  // a subsystem, no device
        {"8086", "25a2", "Intel Corporation", ""},                       // another vendor's device
        {"1af4", "1050", "", ""},
        {"03", "00", "", ""},  // a class, no vendor
    };
    for (const auto& c : cases) {
        const auto name = pci_name(ids, c.vendor, c.device);
        EXPECT_EQ(name.vendor, c.vendor_name) << c.vendor << ":" << c.device;
        EXPECT_EQ(name.device, c.device_name) << c.vendor << ":" << c.device;
    }
    // Only the vendor number and the names are filled in, with no machine behind them, as the two
    // texts below need nothing more.
    Gpu gpu;
    gpu.vendor_id = "10de";
    gpu.names = pci_name(ids, "10de", "25a2");
    // The full name joins vendor and device as the list has them, while the brand is the short
    // form that the quick check prints.
    EXPECT_EQ(gpu.name(), "NVIDIA Corporation GA107M [GeForce RTX 3050 Mobile]");
    EXPECT_EQ(gpu.brand(), "NVIDIA");
}

}  // namespace
}  // namespace pexlo::components
