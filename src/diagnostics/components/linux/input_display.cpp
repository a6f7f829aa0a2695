// Keyboard, touchpad, mouse, display and GPU on Linux: the kernel's input devices and its graphics
// drivers' adapters and outputs, with the status words of the Windows checks.
#include "diagnostics/components/linux/linux_checks.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "diagnostics/components/linux/input_display_sources.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/text.h"
#include "probe/units.h"

namespace pexlo::components::linux_input_display_checks {

using namespace linux_input_display;

// The match is exact and case-sensitive, and any other word falls through to Mouse. A new kind
// word therefore needs its own line here before a check can ask for it.
InputKind kind_of(std::string_view kind) {
    if (kind == "Keyboard") return InputKind::Keyboard;
    if (kind == "Touchpad") return InputKind::Touchpad;
    return InputKind::Mouse;
}

// "AT Translated Set 2 keyboard (PS/2)".
std::string device_label(const InputDevice& device) {
    const auto bus = bus_name(device.bus);
    const auto name = device.name.empty() ? std::string("Unnamed input device") : device.name;
    // A bus number that bus_name does not list gives an empty name, and the label then drops the
    // brackets: "Some Mouse (USB)" for bus 3, plain "Some Mouse" for an unlisted one.
    return bus.empty() ? name : fmt::format("{} ({})", name, bus);
}

// The pointers lead into input.devices, so the result holds only while that InputDevices lives and
// its vector is left unchanged. Both callers keep it in a local until they return.
std::vector<const InputDevice*> devices_of(const InputDevices& input, InputKind kind) {
    std::vector<const InputDevice*> found;
    for (std::size_t i = 0; i < input.devices.size(); ++i) {
        // kinds runs parallel to devices: entry i of one describes entry i of the other.
        // Reordering or filtering one vector alone would give devices the wrong kind.
        if (input.kinds[i] == kind) found.push_back(&input.devices[i]);
    }
    return found;
}

Verdict unchecked_verdict(const Unchecked& unchecked) {
    return {not_checked(unchecked.reason), unchecked.advice};
}

// Counts in units of 2^30 bytes although it prints GB: 8589934592 bytes come out as "8.0GB".
std::string gigabytes_text(std::uint64_t bytes) {
    return fmt::format("{:.1f}GB", static_cast<double>(bytes) / probe::BYTES_PER_GIB);
}

// "HLV140WU-A1 - 1920x1200 - built-in panel (eDP-1)": the summary reads the name and the resolution.
std::string display_text(const Connector& connector) {
    return fmt::format("{} - {} - {} ({})", connector.monitor_name(), connector.resolution(),
                       connector.type_name(), connector.name);
}

std::string connector_list(const std::vector<Connector>& connectors) {
    std::vector<std::string> names;
    for (const auto& c : connectors) names.push_back(c.name);
    return probe::join(names, ", ");
}

std::string temperature_line(const Gpu& gpu) {
    // Both callers leave out adapters without a driver, so the fallback word "graphics" matters
    // only to a new caller that does not.
    if (!gpu.temperature) {
        return fmt::format("Temperature: {}",
                           not_checked(fmt::format("the {} driver reports no GPU temperature",
                                                   gpu.driver.empty() ? "graphics" : gpu.driver)));
    }
    const auto label = gpu.temperature_label.empty() ? std::string() : " (" + gpu.temperature_label + ")";
    // Rounds to whole degrees: 54.6 with the label "edge" prints as 55 degrees followed by
    // "(edge)".
    return fmt::format("Temperature: {:.0f}\u00b0C{}", *gpu.temperature, label);
}

std::string utilization_line(const Gpu& gpu) {
    // Relies on busy_unchecked holding a reason whenever busy_percent is unset. Both places that
    // build a Gpu, read_card and the PCI pass of read_graphics, keep to this.
    if (!gpu.busy_percent) return "Utilization: " + not_checked(gpu.busy_unchecked.reason);
    const int busy = *gpu.busy_percent;
    // The bounds belong to the upper band: 49 is Low, 50 and 84 are Normal, 85 is High.
    return fmt::format("Utilization: {}% ({})", busy, busy < 50 ? "Low" : busy < 85 ? "Normal" : "High");
}

}  // namespace pexlo::components::linux_input_display_checks

