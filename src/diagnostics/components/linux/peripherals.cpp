// USB, sound and cameras on Linux: the USB devices and interfaces of /sys/bus/usb/devices (with names
// from usb.ids where a device gives none), the ALSA cards of /proc/asound and /sys/class/sound, and the
// video devices of /sys/class/video4linux with the USB video-class interfaces behind them.
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/devices.h"
#include "diagnostics/components/linux/linux_checks.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::components::linux_peripherals {

using platform::DirectoryListing;
using platform::FileRead;
using platform::machine_path;
using platform::machine_text;

// Reads the state of USB, sound and camera hardware from sysfs and procfs and reports it at three
// depths: full checks print status blocks, quick checks return one Verdict, and the details
// functions fill a technical listing. Scan functions gather plain structs, and the finding
// functions turn those into a status and text without reading the machine again. The camera scan
// runs the USB scan too, because a camera without a driver has no video device and shows up only
// as a USB interface. Test a scan's unchecked field before its lists, or a failed read passes for
// missing hardware. No scan result is kept between calls.
constexpr std::string_view USB_DEVICES = "/sys/bus/usb/devices";
constexpr std::string_view SOUND_CLASS = "/sys/class/sound";
constexpr std::string_view VIDEO_CLASS = "/sys/class/video4linux";
constexpr std::string_view ASOUND_CARDS = "/proc/asound/cards";
constexpr std::string_view ASOUND_PCM = "/proc/asound/pcm";
// Debian keeps the list here (package usb.ids); other distributions in the places after it.
constexpr std::string_view USB_IDS_PATHS[] = {"/usr/share/misc/usb.ids", "/usr/share/hwdata/usb.ids",
                                              "/var/lib/usbutils/usb.ids"};
// Caps the bullets of the USB check, not the scan: with 18 devices the user sees 15 bullets and
// then "... and 3 more USB devices".
constexpr std::size_t LISTED_DEVICES = 15;

// A machine whose /sys cannot be listed tells nothing about its devices, present or absent.
std::optional<Unchecked> sys_unreadable() {
    // The scans call this before they look at their own folder. Without it an unmounted /sys would
    // look the same as a machine without devices, since a class folder that is absent counts as no
    // hardware.
    const auto listing = platform::list_machine_folder("/sys");
    if (listing.status == DirectoryListing::Status::Listed && !listing.names.empty()) return std::nullopt;
    if (listing.status == DirectoryListing::Status::AccessDenied ||
        listing.status == DirectoryListing::Status::Failed) {
        // A refused or failed listing keeps its own reason, apart from the general advice below.
        return folder_unreadable("/sys", listing);
    }
    // Reached when /sys is absent and also when it lists as an empty folder, which is how a bare
    // mount point looks.
    return Unchecked{"cannot read /sys, where the kernel lists the devices",
                     "Run the check on a Linux system with /sys mounted"};
}

// A class folder that is absent means no such device; one that cannot be listed is not checked.
std::optional<Unchecked> listing_failed(std::string_view folder, const DirectoryListing& listing) {
    // Any other status, absent included, gives nullopt. A caller that must tell an absent folder
    // from an empty one has to look at listing.status itself, as scan_usb does for bus_present.
    if (listing.status == DirectoryListing::Status::AccessDenied ||
        listing.status == DirectoryListing::Status::Failed) {
        return folder_unreadable(folder, listing);
    }
    return std::nullopt;
}

// Zero takes the plural as well: "0 inputs", "1 input", "2 inputs".
std::string plural_s(std::size_t n) {
    return n == 1 ? "" : "s";
}

// --- USB ---------------------------------------------------------------------------------------------

struct UsbInterface {
    std::string name;  // "1-4:1.0"
    // Two hex digits, lower-cased by scan_usb; the comparisons with "09" and "0e" and the keys of
    // usb_class_name depend on that.
    std::string interface_class, interface_subclass;
    // Empty is read throughout as no driver bound to the interface.
    std::string driver;
};

struct UsbDevice {
    std::string name;  // "usb1" (a root hub), "1-4", "1-4.2"
    // Ids and class are stored in lower case so that they match the keys built by parse_usb_ids
    // and the literal "09". The other strings stay as the device gives them, and an empty one
    // means there is nothing to show.
    std::string vendor_id, product_id, manufacturer, product, device_class, speed, version;
    // Cleared only when the attribute reads "0", so a device whose attribute is missing or
    // unreadable is not reported as blocked.
    bool authorized = true;
    std::vector<UsbInterface> interfaces;

    bool root_hub() const { return name.starts_with("usb"); }
    // A root hub counts by its name alone, so it is still a hub when its class could not be read;
    // hubs further down are known by device class 09.
    bool hub() const { return root_hub() || device_class == "09"; }
    std::string ids() const { return vendor_id + ":" + product_id; }
    // A hub works when the hub driver holds its interface.
    bool hub_bound() const {
        // With no interfaces any_of gives false, so a hub the kernel has not configured counts as
        // not working.
        return std::any_of(interfaces.begin(), interfaces.end(), [](const UsbInterface& i) {
            return i.interface_class == "09" && !i.driver.empty();
        });
    }
    // One driver often holds several interfaces of a device. Three interfaces on snd-usb-audio and
    // one on usbhid give two names, in the order the interfaces were first met.
    std::vector<std::string> drivers() const {
        std::vector<std::string> names;
        for (const auto& i : interfaces) {
            if (!i.driver.empty() && std::find(names.begin(), names.end(), i.driver) == names.end())
                names.push_back(i.driver);
        }
        return names;
    }
    // Compares exactly, so pass the code as stored: two lower-case hex digits, such as "0e".
    bool has_class(std::string_view wanted) const {
        return std::any_of(interfaces.begin(), interfaces.end(),
                           [&](const UsbInterface& i) { return i.interface_class == wanted; });
    }
};

struct UsbScan {
    // When this is set, devices is empty because nothing was read, not because nothing is plugged
    // in.
    std::optional<Unchecked> unchecked;
    // True once the devices folder was listed, even with no entries. It separates a bus without a
    // root hub from a system without USB support in the messages.
    bool bus_present = false;
    std::vector<UsbDevice> devices;  // bus by bus, each root hub before the devices on its ports

    // The pointers lead into devices, so the scan must outlive them and its vector must not grow
    // or be sorted while they are in use.
    std::vector<const UsbDevice*> hubs() const {
        std::vector<const UsbDevice*> found;
        for (const auto& d : devices) {
            if (d.hub()) found.push_back(&d);
        }
        return found;
    }
    // Expects a device name such as "1-4", not an interface name; pass those through
    // interface_owner first. Gives nullptr when no device matches, and the pointer has the same
    // lifetime limit as those of hubs().
    const UsbDevice* find(std::string_view name) const {
        for (const auto& d : devices) {
            if (d.name == name) return &d;
        }
        return nullptr;
    }
};

// "1-0:1.0" belongs to the root hub "usb1", "1-4.2:1.1" to "1-4.2".
std::string interface_owner(std::string_view interface_name) {
    // A name without a colon stays whole, because find gives npos and substr then takes
    // everything.
    const auto device = interface_name.substr(0, interface_name.find(':'));
    // Port numbers start at 1, so port 0 can stand for the root hub itself. "1-0" loses its last
    // two characters and becomes "usb1", while "1-10" ends in "10" without the dash and is left
    // alone.
    if (device.ends_with("-0")) return "usb" + std::string(device.substr(0, device.size() - 2));
    return std::string(device);
}

