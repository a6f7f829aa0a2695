// What Linux tells about input devices and graphics: the input devices of /proc/bus/input/devices, the
// graphics adapters and display outputs of /sys/class/drm with the monitors' EDID, and the PCI names of
// pci.ids. The parsers take plain text; the readers ask the host's machine files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/components/unchecked.h"

namespace pexlo::components::linux_input_display {

// --- Input devices ---------------------------------------------------------------------------------

// One block of /proc/bus/input/devices.
struct InputDevice {
    std::string name;
    unsigned bus = 0, vendor = 0, product = 0;
    std::string phys, sysfs;
    std::vector<std::string> handlers;                         // "sysrq", "kbd", "mouse0", "event3"
    std::vector<std::pair<std::string, std::string>> bitmaps;  // "EV" -> "120013", as written

    // The bitmap as written ("" when the block has none).
    std::string bitmap(std::string_view kind) const;
    // Whether a bit is set: the kernel writes words of the machine's long, most significant first.
    bool has_bit(std::string_view kind, unsigned bit, unsigned word_bits) const;
    // Whether a handler starts with the prefix ("mouse" matches "mouse0").
    bool has_handler(std::string_view prefix) const;
    // "input12": the device's node below /sys/class/input ("" when the block names none).
    std::string input_node() const;
};

std::vector<InputDevice> parse_input_devices(std::string_view text);

// TouchpadPointer: the mouse interface that a touchpad registers beside itself (I2C and USB touchpads
// do); it moves the same pointer and is no mouse of its own. KeyDevice: keys that are no keyboard
// (power button, lid, hotkeys, a keyboard's media keys).
enum class InputKind { Keyboard, Touchpad, Mouse, TouchpadPointer, Touchscreen, KeyDevice, Other };

// The kind of every device, in order; word_bits is the width of the kernel's long (64 or 32).
std::vector<InputKind> input_kinds(const std::vector<InputDevice>& devices, unsigned word_bits);
std::string_view input_kind_name(InputKind kind);
// How the device is attached: "PS/2", "USB", "I2C", "Bluetooth", ...; "" for a bus without a name.
std::string_view bus_name(unsigned bus);

struct InputDevices {
    std::vector<InputDevice> devices;
    std::vector<InputKind> kinds;        // one per device
    std::optional<Unchecked> unchecked;  // the list could not be read
};
InputDevices read_input_devices();

// --- EDID --------------------------------------------------------------------------------------------

struct Edid {
    enum class State { Missing, Short, BadHeader, BadChecksum, Valid };
    State state = State::Missing;
    std::size_t size = 0;
    std::string manufacturer;  // the three-letter PNP id: "HLV"
    unsigned product = 0;
    std::string name;        // the monitor name descriptor; "" when the EDID has none
    int week = 0, year = 0;  // of manufacture; 0 when not given
    int width_cm = 0, height_cm = 0;
    int preferred_width = 0, preferred_height = 0;  // the first detailed timing

    bool valid() const { return state == State::Valid; }
};

// Only the 128-byte base block is read; anything that is not a valid base block reads as no name.
Edid parse_edid(std::string_view bytes);
// "valid, 256 bytes", "checksum wrong (128 bytes)", "none" ...
std::string edid_state_text(const Edid& edid);

// --- Graphics ----------------------------------------------------------------------------------------

// The vendor's and the device's name in pci.ids ("" when not listed); ids as lower-case hex ("8086").
struct PciName {
    std::string vendor, device;
};
PciName pci_name(std::string_view ids, std::string_view vendor, std::string_view device);
// The text of pci.ids (Debian's place first, then others'); "" when no copy is installed.
std::string pci_ids_text();

// A connector of /sys/class/drm: "card0-eDP-1".
struct Connector {
    std::string card;     // "card0"
    std::string name;     // "eDP-1"
    std::string status;   // "connected", "disconnected", "unknown"; "" when unreadable
    std::string enabled;  // "enabled", "disabled"
    std::vector<std::string> modes;
    Edid edid;

    bool connected() const { return status == "connected"; }
    // Connected but given no picture: switched off in the display settings.
    bool switched_off() const { return connected() && enabled == "disabled"; }
    bool built_in() const;
    // "built-in panel", "DisplayPort", "HDMI", "DVI", "VGA", "virtual", else the connector's type.
    std::string type_name() const;
    // The monitor name of the EDID, "{manufacturer} monitor", or "Monitor name unknown".
    std::string monitor_name() const;
    // The preferred mode ("1920x1200"): the first of the modes, else the EDID's; "Unknown".
    std::string resolution() const;
};

struct Gpu {
    std::string card;         // "card0"; "" for an adapter that no graphics driver serves
    std::string pci_address;  // "0000:00:02.0"; "" when not on PCI
    std::string vendor_id, device_id;
    PciName names;
    std::string driver;  // "" when none is bound
    std::optional<std::uint64_t> vram_total, vram_used;
    std::optional<int> busy_percent;
    Unchecked busy_unchecked;  // why busy_percent is missing
    std::optional<double> temperature;
    std::string temperature_label;

    // "Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics]"; without pci.ids "Graphics adapter 8086:46a6".
    std::string name() const;
    // "Intel", "AMD", "NVIDIA": the vendor's short name.
    std::string brand() const;
};

struct Graphics {
    std::vector<Gpu> gpus;
    std::vector<Connector> connectors;  // built-in panels first
    bool drm_listed = false;            // /sys/class/drm exists
    std::optional<Unchecked> unchecked;
};
Graphics read_graphics();

// Why /sys cannot be read, when it cannot (a recorded machine without it, a system without sysfs).
std::optional<Unchecked> sysfs_unreadable();

}  // namespace pexlo::components::linux_input_display
