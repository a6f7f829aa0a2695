// Driver errors on Linux: this boot's kernel messages that name a driver or a firmware file that failed
// to load, the PCI devices that no driver serves, and the kernel's taint flags.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/components/linux/input_display_sources.h"
#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/scenarios/linux/kernel_scenarios.h"
#include "diagnostics/scenarios/linux/kernel_sources.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/machine_files.h"
#include "platform/text.h"
#include "probe/text.h"

namespace pexlo::scenarios {
namespace linux_driver_errors {

using linux_kernel::add_unchecked;
using linux_kernel::Boot;
using linux_kernel::decode_taint;
using linux_kernel::driver_of;
using linux_kernel::failed_firmware;
using linux_kernel::firmware_search;
using linux_kernel::KernelLog;
using linux_kernel::log_caption;
using linux_kernel::message_line;
using linux_kernel::PRIORITY_ERROR;
using linux_kernel::PRIORITY_WARNING;
using linux_kernel::read_kernel_log;
using linux_kernel::TaintFlag;
using linux_kernel::upgrade_command;
using ListingStatus = platform::DirectoryListing::Status;

// The captions and messages in pci_devices and taint_flags spell out this path and the next one
// again as plain text, so a change here has to be made there too.
constexpr std::string_view PCI_DEVICES = "/sys/bus/pci/devices";
constexpr std::string_view TAINTED = "/proc/sys/kernel/tainted";
// Caps only the message lines copied to the details; the tallies and firmware failures still cover
// every message that was read.
constexpr std::size_t DETAIL_MESSAGES = 200;

// A name and how often it came up, in the order first seen.
using Tally = std::vector<std::pair<std::string, std::size_t>>;

// Searches the list from the front, so entries keep the order of first appearance: nvme, usb, nvme
// gives nvme with 2, then usb with 1.
void count(Tally& tally, const std::string& name) {
    auto known =
        std::find_if(tally.begin(), tally.end(), [&](const auto& entry) { return entry.first == name; });
    if (known == tally.end()) {
        tally.emplace_back(name, 1);
    } else {
        ++known->second;
    }
}

// Gives text such as "nvme (2), usb (1)". The callers test for an empty tally first, so no
// sentence ends in an empty list.
std::string tally_text(const Tally& tally) {
    std::vector<std::string> parts;
    for (const auto& [name, times] : tally) parts.push_back(fmt::format("{} ({})", name, times));
    return probe::join(parts, ", ");
}

// The firmware files that failed for one owner, each file once. kernel_messages adds a file right
// after it creates an entry, so files is never empty when the results are written.
struct FirmwareFailure {
    std::string driver;
    std::vector<std::string> files;
};

// Puts each message that names a driver or a firmware file into exactly one of three groups:
// firmware failures, errors or warnings. The first two add advice and set problem_found; warnings
// add a result line only.
void kernel_messages(RunRecord& run, const KernelLog& log) {
    // A log that was not read must not look like a log without errors, so it is recorded as
    // unchecked and the function ends. The dereference relies on unchecked being set whenever
    // read() is false.
    if (!log.read()) {
        add_unchecked(run, "kernel log", *log.unchecked);
        run.detail_group({"Kernel messages naming a driver:", not_checked_text(log.unchecked->reason)});
        return;
    }
    // The journal's failure does not end the check: the messages then came from dmesg, and the
    // results say so.
    if (!log.journal_failure.empty()) {
        run.results.push_back(fmt::format("Kernel log read with dmesg: the journal could not be read ({}).",
                                          log.journal_failure));
    }
    std::vector<FirmwareFailure> firmware;
    Tally errors, warnings;
    std::vector<std::string> lines;
    for (const auto& message : log.messages) {
        // Either text may be empty on its own: a driver can complain without naming a file, and a
        // firmware failure can name no driver. Only a message with neither is dropped.
        const auto driver = driver_of(message.text);
        const auto file = failed_firmware(message.text);
        if (driver.empty() && file.empty()) continue;
        lines.push_back(message_line(message));
        // Tested before the priority, so a firmware failure is reported once, whatever its
        // priority, and not counted again as an error or warning. Past this branch the driver is
        // known to be non-empty.
        if (!file.empty()) {
            const auto owner = driver.empty() ? std::string("the kernel") : driver;
            auto known = std::find_if(firmware.begin(), firmware.end(),
                                      [&](const auto& f) { return f.driver == owner; });
            // insert returns the position of the new entry, so known stays valid even when the
            // vector moves its elements to grow.
            if (known == firmware.end()) known = firmware.insert(firmware.end(), {owner, {}});
            if (std::find(known->files.begin(), known->files.end(), file) == known->files.end())
                known->files.push_back(file);
        } else if (message.priority <= PRIORITY_ERROR) {
            // Lower priority numbers are more severe, so this branch takes errors and everything
            // worse. The log is requested with PRIORITY_WARNING as its limit, which leaves the
            // warnings for the other branch.
            count(errors, driver);
        } else {
            count(warnings, driver);
        }
    }
    run.details.push_back(log_caption("Kernel messages naming a driver or a firmware file, this boot", log));
    if (lines.empty()) run.details.emplace_back("None");
    // A driver that repeats itself fills the file; its newest messages tell enough.
    const auto first = lines.size() > DETAIL_MESSAGES ? lines.size() - DETAIL_MESSAGES : 0;
    run.details.insert(run.details.end(), lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
    run.details.emplace_back();

    for (const auto& failure : firmware) {
        run.results.push_back(fmt::format("Firmware failed to load for {}: {}.", failure.driver,
                                          probe::join(failure.files, ", ")));
        // Each owner gets its own advice, and the search hint is built from its first failed file
        // only, while the result line above lists them all.
        run.recommendations.push_back(
            fmt::format("If {}'s device does not work, install its firmware ({}), then restart.",
                        failure.driver, firmware_search(failure.files.front())));
        run.problem_found = true;
    }
    if (!errors.empty()) {
        // errors.size() is the number of different drivers, not of messages: three errors from
        // nvme and one from ata read "errors from 2 driver(s): nvme (3), ata (1)".
        run.results.push_back(
            fmt::format("Kernel log: errors from {} driver(s): {}.", errors.size(), tally_text(errors)));
        run.recommendations.push_back(
            fmt::format("Read these drivers' messages (journalctl -k -b 0 -p err, or sudo dmesg) and keep "
                        "the kernel and firmware up to date ({}).",
                        upgrade_command()));
        run.problem_found = true;
    }
    // Warnings are reported without advice and without setting problem_found, so on their own they
    // do not make the run a failed one.
    if (!warnings.empty()) {
        run.results.push_back(fmt::format("Kernel log: warnings from {} driver(s): {}.", warnings.size(),
                                          tally_text(warnings)));
    }
}

// Brings an ID or class text to bare lower-case hex digits: " 0x8086" becomes "8086". Lowering
// comes before the prefix test, so "0X" is cut as well. Empty text stays empty.
std::string hex_id(std::string text) {
    text = probe::lower(probe::trim(text));
    if (text.starts_with("0x")) text.erase(0, 2);
    return text;
}

// One device as read from its sysfs folder. An empty driver means that no name came from its
// driver link, which the checks below take as having no driver.
struct PciDevice {
    std::string address;
    // Unset when the class text is empty or is not a hex number from start to end.
    std::optional<unsigned> code;
    std::string vendor, device, driver;

    // Builds text such as "PCI device 8086:1234 at 0000:00:1f.3" when the class is unknown. The
    // names go in brackets after the IDs only if the device's own name was found; a vendor name
    // alone is not shown.
    std::string label(std::string_view ids) const {
        const auto kind = code ? linux_kernel::pci_class_name(*code) : std::string("PCI device");
        const auto names = components::linux_input_display::pci_name(ids, vendor, device);
        std::string text = fmt::format("{} {}:{}", kind, vendor, device);
        if (!names.device.empty()) text = fmt::format("{} ({} {})", text, names.vendor, names.device);
        return fmt::format("{} at {}", text, address);
    }
};

// Lists the devices with their drivers and picks out those that lack one they may need. A failed
// read is recorded as unchecked, while a missing bus folder is an ordinary result.
void pci_devices(RunRecord& run) {
    // Comes before the listing, so that a missing folder further down can be taken to mean that
    // there is no PCI bus, not that sysfs itself was out of reach.
    if (const auto why = components::linux_tools::sysfs_unreadable()) {
        add_unchecked(run, "PCI devices", *why);
        run.detail_group({"PCI devices (/sys/bus/pci/devices):", not_checked_text(why->reason)});
        return;
    }
    const auto listing = platform::list_machine_folder(PCI_DEVICES);
    if (listing.status == ListingStatus::NotFound) {
        run.results.emplace_back("No PCI bus on this system (no /sys/bus/pci/devices).");
        run.detail_group({"PCI devices (/sys/bus/pci/devices):", "No such folder"});
        return;
    }
    if (listing.status != ListingStatus::Listed) {
        const auto why = components::folder_unreadable(PCI_DEVICES, listing);
        add_unchecked(run, "PCI devices", why);
        run.detail_group({"PCI devices (/sys/bus/pci/devices):", not_checked_text(why.reason)});
        return;
    }
    std::vector<PciDevice> devices;
    for (const auto& address : listing.names) {
        const auto folder = platform::machine_path(PCI_DEVICES, address);
        PciDevice device{address, std::nullopt, hex_id(platform::machine_text(folder + "/vendor")),
                         hex_id(platform::machine_text(folder + "/device")),
                         platform::machine_link_name(folder + "/driver")};
        const auto code_text = hex_id(platform::machine_text(folder + "/class"));
        unsigned code = 0;
        // from_chars accepts no "0x" prefix in base 16, which is why hex_id runs first. It also
        // stops quietly at the first character that is no digit, so the end position is compared
        // too: "03000g" leaves the code unset instead of giving 0x3000.
        const auto [end, error] =
            std::from_chars(code_text.data(), code_text.data() + code_text.size(), code, 16);
        if (!code_text.empty() && error == std::errc() && end == code_text.data() + code_text.size())
            device.code = code;
        devices.push_back(std::move(device));
    }
    // Counts devices that need no driver as well, so ids may be loaded and then not used. In
    // return, ids has been requested whenever label() is called below, since that happens only for
    // devices with an empty driver.
    const bool any_missing =
        std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d.driver.empty(); });
    // pci.ids is large: read only to name a device without a driver.
    std::string ids;
    if (any_missing) {
        ids = components::linux_input_display::pci_ids_text();
    }
    std::vector<std::string> lines, missing;
    for (const auto& device : devices) {
        std::string state;
        if (!device.driver.empty()) {
            state = "driver " + device.driver;
        } else if (device.code && !linux_kernel::pci_class_needs_driver(*device.code)) {
            state = "no driver (needs none)";
        } else {
            // A device with an unknown class also lands here: without the class, the need for a
            // driver cannot be ruled out.
            state = "no driver";
            missing.push_back(device.label(ids));
        }
        // The class is padded to six digits, which brings back the leading zeros lost in parsing:
        // "0x030000" is stored as 0x30000 and printed as 0x030000.
        lines.push_back(
            fmt::format("{} [{}:{}] class {}: {}", device.address, device.vendor, device.device,
                        device.code ? fmt::format("0x{:06x}", *device.code) : std::string("unknown"), state));
    }
    run.details.emplace_back("PCI devices (/sys/bus/pci/devices):");
    if (lines.empty()) run.details.emplace_back("None");
    run.details.insert(run.details.end(), lines.begin(), lines.end());
    run.details.emplace_back();
    // An empty bus folder ends here too, with "None" in the details and 0 devices in the result.
    if (missing.empty()) {
        run.results.push_back(
            fmt::format("Every PCI device that needs a driver has one ({} devices).", devices.size()));
        return;
    }
    // Semicolons keep the labels apart, since vendor names in pci.ids can contain commas.
    run.results.push_back(
        fmt::format("{} PCI device(s) without a driver: {}.", missing.size(), probe::join(missing, "; ")));
    run.recommendations.push_back(
        fmt::format("Find a driver for the device(s) without one: lspci -nnk shows them; a newer kernel or a "
                    "firmware package may bring it ({}).",
                    upgrade_command()));
    run.problem_found = true;
}

// Reads the taint mask and turns its set bits into flags: letter and meaning go to the results,
// and the bit number as well to the details. A mask that cannot be read or parsed is recorded as
// unchecked and does not set problem_found.
void taint_flags(RunRecord& run) {
    const auto read = platform::read_machine_file(TAINTED);
    const std::string caption = "Kernel taint flags (/proc/sys/kernel/tainted):";
    if (!read.ok()) {
        // A missing file gets advice about mounting /proc; other read failures carry the reason
        // and advice that file_unreadable derives from the read.
        const auto why = read.status == platform::FileRead::Status::NotFound
                             ? components::Unchecked{"no /proc/sys/kernel/tainted",
                                                     "Run the diagnosis on a system with /proc mounted"}
                             : components::file_unreadable(read);
        add_unchecked(run, "kernel taint flags", why);
        run.detail_group({caption, not_checked_text(why.reason)});
        return;
    }
    const auto mask = platform::parse_integer<std::uint64_t>(read.text);
    // Tests whether a number was parsed, not its value: 0 is a valid answer and means an untainted
    // kernel.
    if (!mask) {
        const components::Unchecked why{fmt::format("{} holds no number", TAINTED),
                                        "Run the diagnosis again"};
        add_unchecked(run, "kernel taint flags", why);
        run.detail_group({caption, not_checked_text(why.reason)});
        return;
    }
    const auto flags = decode_taint(*mask);
    std::vector<std::string> named, lines;
    for (const auto& flag : flags) {
        named.push_back(fmt::format("{} ({})", flag.letter, flag.meaning));
        lines.push_back(fmt::format("bit {}: {} - {}", flag.bit, flag.letter, flag.meaning));
    }
    run.details.push_back(caption);
    // The raw number is kept beside the decoded bits; for a mask of 0 it is the only line under
    // the caption.
    run.details.push_back(fmt::format("{}", *mask));
    run.details.insert(run.details.end(), lines.begin(), lines.end());
    run.details.emplace_back();
    if (flags.empty()) {
        run.results.emplace_back("Kernel not tainted.");
        return;
    }
    run.results.push_back(fmt::format("Kernel tainted: {}.", probe::join(named, ", ")));
    const auto has = [&](char letter) {
        return std::any_of(flags.begin(), flags.end(), [&](const auto& f) { return f.letter == letter; });
    };
    if (has('D')) {
        run.recommendations.emplace_back(
            "The kernel died in this boot (an oops): save your work, restart, and read journalctl -k -b 0 -p "
            "err for the driver involved.");
    }
    // M is bit 4 and B is bit 5 in the kernel's mask, so a value of 48 sets both, and the advice
    // is still given once.
    if (has('M') || has('B')) {
        run.recommendations.emplace_back(
            "The kernel saw failing hardware (a machine check or a bad memory page): test the memory "
            "(memtest86+ from the boot menu) and check the cooling.");
    }
    // Goes by the weight that decode_taint gives a flag, not by its letter, so a flag newly given
    // the Warning weight is covered here without a change.
    const bool warned = std::any_of(flags.begin(), flags.end(),
                                    [](const auto& f) { return f.weight == TaintFlag::Weight::Warning; });
    if (warned) {
        run.recommendations.emplace_back(
            "The kernel logged a warning, a lockup or a forced module change: journalctl -k -b 0 -p warning "
            "names the driver involved.");
    }
    // Only a flag of weight Fault sets problem_found. Warning flags add advice alone, and a flag
    // that matches none of these tests just appears in the results.
    if (std::any_of(flags.begin(), flags.end(),
                    [](const auto& f) { return f.weight == TaintFlag::Weight::Fault; }))
        run.problem_found = true;
}

}  // namespace linux_driver_errors

// Runs the three checks on one RunRecord, to which each appends its details, results and advice;
// their order is therefore the order of the details file and the summary. The details are saved
// before the closing advice is chosen, as that goes to the summary only.
void diagnose_driver_errors_on_linux(const app::Scenario& scenario) {
    using namespace linux_driver_errors;
    print_heading(scenario.heading_title);
    RunRecord run;
    run.details = {"=== Driver Error Technical Details ===", ""};
    kernel_messages(run, read_kernel_log(Boot::Current, PRIORITY_WARNING));
    pci_devices(run);
    taint_flags(run);
    save_details(scenario.details_file, run.details);

    // Nothing to act on: the maintenance advice.
    if (run.recommendations.empty()) {
        // Chosen by the lack of recommendations, not of results, so this line can follow others,
        // such as kernel log warnings, which bring no advice.
        run.results.emplace_back("No driver errors found.");
        run.recommendations.push_back(
            fmt::format("Keep the kernel and firmware up to date ({}).", upgrade_command()));
        run.recommendations.emplace_back(
            "If a device misbehaves, read its kernel messages (journalctl -k -b 0 -p warning, or sudo "
            "dmesg).");
    }
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