// "1-5:1.0" (bus-ports:configuration.interface), not a PCI address such as "0000:00:05.0".
bool is_usb_interface(std::string_view name) {
    // Both kinds of name hold a colon, so the dash before it decides: "1-5" has one, the "0000" of
    // a PCI address does not.
    const auto colon = name.find(':');
    return colon != std::string_view::npos && name.substr(0, colon).find('-') != std::string_view::npos;
}

// The bus and the ports on the way to a device, as numbers for ordering.
std::vector<int> topology_key(std::string_view name) {
    // Vectors compare number by number and a shorter one goes before its own extensions. "usb1"
    // gives {1}, "1-4" {1,4}, "1-4.2" {1,4,2} and "1-10" {1,10}, so the root hub comes first, a
    // hub precedes what hangs on it, and port 10 follows port 4, where comparing text would put it
    // before.
    std::vector<int> key;
    if (name.starts_with("usb")) {
        key.push_back(platform::parse_integer<int>(name.substr(3)).value_or(0));
        return key;
    }
    std::string number;
    for (const char c : name) {
        if (probe::is_ascii_digit(c)) {
            number.push_back(c);
        } else if (!number.empty()) {
            // A number that does not parse becomes 0 rather than being dropped, which keeps the
            // later ports at their depth in the key.
            key.push_back(platform::parse_integer<int>(number).value_or(0));
            number.clear();
        }
    }
    // The last port has no separator after it, so the loop leaves it in number; without this line
    // "1-4" and "1-5" would share the key {1}.
    if (!number.empty()) key.push_back(platform::parse_integer<int>(number).value_or(0));
    return key;
}

// Serves devices and interfaces alike, since sysfs puts both side by side in the same folder.
std::string usb_attribute(std::string_view device, std::string_view attribute) {
    return machine_text(machine_path(machine_path(USB_DEVICES, device), attribute));
}

// Goes over one listing twice: first the interfaces, grouped by the device they belong to, then
// the devices, which pick up their group. The order of the listing therefore does not matter. An
// interface whose device is not listed is dropped.
UsbScan scan_usb() {
    UsbScan scan;
    if (auto unreadable = sys_unreadable()) {
        scan.unchecked = std::move(unreadable);
        return scan;
    }
    const auto listing = platform::list_machine_folder(USB_DEVICES);
    if (auto failed = listing_failed(USB_DEVICES, listing)) {
        scan.unchecked = std::move(failed);
        return scan;
    }
    // Set after the failure test, so false here means an absent folder and not a refused one.
    scan.bus_present = listing.status == DirectoryListing::Status::Listed;
    std::map<std::string, std::vector<UsbInterface>> interfaces;
    for (const auto& name : listing.names) {
        // In this folder a colon marks an interface ("1-4:1.0"); names without one are the devices
        // handled by the second loop.
        if (name.find(':') == std::string::npos) continue;
        UsbInterface i{name, probe::lower(usb_attribute(name, "bInterfaceClass")),
                       probe::lower(usb_attribute(name, "bInterfaceSubClass")),
                       platform::machine_link_name(machine_path(machine_path(USB_DEVICES, name), "driver"))};
        // Grouping by owner is what brings "1-0:1.0" to "usb1". Under its own prefix "1-0" no
        // device would claim it, and root hubs would seem to lack a driver.
        interfaces[interface_owner(name)].push_back(std::move(i));
    }
    for (const auto& name : listing.names) {
        if (name.find(':') != std::string::npos) continue;
        UsbDevice d;
        d.name = name;
        d.vendor_id = probe::lower(usb_attribute(name, "idVendor"));
        d.product_id = probe::lower(usb_attribute(name, "idProduct"));
        d.manufacturer = usb_attribute(name, "manufacturer");
        d.product = usb_attribute(name, "product");
        d.device_class = probe::lower(usb_attribute(name, "bDeviceClass"));
        d.speed = usb_attribute(name, "speed");
        d.version = usb_attribute(name, "version");
        // The test is for "0" and not for "1", so that an attribute that cannot be read does not
        // turn into a blocked device.
        d.authorized = usb_attribute(name, "authorized") != "0";
        // A device without a group keeps an empty interface list, which later reads as having no
        // driver.
        if (const auto it = interfaces.find(name); it != interfaces.end()) d.interfaces = it->second;
        scan.devices.push_back(std::move(d));
    }
    // Gives UsbScan the order its users rely on: the bullets follow the bus tree, and if the list
    // is cut short, it is the tail of the last buses that goes.
    std::stable_sort(scan.devices.begin(), scan.devices.end(), [](const UsbDevice& a, const UsbDevice& b) {
        return topology_key(a.name) < topology_key(b.name);
    });
    return scan;
}

// The vendor and product names of usb.ids for the ids asked for.
struct UsbNames {
    std::string source;                           // the file read; empty when none was found
    std::map<std::string, std::string> vendors;   // "1d6b" -> "Linux Foundation"
    std::map<std::string, std::string> products;  // "1d6b:0002" -> "2.0 root hub"

    // An unknown id gives an empty string, which usb_label takes as the sign to try its next way
    // of naming the device. Ids must be in lower case.
    std::string vendor(const std::string& id) const {
        const auto it = vendors.find(id);
        return it == vendors.end() ? std::string() : it->second;
    }
    std::string product(const std::string& ids) const {
        const auto it = products.find(ids);
        return it == products.end() ? std::string() : it->second;
    }
};

