/*
 * Reads input devices, graphics adapters, display outputs and monitor EDIDs from /proc and /sys
 * and turns them into plain structs. read_input_devices parses the kernel's list, then gives each
 * device a kind in a second vector that matches the first index for index. read_graphics makes
 * sure /sys is there, reads the cards and connectors in /sys/class/drm, sorts the connectors and
 * finally adds PCI display adapters that have no card. A main list that cannot be read becomes an
 * Unchecked reason, kept apart from an empty result. The parsers work on text handed to them, and
 * nothing is kept between calls.
 */
#include "diagnostics/components/linux/input_display_sources.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "platform/host.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::components::linux_input_display {
namespace {

using platform::machine_path;
using platform::machine_text;

// Event types, codes and properties of linux/input-event-codes.h.
constexpr unsigned EV_KEY = 0x01, EV_REL = 0x02, EV_ABS = 0x03, EV_REP = 0x14;
// input_kinds takes A and the space bar together as the mark of a keyboard for typing;
// BTN_TOOL_FINGER is the key bit a touchpad sets for a finger on its surface.
constexpr unsigned KEY_A = 30, KEY_SPACE = 57, BTN_TOOL_FINGER = 0x145;
constexpr unsigned REL_X = 0x00, REL_Y = 0x01;
// Set on devices whose touches map straight onto a screen, which is what tells a touchscreen from
// a touchpad.
constexpr unsigned INPUT_PROP_DIRECT = 0x01;

// Accepts the text only if all of it is one hex number that fits 64 bits. from_chars skips neither
// blanks nor a "0x", so both are removed first; "12g" or an empty text gives nullopt.
std::optional<std::uint64_t> hex_number(std::string_view text) {
    text = probe::trim_view(text);
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "Bus=0011 Vendor=0001 Product=0001 Version=ab83": the value after "{key}=".
std::string field_of(std::string_view line, std::string_view key) {
    for (const auto word : probe::split_words(line)) {
        // The length test protects the look at the character after the key, and the "=" makes the
        // key match whole: "Bus" finds "Bus=0011" but not "Business=1".
        if (word.size() > key.size() && word.starts_with(key) && word[key.size()] == '=') {
            return std::string(word.substr(key.size() + 1));
        }
    }
    return {};
}

// The value after "Key=", quotes removed.
std::string value_after(std::string_view text, std::string_view key) {
    if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != '=') return {};
    auto value = probe::trim_view(text.substr(key.size() + 1));
    // Takes off one outer pair only, so quotes inside a device name survive; the length test keeps
    // a lone quote from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The device that registered an input node: its Sysfs path without "/input/inputN".
std::string parent_of(std::string_view sysfs) {
    // "/devices/platform/i8042/serio1/input/input6" becomes "/devices/platform/i8042/serio1". A
    // path of another shape gives an empty string, which input_kinds treats as unknown.
    const auto at = sysfs.rfind("/input/input");
    return at == std::string_view::npos ? std::string() : std::string(sysfs.substr(0, at));
}

unsigned kernel_word_bits() {
    // The bitmaps are written in words of the kernel's long: 32 bits on 32-bit systems.
    const auto machine = platform::host().platform_identity().machine;
    // Matches x86_64, aarch64 and ppc64le by their "64"; s390x is 64-bit without saying so. An
    // unknown machine counts as 64-bit, while i686 and armv7l get 32. With the wrong size has_bit
    // would look in the wrong word.
    if (machine.empty() || probe::contains(machine, "64") || machine == "s390x") return 64;
    return 32;
}

// Brings ids to one form, "0x10DE" to "10de". Gpu::brand compares with lower-case text, so an id
// that skipped this step would miss its brand.
std::string hex_id(std::string_view text) {
    auto value = probe::lower(probe::trim(text));
    if (value.starts_with("0x")) value.erase(0, 2);
    return value;
}

std::optional<std::uint64_t> unsigned_in(std::string_view path) {
    return platform::parse_integer<std::uint64_t>(machine_text(path));
}

// Takes the driver from the "DRIVER=" line of uevent, and from the name of the driver link when
// there is no such line. If both give nothing the result is empty, which the checks read as no
// driver in use.
std::string driver_of(std::string_view device) {
    const auto uevent = machine_text(machine_path(device, "uevent"));
    for (const auto line : probe::split_lines(uevent)) {
        if (line.starts_with("DRIVER=")) return probe::trim(line.substr(7));
    }
    return platform::machine_link_name(machine_path(device, "driver"));
}

std::string driver_words(const Gpu& gpu) {
    return gpu.driver.empty() ? std::string("graphics") : gpu.driver;
}

Gpu read_card(const std::string& card, const std::string& ids) {
    Gpu gpu;
    gpu.card = card;
    const auto device = machine_path(machine_path("/sys/class/drm", card), "device");
    // The device link of a PCI card leads to a folder named after its address, such as
    // 0000:00:02.0. read_graphics compares this with the bus listing to avoid counting the card
    // twice.
    gpu.pci_address = platform::machine_link_name(device);
    gpu.vendor_id = hex_id(machine_text(machine_path(device, "vendor")));
    // Here "device" is a file inside the device folder, holding the product id next to the vendor
    // id.
    gpu.device_id = hex_id(machine_text(machine_path(device, "device")));
    gpu.names = pci_name(ids, gpu.vendor_id, gpu.device_id);
    gpu.driver = driver_of(device);
    // The amdgpu driver offers these two counters in bytes. Without a number there the fields stay
    // unset, and the pages leave the figures out or say they are not reported.
    gpu.vram_total = unsigned_in(machine_path(device, "mem_info_vram_total"));
    gpu.vram_used = unsigned_in(machine_path(device, "mem_info_vram_used"));

    const auto busy = platform::read_machine_file(machine_path(device, "gpu_busy_percent"));
    if (busy.ok()) {
        if (const auto percent = platform::parse_integer<int>(busy.text); percent && *percent >= 0) {
            // A reading above 100 is cut to 100. A negative one or text that is no number leaves
            // the percentage unset and quotes what was read as the reason.
            gpu.busy_percent = std::min(*percent, 100);
        } else {
            gpu.busy_unchecked = {
                fmt::format("gpu_busy_percent reads \"{}\", no percentage", probe::trim(busy.text)),
                "Run the check again"};
        }
    } else if (busy.status == platform::FileRead::Status::NotFound) {
        // A missing file means the driver has no such counter, which running the check again would
        // not change; other read failures get the reason of the failed read.
        gpu.busy_unchecked = {
            fmt::format("the {} driver does not report how busy the GPU is", driver_words(gpu)),
            "The driver keeps no load counter in /sys"};
    } else {
        gpu.busy_unchecked = file_unreadable(busy);
    }

    const auto hwmon = machine_path(device, "hwmon");
    // The sensor folders carry numbers that vary between machines, so they are listed, not named.
    // The first one with a usable temp1_input wins, and its label is taken from the same folder.
    for (const auto& sensor : platform::machine_folder_names(hwmon)) {
        const auto folder = machine_path(hwmon, sensor);
        const auto millidegrees =
            platform::parse_integer<long long>(machine_text(machine_path(folder, "temp1_input")));
        if (!millidegrees) continue;
        // The kernel writes thousandths of a degree: 54000 is 54.0.
        gpu.temperature = static_cast<double>(*millidegrees) / 1000;
        gpu.temperature_label = machine_text(machine_path(folder, "temp1_label"));
        break;
    }
    return gpu;
}

Connector read_connector(const std::string& folder_name) {
    Connector connector;
    // The first dash has to be the split, since connector names contain dashes too:
    // "card0-HDMI-A-1" gives "card0" and "HDMI-A-1". read_graphics passes only names that have
    // one.
    const auto dash = folder_name.find('-');
    connector.card = folder_name.substr(0, dash);
    connector.name = folder_name.substr(dash + 1);
    const auto folder = machine_path("/sys/class/drm", folder_name);
    connector.status = machine_text(machine_path(folder, "status"));
    connector.enabled = machine_text(machine_path(folder, "enabled"));
    const auto modes = machine_text(machine_path(folder, "modes"));
    // The file's order is kept because resolution() shows the first entry. The same size can
    // appear several times, once for each refresh rate, and the count on the details page includes
    // these repeats.
    for (const auto line : probe::split_lines(modes)) {
        if (!probe::trim_view(line).empty()) connector.modes.emplace_back(probe::trim_view(line));
    }
    const auto edid = platform::read_machine_file(machine_path(folder, "edid"));
    // A file that cannot be read is handled like an empty one: parse_edid gets no bytes and
    // reports no EDID.
    connector.edid = parse_edid(edid.ok() ? std::string_view(edid.text) : std::string_view());
    return connector;
}

// True for "card0" and "card12"; false for a bare "card", for a connector such as "card0-eDP-1"
// and for "renderD128".
bool is_card(std::string_view name) {
    if (!name.starts_with("card") || name.size() == 4) return false;
    return std::all_of(name.begin() + 4, name.end(), probe::is_ascii_digit);
}

}  // namespace

std::string pci_ids_text() {
    // The first file that can be read is used whole. With neither, the result is empty, pci_name
    // finds nothing and adapters are shown by their ids.
    for (const auto* path : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
        auto read = platform::read_machine_file(path);
        if (read.ok()) return std::move(read.text);
    }
    return {};
}

// --- Input devices ---------------------------------------------------------------------------------

std::string InputDevice::bitmap(std::string_view kind) const {
    for (const auto& [key, value] : bitmaps) {
        if (key == kind) return value;
    }
    return {};
}

bool InputDevice::has_bit(std::string_view kind, unsigned bit, unsigned word_bits) const {
    const auto text = bitmap(kind);
    const auto words = probe::split_words(text);
    // The kernel writes the highest word first and leaves out leading zero words, so words are
    // counted from the end, and an index past the front means the bit is off. BTN_TOOL_FINGER is
    // bit 325: with 64-bit words that is index 5, the sixth word from the end, and bit 5 within
    // it.
    const auto index = bit / word_bits;
    if (index >= words.size()) return false;
    const auto word = hex_number(words[words.size() - 1 - index]);
    return word && ((*word >> (bit % word_bits)) & 1U) != 0;
}

// Compares beginnings because most handler names end in a number: "mouse" matches "mouse0" and
// "mouse1".
bool InputDevice::has_handler(std::string_view prefix) const {
    return std::any_of(handlers.begin(), handlers.end(),
                       [&](const std::string& h) { return h.starts_with(prefix); });
}

// Gives "input5" for a path ending in "/input/input5", and an empty string when the last part does
// not start with "input".
std::string InputDevice::input_node() const {
    const auto slash = sysfs.rfind('/');
    const auto node = slash == std::string::npos ? sysfs : sysfs.substr(slash + 1);
    return node.starts_with("input") ? node : std::string();
}

std::vector<InputDevice> parse_input_devices(std::string_view text) {
    std::vector<InputDevice> devices;
    std::optional<InputDevice> current;
    // Ends the open block and is harmless when none is open, so blank lines in a row do no damage.
    // A block with neither a name nor handlers is dropped.
    const auto close = [&] {
        if (current && !(current->name.empty() && current->handlers.empty()))
            devices.push_back(std::move(*current));
        current.reset();
    };
    for (const auto raw : probe::split_lines(text)) {
        const auto line = probe::trim_view(raw);
        if (line.empty()) {
            close();
            continue;
        }
        // Each useful line is one letter, a colon and the data, as in "N: Name=..."; anything else
        // is skipped without ending the block.
        if (line.size() < 2 || line[1] != ':') continue;
        const char tag = line[0];
        const auto rest = probe::trim_view(line.substr(2));
        if (tag == 'I') close();
        if (!current) current.emplace();
        switch (tag) {
            case 'I':
                // A missing or malformed number becomes 0, so a damaged line costs the device its
                // ids but not its place in the list.
                current->bus = static_cast<unsigned>(hex_number(field_of(rest, "Bus")).value_or(0));
                current->vendor = static_cast<unsigned>(hex_number(field_of(rest, "Vendor")).value_or(0));
                current->product = static_cast<unsigned>(hex_number(field_of(rest, "Product")).value_or(0));
                break;
            case 'N':
                current->name = value_after(rest, "Name");
                break;
            case 'P':
                current->phys = value_after(rest, "Phys");
                break;
            case 'S':
                current->sysfs = value_after(rest, "Sysfs");
                break;
            case 'H': {
                const auto handlers = value_after(rest, "Handlers");
                for (const auto word : probe::split_words(handlers)) current->handlers.emplace_back(word);
                break;
            }
            case 'B': {
                const auto equals = rest.find('=');
                if (equals != std::string_view::npos) {
                    // "B: EV=120013" is stored as "EV" and "120013". The words stay as text
                    // because has_bit needs the machine's word size to read them.
                    current->bitmaps.emplace_back(std::string(rest.substr(0, equals)),
                                                  probe::trim(rest.substr(equals + 1)));
                }
                break;
            }
            default:
                break;
        }
    }
    // The text may end without a blank line; without this call the last device would be lost.
    close();
    return devices;
}

// Works in two passes. The first judges each device alone by its bits, handlers and name; the
// second turns some mice into touchpad pointers, and has to wait because a touchpad may be listed
// after its pointer.
std::vector<InputKind> input_kinds(const std::vector<InputDevice>& devices, unsigned word_bits) {
    std::vector<InputKind> kinds;
    kinds.reserve(devices.size());
    for (const auto& d : devices) {
        const auto bit = [&](std::string_view kind, unsigned n) { return d.has_bit(kind, n, word_bits); };
        const auto name = probe::lower(d.name);
        const bool direct = bit("PROP", INPUT_PROP_DIRECT);
        const bool touchpad = probe::contains(name, "touchpad") || probe::contains(name, "trackpad") ||
                              probe::contains(name, "glidepoint") ||
                              (bit("EV", EV_ABS) && bit("KEY", BTN_TOOL_FINGER) && !direct);
        // Typing keys and key repeat: a power button or a keyboard's media keys have neither.
        const bool keyboard = d.has_handler("kbd") && bit("EV", EV_KEY) && bit("EV", EV_REP) &&
                              bit("KEY", KEY_A) && bit("KEY", KEY_SPACE);
        // Either sign is enough: the kernel's mouse handler, or relative movement on both axes. A
        // device with just one axis, such as a dial, does not pass the second test.
        const bool pointer =
            d.has_handler("mouse") || (bit("EV", EV_REL) && bit("REL", REL_X) && bit("REL", REL_Y));
        // The order settles overlaps: a device that both types and points is a keyboard, and a
        // touchpad or touchscreen that also has a mouse handler is caught before the Mouse branch.
        if (keyboard) {
            kinds.push_back(InputKind::Keyboard);
        } else if (touchpad) {
            kinds.push_back(InputKind::Touchpad);
        } else if (direct && (pointer || bit("EV", EV_ABS))) {
            kinds.push_back(InputKind::Touchscreen);
        } else if (pointer) {
            kinds.push_back(InputKind::Mouse);
        } else if (d.has_handler("kbd")) {
            kinds.push_back(InputKind::KeyDevice);
        } else {
            kinds.push_back(InputKind::Other);
        }
    }
    // A touchpad's companion pointer shares the touchpad's device, or its name with "Mouse" for "Touchpad".
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (kinds[i] != InputKind::Mouse) continue;
        const auto parent = parent_of(devices[i].sysfs);
        auto twin = probe::lower(devices[i].name);
        // Builds the name to look for: "abc mouse" becomes "abc touchpad"; 5 is the length of
        // "mouse". A name without that word stays as it is and matches only a touchpad of the same
        // name.
        if (const auto at = twin.rfind("mouse"); at != std::string::npos) twin.replace(at, 5, "touchpad");
        for (std::size_t j = 0; j < devices.size(); ++j) {
            if (kinds[j] != InputKind::Touchpad) continue;
            // The parent must not be empty, or two devices with unknown paths would count as one
            // piece of hardware.
            if ((!parent.empty() && parent_of(devices[j].sysfs) == parent) ||
                probe::lower(devices[j].name) == twin) {
                kinds[i] = InputKind::TouchpadPointer;
                break;
            }
        }
    }
    return kinds;
}