namespace pexlo::components {

using namespace linux_input_display_checks;

// The word in kind does two jobs: it is the label of the printed status and, through kind_of, it
// selects the devices to count.
void linux_check_input(std::string_view kind) {
    const auto input = read_input_devices();
    // Has to come before the empty test: a failed read also leaves the device list empty and would
    // otherwise be reported as "Not Found".
    if (input.unchecked) {
        print_not_checked(kind, *input.unchecked);
        return;
    }
    const auto found = devices_of(input, kind_of(kind));
    if (found.empty()) {
        print_status(kind, "Not Found", "No devices detected");
        return;
    }
    // Every device the kernel lists has its driver bound and delivers events.
    print_status(kind, "OK", fmt::format("Found {} working device(s)", found.size()));
    // Names three devices at most, while the status line above gives the full count: with five
    // mice it says 5 and lists the first three in the kernel's order.
    for (std::size_t i = 0; i < found.size() && i < 3; ++i) platform::say("   " + device_label(*found[i]));
}

// Takes the same steps as linux_check_input but returns one verdict and prints nothing. It reads
// the list anew, so a device plugged in between the two calls changes the count.
Verdict linux_quick_input(std::string_view kind) {
    const auto input = read_input_devices();
    if (input.unchecked) return unchecked_verdict(*input.unchecked);
    const auto found = devices_of(input, kind_of(kind));
    if (found.empty()) return {"Not Found", "No devices detected"};
    return {"OK", fmt::format("Found {} device(s)", found.size())};
}

void linux_check_display() {
    const auto graphics = read_graphics();
    if (graphics.unchecked) {
        print_not_checked("Display", *graphics.unchecked);
        return;
    }
    // No outputs at all is kept apart from outputs without a monitor, which is handled after the
    // loop, because advice about a cable only fits the second case.
    if (graphics.connectors.empty()) {
        print_status("Display", "Not Found",
                     "No display outputs: no graphics driver offers one (/sys/class/drm)");
        return;
    }
    int shown = 0;
    std::vector<Connector> empty_outputs;
    for (const auto& connector : graphics.connectors) {
        if (!connector.connected()) {
            // Kept for the closing lines, which name the free outputs either as the places
            // searched or as a remark below the displays found.
            empty_outputs.push_back(connector);
            continue;
        }
        // Only connected outputs take a number. With eDP-1 and DP-1 in use and HDMI-A-1 empty
        // between them, the labels are Display 1 and Display 2, without a gap.
        const auto label = fmt::format("Display {}", ++shown);
        if (connector.switched_off()) {
            print_status(label, "Not In Use", display_text(connector) + " - connected, switched off",
                         "Switch it on in the desktop's display settings");
        } else {
            print_status(label, "OK", display_text(connector));
        }
    }
    // At this point at least one output exists, so a count of zero means that each of them went
    // into empty_outputs and the list in the message is not blank.
    if (shown == 0) {
        print_status("Display", "Not Found", "No monitor connected to " + connector_list(empty_outputs),
                     "Check the monitor's cable and that it is switched on");
    } else if (!empty_outputs.empty()) {
        platform::say("Outputs with nothing connected: " + connector_list(empty_outputs));
    }
}

Verdict linux_quick_display() {
    const auto graphics = read_graphics();
    if (graphics.unchecked) return unchecked_verdict(*graphics.unchecked);
    // Points into graphics.connectors, and is read only while graphics is still alive; the verdict
    // takes its own string from it.
    const Connector* off = nullptr;
    for (const auto& connector : graphics.connectors) {
        if (!connector.connected()) continue;
        if (!connector.switched_off())
            return {"OK", connector.monitor_name() + " - " + connector.resolution()};
        // Remembers just the first switched-off display and keeps looking, because a later output
        // that is lit outranks it and returns "OK" at once.
        if (off == nullptr) off = &connector;
    }
    if (off != nullptr) return {"Not In Use", off->monitor_name() + " - connected, switched off"};
    // Tested only after the loop: with no connectors the loop does nothing and off stays null, so
    // this splits "no outputs" from "outputs, but no monitor".
    if (graphics.connectors.empty()) return {"Not Found", "No display outputs found"};
    return {"Not Found", "No monitor connected"};
}

void linux_check_gpu() {
    const auto graphics = read_graphics();
    if (graphics.unchecked) {
        print_not_checked("GPU", *graphics.unchecked);
        return;
    }
    if (graphics.gpus.empty()) {
        print_status("GPU", "Not Found", "No graphics devices detected");
        return;
    }
    int index = 0;
    for (const auto& gpu : graphics.gpus) {
        const auto label = fmt::format("GPU {}", ++index);
        // The empty driver name is the sign that nothing serves the adapter. Its memory,
        // temperature and load all come from a driver, so the lines for them are skipped.
        if (gpu.driver.empty()) {
            print_status(
                label, "Error", gpu.name() + " - no driver in use",
                "Install its graphics driver; `lspci -k` lists the kernel modules that can serve it");
            continue;
        }
        auto details = gpu.name();
        if (gpu.vram_total) details += " - " + gigabytes_text(*gpu.vram_total) + " VRAM";
        details += ", Driver: " + gpu.driver;
        print_status(label, "OK", details);
        // Both numbers are needed for "used of total"; a driver that gives the total alone still
        // gets the VRAM figure in the status line above.
        if (gpu.vram_total && gpu.vram_used) {
            platform::say(fmt::format("   Video memory in use: {} of {}", gigabytes_text(*gpu.vram_used),
                                      gigabytes_text(*gpu.vram_total)));
        }
        platform::say("   " + temperature_line(gpu));
        platform::say("   " + utilization_line(gpu));
    }
}

Verdict linux_quick_gpu() {
    const auto graphics = read_graphics();
    if (graphics.unchecked) return unchecked_verdict(*graphics.unchecked);
    if (graphics.gpus.empty()) return {"Not Found", "No graphics devices detected"};
    std::vector<std::string> brands;
    for (const auto& gpu : graphics.gpus) {
        // One adapter without a driver decides the whole verdict, even when the others work, and
        // the brands gathered so far are dropped.
        if (gpu.driver.empty()) return {"Error", gpu.name() + " - no driver in use"};
        // Collects at most two different brands, while the count covers every adapter: with Intel,
        // NVIDIA and AMD adapters in that order the text is "Found 3 GPU(s): Intel, NVIDIA". Two
        // adapters of one brand name it once.
        if (brands.size() < 2 && std::find(brands.begin(), brands.end(), gpu.brand()) == brands.end()) {
            brands.push_back(gpu.brand());
        }
    }
    return {"OK", fmt::format("Found {} GPU(s): {}", graphics.gpus.size(), probe::join(brands, ", "))};
}

}  // namespace pexlo::components