// Looks at the first four characters only, so a whole line may be passed and the caller checks
// what follows them.
bool hex4(std::string_view text) {
    return text.size() >= 4 && std::all_of(text.begin(), text.begin() + 4, [](char c) {
               return probe::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The format: "vvvv  Vendor" at the line start, "\tpppp  Product" under it, "\t\t..." interfaces; the
// class lists ("C 00  ...") and the other lists after the vendors start with a letter and a space.
void parse_usb_ids(std::string_view text, const std::set<std::string>& wanted_vendors, UsbNames& names) {
    std::string vendor;  // the wanted vendor whose products follow; empty otherwise
    for (const auto raw : probe::split_lines(text)) {
        // Blank and comment lines are skipped before vendor is touched, so a comment between
        // products does not end the vendor's block.
        if (raw.empty() || raw.front() == '#') continue;
        if (raw.front() != '\t') {
            // Each line that is not indented ends the block before it. This keeps products of
            // vendors nobody asked for, and the entries of the class lists, from being filed under
            // the last wanted vendor.
            vendor.clear();
            // Needs four hex digits, a blank and at least one more character. "C 00  ..." fails at
            // its second character, which is a blank. The size test must stay ahead of raw[4].
            if (!hex4(raw) || raw.size() < 6 || raw[4] != ' ') continue;
            const auto id = probe::lower(raw.substr(0, 4));
            // Vendor stays empty for an unwanted id, so its product lines are passed over as well.
            if (wanted_vendors.count(id) == 0) continue;
            vendor = id;
            names.vendors[id] = probe::trim(raw.substr(4));
        } else if (!vendor.empty() && raw.size() > 6 && raw[1] != '\t' && hex4(raw.substr(1))) {
            // Under vendor 1d6b the line "\t0002  2.0 root hub" has its id at characters 1 to 4
            // and the name from 5 on, which stores "1d6b:0002" -> "2.0 root hub". Lines with a
            // second tab were turned away by the raw[1] test, since they describe interfaces.
            names.products[vendor + ":" + probe::lower(raw.substr(1, 4))] = probe::trim(raw.substr(5));
        }
    }
}

// Reads at most one list, and only for devices that cannot name themselves.
UsbNames usb_names(const std::vector<UsbDevice>& devices) {
    UsbNames names;
    std::set<std::string> wanted;
    for (const auto& d : devices) {
        // A device with a product string is labelled without the list even when its manufacturer
        // string is missing, so it asks for nothing here.
        if (d.product.empty() && !d.vendor_id.empty()) wanted.insert(d.vendor_id);
    }
    // The source stays empty in this case too. Whoever reads it must not take empty to mean that
    // no list is installed, without first checking whether one was needed.
    if (wanted.empty()) return names;
    for (const auto path : USB_IDS_PATHS) {
        const auto read = platform::read_machine_file(path);
        // A list that is missing or cannot be read just passes the turn to the next path. The
        // first readable one ends the search, even if it lacks some of the ids.
        if (!read.ok()) continue;
        names.source = std::string(path);
        parse_usb_ids(read.text, wanted, names);
        break;
    }
    return names;
}

// Ignores case, and an empty prefix counts as no match, unlike the usual starts_with. usb_label
// uses it to avoid doubled names: maker "Acme" and product "ACME Hub" stay "ACME Hub" and do not
// become "Acme ACME Hub".
bool starts_with_text(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.size() >= prefix.size() &&
           probe::iequals(text.substr(0, prefix.size()), prefix);
}

// What the user knows the device by: its own strings, else the usb.ids names, else its ids.
std::string usb_label(const UsbDevice& d, const UsbNames& names) {
    // The device's own product string decides the branch; the id list is consulted only when that
    // string is empty, which matches the vendors usb_names collects.
    if (!d.product.empty()) {
        // a root hub's maker is the kernel ("Linux 6.1.0 xhci-hcd"), no name to put first
        if (d.root_hub() || d.manufacturer.empty() || starts_with_text(d.product, d.manufacturer))
            return d.product;
        return d.manufacturer + " " + d.product;
    }
    // The maker's string from the device wins over the vendor name of the list, while the product
    // can come only from the list at this point.
    const auto vendor = !d.manufacturer.empty() ? d.manufacturer : names.vendor(d.vendor_id);
    const auto product = names.product(d.ids());
    if (!product.empty())
        return vendor.empty() || starts_with_text(product, vendor) ? product : vendor + " " + product;
    // With a vendor but no product name the ids are added, so two unnamed devices of one maker can
    // still be told apart: "Linux Foundation device [1d6b:0002]".
    if (!vendor.empty()) return fmt::format("{} device [{}]", vendor, d.ids());
    return fmt::format("USB device [{}]", d.ids());
}

// "bus 1" for a root hub, "bus 1, port 4.2" for a device behind it.
std::string usb_place(std::string_view name) {
    if (name.starts_with("usb")) return fmt::format("bus {}", name.substr(3));
    const auto dash = name.find('-');
    // A name of neither known form is shown as it is rather than being cut in the wrong place.
    if (dash == std::string_view::npos) return std::string(name);
    return fmt::format("bus {}, port {}", name.substr(0, dash), name.substr(dash + 1));
}

// "2.00" -> "2.0", "3.10" -> "3.1".
std::string usb_version(std::string_view version) {
    // Blanks go first because the loop below counts characters. "2.00" has four, loses one zero
    // and stops at three as "2.0", so one digit stays after the point; "3.20" becomes "3.2".
    auto text = probe::trim(version);
    while (text.size() > 3 && text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
    return text;
}

// The kernel gives this attribute in Mbit/s already, so "480" becomes "480 Mbit/s" without
// conversion. It is kept as text because low speed reads "1.5".
std::string speed_text(std::string_view speed) {
    return speed.empty() ? std::string("speed unknown") : fmt::format("{} Mbit/s", speed);
}

std::string usb_class_name(std::string_view code) {
    // clang-format off
    static const std::map<std::string_view, std::string_view> CLASSES = {
        {"00", "Per interface"}, {"01", "Audio"}, {"02", "Communications"}, {"03", "HID"}, {"05", "Physical"},
        {"06", "Imaging"}, {"07", "Printer"}, {"08", "Mass Storage"}, {"09", "Hub"}, {"0a", "CDC Data"},
        {"0b", "Smart Card"}, {"0d", "Content Security"}, {"0e", "Video"}, {"0f", "Personal Healthcare"},
        {"10", "Audio/Video"}, {"11", "Billboard"}, {"dc", "Diagnostic"}, {"e0", "Wireless"},
        {"ef", "Miscellaneous"}, {"fe", "Application Specific"}, {"ff", "Vendor Specific"}};
    // clang-format on
    const auto it = CLASSES.find(code);
    // A known code keeps its number beside the name, "09 (Hub)". An unlisted code comes back bare,
    // and so does an empty one.
    return it == CLASSES.end() ? std::string(code) : fmt::format("{} ({})", code, it->second);
}

// One bullet of the device list.
std::string usb_bullet(const UsbDevice& d, const UsbNames& names) {
    // The facts are joined in the order they are added: kind, speed, then what holds the device. A
    // plain device gets no kind, so its facts begin with the speed.
    std::vector<std::string> facts;
    if (d.root_hub()) {
        const auto version = usb_version(d.version);
        facts.push_back(version.empty() ? std::string("root hub") : fmt::format("USB {} root hub", version));
    } else if (d.hub()) {
        facts.push_back("hub");
    }
    facts.push_back(speed_text(d.speed));
    // Asked before the drivers, because the kernel leaves an unauthorized device unconfigured. Its
    // missing driver is then a consequence and would point the user to the wrong cause.
    if (!d.authorized) {
        facts.push_back("blocked (not authorized)");
    } else if (d.hub()) {
        // A hub is judged by its hub interface alone, and a working one adds no fact, since its
        // driver's name would tell the user nothing new.
        if (!d.hub_bound()) facts.push_back("no driver (not working)");
    } else if (const auto drivers = d.drivers(); drivers.empty()) {
        facts.push_back("no driver");
    } else {
        facts.push_back(fmt::format("driver{} {}", plural_s(drivers.size()), probe::join(drivers, ", ")));
    }
    auto place = usb_place(d.name);
    // The text starts with "bus" or with the device's name, so index 0 exists for a named device.
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    place[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(place[0])));
    return fmt::format("\u2022 {}: {} - {}", place, usb_label(d, names), probe::join(facts, ", "));
}

// An empty recommendation goes with an OK status, where there is nothing to advise.
struct Finding {
    std::string status, details, recommendation;
};

Finding usb_finding(const UsbScan& scan, const UsbNames& names) {
    // The case without hubs must be settled first. Further down, no hub at all would also mean no
    // broken hub, and the result would read "OK" with 0 working hubs.
    const auto hubs = scan.hubs();
    if (hubs.empty()) {
        return {
            "Not Found",
            scan.bus_present ? "No USB controller found: the USB bus has no root hub"
                             : "No USB controller found on this system",
            "If the machine has USB ports, enable the USB controller in the firmware settings and look for "
            "its errors with `dmesg | grep -i usb`"};
    }
    std::vector<std::string> broken;
    for (const auto* hub : hubs) {
        // The label and the place are both given, because hubs of one model share a label and only
        // the port tells which one to reconnect.
        if (!hub->hub_bound())
            broken.push_back(fmt::format("{} ({})", usb_label(*hub, names), usb_place(hub->name)));
    }
    // Cannot go below zero, as broken holds at most one entry per hub. Four hubs with one unbound
    // read "Found 3 working USB hub(s); 1 without a driver: ...".
    const auto working = hubs.size() - broken.size();
    if (broken.empty()) return {"OK", fmt::format("Found {} working USB hub(s)", working), ""};
    return {"Warning",
            fmt::format("Found {} working USB hub(s); {} without a driver: {}", working, broken.size(),
                        probe::join(broken, ", ")),
            "Reconnect the hub, then look for its errors with `dmesg | grep -i usb` and list the tree with "
            "`lsusb -t`"};
}

// --- Sound -------------------------------------------------------------------------------------------

struct SoundCard {
    // The key that ties the sources together: /proc/asound/cards, the card part of the PCM entries
    // and the cardN folders of the sound class.
    int number = 0;
    std::string id;                            // "PCH"
    std::string card_driver;                   // "HDA-Intel" (ALSA's name of the driver)
    std::string name;                          // "HDA Intel PCH"
    std::string long_name;                     // "HDA Intel PCH at 0x6001190000 irq 147"
    std::string driver;                        // the kernel driver of its device: "snd_hda_intel"
    std::vector<std::string> outputs, inputs;  // the playback and capture PCM devices, by name
};

struct SoundScan {
    // Can be set while cards is already filled, when the cards were read but their PCM list was
    // refused, so it has to be tested before the cards are used.
    std::optional<Unchecked> unchecked;
    std::vector<SoundCard> cards;
    std::string cards_source, pcm_source;  // what was read

    // Counts PCM devices over all cards, not cards: one HDMI card with three playback devices adds
    // 3.
    std::size_t outputs() const {
        std::size_t n = 0;
        for (const auto& c : cards) n += c.outputs.size();
        return n;
    }
    std::size_t inputs() const {
        std::size_t n = 0;
        for (const auto& c : cards) n += c.inputs.size();
        return n;
    }
};

// " 0 [PCH            ]: HDA-Intel - HDA Intel PCH" and the long name indented on the next line.
std::vector<SoundCard> parse_cards(std::string_view text) {
    std::vector<SoundCard> cards;
    for (const auto raw : probe::split_lines(text)) {
        // The line is trimmed for cutting it up, but raw is kept, since its leading blank is what
        // marks a long name below.
        const auto line = probe::trim_view(raw);
        const auto open = line.find(" [");
        const auto close = line.find("]: ");
        // Both marks must be there and in this order. This also keeps the length close - open - 2
        // from wrapping around, given that "]: " cannot directly overlap " [".
        if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
            if (const auto number = platform::parse_integer<int>(line.substr(0, open))) {
                SoundCard card;
                card.number = *number;
                // In the example above, trimmed, open is 1 and close is 18. The id is then the 15
                // characters from position 3, padded with blanks, and trim leaves "PCH".
                card.id = probe::trim(line.substr(open + 2, close - open - 2));
                const auto rest = line.substr(close + 3);
                // The separator is looked for with its blanks, so the dash inside "HDA-Intel" does
                // not split the driver's name.
                const auto dash = rest.find(" - ");
                // Without a separator dash is npos and substr takes the whole rest. The same text
                // then serves as the card's name as well.
                card.card_driver = probe::trim(rest.substr(0, dash));
                card.name =
                    dash == std::string_view::npos ? card.card_driver : probe::trim(rest.substr(dash + 3));
                cards.push_back(std::move(card));
                // The card's own line also begins with a blank, so without this it would go on to
                // the test below and be stored as its own long name.
                continue;
            }
        }
        // Takes just the first indented line after a card. Text that comes before any card, such
        // as the notice that there are none, has no card to go to and is dropped.
        if (!cards.empty() && cards.back().long_name.empty() && !line.empty() && raw.starts_with(" ")) {
            cards.back().long_name = std::string(line);
        }
    }
    return cards;
}

// "00-00: ALC257 Analog : ALC257 Analog : playback 1 : capture 1": the card, and the device's
// name with what it does.
void add_pcm_lines(std::string_view text, std::vector<SoundCard>& cards) {
    for (const auto raw : probe::split_lines(text)) {
        const auto line = probe::trim_view(raw);
        const auto dash = line.find('-');
        const auto colon = line.find(": ");
        // A dash after the first ": " belongs to the device's name, so the line has no card-device
        // prefix. In "00-00: ALC257 Analog" the dash is at 2 and the colon at 5.
        if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon) continue;
        // Leading zeros are only padding: "00" is card 0 and "01" card 1, the numbers parse_cards
        // stores.
        const auto number = platform::parse_integer<int>(line.substr(0, dash));
        if (!number) continue;
        const auto card =
            std::find_if(cards.begin(), cards.end(), [&](const SoundCard& c) { return c.number == *number; });
        // Devices of a card that is not in the list are left out. This function adds to known
        // cards and does not create any.
        if (card == cards.end()) continue;
        std::vector<std::string> fields;
        std::size_t begin = colon + 2;
        // Leaves from the middle, so that the piece after the last separator is stored too. The
        // example gives four fields, and even a line without a separator gives one, which is why
        // fields.front() below is valid.
        for (auto at = line.find(" : ", begin);; at = line.find(" : ", begin)) {
            fields.push_back(probe::trim(
                line.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin)));
            if (at == std::string_view::npos) break;
            begin = at + 3;
        }
        // The first field is the device's id and the second its name; the id serves when there is
        // no second field or it is empty.
        const auto name = fields.size() > 1 && !fields[1].empty() ? fields[1] : fields.front();
        // Starts at 1 so that the id is not taken for a capability. A device that does both goes
        // into both lists, and "playback 4" still adds one entry, as the number counts its streams
        // and not further devices.
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (fields[i].starts_with("playback")) card->outputs.push_back(name);
            if (fields[i].starts_with("capture")) card->inputs.push_back(name);
        }
    }
}