std::string_view input_kind_name(InputKind kind) {
    // There is no default label, so a compiler that warns about switches points out a kind added
    // without its text.
    switch (kind) {
        case InputKind::Keyboard:
            return "keyboard";
        case InputKind::Touchpad:
            return "touchpad";
        case InputKind::Mouse:
            return "mouse";
        case InputKind::TouchpadPointer:
            return "the touchpad's own pointer interface (not counted as a mouse)";
        case InputKind::Touchscreen:
            return "touchscreen";
        case InputKind::KeyDevice:
            return "keys or switches, no keyboard";
        case InputKind::Other:
            break;
    }
    return "other input device";
}

// The numbers are the BUS_ values of the kernel's input header. An unlisted one gives an empty
// view, on which the callers drop the bracketed name.
std::string_view bus_name(unsigned bus) {
    switch (bus) {
        case 0x01:
            return "PCI";
        case 0x03:
            return "USB";
        case 0x05:
            return "Bluetooth";
        case 0x06:
            return "virtual";
        case 0x11:
            return "PS/2";
        case 0x18:
            return "I2C";
        case 0x19:
            return "built-in";
        case 0x1c:
            return "SPI";
        case 0x1d:
            return "SMBus";
        case 0x1f:
            return "sensor hub";
        default:
            break;
    }
    return {};
}

