// USB on Linux: the devices and interfaces of /sys/bus/usb/devices, with names from usb.ids where a device
// gives none. The helpers the three peripheral checks share live here too.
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
#include "diagnostics/components/linux/peripherals_sources.h"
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

// Debian keeps the list here (package usb.ids); other distributions in the places after it.
constexpr std::string_view USB_IDS_PATHS[] = {"/usr/share/misc/usb.ids", "/usr/share/hwdata/usb.ids",
                                              "/var/lib/usbutils/usb.ids"};

// A machine whose /sys cannot be listed tells nothing about its devices, present or absent.
std::optional<Unchecked> sys_unreadable() {
    // The listing must also have names: where /sys is not mounted the folder can exist and be
    // empty, and every device would then look absent. No value means that the scan may go on. The
    // USB and sound scans both ask this first, before their own folders.
    const auto listing = platform::list_machine_folder("/sys");
    if (listing.status == DirectoryListing::Status::Listed && !listing.names.empty()) return std::nullopt;
    if (listing.status == DirectoryListing::Status::AccessDenied ||
        listing.status == DirectoryListing::Status::Failed) {
        return folder_unreadable("/sys", listing);
    }
    return Unchecked{"cannot read /sys, where the kernel lists the devices",
                     "Run the check on a Linux system with /sys mounted"};
}

// A class folder that is absent means no such device; one that cannot be listed is not checked.
std::optional<Unchecked> listing_failed(std::string_view folder, const DirectoryListing& listing) {
    // No value covers a listed folder as well as an absent one, so callers that need the
    // difference look at the status, as scan_usb does, or at the names.
    if (listing.status == DirectoryListing::Status::AccessDenied ||
        listing.status == DirectoryListing::Status::Failed) {
        return folder_unreadable(folder, listing);
    }
    return std::nullopt;
}

// Zero takes the plural too: "0 inputs", "1 input", "2 inputs".
std::string plural_s(std::size_t n) {
    return n == 1 ? "" : "s";
}

// A status block whose details go on over further lines, all before its recommendation.
void print_block(std::string_view component, std::string_view status, std::string details,
                 const std::vector<std::string>& more, std::string_view recommendation) {
    // details is a copy of the caller's text and can grow here. The further lines become part of
    // it because print_status puts the recommendation after the details.
    for (const auto& line : more) details += "\n   " + line;
    print_status(component, status, details, recommendation);
}


// "1-0:1.0" belongs to the root hub "usb1", "1-4.2:1.1" to "1-4.2".
std::string interface_owner(std::string_view interface_name) {
    // A root hub's interfaces carry port 0, which no device name has, so "1-0" must be turned into
    // "usb1" or scan_usb would not find their owner. The hyphen is part of the test, so "1-10:1.0"
    // still belongs to "1-10".
    const auto device = interface_name.substr(0, interface_name.find(':'));
    if (device.ends_with("-0")) return "usb" + std::string(device.substr(0, device.size() - 2));
    return std::string(device);
}

// "1-5:1.0" (bus-ports:configuration.interface), not a PCI address such as "0000:00:05.0".
bool is_usb_interface(std::string_view name) {
    // The hyphen must stand before the first colon. In the PCI address only "0000" stands there,
    // so it is refused.
    const auto colon = name.find(':');
    return colon != std::string_view::npos && name.substr(0, colon).find('-') != std::string_view::npos;
}

// The bus and the ports on the way to a device, as numbers for ordering.
std::vector<int> topology_key(std::string_view name) {
    // "usb1" gives {1} and "1-4.2" gives {1, 4, 2}. Vectors compare element by element and a
    // shorter one comes first, so a hub precedes what hangs on it, and port 10 follows port 4,
    // where plain text would put "1-10" before "1-4".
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
            // A number too large for int counts as 0 instead of ending the scan.
            key.push_back(platform::parse_integer<int>(number).value_or(0));
            number.clear();
        }
    }
    // The last number has no character after it to close it, so it is stored here.
    if (!number.empty()) key.push_back(platform::parse_integer<int>(number).value_or(0));
    return key;
}