// "pcmC0D3p": card 0, device 3, playback.
void add_pcm_nodes(const std::vector<std::string>& nodes, std::vector<SoundCard>& cards) {
    for (const auto& node : nodes) {
        // Lets controlC0, timer and other sound nodes pass by. The size test also covers the
        // access to the characters after the prefix.
        if (!node.starts_with("pcmC") || node.size() < 7) continue;
        // The prefix "pcmC" holds no capital D, so a match lies at 4 or later and d - 4 cannot
        // wrap around.
        const auto d = node.find('D');
        if (d == std::string::npos) continue;
        const auto number = platform::parse_integer<int>(std::string_view(node).substr(4, d - 4));
        // Drops the D and the closing letter: "pcmC0D3p" has 8 characters with D at 5, so one
        // character is taken from position 6, the "3".
        const auto device = std::string_view(node).substr(d + 1, node.size() - d - 2);
        // A card number that did not parse matches no card, and the node is skipped by the next
        // test.
        const auto card = std::find_if(cards.begin(), cards.end(),
                                       [&](const SoundCard& c) { return number && c.number == *number; });
        if (card == cards.end()) continue;
        const auto name = fmt::format("device {}", device);
        // The closing letter gives the direction. A device that does both has two nodes, pcmC0D0p
        // and pcmC0D0c, and so enters both lists.
        if (node.back() == 'p') card->outputs.push_back(name);
        if (node.back() == 'c') card->inputs.push_back(name);
    }
}