InputDevices read_input_devices() {
    InputDevices input;
    const auto read = platform::read_machine_file("/proc/bus/input/devices");
    // An absent list has two meanings. If /proc has no entries either, nothing could be checked;
    // otherwise the empty result stands and the checks report "Not Found".
    if (read.status == platform::FileRead::Status::NotFound) {
        // Without the input subsystem's list on a readable /proc, the kernel has no input devices.
        if (platform::machine_folder_names("/proc").empty()) {
            input.unchecked = Unchecked{"cannot read /proc (the kernel's list of input devices)",
                                        "Run the check on a Linux system with /proc mounted"};
        }
        return input;
    }
    if (!read.ok()) {
        input.unchecked = file_unreadable(read);
        return input;
    }
    input.devices = parse_input_devices(read.text);
    // Has to follow the parsing, and the devices must not be reordered afterwards, since the kinds
    // match them by index alone.
    input.kinds = input_kinds(input.devices, kernel_word_bits());
    return input;
}

// --- EDID --------------------------------------------------------------------------------------------

Edid parse_edid(std::string_view bytes) {
    Edid edid;
    // Set before any test, because edid_state_text quotes the size for rejected data as well.
    edid.size = bytes.size();
    if (bytes.empty()) return edid;
    // The base block is 128 bytes and holds all that is read here; extension blocks after it only
    // add to the size.
    if (bytes.size() < 128) {
        edid.state = Edid::State::Short;
        return edid;
    }
    // Goes through unsigned char because char may be signed: 0xFF would otherwise become -1 and
    // spoil the header test, the sum and the shifts.
    const auto at = [&](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]));
    };
    static constexpr unsigned char HEADER[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (std::size_t i = 0; i < sizeof HEADER; ++i) {
        if (at(i) != HEADER[i]) {
            edid.state = Edid::State::BadHeader;
            return edid;
        }
    }
    unsigned sum = 0;
    // The last of the 128 bytes is chosen so that the whole block adds up to a multiple of 256, so
    // it has to be part of the sum.
    for (std::size_t i = 0; i < 128; ++i) sum += at(i);
    if (sum % 256 != 0) {
        edid.state = Edid::State::BadChecksum;
        return edid;
    }
    edid.state = Edid::State::Valid;
    // Three letters of five bits each, high byte first, with A as 1: the bytes 0x04 0x43 make
    // 0x0443, which splits into 1, 2 and 3, "ABC".
    const unsigned id = at(8) << 8 | at(9);
    for (const unsigned shift : {10U, 5U, 0U}) {
        const unsigned letter = (id >> shift) & 0x1F;
        if (letter >= 1 && letter <= 26) edid.manufacturer += static_cast<char>('A' + letter - 1);
    }
    // A value outside 1 to 26 adds no letter, so a shorter result means a damaged code, and it is
    // dropped whole.
    if (edid.manufacturer.size() != 3) edid.manufacturer.clear();
    // Low byte first, unlike the manufacturer code: 0x34 0x12 is 0x1234.
    edid.product = at(10) | at(11) << 8;
    if (at(16) >= 1 && at(16) <= 54) edid.week = static_cast<int>(at(16));
    edid.year = 1990 + static_cast<int>(at(17));
    edid.width_cm = static_cast<int>(at(21));
    edid.height_cm = static_cast<int>(at(22));
    // Four descriptors of 18 bytes, at 54, 72, 90 and 108. The first two bytes hold a pixel clock;
    // if both are zero it is no timing but a text or data block.
    for (std::size_t d = 54; d < 126; d += 18) {
        if (at(d) != 0 || at(d + 1) != 0) {
            // A detailed timing; the first is the preferred mode.
            if (edid.preferred_width == 0) {
                // Each size has 12 bits, the low eight in one byte and the high four in the upper
                // half of another: 0x80 and 0x70 give 0x780, or 1920. The mask removes the lower
                // half, which belongs to the blanking time.
                edid.preferred_width = static_cast<int>(at(d + 2) | (at(d + 4) & 0xF0) << 4);
                edid.preferred_height = static_cast<int>(at(d + 5) | (at(d + 7) & 0xF0) << 4);
            }
            continue;
        }
        // 0xFC marks the monitor's name; descriptors with other tags are passed over.
        if (at(d + 3) != 0xFC) continue;
        std::string name;
        // The name has at most 13 bytes and ends early at a line feed. Unprintable bytes are left
        // out so they cannot reach the output.
        for (std::size_t i = d + 5; i < d + 18 && at(i) != 0x0A; ++i) {
            if (at(i) >= 0x20 && at(i) < 0x7F) name += bytes[i];
        }
        edid.name = probe::trim(name);
    }
    return edid;
}