// Attributes are small files in the device's folder, so "1-4" and "product" read the file product
// under 1-4. Interfaces have folders beside the devices, and their names work here as well.
std::string usb_attribute(std::string_view device, std::string_view attribute) {
    return machine_text(machine_path(machine_path(USB_DEVICES, device), attribute));
}

// Works in two passes over one listing: the first groups the interfaces by owner, the second
// builds the devices and hands each its group. So the order of the listing does not matter. As
// with sound, callers test unchecked before anything else.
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
    // An absent folder is no failure; the flag lets usb_finding tell a missing bus from a bus
    // without a root hub.
    scan.bus_present = listing.status == DirectoryListing::Status::Listed;
    std::map<std::string, std::vector<UsbInterface>> interfaces;
    for (const auto& name : listing.names) {
        if (name.find(':') == std::string::npos) continue;
        // The values are given by position, so they must follow the order of the fields in
        // UsbInterface. Class codes are put in lower case because usb_class_name looks them up
        // that way.
        UsbInterface i{name, probe::lower(usb_attribute(name, "bInterfaceClass")),
                       probe::lower(usb_attribute(name, "bInterfaceSubClass")),
                       platform::machine_link_name(machine_path(machine_path(USB_DEVICES, name), "driver"))};
        interfaces[interface_owner(name)].push_back(std::move(i));
    }
    for (const auto& name : listing.names) {
        if (name.find(':') != std::string::npos) continue;
        UsbDevice d;
        d.name = name;
        // Ids are put in lower case to match the keys that parse_usb_ids stores.
        d.vendor_id = probe::lower(usb_attribute(name, "idVendor"));
        d.product_id = probe::lower(usb_attribute(name, "idProduct"));
        d.manufacturer = usb_attribute(name, "manufacturer");
        d.product = usb_attribute(name, "product");
        d.device_class = probe::lower(usb_attribute(name, "bDeviceClass"));
        d.speed = usb_attribute(name, "speed");
        d.version = usb_attribute(name, "version");
        // Only an explicit "0" means blocked; a device without the attribute counts as authorized.
        d.authorized = usb_attribute(name, "authorized") != "0";
        if (const auto it = interfaces.find(name); it != interfaces.end()) d.interfaces = it->second;
        scan.devices.push_back(std::move(d));
    }
    // Devices with equal keys keep their order from the listing.
    std::stable_sort(scan.devices.begin(), scan.devices.end(), [](const UsbDevice& a, const UsbDevice& b) {
        return topology_key(a.name) < topology_key(b.name);
    });
    return scan;
}


// Looks at the first four characters only and accepts both cases; what may follow them is for the
// caller to test.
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
        // The lines are not trimmed, since the leading tab is what tells a product from a vendor.
        // Comments and blank lines leave the current vendor as it is, so they may stand among its
        // products.
        if (raw.empty() || raw.front() == '#') continue;
        if (raw.front() != '\t') {
            // Each line at the left edge ends the products of the vendor before it. Without this,
            // products of an unwanted vendor would be stored under the last wanted one.
            vendor.clear();
            if (!hex4(raw) || raw.size() < 6 || raw[4] != ' ') continue;
            const auto id = probe::lower(raw.substr(0, 4));
            if (wanted_vendors.count(id) == 0) continue;
            vendor = id;
            names.vendors[id] = probe::trim(raw.substr(4));
        } else if (!vendor.empty() && raw.size() > 6 && raw[1] != '\t' && hex4(raw.substr(1))) {
            // The key joins both ids: below vendor "abcd" the line "\t00F1  Hub" is stored as
            // "abcd:00f1" with the name "Hub". The test for a second tab keeps interface lines
            // out.
            names.products[vendor + ":" + probe::lower(raw.substr(1, 4))] = probe::trim(raw.substr(5));
        }
    }
}

UsbNames usb_names(const std::vector<UsbDevice>& devices) {
    UsbNames names;
    std::set<std::string> wanted;
    for (const auto& d : devices) {
        // Only a device without a product string needs the list. If there is none, no file is read
        // and source stays empty.
        if (d.product.empty() && !d.vendor_id.empty()) wanted.insert(d.vendor_id);
    }
    if (wanted.empty()) return names;
    for (const auto path : USB_IDS_PATHS) {
        const auto read = platform::read_machine_file(path);
        if (!read.ok()) continue;
        names.source = std::string(path);
        parse_usb_ids(read.text, wanted, names);
        // The first readable file settles it, even if it lacks some of the wanted vendors; the
        // lists are not merged.
        break;
    }
    return names;
}