// Finds the cards first and their PCM devices second, as the PCM steps can only add to cards
// already in the list. Each half prefers /proc/asound, which has readable names, and falls back on
// the sound class folder.
SoundScan scan_sound() {
    SoundScan scan;
    if (auto unreadable = sys_unreadable()) {
        scan.unchecked = std::move(unreadable);
        return scan;
    }
    // Listed once and used for both fallbacks further down, the cards and the PCM nodes.
    const auto nodes = platform::list_machine_folder(SOUND_CLASS);
    if (auto failed = listing_failed(SOUND_CLASS, nodes)) {
        scan.unchecked = std::move(failed);
        return scan;
    }
    const auto cards = platform::read_machine_file(ASOUND_CARDS);
    if (cards.ok()) {
        scan.cards = parse_cards(cards.text);
        scan.cards_source = std::string(ASOUND_CARDS);
    } else if (cards.status != FileRead::Status::NotFound) {
        // A file that exists but cannot be read is not a sign of missing hardware, so the scan
        // stops here and does not go on to the fallback.
        scan.unchecked = file_unreadable(cards);
        return scan;
    } else {
        // without /proc/asound the class folder still names the cards
        for (const auto& node : nodes.names) {
            // Keeps "card0" and leaves out the nodes of that card, such as "controlC0" and
            // "pcmC0D0p"; the number is then parsed from position 4.
            if (!node.starts_with("card")) continue;
            if (const auto number = platform::parse_integer<int>(std::string_view(node).substr(4))) {
                SoundCard card;
                card.number = *number;
                card.id = machine_text(machine_path(machine_path(SOUND_CLASS, node), "id"));
                // The long names are found only in /proc, so the id stands in for the name, and
                // "Sound card 0" for a card without an id.
                card.name = card.id.empty() ? fmt::format("Sound card {}", *number) : card.id;
                scan.cards.push_back(std::move(card));
            }
        }
        if (!scan.cards.empty()) scan.cards_source = std::string(SOUND_CLASS);
    }
    // With no cards there is nothing to attach PCM devices to, and a failure to read them should
    // not turn a plain "no sound card" into "not checked".
    if (scan.cards.empty()) return scan;
    // The driver comes from sysfs in both cases, for example the link
    // /sys/class/sound/card0/device/driver, because the cards file gives only ALSA's own name for
    // it.
    for (auto& card : scan.cards) {
        card.driver =
            platform::machine_link_name(fmt::format("{}/card{}/device/driver", SOUND_CLASS, card.number));
    }
    const auto pcm = platform::read_machine_file(ASOUND_PCM);
    if (pcm.ok()) {
        add_pcm_lines(pcm.text, scan.cards);
        scan.pcm_source = std::string(ASOUND_PCM);
    } else if (nodes.status == DirectoryListing::Status::Listed) {
        // Used when the pcm file is absent and also when it is refused: the nodes show the same
        // devices, only with numbers for names.
        add_pcm_nodes(nodes.names, scan.cards);
        scan.pcm_source = std::string(SOUND_CLASS);
    } else if (pcm.status != FileRead::Status::NotFound) {
        // Reached only when the class folder is absent too and the file exists but would not open.
        // Without this the cards would be reported as having no playback device.
        scan.unchecked = file_unreadable(pcm);
    }
    // without either source a card simply has no PCM device
    return scan;
}

std::string card_title(const SoundCard& card) {
    // Both choices are members of card, so this binds a reference and copies nothing.
    const auto& name = card.name.empty() ? card.id : card.name;
    // With a driver known the title reads "HDA Intel PCH (card 0, driver snd_hda_intel)".
    return card.driver.empty() ? fmt::format("{} (card {})", name, card.number)
                               : fmt::format("{} (card {}, driver {})", name, card.number, card.driver);
}

struct CardFinding {
    std::string status, details;
};

// any_output speaks of the whole machine, not of this card, so it has to be worked out over all
// cards before the first one is judged.
CardFinding card_finding(const SoundCard& card, bool any_output) {
    // One playback device is enough for OK; inputs are counted in the text but not required.
    if (!card.outputs.empty()) {
        return {"OK",
                fmt::format("{} - {} output{}, {} input{}", card_title(card), card.outputs.size(),
                            plural_s(card.outputs.size()), card.inputs.size(), plural_s(card.inputs.size()))};
    }
    // Tested before any_output, so a card with no PCM device at all gives a warning even beside
    // another card that plays.
    if (card.inputs.empty()) return {"Warning", card_title(card) + " - no playback or capture device"};
    // a microphone beside a card that plays is no fault
    if (any_output)
        return {"OK", fmt::format("{} - input only, {} input{}", card_title(card), card.inputs.size(),
                                  plural_s(card.inputs.size()))};
    // Only inputs here and no card that plays, so the machine as a whole is without sound output.
    return {"Warning", fmt::format("{} - no output (playback) device, {} input{}", card_title(card),
                                   card.inputs.size(), plural_s(card.inputs.size()))};
}

Finding audio_finding(const SoundScan& scan) {
    if (scan.cards.empty()) {
        return {
            "Not Found", "No sound card found: ALSA lists none",
            "If the machine has sound hardware, look for its driver's errors with `dmesg | grep -i snd` and "
            "check the driver in use with `lspci -k`"};
    }
    const bool any_output = scan.outputs() > 0;
    std::size_t working = 0;
    for (const auto& card : scan.cards) {
        // Judges each card with card_finding, so this count agrees with the blocks printed for the
        // single cards.
        if (status_level(card_finding(card, any_output).status) == StatusLevel::Ok) ++working;
    }
    if (any_output && working == scan.cards.size()) {
        return {"OK",
                fmt::format("Found {} working audio device(s); outputs: {}, inputs: {}", working,
                            scan.outputs(), scan.inputs()),
                ""};
    }
    if (any_output) {
        // With one card of three outputs, a microphone card with one input and a card without PCM
        // devices, working is 2: "Found 2 working audio device(s) of 3; outputs: 3, inputs: 1".
        return {"Warning",
                fmt::format("Found {} working audio device(s) of {}; outputs: {}, inputs: {}", working,
                            scan.cards.size(), scan.outputs(), scan.inputs()),
                "Look for the sound driver's errors with `dmesg | grep -i snd`; `aplay -l` and `arecord -l` "
                "list the "
                "devices"};
    }
    // With no output anywhere, card_finding gives each card a warning and working is 0, so the
    // text counts the cards instead.
    return {"Warning",
            fmt::format("Found {} sound card{}, but no output (playback) device; inputs: {}",
                        scan.cards.size(), plural_s(scan.cards.size()), scan.inputs()),
            "Connect speakers or headphones to a sound card that plays, or enable the on-board sound in the "
            "firmware settings; `aplay -l` lists the playback devices"};
}

// --- Cameras -----------------------------------------------------------------------------------------

constexpr std::string_view CAMERA_WORDS[] = {"camera", "webcam", "uvc"};
// Loopback and virtual devices that programs feed, on top of the names Windows knows.
constexpr std::string_view LINUX_VIRTUAL_CAMERAS[] = {"dummy video device", "v4l2loopback", "loopback"};