std::string edid_state_text(const Edid& edid) {
    switch (edid.state) {
        case Edid::State::Missing:
            return "none";
        case Edid::State::Short:
            return fmt::format("too short ({} bytes)", edid.size);
        case Edid::State::BadHeader:
            return fmt::format("no EDID header ({} bytes)", edid.size);
        case Edid::State::BadChecksum:
            return fmt::format("checksum wrong ({} bytes)", edid.size);
        case Edid::State::Valid:
            break;
    }
    return fmt::format("valid ({} bytes)", edid.size);
}

// --- Graphics ----------------------------------------------------------------------------------------

PciName pci_name(std::string_view ids, std::string_view vendor, std::string_view device) {
    // Walks pci.ids, where vendors start at the margin, devices are indented by one tab and
    // subsystems by two. A vendor without the wanted device still returns its own name, and
    // Gpu::name then adds the ids.
    PciName name;
    bool in_vendor = false;
    for (const auto line : probe::split_lines(ids)) {
        if (line.empty() || line.front() == '#') continue;
        if (line.starts_with("C ")) break;  // device classes follow the vendors
        if (line.front() != '\t') {
            if (in_vendor) break;  // the vendor's devices are over
            // The length test makes sure a name can follow the four digits, for the line is cut at
            // 4 just below.
            in_vendor = line.size() > 4 && probe::iequals(line.substr(0, 4), vendor);
            if (in_vendor) name.vendor = probe::trim(line.substr(4));
        } else if (in_vendor && line.size() > 5 && line[1] != '\t' &&
                   probe::iequals(line.substr(1, 4), device)) {
            name.device = probe::trim(line.substr(5));
            break;
        }
    }
    return name;
}

