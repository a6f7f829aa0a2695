// Cameras on Linux: the video devices of /sys/class/video4linux with the USB video-class interfaces behind
// them.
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

// Merges two kernel views of cameras, the video4linux nodes and the USB interfaces, into one list,
// then renders it as a printed check, a quick verdict and a technical report. scan_cameras does
// the reading, filtering and matching; the three renderers test scan.unchecked before they use the
// lists, because it means the machine could not be read, not that no camera exists. An empty
// problem marks a working camera, which has a node; a camera with a problem comes from the USB
// pass and has none. The renderers build /dev paths on that rule.
constexpr std::string_view CAMERA_WORDS[] = {"camera", "webcam", "uvc"};
// Loopback and virtual devices that programs feed, on top of the names Windows knows.
constexpr std::string_view LINUX_VIRTUAL_CAMERAS[] = {"dummy video device", "v4l2loopback", "loopback"};

// Matches by substring, so "Dummy video device (0x0000)" is caught by "dummy video device". The
// Linux words are lower case and need the lowered name; is_virtual_camera gets the name as it
// came.
bool virtual_camera(std::string_view name) {
    const auto lowered = probe::lower(name);
    return is_virtual_camera(name) ||
           std::any_of(std::begin(LINUX_VIRTUAL_CAMERAS), std::end(LINUX_VIRTUAL_CAMERAS),
                       [&](std::string_view w) { return probe::contains(lowered, w); });
}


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
    // A failed USB scan ends the whole scan, even with the video nodes listed: without it neither
    // the product names nor the cameras that lack a video device could be told.
    const auto usb = scan_usb();
    if (usb.unchecked) {
        scan.unchecked = usb.unchecked;
        return scan;
    }
    const auto names = usb_names(usb.devices);
    for (const auto& node : listing.names) {
        // The class also holds entries such as v4l-subdev0. The prefix matters again below, where
        // the number is read from position 5, just after "video".
        if (!node.starts_with("video")) continue;
        const auto folder = machine_path(VIDEO_CLASS, node);
        // Filled by position: node, name, index, parent, driver. The parent is the last component
        // of the device link, for instance "1-4:1.0" for a USB interface.
        scan.nodes.push_back({node, machine_text(machine_path(folder, "name")),
                              machine_text(machine_path(folder, "index")),
                              platform::machine_link_name(platform::machine_path(folder, "device")),
                              platform::machine_link_name(platform::machine_path(folder, "device/driver"))});
    }
    // video2 before video10; a device's capture node (index 0) stands for it, not its metadata node
    const auto number_of = [](std::string_view text, std::size_t from) {
        // The clamp keeps substr from throwing on a text shorter than from. A number that cannot
        // be parsed counts as 0, so a node without a readable index sorts with the capture nodes.
        return platform::parse_integer<int>(text.substr(std::min(from, text.size()))).value_or(0);
    };
    std::stable_sort(scan.nodes.begin(), scan.nodes.end(), [&](const VideoNode& a, const VideoNode& b) {
        return number_of(a.node, 5) < number_of(b.node, 5);
    });
    // A copy, so that scan.nodes keeps its number order for the technical details. With video0 and
    // video1 on one camera and video2 and video3 on another, indexes 0 and 1 each, the order
    // becomes video0, video2, video1, video3, and the first two stand for the cameras.
    auto by_index = scan.nodes;
    std::stable_sort(by_index.begin(), by_index.end(), [&](const VideoNode& a, const VideoNode& b) {
        return number_of(a.index, 0) < number_of(b.index, 0);
    });
    // Keyed by the node's parent, which for USB is an interface, whereas usb_cameras is keyed by
    // the device that owns it. The second pass needs the device names.
    std::set<std::string> seen;  // one camera per device behind its nodes
    std::set<std::string> usb_cameras;
    for (const auto& node : by_index) {
        if (node.parent.empty() || virtual_camera(node.name) || seen.count(node.parent) > 0) continue;
        const bool usb_interface = is_usb_interface(node.parent);
        const auto owner = usb_interface ? interface_owner(node.parent) : std::string();
        // Stays null for a camera that is not on USB, and the name then falls back to what the
        // video node says.
        const auto* device = usb_interface ? usb.find(owner) : nullptr;
        const bool video_class = usb_interface && usb_attribute(node.parent, "bInterfaceClass") == "0e";
        const auto lowered = probe::lower(node.name);
        const bool named = std::any_of(std::begin(CAMERA_WORDS), std::end(CAMERA_WORDS),
                                       [&](std::string_view w) { return probe::contains(lowered, w); });
        // A USB video-class interface counts whatever its name; other hardware needs a camera word
        // in its name, which leaves out TV tuners and video codecs. The parent is not yet marked
        // as seen here, so a later node of the same device can still qualify.
        if (!video_class && !named) continue;
        seen.insert(node.parent);
        Camera camera;
        // The order of preference is the product string of the device, then the label from the USB
        // names if they know its ids, then the video node's name, and at last the node itself,
        // such as "video0".
        camera.name = device != nullptr && (!device->product.empty() || !names.product(device->ids()).empty())
                          ? (device->product.empty() ? usb_label(*device, names) : device->product)
                          : node.name;
        if (camera.name.empty()) camera.name = node.node;
        camera.node = node.node;
        camera.driver = node.driver;
        // "0000:" begins a PCI address in domain 0. Another kind of parent leaves the connection
        // empty, and the printed check then drops that line.
        camera.connection = usb_interface ? "USB" : node.parent.starts_with("0000:") ? "Integrated" : "";
        camera.usb_device = owner;
        if (!owner.empty()) usb_cameras.insert(owner);
        scan.cameras.push_back(std::move(camera));
    }
    // a USB camera that no video device stands for: its driver is missing or failed
    for (const auto& device : usb.devices) {
        // usb_cameras must be complete before this loop, or a working camera would be listed a
        // second time as one without a video device.
        if (!device.has_class("0e") || usb_cameras.count(device.name) > 0) continue;
        Camera camera;
        camera.name = device.product.empty() ? usb_label(device, names) : device.product;
        camera.connection = "USB";
        camera.usb_device = device.name;
        const auto drivers = device.drivers();
        camera.driver = drivers.empty() ? std::string() : drivers.front();
        // Authorization is tested first, because a blocked device has no driver either and would
        // otherwise be reported as merely lacking one.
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

std::string camera_device_line(const Camera& camera) {
    return camera.driver.empty() ? fmt::format("Device: /dev/{}", camera.node)
                                 : fmt::format("Device: /dev/{} (driver {})", camera.node, camera.driver);
}

}  // namespace pexlo::components::linux_peripherals