bool virtual_camera(std::string_view name) {
    // The words of LINUX_VIRTUAL_CAMERAS are compared with the lower-cased name, so a new entry
    // there must be in lower case.
    const auto lowered = probe::lower(name);
    return is_virtual_camera(name) ||
           std::any_of(std::begin(LINUX_VIRTUAL_CAMERAS), std::end(LINUX_VIRTUAL_CAMERAS),
                       [&](std::string_view w) { return probe::contains(lowered, w); });
}

struct VideoNode {
    std::string node;    // "video0"
    std::string name;    // the driver's name of the device
    std::string index;   // 0 for a device's first node (uvcvideo adds a metadata node at 1)
    std::string parent;  // the device behind it: "1-5:1.0", "0000:00:05.0"; empty for a virtual one
    std::string driver;
};

struct Camera {
    std::string name;
    std::string node;  // "video0"; empty when the camera has no video device
    std::string driver;
    std::string connection;  // "USB", "Integrated" or empty
    std::string usb_device;  // "1-5" for a USB camera
    // This field alone separates working cameras from the others; the count, the sort and the
    // checks all test whether it is empty.
    std::string problem;     // why it does not work; empty when it does
};

struct CameraScan {
    std::optional<Unchecked> unchecked;
    // Kept in order of number for the technical listing, virtual devices and metadata nodes
    // included.
    std::vector<VideoNode> nodes;  // every video device, cameras or not
    std::vector<Camera> cameras;

    std::size_t working() const {
        return static_cast<std::size_t>(
            std::count_if(cameras.begin(), cameras.end(), [](const Camera& c) { return c.problem.empty(); }));
    }
};

// Works in two passes. The first picks one video node per physical camera; the second adds USB
// devices with a video-class interface that the first did not meet, each with the reason it does
// not work. Nodes are filtered by device, USB class and name, since many video devices are not
// cameras.
CameraScan scan_cameras() {
    CameraScan scan;
    if (auto unreadable = sys_unreadable()) {
        scan.unchecked = std::move(unreadable);
        return scan;
    }
    const auto listing = platform::list_machine_folder(VIDEO_CLASS);
    if (auto failed = listing_failed(VIDEO_CLASS, listing)) {
        scan.unchecked = std::move(failed);
        return scan;
    }
    const auto usb = scan_usb();
    if (usb.unchecked) {
        // Video nodes alone are not enough for an answer: without the USB devices a camera that
        // lacks its driver would go unnoticed.
        scan.unchecked = usb.unchecked;
        return scan;
    }
    const auto names = usb_names(usb.devices);
    for (const auto& node : listing.names) {
        if (!node.starts_with("video")) continue;
        const auto folder = machine_path(VIDEO_CLASS, node);
        // The last part of the device link names the parent, "1-5:1.0" or "0000:00:05.0". Nodes of
        // one camera share it, which is how they are brought together below.
        scan.nodes.push_back({node, machine_text(machine_path(folder, "name")),
                              machine_text(machine_path(folder, "index")),
                              platform::machine_link_name(platform::machine_path(folder, "device")),
                              platform::machine_link_name(platform::machine_path(folder, "device/driver"))});
    }
    // video2 before video10; a device's capture node (index 0) stands for it, not its metadata node
    const auto number_of = [](std::string_view text, std::size_t from) {
        // The start is held to the length because substr throws beyond it. "video10" from 5 gives
        // 10; an index that is empty or no number counts as 0.
        return platform::parse_integer<int>(text.substr(std::min(from, text.size()))).value_or(0);
    };
    std::stable_sort(scan.nodes.begin(), scan.nodes.end(), [&](const VideoNode& a, const VideoNode& b) {
        return number_of(a.node, 5) < number_of(b.node, 5);
    });
    // A copy, so that scan.nodes keeps its order by number. As the sort is stable, equal indexes
    // stay in that order: video0 (0), video1 (1), video2 (0), video3 (1) become video0, video2,
    // video1, video3, and a camera's capture node is met before its metadata node.
    auto by_index = scan.nodes;
    std::stable_sort(by_index.begin(), by_index.end(), [&](const VideoNode& a, const VideoNode& b) {
        return number_of(a.index, 0) < number_of(b.index, 0);
    });
    std::set<std::string> seen;  // one camera per device behind its nodes
    std::set<std::string> usb_cameras;
    for (const auto& node : by_index) {
        if (node.parent.empty() || virtual_camera(node.name) || seen.count(node.parent) > 0) continue;
        const bool usb_interface = is_usb_interface(node.parent);
        const auto owner = usb_interface ? interface_owner(node.parent) : std::string();
        // Stays nullptr for a parent that is not on USB, and for one whose device is not in the
        // scan; the naming below allows for both.
        const auto* device = usb_interface ? usb.find(owner) : nullptr;
        const bool video_class = usb_interface && usb_attribute(node.parent, "bInterfaceClass") == "0e";
        const auto lowered = probe::lower(node.name);
        const bool named = std::any_of(std::begin(CAMERA_WORDS), std::end(CAMERA_WORDS),
                                       [&](std::string_view w) { return probe::contains(lowered, w); });
        // Either sign will do: the video class of the interface, or a telling word in the name for
        // cameras on other buses. Tuners and video codecs normally show neither.
        if (!video_class && !named) continue;
        // Marked only once a node is accepted, so a parent whose first node fails the tests still
        // gets a chance with its next one.
        seen.insert(node.parent);
        Camera camera;
        // The order of names is the device's product string, the label built from usb.ids if the
        // list knows the product, then the driver's name for the node. The list's vendor alone is
        // not enough, since the node's name says more.
        camera.name = device != nullptr && (!device->product.empty() || !names.product(device->ids()).empty())
                          ? (device->product.empty() ? usb_label(*device, names) : device->product)
                          : node.name;
        if (camera.name.empty()) camera.name = node.node;
        camera.node = node.node;
        camera.driver = node.driver;
        // "0000:" is the start of a PCI address in the first domain. Other parents leave the
        // connection empty, and the output then omits that line.
        camera.connection = usb_interface ? "USB" : node.parent.starts_with("0000:") ? "Integrated" : "";
        camera.usb_device = owner;
        // Remembers the device, not the interface, because the pass below goes by device and would
        // otherwise report this camera a second time as broken.
        if (!owner.empty()) usb_cameras.insert(owner);
        scan.cameras.push_back(std::move(camera));
    }
    // a USB camera that no video device stands for: its driver is missing or failed
    for (const auto& device : usb.devices) {
        // A camera usually has a control and a streaming interface of class 0e; going by device
        // gives it one entry.
        if (!device.has_class("0e") || usb_cameras.count(device.name) > 0) continue;
        Camera camera;
        camera.name = device.product.empty() ? usb_label(device, names) : device.product;
        camera.connection = "USB";
        camera.usb_device = device.name;
        const auto drivers = device.drivers();
        camera.driver = drivers.empty() ? std::string() : drivers.front();
        // The block is named before the missing driver, as it is the cause the user can act on.
        camera.problem = !device.authorized ? "blocked (not authorized)"
                         : drivers.empty()
                             ? "no driver bound"
                             : fmt::format("driver {} bound, but no video device", camera.driver);
        scan.cameras.push_back(std::move(camera));
    }
    // the video device's order is the user's order; cameras with problems last
    std::stable_sort(scan.cameras.begin(), scan.cameras.end(), [](const Camera& a, const Camera& b) {
        return a.problem.empty() && !b.problem.empty();
    });
    return scan;
}