// Decides the order of the outputs in read_graphics as well as the wording, so adding a prefix
// here also moves such outputs to the front of their card.
bool Connector::built_in() const {
    return name.starts_with("eDP") || name.starts_with("LVDS") || name.starts_with("DSI");
}

std::string Connector::type_name() const {
    if (built_in()) return "built-in panel";
    // Cuts off the number at the end: "DP-1" becomes "DP" and "HDMI-A-1" becomes "HDMI-A", which
    // is why HDMI and DVI are compared by their beginning. A type without its own wording is shown
    // as it stands, such as "VGA".
    const auto dash = name.rfind('-');
    const auto type = dash == std::string::npos ? name : name.substr(0, dash);
    if (type == "DP") return "DisplayPort";
    if (type.starts_with("HDMI")) return "HDMI";
    if (type.starts_with("DVI")) return "DVI";
    if (type == "Virtual") return "virtual";
    return type;
}

std::string Connector::monitor_name() const {
    // Tries the name from the EDID, then the three-letter maker code, as in "ABC panel", and last
    // a fixed text. The result is never empty, so callers can join it without a test.
    if (edid.valid() && !edid.name.empty()) return edid.name;
    if (edid.valid() && !edid.manufacturer.empty())
        return edid.manufacturer + (built_in() ? " panel" : " monitor");
    return "Monitor name unknown";
}