namespace pexlo::technical::linux_input_display_details {

using namespace components::linux_input_display;
using components::linux_input_display_checks::gigabytes_text;

void add_input_device(Details& details, const InputDevice& device, InputKind kind) {
    details.add("Name: " + (device.name.empty() ? std::string("(none)") : device.name));
    details.add("Kind: " + std::string(input_kind_name(kind)));
    const auto bus = bus_name(device.bus);
    // The number is printed even when bus_name knows no word for it: bus 3 gives "0003 (USB)", an
    // unlisted bus just its four hex digits.
    details.add(fmt::format("Bus: {:04x}{}", device.bus,
                            bus.empty() ? std::string() : " (" + std::string(bus) + ")"));
    details.add(fmt::format("Vendor:Product: {:04x}:{:04x}", device.vendor, device.product));
    if (!device.phys.empty()) details.add("Phys: " + device.phys);
    if (!device.sysfs.empty()) details.add("Sysfs: " + device.sysfs);
    details.add("Handlers: " + probe::join(device.handlers, " "));
    // The driver belongs to the hardware behind the input node, so the link is followed through
    // the node's "device" folder. Without a node name there is no path to build, and the Driver
    // line is left out.
    if (const auto node = device.input_node(); !node.empty()) {
        const auto driver = platform::machine_link_name("/sys/class/input/" + node + "/device/driver");
        details.add("Driver: " + (driver.empty() ? std::string("not reported") : driver));
    }
    for (const auto& [bitmap, value] : device.bitmaps) details.add(bitmap + ": " + value);
    details.blank();
}

// Adds the devices of the kinds under the heading; false when there were none.
bool add_input_section(Details& details, const InputDevices& input, std::string heading,
                       std::initializer_list<InputKind> kinds) {
    // The heading goes in before the search, so a false result leaves it standing with nothing
    // below. The caller then adds its own "none" line, or counts beforehand if it wants no empty
    // section.
    details.add(std::move(heading));
    bool any = false;
    for (std::size_t i = 0; i < input.devices.size(); ++i) {
        if (std::find(kinds.begin(), kinds.end(), input.kinds[i]) == kinds.end()) continue;
        add_input_device(details, input.devices[i], input.kinds[i]);
        any = true;
    }
    return any;
}

// The whole list could not be read: said under the first heading.
bool input_unchecked(Details& details, const InputDevices& input, std::string_view heading) {
    // A false result leaves details untouched, so the caller can go on to add the same heading
    // itself without doubling it.
    if (!input.unchecked) return false;
    details.add(std::string(heading));
    details.add(components::not_checked(input.unchecked->reason));
    return true;
}

// Closes the heading that the callers begin, giving "=== Keyboards (/proc/bus/input/devices) ===".
constexpr std::string_view INPUT_HEADING_SOURCE = " (/proc/bus/input/devices) ===";

void add_keyboard_layout(Details& details) {
    details.add("=== Keyboard layout (/etc/default/keyboard) ===");
    const auto read = platform::read_machine_file("/etc/default/keyboard");
    if (!read.ok()) {
        // An absent file is an ordinary answer and is stated as such; any other failure means that
        // the layout is unknown, and is reported as not checked.
        details.add(read.status == platform::FileRead::Status::NotFound
                        ? "No console keyboard layout is set (/etc/default/keyboard is absent)"
                        : components::not_checked(components::file_unreadable(read).reason));
        return;
    }
    bool any = false;
    for (const auto line : probe::split_lines(read.text)) {
        const auto setting = probe::trim_view(line);
        // Tested after trimming, so indented settings count, while a commented line such as
        // "#XKBLAYOUT=..." and settings of other names are passed over.
        if (!setting.starts_with("XKB")) continue;
        details.add(std::string(setting));
        any = true;
    }
    if (!any) details.add("No XKB settings in /etc/default/keyboard");
}

double diagonal_inches(const Edid& edid) {
    return std::sqrt(static_cast<double>(edid.width_cm * edid.width_cm + edid.height_cm * edid.height_cm)) /
           2.54;
}

void add_gpu(Details& details, const Gpu& gpu) {
    details.add((gpu.card.empty() ? std::string("(no card)") : gpu.card) + ": " + gpu.name());
    if (!gpu.pci_address.empty()) details.add("PCI address: " + gpu.pci_address);
    if (!gpu.vendor_id.empty()) details.add(fmt::format("PCI id: {}:{}", gpu.vendor_id, gpu.device_id));
    details.add("Driver: " + (gpu.driver.empty() ? std::string("none in use") : gpu.driver));
    // An empty card marks an adapter that read_graphics found on the PCI bus only. It can still
    // have a driver bound that offers no display card, so this line may follow one that names a
    // driver.
    if (gpu.card.empty()) details.add("Display outputs: none (no graphics driver serves it)");
    if (gpu.vram_total) {
        details.add("Video memory: " + gigabytes_text(*gpu.vram_total) +
                    (gpu.vram_used ? ", " + gigabytes_text(*gpu.vram_used) + " in use" : std::string()));
    } else {
        details.add("Video memory: not reported by the driver");
    }
    if (!gpu.driver.empty()) {
        details.add(components::linux_input_display_checks::utilization_line(gpu));
        details.add(components::linux_input_display_checks::temperature_line(gpu));
    }
    details.blank();
}

void add_connector(Details& details, const Connector& c) {
    details.add(fmt::format("{}-{}: {}{}", c.card, c.name, c.status.empty() ? "status unreadable" : c.status,
                            c.enabled.empty() ? std::string() : ", " + c.enabled));
    details.add("Type: " + c.type_name());
    if (!c.modes.empty()) {
        // Shows six modes at most, but gives the full count: 20 modes print as the first six, then
        // ", ..." and "20 in all".
        std::vector<std::string> first(c.modes.begin(),
                                       c.modes.begin() + std::min<std::size_t>(c.modes.size(), 6));
        details.add(fmt::format("Modes: {}{} ({} in all, the first preferred)", probe::join(first, ", "),
                                c.modes.size() > first.size() ? ", ..." : "", c.modes.size()));
    }
    details.add("EDID: " + edid_state_text(c.edid));
    // parse_edid fills in the fields below only after the header and checksum hold, so in other
    // states they carry no information.
    if (c.edid.valid()) {
        details.add("Monitor name: " + (c.edid.name.empty() ? std::string("not given") : c.edid.name));
        details.add(fmt::format("Manufacturer: {}, product code {:04x}",
                                c.edid.manufacturer.empty() ? "unknown" : c.edid.manufacturer,
                                c.edid.product));
        // parse_edid stores only weeks 1 to 54; for other values the year stands alone.
        if (c.edid.week > 0) {
            details.add(fmt::format("Made: week {} of {}", c.edid.week, c.edid.year));
        } else {
            details.add(fmt::format("Made: {}", c.edid.year));
        }
        // Both sides must be set: an EDID may leave the size at zero, or use a single zero to give
        // an aspect ratio instead, and a diagonal worked out from that would mean nothing.
        if (c.edid.width_cm > 0 && c.edid.height_cm > 0) {
            details.add(fmt::format("Screen size: {} x {} cm ({:.1f}\")", c.edid.width_cm, c.edid.height_cm,
                                    diagonal_inches(c.edid)));
        }
        if (c.edid.preferred_width > 0) {
            details.add(
                fmt::format("Preferred timing: {}x{}", c.edid.preferred_width, c.edid.preferred_height));
        }
    } else if (c.connected()) {
        // Said only for a connected output; an empty one has no monitor whose name could be
        // missing.
        details.add("Monitor name: unknown (the monitor's EDID cannot be read)");
    }
    details.blank();
}

}  // namespace pexlo::technical::linux_input_display_details