bool starts_with_text(std::string_view text, std::string_view prefix) {
    // An empty prefix counts as no match, and the size is tested before the cut. The comparison
    // ignores case.
    return !prefix.empty() && text.size() >= prefix.size() &&
           probe::iequals(text.substr(0, prefix.size()), prefix);
}

// What the user knows the device by: its own strings, else the usb.ids names, else its ids.
std::string usb_label(const UsbDevice& d, const UsbNames& names) {
    if (!d.product.empty()) {
        // a root hub's maker is the kernel ("Linux 6.1.0 xhci-hcd"), no name to put first
        if (d.root_hub() || d.manufacturer.empty() || starts_with_text(d.product, d.manufacturer))
            return d.product;
        // The maker goes first unless the product already starts with it: "Acme" and "Mouse" give
        // "Acme Mouse", while "ACME Mouse" stays as it is.
        return d.manufacturer + " " + d.product;
    }
    // The device's own maker string wins over the list, and the same rule against a doubled name
    // applies to the product from the list. Without a product name the ids go in brackets, so that
    // two devices of one vendor can be told apart.
    const auto vendor = !d.manufacturer.empty() ? d.manufacturer : names.vendor(d.vendor_id);
    const auto product = names.product(d.ids());
    if (!product.empty())
        return vendor.empty() || starts_with_text(product, vendor) ? product : vendor + " " + product;
    if (!vendor.empty()) return fmt::format("{} device [{}]", vendor, d.ids());
    return fmt::format("USB device [{}]", d.ids());
}

// "bus 1" for a root hub, "bus 1, port 4.2" for a device behind it.
std::string usb_place(std::string_view name) {
    if (name.starts_with("usb")) return fmt::format("bus {}", name.substr(3));
    const auto dash = name.find('-');
    // A name without a hyphen fits neither form and is shown as it is.
    if (dash == std::string_view::npos) return std::string(name);
    return fmt::format("bus {}, port {}", name.substr(0, dash), name.substr(dash + 1));
}

// "2.00" -> "2.0", "3.10" -> "3.1".
std::string usb_version(std::string_view version) {
    // The kernel pads the value, as in " 2.00", so it is trimmed first. Zeros then go only while
    // more than three characters are left: "2.00" stops at "2.0", and "2.01" is not touched.
    auto text = probe::trim(version);
    while (text.size() > 3 && text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
    return text;
}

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
    // The table's keys are in lower case, and so must the code be: "ff" gives "ff (Vendor
    // Specific)". A code that is not in the table is returned bare.
    return it == CLASSES.end() ? std::string(code) : fmt::format("{} ({})", code, it->second);
}

// One bullet of the device list.
std::string usb_bullet(const UsbDevice& d, const UsbNames& names) {
    std::vector<std::string> facts;
    if (d.root_hub()) {
        const auto version = usb_version(d.version);
        facts.push_back(version.empty() ? std::string("root hub") : fmt::format("USB {} root hub", version));
    } else if (d.hub()) {
        facts.push_back("hub");
    }
    facts.push_back(speed_text(d.speed));
    // Blocking is tested first because the kernel does not bring up a device that is not
    // authorized; its missing driver is then a consequence and not a second fact.
    if (!d.authorized) {
        facts.push_back("blocked (not authorized)");
    } else if (d.hub()) {
        // A hub with its driver gets no further fact, since that is the normal state; other
        // devices have their drivers named.
        if (!d.hub_bound()) facts.push_back("no driver (not working)");
    } else if (const auto drivers = d.drivers(); drivers.empty()) {
        facts.push_back("no driver");
    } else {
        facts.push_back(fmt::format("driver{} {}", plural_s(drivers.size()), probe::join(drivers, ", ")));
    }
    auto place = usb_place(d.name);
    // std::toupper is undefined for negative values, hence the cast to unsigned char. A finished
    // bullet reads "Bus 1, port 4.2: Acme Mouse - 12 Mbit/s, driver usbhid".
    place[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(place[0])));
    return fmt::format("\u2022 {}: {} - {}", place, usb_label(d, names), probe::join(facts, ", "));
}