// For cameras with a video node, which the working ones have; an empty node would leave a bare
// "/dev/".
std::string camera_device_line(const Camera& camera) {
    return camera.driver.empty() ? fmt::format("Device: /dev/{}", camera.node)
                                 : fmt::format("Device: /dev/{} (driver {})", camera.node, camera.driver);
}

// A status block whose details go on over further lines, all before its recommendation.
void print_block(std::string_view component, std::string_view status, std::string details,
                 const std::vector<std::string>& more, std::string_view recommendation = {}) {
    // Details is taken by value and extended here. Each further line starts with three blanks,
    // which set it under the first one.
    for (const auto& line : more) details += "\n   " + line;
    print_status(component, status, details, recommendation);
}

const std::string CAMERA_ADVICE =
    "Load the camera driver with `sudo modprobe uvcvideo`, reconnect the camera and look for its errors with "
    "`dmesg | grep -i uvc`";

}  // namespace pexlo::components::linux_peripherals

namespace pexlo::components {

namespace lp = linux_peripherals;

void linux_check_usb() {
    const auto scan = lp::scan_usb();
    if (scan.unchecked) {
        print_not_checked("USB", *scan.unchecked);
        return;
    }
    // The same names serve the finding and the bullets, so a broken hub carries one label in both
    // and the id list is read once.
    const auto names = lp::usb_names(scan.devices);
    const auto finding = lp::usb_finding(scan, names);
    std::vector<std::string> listed;
    // Without a hub the finding says there is no controller, and a device list under it would
    // contradict that.
    if (!scan.hubs().empty()) {
        for (std::size_t i = 0; i < scan.devices.size() && i < lp::LISTED_DEVICES; ++i) {
            listed.push_back(lp::usb_bullet(scan.devices[i], names));
        }
        if (scan.devices.size() > lp::LISTED_DEVICES) {
            listed.push_back(
                fmt::format("... and {} more USB devices", scan.devices.size() - lp::LISTED_DEVICES));
        }
    }
    lp::print_block("USB", finding.status, finding.details, listed, finding.recommendation);
}

void linux_check_audio() {
    const auto scan = lp::scan_sound();
    if (scan.unchecked) {
        print_not_checked("Audio System", *scan.unchecked);
        return;
    }
    // Needed before the loop, since an input-only card is OK or a warning depending on cards that
    // may come later.
    const bool any_output = scan.outputs() > 0;
    for (const auto& card : scan.cards) {
        const auto finding = lp::card_finding(card, any_output);
        std::vector<std::string> more;
        if (!card.outputs.empty()) more.push_back("Outputs: " + probe::join(card.outputs, ", "));
        if (!card.inputs.empty()) more.push_back("Inputs: " + probe::join(card.inputs, ", "));
        lp::print_block("Audio Device", finding.status, finding.details, more);
    }
    // The summary follows the card blocks; with no card the loop prints nothing and this is the
    // only output.
    const auto finding = lp::audio_finding(scan);
    print_status("Audio System", finding.status, finding.details, finding.recommendation);
}

void linux_check_webcam() {
    const auto scan = lp::scan_cameras();
    if (scan.unchecked) {
        print_not_checked("Webcam", *scan.unchecked);
        return;
    }
    if (scan.cameras.empty()) {
        print_status("Webcam", "Not Found", "No physical camera devices detected");
        return;
    }
    // Points into scan.cameras, which stays unchanged until the end of the function.
    std::vector<const lp::Camera*> working;
    for (const auto& camera : scan.cameras) {
        if (camera.problem.empty()) working.push_back(&camera);
    }
    // A single camera gets its name as the headline and a line with its device and driver; several
    // get a count and short bullets.
    if (working.size() == 1) {
        std::vector<std::string> more;
        if (!working[0]->connection.empty()) more.push_back("Connection: " + working[0]->connection);
        more.push_back(lp::camera_device_line(*working[0]));
        lp::print_block("Webcam", "OK", working[0]->name, more);
    } else if (working.size() > 1) {
        std::vector<std::string> more;
        // Shows three at most, while the headline has the full count: five working cameras give
        // "Found 5 working cameras" and three bullets.
        for (std::size_t i = 0; i < working.size() && i < 3; ++i) {
            more.push_back(fmt::format("\u2022 {} (/dev/{})", working[i]->name, working[i]->node));
        }
        if (!working[0]->connection.empty()) more.push_back("Connection: " + working[0]->connection);
        lp::print_block("Webcam", "OK", fmt::format("Found {} working cameras", working.size()), more);
    }
    // Cameras with a problem get an error block of their own after the working ones, so one good
    // camera does not hide a broken one. If none works, these blocks are the only output.
    for (const auto& camera : scan.cameras) {
        if (camera.problem.empty()) continue;
        print_status("Webcam", "Error", fmt::format("{} - {}", camera.name, camera.problem),
                     lp::CAMERA_ADVICE);
    }
}

Verdict linux_quick_usb() {
    const auto scan = lp::scan_usb();
    if (scan.unchecked) return {not_checked(scan.unchecked->reason), scan.unchecked->advice};
    const auto hubs = scan.hubs();
    // Must come before the comparison below, where 0 working of 0 hubs would count as OK.
    if (hubs.empty()) return {"Not Found", "No USB controller found"};
    const auto working = static_cast<std::size_t>(
        std::count_if(hubs.begin(), hubs.end(), [](const lp::UsbDevice* h) { return h->hub_bound(); }));
    if (working == hubs.size()) return {"OK", fmt::format("Found {} working USB hub(s)", working)};
    // Four hubs with one unbound read "1 of 4 USB hubs without a driver". No labels are used here,
    // so usb.ids is not read.
    return {"Warning", fmt::format("{} of {} USB hubs without a driver", hubs.size() - working, hubs.size())};
}

Verdict linux_quick_audio() {
    const auto scan = lp::scan_sound();
    if (scan.unchecked) return {not_checked(scan.unchecked->reason), scan.unchecked->advice};
    if (scan.cards.empty()) return {"Not Found", "No sound card found"};
    const auto finding = lp::audio_finding(scan);
    if (finding.status == "OK") {
        // An OK finding for a list with cards means that all of them work, so their number is the
        // number of working devices.
        return {"OK", fmt::format("Found {} working audio device(s)", scan.cards.size())};
    }
    if (scan.outputs() == 0) {
        return {"Warning", fmt::format("No output (playback) device on {} sound card{}", scan.cards.size(),
                                       lp::plural_s(scan.cards.size()))};
    }
    // What is left is a machine that can play sound but has at least one card without any PCM
    // device.
    return {"Warning", finding.details};
}

Verdict linux_quick_camera() {
    const auto scan = lp::scan_cameras();
    if (scan.unchecked) return {not_checked(scan.unchecked->reason), scan.unchecked->advice};
    const auto working = scan.working();
    if (working > 0) return {"OK", fmt::format("Found {} working physical camera(s)", working)};
    // No camera works at this point, so each one in the list carries a problem and the first has a
    // text to show.
    if (!scan.cameras.empty())
        return {"Error", "Camera found but not working: " + scan.cameras.front().problem};
    return {"Not Found", "No physical cameras detected"};
}

}  // namespace pexlo::components

