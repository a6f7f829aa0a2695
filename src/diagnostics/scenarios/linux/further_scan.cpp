// The full system scan's own probes on Linux: the kernel's crash records, PCI devices left without a
// driver, the battery level and processes stuck in uninterruptible sleep.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/components/linux/power_sources.h"
#include "diagnostics/scenarios/linux/further.h"
#include "diagnostics/scenarios/linux/kernel_sources.h"
#include "platform/machine_files.h"
#include "probe/text.h"
#include "probe/units.h"

namespace pexlo::scenarios::linux_further_scan {

using namespace linux_further;
using checks::not_checked_item;
using checks::Unchecked;
using platform::DirectoryListing;

using linux_kernel::CRASH_FOLDER;
using linux_kernel::PSTORE;
using linux_kernel::PSTORE_ARCHIVE;
constexpr std::string_view PCI_DEVICES = "/sys/bus/pci/devices";

// The crash records of one folder, as the blue-screen scenario counts them.
std::size_t crash_records(std::string_view folder, const std::vector<std::string>& names) {
    return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](const std::string& name) {
        return linux_kernel::is_kernel_crash_record(folder, name);
    }));
}

// Accepts "0x" and exactly six hex digits, such as "0x030000". driver_items relies on this check:
// std::stoul would throw on text without digits, and six digits fit an unsigned.
bool is_hex_class(std::string_view text) {
    return text.size() == 8 && text.starts_with("0x") &&
           std::all_of(text.begin() + 2, text.end(), [](char c) {
               return probe::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Joins the two sysfs identifiers without their prefixes, so "0x1234" and "0xabcd" become
// "1234:abcd", the form lspci -n shows.
std::string pci_id(std::string_view folder) {
    const auto id = [&](const char* file) {
        auto text = platform::machine_text(platform::machine_path(folder, file));
        return text.starts_with("0x") ? text.substr(2) : text;
    };
    return id("vendor") + ":" + id("device");
}

}  // namespace pexlo::scenarios::linux_further_scan

namespace pexlo::scenarios::linux_further {

namespace scan_here = linux_further_scan;

// Looks through three crash stores and adds one item. Records found anywhere outrank a store that
// could not be read, and that in turn outranks "OK", so a clear result needs each existing store
// to have been read.
void kernel_crash_items(std::vector<ReportItem>& items) {
    const std::string name = "Kernel Crashes";
    std::size_t records = 0;
    std::vector<std::string> holding, read;
    std::optional<checks::Unchecked> unread;
    for (const auto folder : {scan_here::PSTORE, scan_here::PSTORE_ARCHIVE, scan_here::CRASH_FOLDER}) {
        const auto listing = platform::list_machine_folder(folder);
        // A missing store is normal on many systems. It is no failure, but it is not added to the
        // stores read either.
        if (listing.status == platform::DirectoryListing::Status::NotFound) continue;
        if (listing.status != platform::DirectoryListing::Status::Listed) {
            // The first failure is the one reported. The loop goes on, because a later store may
            // still hold records.
            if (!unread) unread = carried(components::folder_unreadable(folder, listing));
            continue;
        }
        const auto n = scan_here::crash_records(folder, listing.names);
        // An empty pstore folder looks the same whether there was no crash or the file system is
        // not mounted. Only the second case makes the emptiness meaningless, so the mount is
        // checked when no record was found.
        if (n == 0 && folder == scan_here::PSTORE) {
            if (auto unmounted = scenarios::linux_kernel::pstore_unmounted()) {
                auto why = carried(*unmounted);
                // The report's own sentence for an unmounted store ends with a full stop.
                if (why.reason == "pstore is not mounted at /sys/fs/pstore") why.advice += ".";
                if (!unread) unread = std::move(why);
                // Skipping the rest keeps the unmounted store out of read, so it is not named
                // among those found empty.
                continue;
            }
        }
        // read names the stores that were examined, for the "OK" text; holding names those with
        // records, for the warning.
        read.emplace_back(folder);
        if (n > 0) holding.emplace_back(folder);
        records += n;
    }
    if (records > 0) {
        items.push_back({name, "Needs Attention",
                         fmt::format("{} kernel crash record(s) found in {}. Recent kernel crashes detected.",
                                     records, probe::join(holding, " and "))});
    } else if (unread) {
        items.push_back(checks::not_checked_item(name, *unread));
    } else if (read.empty()) {
        items.push_back({name, "Unknown",
                         "No kernel crash store found (/sys/fs/pstore, /var/lib/systemd/pstore and "
                         "/var/crash are missing)."});
    } else {
        items.push_back(
            {name, "OK",
             fmt::format("No kernel crash records found in {}. No recent kernel crashes detected.",
                         probe::join(read, ", "))});
    }
}

// Adds one item for the PCI devices that need a driver and have none bound. An empty or missing
// device folder gives "Unknown", since a machine without listed devices proves nothing about
// drivers.
void driver_items(std::vector<ReportItem>& items) {
    const std::string name = "Drivers";
    const auto listing = platform::list_machine_folder(scan_here::PCI_DEVICES);
    if (listing.status == platform::DirectoryListing::Status::NotFound ||
        (listing.status == platform::DirectoryListing::Status::Listed && listing.names.empty())) {
        items.push_back({name, "Unknown", "No PCI device is listed in /sys/bus/pci/devices."});
        return;
    }
    if (listing.status != platform::DirectoryListing::Status::Listed) {
        items.push_back(checks::not_checked_item(
            name, carried(components::folder_unreadable(scan_here::PCI_DEVICES, listing))));
        return;
    }
    std::vector<std::string> without;
    for (const auto& device : listing.names) {
        const auto folder = platform::machine_path(scan_here::PCI_DEVICES, device);
        const auto class_text = platform::machine_text(folder + "/class");
        // A class that is missing or malformed cannot be judged, so the device is passed over
        // before the conversion below.
        if (!scan_here::is_hex_class(class_text)) continue;
        // The prefix is cut off and the rest read as base 16: "0x030000" gives 0x030000, the value
        // the class helpers take.
        const auto code = static_cast<unsigned>(std::stoul(class_text.substr(2), nullptr, 16));
        // sysfs puts a driver link into a device's folder while a driver is bound to it. Some
        // classes work without one, so the class is asked first and those devices are not
        // reported.
        if (!linux_kernel::pci_class_needs_driver(code) || platform::machine_link(folder + "/driver")) continue;
        without.push_back(fmt::format("{} ({} {})", device, linux_kernel::pci_class_name(code), scan_here::pci_id(folder)));
    }
    if (!without.empty()) {
        items.push_back({name, "Needs Attention",
                         fmt::format("{} device(s) without a driver found: {}. Check lspci -k and dmesg.",
                                     without.size(), probe::join(without, ", "))});
    } else {
        items.push_back({name, "OK", "No device without a driver found."});
    }
}

// Turns the power supply reading into one item and leaves at the first state that settles it:
// supplies unreadable, no battery, no level, then the level itself. The later steps rely on the
// earlier returns.
void battery_items(std::vector<ReportItem>& items) {
    const std::string name = "Battery";
    const auto supplies = components::linux_power::read_power_supplies();
    if (supplies.unchecked) {
        items.push_back(checks::not_checked_item(name, carried(*supplies.unchecked)));
        return;
    }
    if (supplies.batteries.empty()) {
        items.push_back({name, "Unknown", "No battery detected (desktop?)."});
        return;
    }
    // front() needs a non-empty list, which the return above ensures.
    const auto& battery = supplies.batteries.front();
    if (!battery.percent) {
        // A level that could not be read keeps its own reason; a battery that simply reports none
        // gets a general one with the file to look at.
        items.push_back(checks::not_checked_item(
            name, battery.unreadable
                      ? carried(*battery.unreadable)
                      : checks::Unchecked{"the battery does not report its level",
                                          "See cat /sys/class/power_supply/" + battery.name + "/uevent."}));
        return;
    }
    const double level = *battery.percent;
    // The limit itself is still fine: 19.5 is low, 20 is "OK".
    if (level < 20) {
        items.push_back(
            {name, "Needs Attention", fmt::format("Low battery: {}%.", probe::plain_number(level))});
    } else {
        items.push_back({name, "OK", fmt::format("Battery: {}%.", probe::plain_number(level))});
    }
}

// Takes two samples a second apart and reports the processes found in both. A failure in either
// sample ends in the catch below as "not checked", not as "no hung processes".
void hung_items(std::vector<ReportItem>& items) {
    const std::string name = "Hung Processes";
    // A process waits in uninterruptible sleep for a moment on every disk read; only one still there a
    // second later counts as stuck.
    const auto sleeping = [] {
        auto listed = metrics_facility().processes(std::chrono::milliseconds(0));
        // Throwing hands a failed listing to the same handler as the other errors, with the reason
        // in the text.
        if (!listed.has_value()) throw std::runtime_error("processes: " + listed.reason());
        std::vector<platform::ProcessInfo> found;
        for (auto& process : listed.value()) {
            if (process.status == "disk-sleep") found.push_back(std::move(process));
        }
        return found;
    };
    try {
        const auto first = sleeping();
        std::vector<std::string> stuck;
        // With nothing asleep in the first sample nothing can be in both, so the wait and the
        // second listing are saved.
        if (!first.empty()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            for (const auto& later : sleeping()) {
                const bool before =
                    std::any_of(first.begin(), first.end(), [&](const platform::ProcessInfo& p) {
                        // The name is compared along with the PID, because the kernel can give the
                        // number of a process that ended to a new one.
                        return p.pid == later.pid && p.name == later.name;
                    });
                if (before)
                    stuck.push_back(fmt::format("{} (PID {}, uninterruptible sleep)", later.name, later.pid));
            }
        }
        if (stuck.empty()) {
            items.push_back({name, "OK", "No hung processes found."});
        } else {
            items.push_back({name, "Needs Attention",
                             fmt::format("Hung processes detected: {}.", probe::join(stuck, ", "))});
        }
    } catch (const std::exception& e) {
        items.push_back(checks::not_checked_item(name, rights_needed(e.what())));
    }
}

}  // namespace pexlo::scenarios::linux_further