std::string Connector::resolution() const {
    // The kernel's mode list comes first; the EDID's preferred timing stands in when that list is
    // empty.
    if (!modes.empty()) return modes.front();
    if (edid.valid() && edid.preferred_width > 0)
        return fmt::format("{}x{}", edid.preferred_width, edid.preferred_height);
    return "Unknown";
}

std::string Gpu::name() const {
    // Needs both names for the full text. With ids alone the result looks like "Graphics adapter
    // 8086:9a49", and without any id only the driver is left to tell adapters apart.
    if (!names.vendor.empty() && !names.device.empty()) return names.vendor + " " + names.device;
    if (!vendor_id.empty()) {
        return fmt::format("{} {}:{}",
                           names.vendor.empty() ? "Graphics adapter" : names.vendor + " graphics adapter",
                           vendor_id, device_id);
    }
    return driver.empty() ? std::string("Graphics adapter") : "Graphics adapter (" + driver + ")";
}

std::string Gpu::brand() const {
    if (!names.vendor.empty()) {
        // "Advanced Micro Devices, Inc. [AMD/ATI]": the short name in brackets.
        const auto open = names.vendor.find('[');
        if (open != std::string::npos) {
            // Stops at the slash or the closing bracket, whichever comes first, so "[AMD/ATI]"
            // gives "AMD". Empty brackets fail the next test and the vendor's first word is used.
            const auto end = names.vendor.find_first_of("/]", open);
            if (end != std::string::npos && end > open + 1)
                return names.vendor.substr(open + 1, end - open - 1);
        }
        const auto words = probe::split_words(names.vendor);
        if (!words.empty()) return std::string(words.front());
    }
    // Reached only when pci.ids gave no vendor name; hex_id has already made the ids lower-case
    // and removed "0x".
    if (vendor_id == "8086") return "Intel";
    if (vendor_id == "1002") return "AMD";
    if (vendor_id == "10de") return "NVIDIA";
    return driver.empty() ? std::string("Unknown") : driver;
}