namespace pexlo::technical {

namespace lp = components::linux_peripherals;

namespace linux_peripheral_details {

// A file's text under its heading, or why it is not there.
void add_file(Details& details, std::string_view path, std::string_view absent) {
    // Keeps three outcomes apart: the text, the caller's sentence for an absent file, and the
    // reason for a failed read.
    const auto read = platform::read_machine_file(path);
    if (read.ok()) {
        // the leading blanks of /proc/asound/cards are part of its columns
        auto text = read.text;
        while (!text.empty() && probe::is_space(text.back())) text.pop_back();
        details.add_output(text, "(empty)");
    } else if (read.status == platform::FileRead::Status::NotFound) {
        details.add(std::string(absent));
    } else {
        details.add("Not checked: " + components::file_unreadable(read).reason);
    }
}

}  // namespace linux_peripheral_details

void linux_usb_details(Details& details) {
    details.add(fmt::format("=== USB devices ({}) ===", lp::USB_DEVICES));
    const auto scan = lp::scan_usb();
    if (scan.unchecked) {
        details.add("Not checked: " + scan.unchecked->reason);
        return;
    }
    // An absent folder ends the listing here; a folder that is there but empty goes on to "No USB
    // devices".
    if (!scan.bus_present) {
        details.add(fmt::format("No USB controller found ({} is absent)", lp::USB_DEVICES));
        return;
    }
    if (scan.devices.empty()) details.add("No USB devices");
    const auto names = lp::usb_names(scan.devices);
    for (const auto& d : scan.devices) {
        details.add(fmt::format("{}: {} [{}]", d.name, lp::usb_label(d, names), d.ids()));
        details.add(fmt::format("  Class: {}, USB {}, {}", lp::usb_class_name(d.device_class),
                                lp::usb_version(d.version), lp::speed_text(d.speed)));
        if (!d.manufacturer.empty()) details.add("  Manufacturer: " + d.manufacturer);
        if (!d.product.empty()) details.add("  Product: " + d.product);
        if (!d.authorized) details.add("  Authorized: no");
        for (const auto& i : d.interfaces) {
            details.add(fmt::format("  Interface {}: class {}, driver {}", i.name,
                                    lp::usb_class_name(i.interface_class),
                                    i.driver.empty() ? std::string("none") : i.driver));
        }
        details.blank();
    }
    details.add("=== USB id names ===");
    // Tested before names.source, which is empty both when no list was found and when none was
    // needed.
    const bool named_by_device = std::all_of(scan.devices.begin(), scan.devices.end(),
                                             [](const lp::UsbDevice& d) { return !d.product.empty(); });
    if (named_by_device) {
        details.add("Every device names itself; usb.ids was not needed");
    } else if (names.source.empty()) {
        details.add(
            "usb.ids is not installed (package usb.ids): devices without a product string show their ids");
    } else {
        details.add(fmt::format("{}: names of {} vendor(s) and {} product(s) used", names.source,
                                names.vendors.size(), names.products.size()));
    }
}

void linux_audio_details(Details& details) {
    namespace here = linux_peripheral_details;
    details.add(fmt::format("=== ALSA sound cards ({}) ===", lp::ASOUND_CARDS));
    // Shows the files as they stand, not the result of scan_sound, so the listing can be compared
    // with what the audio check made of them.
    here::add_file(details, lp::ASOUND_CARDS, "No ALSA sound card (/proc/asound is absent)");
    details.add(fmt::format("=== ALSA PCM devices ({}) ===", lp::ASOUND_PCM));
    here::add_file(details, lp::ASOUND_PCM, "No PCM device listed");
    details.add(fmt::format("=== Sound devices ({}) ===", lp::SOUND_CLASS));
    const auto listing = platform::list_machine_folder(lp::SOUND_CLASS);
    if (auto failed = lp::listing_failed(lp::SOUND_CLASS, listing)) {
        details.add("Not checked: " + failed->reason);
    } else if (listing.names.empty()) {
        details.add(fmt::format("No sound devices ({} is absent)", lp::SOUND_CLASS));
    } else {
        for (const auto& node : listing.names) {
            // Only the cards get a line with id, device and driver; the other entries appear by
            // name in the "Nodes" line.
            if (!node.starts_with("card")) continue;
            const auto folder = platform::machine_path(lp::SOUND_CLASS, node);
            const auto id = platform::machine_text(platform::machine_path(folder, "id"));
            const auto device = platform::machine_link_name(platform::machine_path(folder, "device"));
            const auto driver = platform::machine_link_name(platform::machine_path(folder, "device/driver"));
            details.add(fmt::format("{}: id {}, device {}, driver {}", node, id.empty() ? "unknown" : id,
                                    device.empty() ? "unknown" : device, driver.empty() ? "none" : driver));
        }
        details.add("Nodes: " + probe::join(listing.names, ", "));
    }
    details.add("=== ALSA version (/proc/asound/version) ===");
    here::add_file(details, "/proc/asound/version", "Not present");
}

void linux_webcam_details(Details& details) {
    details.add(fmt::format("=== Video devices ({}) ===", lp::VIDEO_CLASS));
    const auto scan = lp::scan_cameras();
    if (scan.unchecked) {
        details.add("Not checked: " + scan.unchecked->reason);
        return;
    }
    if (scan.nodes.empty())
        details.add(fmt::format("No video devices ({} is empty or absent)", lp::VIDEO_CLASS));
    // Lists the nodes that were passed over as well, so it can be seen why a virtual or metadata
    // device is missing under "Cameras".
    for (const auto& node : scan.nodes) {
        details.add(
            fmt::format("{}: {}", node.node, node.name.empty() ? std::string("(no name)") : node.name));
        details.add(fmt::format("  Index: {}, device: {}, driver: {}",
                                node.index.empty() ? "unknown" : node.index,
                                node.parent.empty() ? "none (virtual)" : node.parent,
                                node.driver.empty() ? "none" : node.driver));
    }
    details.add("=== USB video-class interfaces (class 0e) ===");
    // Scanned again because CameraScan keeps the cameras and nodes it found, not the USB devices
    // behind them.
    const auto usb = lp::scan_usb();
    const auto names = lp::usb_names(usb.devices);
    bool any = false;
    for (const auto& d : usb.devices) {
        // Goes by interface and not by device, so one camera can take several lines here and a
        // single line under "Cameras".
        for (const auto& i : d.interfaces) {
            if (i.interface_class != "0e") continue;
            any = true;
            details.add(fmt::format("{}: {} [{}], subclass {}, driver {}", i.name, lp::usb_label(d, names),
                                    d.ids(), i.interface_subclass.empty() ? "unknown" : i.interface_subclass,
                                    i.driver.empty() ? "none" : i.driver));
        }
    }
    if (!any) details.add("None");
    details.add("=== Cameras ===");
    if (scan.cameras.empty()) details.add("No physical camera");
    for (const auto& camera : scan.cameras) {
        // A working camera ends with its node, "/dev/video0"; one without a driver reads "no video
        // device - no driver bound".
        details.add(fmt::format("{}: {}{}", camera.name,
                                camera.node.empty() ? "no video device" : "/dev/" + camera.node,
                                camera.problem.empty() ? std::string() : " - " + camera.problem));
    }
}

}  // namespace pexlo::technical