namespace pexlo::technical {

using namespace linux_input_display_details;

void linux_keyboard_details(Details& details) {
    const auto input = read_input_devices();
    const std::string heading = "=== Keyboards" + std::string(INPUT_HEADING_SOURCE);
    // An unreadable device list ends just the two device sections. The layout comes from a file of
    // its own, so it is added in either case.
    if (!input_unchecked(details, input, heading)) {
        if (!add_input_section(details, input, heading, {InputKind::Keyboard})) {
            details.add("No keyboard in /proc/bus/input/devices");
        }
        if (!add_input_section(details, input, "=== Other devices with keys ===", {InputKind::KeyDevice})) {
            details.add("None");
        }
    }
    add_keyboard_layout(details);
}

void linux_touchpad_details(Details& details) {
    const auto input = read_input_devices();
    const std::string heading = "=== Touchpads" + std::string(INPUT_HEADING_SOURCE);
    if (input_unchecked(details, input, heading)) return;
    if (!add_input_section(details, input, heading, {InputKind::Touchpad})) {
        details.add("No touchpad in /proc/bus/input/devices");
    }
    // The touchpad's own pointer is shown here, labelled by its kind, although the mouse check
    // does not count it. The "No mouse" line therefore appears only when both kinds are absent.
    if (!add_input_section(details, input, "=== Mice and other pointing devices ===",
                           {InputKind::Mouse, InputKind::TouchpadPointer})) {
        details.add("No mouse in /proc/bus/input/devices");
    }
    // Counted first because add_input_section writes its heading even when it finds nothing; a
    // machine without a touchscreen gets no section at all.
    const auto screens = std::count(input.kinds.begin(), input.kinds.end(), InputKind::Touchscreen);
    if (screens > 0) add_input_section(details, input, "=== Touchscreens ===", {InputKind::Touchscreen});
}

void linux_display_details(Details& details) {
    const auto graphics = read_graphics();
    details.add("=== Graphics adapters (/sys/class/drm) ===");
    // The outputs come from the same reading as the adapters, so the page ends here with the
    // reason under the first heading.
    if (graphics.unchecked) {
        details.add(components::not_checked(graphics.unchecked->reason));
        return;
    }
    if (graphics.gpus.empty()) details.add("No graphics adapter found");
    for (const auto& gpu : graphics.gpus) add_gpu(details, gpu);
    details.add("=== Display outputs ===");
    if (graphics.connectors.empty()) {
        details.add(graphics.drm_listed ? "No display outputs"
                                        : "No display outputs (/sys/class/drm is absent)");
    }
    for (const auto& connector : graphics.connectors) add_connector(details, connector);
}

}  // namespace pexlo::technical