// Only hubs decide the status. Another device without a driver shows in its bullet but does not
// turn the finding into a warning.
Finding usb_finding(const UsbScan& scan, const UsbNames& names) {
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
        if (!hub->hub_bound())
            broken.push_back(fmt::format("{} ({})", usb_label(*hub, names), usb_place(hub->name)));
    }
    // Every hub is either in broken or working, so with three hubs and one unbound the text says 2
    // working and 1 without a driver, followed by its label and place.
    const auto working = hubs.size() - broken.size();
    if (broken.empty()) return {"OK", fmt::format("Found {} working USB hub(s)", working), ""};
    return {"Warning",
            fmt::format("Found {} working USB hub(s); {} without a driver: {}", working, broken.size(),
                        probe::join(broken, ", ")),
            "Reconnect the hub, then look for its errors with `dmesg | grep -i usb` and list the tree with "
            "`lsusb -t`"};
}

}  // namespace pexlo::components::linux_peripherals

namespace pexlo::components {

namespace lp = linux_peripherals;

void linux_check_usb() {
    const auto scan = lp::scan_usb();
    if (scan.unchecked) {
        print_not_checked("USB", *scan.unchecked);
        return;
    }
    // The names are looked up once and passed to both the finding and the bullets, so usb.ids is
    // read at most once per check.
    const auto names = lp::usb_names(scan.devices);
    const auto finding = lp::usb_finding(scan, names);
    std::vector<std::string> listed;
    // Without a hub the finding already says that there is no controller, so no devices are listed
    // below it.
    if (!scan.hubs().empty()) {
        for (std::size_t i = 0; i < scan.devices.size() && i < lp::LISTED_DEVICES; ++i) {
            listed.push_back(lp::usb_bullet(scan.devices[i], names));
        }
        // The list is capped, and the last line gives the remainder: LISTED_DEVICES + 3 devices
        // end with "... and 3 more USB devices".
        if (scan.devices.size() > lp::LISTED_DEVICES) {
            listed.push_back(
                fmt::format("... and {} more USB devices", scan.devices.size() - lp::LISTED_DEVICES));
        }
    }
    lp::print_block("USB", finding.status, finding.details, listed, finding.recommendation);
}

Verdict linux_quick_usb() {
    const auto scan = lp::scan_usb();
    if (scan.unchecked) return {not_checked(scan.unchecked->reason), scan.unchecked->advice};
    const auto hubs = scan.hubs();
    if (hubs.empty()) return {"Not Found", "No USB controller found"};
    // The texts here hold only counts, so usb.ids is not read. The warning names the failed share:
    // with 2 of 3 hubs bound it says "1 of 3 USB hubs without a driver".
    const auto working = static_cast<std::size_t>(
        std::count_if(hubs.begin(), hubs.end(), [](const lp::UsbDevice* h) { return h->hub_bound(); }));
    if (working == hubs.size()) return {"OK", fmt::format("Found {} working USB hub(s)", working)};
    return {"Warning", fmt::format("{} of {} USB hubs without a driver", hubs.size() - working, hubs.size())};
}

}  // namespace pexlo::components

namespace pexlo::technical {

namespace lp = components::linux_peripherals;

namespace linux_peripheral_details {

// The sound details use this too. The caller supplies the text for an absent file, because what
// absence means depends on the file; any other failure is given as not checked, with its reason.
void add_file(Details& details, std::string_view path, std::string_view absent) {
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
    // Without the bus there is nothing to name, so the section on id names is left out as well.
    if (!scan.bus_present) {
        details.add(fmt::format("No USB controller found ({} is absent)", lp::USB_DEVICES));
        return;
    }
    if (scan.devices.empty()) details.add("No USB devices");
    const auto names = lp::usb_names(scan.devices);
    // Every device is shown here, without the cap of linux_check_usb, and with its interfaces,
    // since a driver binds to an interface rather than to the whole device.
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
    const bool named_by_device = std::all_of(scan.devices.begin(), scan.devices.end(),
                                             [](const lp::UsbDevice& d) { return !d.product.empty(); });
    // This is tested before the source, because an empty source can mean either that no list was
    // needed or that none could be read.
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

}  // namespace pexlo::technical