namespace pexlo::components {

namespace lp = linux_peripherals;

// Working cameras share one block and each faulty one gets its own error, so a machine with one of
// each prints both. If all of them are faulty, the errors alone appear, without "Not Found".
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
    // Points into scan.cameras, which is const here and outlives the list.
    std::vector<const lp::Camera*> working;
    for (const auto& camera : scan.cameras) {
        if (camera.problem.empty()) working.push_back(&camera);
    }
    if (working.size() == 1) {
        std::vector<std::string> more;
        if (!working[0]->connection.empty()) more.push_back("Connection: " + working[0]->connection);
        more.push_back(lp::camera_device_line(*working[0]));
        lp::print_block("Webcam", "OK", working[0]->name, more);
    } else if (working.size() > 1) {
        std::vector<std::string> more;
        // Lists at most three: with five cameras the headline says 5 and three names follow. The
        // connection line after them is that of the first camera.
        for (std::size_t i = 0; i < working.size() && i < 3; ++i) {
            more.push_back(fmt::format("\u2022 {} (/dev/{})", working[i]->name, working[i]->node));
        }
        if (!working[0]->connection.empty()) more.push_back("Connection: " + working[0]->connection);
        lp::print_block("Webcam", "OK", fmt::format("Found {} working cameras", working.size()), more);
    }
    for (const auto& camera : scan.cameras) {
        if (camera.problem.empty()) continue;
        print_status("Webcam", "Error", fmt::format("{} - {}", camera.name, camera.problem),
                     lp::CAMERA_ADVICE);
    }
}

// One working camera is enough for "OK", even beside a faulty one. With none working, the first
// camera of the scan gives the problem to report.
Verdict linux_quick_camera() {
    const auto scan = lp::scan_cameras();
    if (scan.unchecked) return {not_checked(scan.unchecked->reason), scan.unchecked->advice};
    const auto working = scan.working();
    if (working > 0) return {"OK", fmt::format("Found {} working physical camera(s)", working)};
    if (!scan.cameras.empty())
        return {"Error", "Camera found but not working: " + scan.cameras.front().problem};
    return {"Not Found", "No physical cameras detected"};
}

}  // namespace pexlo::components

namespace pexlo::technical {

namespace lp = components::linux_peripherals;

// Shows the evidence before the conclusion: the nodes include virtual and metadata ones that
// scan_cameras filtered out, so a reader can see why a device is absent from the last section.
void linux_webcam_details(Details& details) {
    details.add(fmt::format("=== Video devices ({}) ===", lp::VIDEO_CLASS));
    const auto scan = lp::scan_cameras();
    if (scan.unchecked) {
        details.add("Not checked: " + scan.unchecked->reason);
        return;
    }
    if (scan.nodes.empty())
        details.add(fmt::format("No video devices ({} is empty or absent)", lp::VIDEO_CLASS));
    for (const auto& node : scan.nodes) {
        details.add(
            fmt::format("{}: {}", node.node, node.name.empty() ? std::string("(no name)") : node.name));
        details.add(fmt::format("  Index: {}, device: {}, driver: {}",
                                node.index.empty() ? "unknown" : node.index,
                                node.parent.empty() ? "none (virtual)" : node.parent,
                                node.driver.empty() ? "none" : node.driver));
    }
    details.add("=== USB video-class interfaces (class 0e) ===");
    // Reads the USB bus anew, apart from the reading inside scan_cameras, so a camera plugged in
    // between the two can show up in one section and not in the other.
    const auto usb = lp::scan_usb();
    const auto names = lp::usb_names(usb.devices);
    bool any = false;
    for (const auto& d : usb.devices) {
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
        details.add(fmt::format("{}: {}{}", camera.name,
                                camera.node.empty() ? "no video device" : "/dev/" + camera.node,
                                camera.problem.empty() ? std::string() : " - " + camera.problem));
    }
}

}  // namespace pexlo::technical