std::optional<Unchecked> sysfs_unreadable() {
    const auto sys = platform::list_machine_folder("/sys");
    // An empty listing does not count as readable, since a /sys that exists but is not mounted has
    // nothing in it. It falls through to the message about mounting.
    if (sys.status == platform::DirectoryListing::Status::Listed && !sys.names.empty()) return std::nullopt;
    if (sys.status == platform::DirectoryListing::Status::AccessDenied ||
        sys.status == platform::DirectoryListing::Status::Failed) {
        return folder_unreadable("/sys", sys);
    }
    return Unchecked{"cannot read /sys (the kernel's device tree)",
                     "Run the check on a Linux system with /sys mounted"};
}

Graphics read_graphics() {
    Graphics graphics;
    // Has to be first: with /sys not mounted, the folders below it would look absent, and the
    // checks would claim that the machine has no graphics.
    if (auto unchecked = sysfs_unreadable()) {
        graphics.unchecked = std::move(unchecked);
        return graphics;
    }
    const auto drm = platform::list_machine_folder("/sys/class/drm");
    if (drm.status == platform::DirectoryListing::Status::Listed) {
        // If the folder is absent the function goes on with no names, because the PCI pass below
        // can still find an adapter that no driver serves.
        graphics.drm_listed = true;
    } else if (drm.status != platform::DirectoryListing::Status::NotFound) {
        graphics.unchecked = folder_unreadable("/sys/class/drm", drm);
        return graphics;
    }
    // Read once here and handed to each lookup, so that the file is not loaded again for every
    // adapter.
    const auto ids = pci_ids_text();
    for (const auto& name : drm.names) {
        if (is_card(name)) {
            graphics.gpus.push_back(read_card(name, ids));
        } else if (name.starts_with("card") && name.find('-') != std::string::npos &&
                   is_card(name.substr(0, name.find('-'))) && !probe::contains(name, "Writeback")) {
            // A writeback connector feeds pictures back to the GPU; it shows nothing.
            graphics.connectors.push_back(read_connector(name));
        }
    }
    // Groups the outputs by card with built-in panels first in each group. The sort is stable, so
    // the rest keep the order of the listing, and this order sets the display numbers in the
    // check.
    std::stable_sort(graphics.connectors.begin(), graphics.connectors.end(),
                     [](const Connector& a, const Connector& b) {
                         return a.card != b.card ? a.card < b.card : a.built_in() > b.built_in();
                     });

    // A display adapter on PCI that no graphics driver serves has no card in /sys/class/drm.
    for (const auto& address : platform::machine_folder_names("/sys/bus/pci/devices")) {
        const auto folder = machine_path("/sys/bus/pci/devices", address);
        // PCI class 0x03 is display controllers; the digits after it, as in 0x030000 or 0x030200,
        // are left open so that 3D controllers without a monitor output count too.
        if (!probe::lower(machine_text(machine_path(folder, "class"))).starts_with("0x03")) continue;
        const auto vendor = hex_id(machine_text(machine_path(folder, "vendor")));
        const auto device = hex_id(machine_text(machine_path(folder, "device")));
        // The ids are compared only for a card whose address is unknown. Entries added by this
        // loop carry an address, so a second unserved adapter of the same model still gets its own
        // entry.
        const bool served = std::any_of(graphics.gpus.begin(), graphics.gpus.end(), [&](const Gpu& gpu) {
            return gpu.pci_address == address ||
                   (gpu.pci_address.empty() && gpu.vendor_id == vendor && gpu.device_id == device);
        });
        if (served) continue;
        Gpu gpu;
        gpu.pci_address = address;
        gpu.vendor_id = vendor;
        gpu.device_id = device;
        gpu.names = pci_name(ids, vendor, device);
        gpu.driver = platform::machine_link_name(machine_path(folder, "driver"));
        // read_card does not run for this adapter, so the reason has to be set here;
        // utilization_line prints it whenever there is no percentage.
        gpu.busy_unchecked = {
            fmt::format("the {} driver does not report how busy the GPU is", driver_words(gpu)),
            "The driver keeps no load counter in /sys"};
        graphics.gpus.push_back(std::move(gpu));
    }
    return graphics;
}

}  // namespace pexlo::components::linux_input_display
