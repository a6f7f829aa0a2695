// Disks on Linux: the drives of /sys/block (HDD by the kernel's rotational flag, SSD otherwise and for
// every NVMe drive), their health from smartctl's JSON (smartmontools), and the usage of each mounted
// file system from the metrics facility, with the same figures as df.
#include "diagnostics/components/linux/linux_checks.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sections.h"
#include "diagnostics/technical/sources.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/metrics.h"
#include "platform/output.h"
#include "probe/json.h"
#include "probe/text.h"
#include "probe/units.h"
#include "probe/values.h"

namespace pexlo::components::linux_disks {

using platform::machine_path;
using platform::machine_text;
using probe::Json;

// Finds the physical drives in sysfs, has smartctl report on their health, and presents the result
// as a printed check, a quick verdict, a list of records and a technical report. read_drives comes
// first and sorts block devices into drives and skipped ones; drive_health then runs smartctl for
// one drive and passes a usable answer to judge, which sets the status. A set unchecked, on the
// list or on one drive, means that reading failed, while the status "Unknown" means the drive
// answered without a verdict. Nothing is kept between calls, so the machine is read afresh each
// time.
constexpr std::string_view BLOCK = "/sys/block";
constexpr std::uint64_t SECTOR_BYTES =
    512;  // /sys/block/*/size counts 512-byte sectors whatever the drive's own

// Empty for a missing file as for a text that is no number; the caller decides what that means. An
// absent size counts as 0, an absent rotational flag makes the type "Unknown".
std::optional<long long> number_in(std::string_view path) {
    return platform::parse_integer<long long>(machine_text(path));
}

// Block devices that are no drive of their own, and why.
std::optional<std::string> not_a_drive(const std::string& name) {
    // Goes by the kernel's name alone. No match means a candidate, which still has to pass the
    // hidden, size and removable tests in read_drives.
    if (name.starts_with("loop")) return "loop device (a file mounted as a disk)";
    if (name.starts_with("zram")) return "compressed RAM (zram)";
    if (name.starts_with("ram")) return "RAM disk";
    if (name.starts_with("dm-")) return "device-mapper volume (LVM or encryption) on another drive";
    if (name.starts_with("md")) return "software RAID array of other drives";
    if (name.starts_with("sr")) return "optical drive (no HDD or SSD)";
    if (name.starts_with("fd")) return "floppy drive";
    // mmcblk0boot0 and mmcblk0rpmb are left out here, while mmcblk0 itself goes on as a drive.
    if (name.starts_with("mmcblk") && (probe::contains(name, "boot") || probe::contains(name, "rpmb"))) {
        return "hardware partition of an eMMC drive";
    }
    return std::nullopt;
}

// Filled by read_drives from sysfs and lsblk. Strings that neither source gives stay empty, and
// the printing code leaves out or replaces empty ones.
struct Drive {
    std::string name;   // "nvme0n1"
    std::string type;   // "HDD", "SSD" or "Unknown"
    std::string model;  // "" when the drive does not tell
    std::uint64_t bytes = 0;
    std::string serial, firmware, interface;
    std::string device() const { return "/dev/" + name; }
    std::string label() const { return model.empty() ? device() : fmt::format("{} ({})", model, device()); }
    // Divides by 2^30 although the output says GB, so a drive sold as 1 TB with 1000204886016
    // bytes gives 931.5 and prints as "932GB".
    double gib() const { return static_cast<double>(bytes) / probe::BYTES_PER_GIB; }
    std::string line() const { return fmt::format("{} - {:.0f}GB", label(), gib()); }
};

// Kept so that the technical details can tell why a block device was not counted.
struct Skipped {
    std::string name;
    std::string why;
};

// When unchecked is set, both lists are empty, so a caller may loop over them without testing it
// first.
struct Drives {
    std::optional<Unchecked> unchecked;
    std::vector<Drive> drives;
    std::vector<Skipped> skipped;
};

// lsblk's identity of each drive (serial number, transport), which sysfs gives for NVMe only; nothing
// when lsblk is missing or answers no JSON.
Json lsblk_devices() {
    // The machine-readable form (-J). What read_drives takes from it is the model, the serial
    // number and the transport, matched by name; failing here costs those details but no drive.
    const auto run = linux_tools::run_tool(
        {"lsblk", "-J", "-b", "-o", "NAME,TYPE,SIZE,ROTA,MODEL,SERIAL,MOUNTPOINT,TRAN"}, "util-linux");
    if (!run.done || run.done->exit_code != 0) return Json::array();
    try {
        const auto parsed = Json::parse(run.done->out);
        // On an answer that is not an object, find gives end(), so an unexpected shape ends in the
        // empty array like a missing key.
        const auto devices = parsed.find("blockdevices");
        return devices != parsed.end() && devices->is_array() ? *devices : Json::array();
    } catch (const std::exception&) {
        return Json::array();
    }
}

// A missing key, a null and a number all give "". lsblk writes null for what it does not know, so
// callers can test for empty alone.
std::string text_of(const Json& record, std::string_view key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? probe::trim(it->get<std::string>()) : std::string();
}

// An unlisted transport comes back in upper case, "fc" as "FC". An empty one stays empty, which is
// the sign for read_drives to ask interface_from_sysfs.
std::string interface_name(std::string_view transport) {
    const auto t = probe::lower(transport);
    if (t == "nvme") return "NVMe";
    if (t == "sata" || t == "ata") return "SATA";
    if (t == "usb") return "USB";
    if (t == "sas") return "SAS";
    if (t == "mmc") return "MMC";
    return probe::upper(transport);
}

// The transport from the drive's place in the device tree, when lsblk does not name it.
std::string interface_from_sysfs(const std::string& name) {
    // The link target spells out the buses on the way to the drive, such as ".../usb2/2-1/...". If
    // it cannot be read, the path tests fail and just the name tests can still match.
    const auto place = platform::machine_link(machine_path(BLOCK, name)).value_or("");
    if (name.starts_with("nvme")) return "NVMe";
    if (probe::contains(place, "/usb")) return "USB";
    if (probe::contains(place, "/ata")) return "SATA";
    if (name.starts_with("vd") || probe::contains(place, "/virtio")) return "virtio";
    if (name.starts_with("mmcblk")) return "MMC";
    return {};
}

// Each name listed ends up either in drives or in skipped with a reason. The tests run from the
// name to the files, and the first that applies gives the reason.
Drives read_drives() {
    Drives read;
    read.unchecked = linux_tools::sysfs_unreadable();
    if (read.unchecked) return read;
    const auto listing = platform::list_machine_folder(BLOCK);
    if (listing.status != platform::DirectoryListing::Status::Listed) {
        read.unchecked = folder_unreadable(BLOCK, listing);
        return read;
    }
    // Run once, before the loop, since one answer covers the drives together.
    const auto lsblk = lsblk_devices();
    for (const auto& name : listing.names) {
        if (const auto why = not_a_drive(name)) {
            read.skipped.push_back({name, *why});
            continue;
        }
        const auto folder = machine_path(BLOCK, name);
        // Such a path, nvme0c0n1 for instance, leads to the same storage as nvme0n1; counting both
        // would show one drive twice.
        if (machine_text(folder + "/hidden") == "1") {
            read.skipped.push_back({name, "hidden path of a multipath NVMe drive"});
            continue;
        }
        // An unreadable size is treated as 0. The test also keeps a negative number from reaching
        // the unsigned cast below. As it precedes the removable test, an empty card reader is
        // reported as having no medium.
        const auto sectors = number_in(folder + "/size").value_or(0);
        if (sectors <= 0) {
            read.skipped.push_back({name, "no medium (size 0)"});
            continue;
        }
        // Goes by the kernel's flag, not by the bus: an external USB disk that reports 0 here is
        // still counted as a drive.
        if (machine_text(folder + "/removable") == "1") {
            read.skipped.push_back({name, "removable medium (memory card or stick)"});
            continue;
        }
        Drive drive;
        drive.name = name;
        drive.bytes = static_cast<std::uint64_t>(sectors) * SECTOR_BYTES;
        const auto rotational = number_in(folder + "/queue/rotational");
        // The name decides for NVMe, whatever the flag says. Otherwise a missing flag gives
        // "Unknown", 1 gives "HDD" and another number "SSD". A drive of type "Unknown" matches
        // neither check and is not named among the types the system uses.
        drive.type = name.starts_with("nvme") ? "SSD"
                     : !rotational            ? "Unknown"
                     : *rotational == 1       ? "HDD"
                                              : "SSD";
        drive.model = machine_text(folder + "/device/model");
        drive.serial = machine_text(folder + "/device/serial");
        drive.firmware = machine_text(folder + "/device/firmware_rev");
        // What sysfs gave for model and serial number wins, and lsblk fills the gaps. Just the top
        // level of its answer is compared, so partitions nested below a drive are not looked at.
        for (const auto& device : lsblk) {
            if (!device.is_object() || text_of(device, "name") != name) continue;
            if (drive.model.empty()) drive.model = text_of(device, "model");
            if (drive.serial.empty()) drive.serial = text_of(device, "serial");
            drive.interface = interface_name(text_of(device, "tran"));
        }
        // Also reached when lsblk is missing or names no transport, as it may for a virtual disk.
        if (drive.interface.empty()) drive.interface = interface_from_sysfs(name);
        read.drives.push_back(std::move(drive));
    }
    return read;
}

// --- Health from smartctl --------------------------------------------------------------------------

struct Health {
    // Empty while unchecked is set, because drive_health then returns before judge; test unchecked
    // before comparing this.
    std::string status;                  // "Healthy", "Warning", "Critical" or "Unknown"
    std::optional<Unchecked> unchecked;  // smartctl could not read the drive
    std::string advice;
    std::vector<std::string> facts;  // "Power-On Hours: 1234", ...
    std::string serial, firmware;    // as smartctl reads them (sysfs has them for NVMe only)
    Json report;                     // smartctl's answer, for the technical details
};

// smartctl's exit status is a bit mask (smartctl(8), "RETURN VALUES"): bit 0 the command line did not
// parse, bit 1 the device could not be opened, bit 3 the drive says it is failing.
constexpr int SMARTCTL_BAD_COMMAND_LINE = 1 << 0;
constexpr int SMARTCTL_OPEN_FAILED = 1 << 1;

// Gives "" when the report holds no messages; drive_health then writes "no reason given".
std::string messages_of(const Json& report) {
    std::vector<std::string> texts;
    if (const auto smartctl = report.find("smartctl"); smartctl != report.end() && smartctl->is_object()) {
        if (const auto messages = smartctl->find("messages");
            messages != smartctl->end() && messages->is_array()) {
            for (const auto& message : *messages) texts.push_back(text_of(message, "string"));
        }
    }
    return probe::join(texts, "; ");
}

// The pointer leads into record itself, so it is valid only while record lives unchanged; do not
// call this on a temporary and keep the result.
const Json* object_at(const Json& record, std::string_view key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_object() ? &*it : nullptr;
}

// Accepts null so that it can be chained onto object_at: a report without "temperature" gives no
// value instead of a crash. An absent number stays distinct from 0, which is a real reading.
std::optional<std::int64_t> integer_at(const Json* record, std::string_view key) {
    if (record == nullptr) return std::nullopt;
    const auto it = record->find(key);
    return it != record->end() ? probe::integer_of(*it) : std::nullopt;
}

// The raw count of an ATA attribute by its number (5 reallocated, 197 pending, 198 uncorrectable sectors).
std::optional<std::int64_t> ata_raw(const Json& report, int id) {
    const auto* attributes = object_at(report, "ata_smart_attributes");
    if (attributes == nullptr) return std::nullopt;
    const auto table = attributes->find("table");
    if (table == attributes->end() || !table->is_array()) return std::nullopt;
    for (const auto& row : *table) {
        // A row whose id gives no number compares as different from the wanted one and is passed
        // over. The first row with the id decides, even if it has no raw value.
        if (probe::integer_of(row.value("id", Json())) != id) continue;
        return integer_at(object_at(row, "raw"), "value");
    }
    return std::nullopt;
}

// Sets status, and where there is something to say advice and facts, from a report that
// drive_health found usable. The drive's own pass or fail comes first; without it the function
// stops at "Unknown", with no facts. After that, counters can turn a pass into "Warning", and
// certain NVMe bits into "Critical".
void judge(Health& health, const Json& report, const Drive& drive) {
    const auto smart_advice = "sudo smartctl -a " + drive.device();
    std::vector<std::string> worries;
    bool critical = false;
    // Three states: passed, failed and not told. The last must not be read as a failure.
    std::optional<bool> passed;
    if (const auto* status = object_at(report, "smart_status")) {
        const auto it = status->find("passed");
        if (it != status->end() && it->is_boolean()) passed = it->get<bool>();
    }
    if (passed) {
        health.facts.push_back(std::string("SMART Status: ") + (*passed ? "passed" : "FAILED"));
        critical = !*passed;
    } else {
        const auto* support = object_at(report, "smart_support");
        // Needs an explicit "available": true together with "enabled": false. A missing "enabled"
        // counts as on, so the advice to switch SMART on appears just when the report says it is
        // off.
        const bool disabled =
            support != nullptr && support->value("available", false) && !support->value("enabled", true);
        health.status = "Unknown";
        health.advice = disabled
                            ? "SMART is switched off on this drive: sudo smartctl -s on " + drive.device()
                            : "The drive does not report its health to the system";
        return;
    }
    if (const auto hours = integer_at(object_at(report, "power_on_time"), "hours")) {
        health.facts.push_back(fmt::format("Power-On Hours: {}", *hours));
    }
    if (const auto celsius = integer_at(object_at(report, "temperature"), "current")) {
        health.facts.push_back(fmt::format("Temperature: {}\u00b0C", *celsius));
    }
    // A count of 0 is listed as a fact and raises no worry. A raw value of 8 for attribute 197
    // adds the fact "Pending Sectors: 8" and the worry "8 pending sectors", enough for "Warning"
    // although the drive passed.
    const std::pair<int, const char*> counted[] = {
        {5, "Reallocated Sectors"}, {197, "Pending Sectors"}, {198, "Uncorrectable Sectors"}};
    for (const auto& [id, label] : counted) {
        const auto count = ata_raw(report, id);
        if (!count) continue;
        health.facts.push_back(fmt::format("{}: {}", label, *count));
        if (*count > 0) worries.push_back(fmt::format("{} {}", *count, probe::lower(label)));
    }
    if (const auto* nvme = object_at(report, "nvme_smart_health_information_log")) {
        // A bit mask, with a missing field taken as 0. For example 0x04 & 0x0C is 4, so the drive
        // is critical, while 0x01 & 0x0C is 0 and leaves a worry.
        const auto warning = integer_at(nvme, "critical_warning").value_or(0);
        const auto used = integer_at(nvme, "percentage_used");
        const auto media = integer_at(nvme, "media_errors");
        const auto spare = integer_at(nvme, "available_spare");
        if (used) health.facts.push_back(fmt::format("Wear: {}% of rated endurance used", *used));
        if (spare) health.facts.push_back(fmt::format("Available Spare: {}%", *spare));
        if (media) health.facts.push_back(fmt::format("Media Errors: {}", *media));
        // Bit 2 (reliability degraded) and bit 3 (read-only) of the NVMe critical warning mean the drive is
        // failing; the others (spare, temperature, backup) call for a look.
        if ((warning & 0x0C) != 0) critical = true;
        if (warning != 0) worries.push_back(fmt::format("critical warning 0x{:02x}", warning));
        if (media && *media > 0) worries.push_back(fmt::format("{} media errors", *media));
        // Tested with >= because this percentage is an estimate that may go past 100 on a drive
        // that still works; hence a worry, not a failure.
        if (used && *used >= 100) worries.push_back("rated endurance used up");
    }
    // Critical is tested before the worries, so a failing drive gets the backup advice and its
    // worries are not listed there; the counters still stand in the facts.
    if (critical) {
        health.status = "Critical";
        health.advice =
            "Backup data immediately: the drive reports that it is failing (" + smart_advice + ")";
    } else if (!worries.empty()) {
        health.status = "Warning";
        health.advice =
            fmt::format("Monitor disk health regularly: {} ({})", probe::join(worries, ", "), smart_advice);
    } else {
        // Leaves the advice empty, as there is nothing to do.
        health.status = "Healthy";
    }
}

// Ends in one of four ways: the tool gave no result, its output was no JSON, it could not open the
// drive, or judge ran. The first three set unchecked and leave status and facts empty, so callers
// look at unchecked first.
Health drive_health(const Drive& drive) {
    Health health;
    const auto run = linux_tools::run_tool({"smartctl", "-j", "-a", drive.device()}, "smartmontools",
                                           std::chrono::seconds(20));
    if (!run.done) {
        health.unchecked = run.unchecked;
        return health;
    }
    const auto& done = *run.done;
    // Tells a lack of rights from other failures by the wording, because the exit status has the
    // same bit for both. It decides between the advice to use sudo and the general one.
    const auto refused = [&](std::string_view text) {
        return probe::icontains(text, "permission denied") ||
               probe::icontains(text, "operation not permitted") || probe::icontains(text, "must be root") ||
               probe::icontains(text, "requires root");
    };
    try {
        // Parsed before the exit status is looked at, since a run that failed can still answer
        // JSON with the reason in its messages.
        health.report = Json::parse(done.out);
    } catch (const std::exception&) {
        if (refused(done.out) || refused(done.err)) {
            health.unchecked =
                Unchecked{"reading SMART data of " + drive.device() + " needs root",
                          "Run the check again as root (with sudo), or: sudo smartctl -a " + drive.device()};
        } else {
            health.unchecked = Unchecked{"smartctl answered no JSON (smartmontools 7.0 or newer is needed)",
                                         "Update the smartmontools package, then run the check again"};
        }
        return health;
    }
    // Tests two bits instead of a nonzero status. A status of 2 means the drive was not opened; 8
    // & 3 and 64 & 3 are both 0, so a drive that is failing or has logged errors still goes on to
    // judge.
    if ((done.exit_code & (SMARTCTL_BAD_COMMAND_LINE | SMARTCTL_OPEN_FAILED)) != 0) {
        // With -j the reason stands in the report rather than on the error stream, so both are
        // searched.
        const auto messages = messages_of(health.report);
        if (refused(messages) || refused(done.err)) {
            health.unchecked =
                Unchecked{"reading SMART data of " + drive.device() + " needs root",
                          "Run the check again as root (with sudo), or: sudo smartctl -a " + drive.device()};
        } else {
            health.unchecked = Unchecked{fmt::format("smartctl could not read {}: {}", drive.device(),
                                                     messages.empty() ? "no reason given" : messages),
                                         "See sudo smartctl -a " + drive.device()};
        }
        return health;
    }
    health.serial = text_of(health.report, "serial_number");
    health.firmware = text_of(health.report, "firmware_version");
    // judge reads the report by reference out of the same object it writes to, so it must leave
    // health.report alone.
    judge(health, health.report, drive);
    return health;
}

// Orders drives for linux_quick_disk, worst highest. unchecked has to be tested first: the status
// is empty then and would fall through to 4, the rank of "Critical".
int health_rank(const Health& health) {
    if (health.unchecked) return 2;
    return health.status == "Healthy"   ? 0
           : health.status == "Unknown" ? 1
           : health.status == "Warning" ? 3
                                        : 4;
}

// What is known of the drive's identity; a virtual disk may tell none of it.
void say_identity(const Drive& drive, const Health& health) {
    // The value from read_drives is preferred and smartctl's fills in. If smartctl could not read
    // the drive, its two strings are empty and the line is dropped unless sysfs or lsblk had a
    // value.
    const std::pair<const char*, std::string> lines[] = {
        {"Serial", drive.serial.empty() ? health.serial : drive.serial},
        {"Firmware", drive.firmware.empty() ? health.firmware : drive.firmware},
        {"Interface", drive.interface}};
    for (const auto& [label, value] : lines) {
        if (!value.empty()) platform::say(fmt::format("   {}: {}", label, value));
    }
}

// GB as the Windows check prints them, MB for a small partition (an EFI system partition).
std::string size_text(std::uint64_t bytes) {
    // 536870912 bytes are 0.5 GiB and print as "512.0MB"; from 1073741824 bytes on the text is in
    // GB, here "1.0GB". Both units are powers of 1024.
    const double gib = static_cast<double>(bytes) / probe::BYTES_PER_GIB;
    if (gib >= 1) return fmt::format("{:.1f}GB", gib);
    return fmt::format("{:.1f}MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// The usage of each mounted file system on a drive, by the metrics facility; the percentage is of the
// space an ordinary user can fill (what df shows), so the blocks reserved for root count as used up.
void print_partitions() {
    const auto& c = colors();
    platform::say("");
    platform::say(colored(c.bold, "Partition Usage:"));
    auto* metrics = platform::host().metrics();
    if (metrics == nullptr) {
        print_not_checked("Partitions",
                          {"the system-metrics facility is not available", "Run the check again"});
        return;
    }
    // A failure here concerns the whole list and ends the section; a failure of one mount point
    // below costs only its own entry.
    const auto partitions = metrics->disk_partitions(false);
    if (!partitions) {
        print_not_checked("Partitions", metrics_failed("partitions", partitions.reason()));
        return;
    }
    for (const auto& partition : partitions.value()) {
        const auto usage = metrics->disk_usage(partition.mountpoint);
        // Separates a reading that failed, which is reported, from one without a value or with a
        // total of 0, which is passed over. The total test keeps pseudo file systems without
        // blocks out of the list.
        if (usage.failed()) {
            print_not_checked("Partition " + partition.mountpoint, metrics_failed("usage", usage.error_text));
            continue;
        }
        if (!usage || usage->total == 0) continue;
        const double p = usage->percent;
        // The unrounded percentage decides: 80 is "High" and 90 "Critical", but 79.96 is still
        // "Normal" although the next line prints it as 80.0%.
        const auto status = p < 80 ? "Normal" : p < 90 ? "High" : "Critical";
        const auto level = status_level(status);
        platform::say(fmt::format(
            "{} {}: {}", level_marker(level),
            colored(c.bold, fmt::format("Partition {} ({})", partition.mountpoint, partition.device)),
            colored(level_color(level), status)));
        platform::say(fmt::format("   {} used of {}, {} free ({:.1f}%)", size_text(usage->used),
                                  size_text(usage->total), size_text(usage->free), p));
        // Uses the same limits of 80 and 90 as the status above; change them together, or the
        // advice will no longer fit the word.
        if (p >= 80) {
            const auto advice = p < 90 ? "Consider cleaning up files" : "Free up space immediately";
            platform::say("   " + colored(c.blue, std::string("\u2192 ") + advice));
        }
    }
}

}  // namespace pexlo::components::linux_disks

namespace pexlo::components {

// The type is compared letter for letter with Drive::type, so it has to be "HDD" or "SSD". The
// partition section follows on both paths, even when the drives could not be read, as it draws on
// another source.
void linux_check_disk(std::string_view type) {
    using namespace linux_disks;
    const auto component = fmt::format("{} Drive", type);
    const auto read = read_drives();
    if (read.unchecked) {
        print_not_checked(component, *read.unchecked);
        print_partitions();
        return;
    }
    bool found = false;
    for (const auto& drive : read.drives) {
        // Comes before drive_health, so smartctl is not started for drives of the other type.
        if (drive.type != type) continue;
        found = true;
        const auto health = drive_health(drive);
        // A drive whose health could not be read is still named, with its size and what is known
        // of its identity; its facts are empty, so the loop below prints none.
        if (health.unchecked) {
            print_status(component, not_checked(health.unchecked->reason), drive.line(),
                         health.unchecked->advice);
        } else {
            print_status(component, health.status, drive.line(), health.advice);
        }
        say_identity(drive, health);
        for (const auto& fact : health.facts) platform::say("   " + fact);
    }
    if (!found) {
        // A set, so two SSDs read as "system uses SSD". If the remaining drives are all of unknown
        // type it stays empty, and the answer is "Not Found" instead of "Not Present".
        std::set<std::string> others;
        for (const auto& drive : read.drives) {
            if (drive.type != "Unknown") others.insert(drive.type);
        }
        if (!others.empty()) {
            print_status(component, "Not Present",
                         fmt::format("No {} installed (system uses {})", type, fmt::join(others, ", ")));
        } else {
            print_status(component, "Not Found", "No drive of this type detected");
        }
    }
    print_partitions();
}

Verdict linux_quick_disk(std::string_view type) {
    using namespace linux_disks;
    const auto read = read_drives();
    if (read.unchecked) return {not_checked(read.unchecked->reason), read.unchecked->advice};
    // The worst drive decides and is named; one whose health could not be read is worse than a healthy
    // one, since it may hide a fault.
    std::optional<Verdict> worst;
    // Lies below the lowest rank, 0, so that even a healthy first drive is taken.
    int worst_rank = -1;
    std::set<std::string> others;
    for (const auto& drive : read.drives) {
        if (drive.type != type) {
            if (drive.type != "Unknown") others.insert(drive.type);
            continue;
        }
        const auto health = drive_health(drive);
        const auto rank = health_rank(health);
        // Equal ranks keep the earlier drive. With a healthy drive, an unreadable one and another
        // healthy one, the ranks run 0, 2, 0 and the unreadable one decides.
        if (rank <= worst_rank) continue;
        worst_rank = rank;
        // The second part differs by case: how to get the health read when that failed, otherwise
        // the line that names the drive.
        worst = health.unchecked ? Verdict{not_checked(health.unchecked->reason), health.unchecked->advice}
                                 : Verdict{health.status, drive.line()};
    }
    if (worst) return *worst;
    if (!others.empty())
        return {"Not Present",
                fmt::format("No {} installed (system uses {})", type, fmt::join(others, ", "))};
    return {"Not Found", fmt::format("No {} detected", type)};
}

// Covers the drives of each type, "Unknown" included. If the list could not be read, unchecked is
// passed on and the loop has nothing to add.
LinuxDrivesHealth linux_drives_health() {
    using namespace linux_disks;
    LinuxDrivesHealth all;
    const auto read = read_drives();
    all.unchecked = read.unchecked;
    for (const auto& drive : read.drives) {
        auto health = drive_health(drive);
        // Filled by position, so the order must follow the record's fields. The status is empty
        // for a drive whose own unchecked is set.
        all.drives.push_back({drive.device(), drive.model, drive.label(), health.status, health.advice, health.unchecked});
    }
    return all;
}

}  // namespace pexlo::components

namespace pexlo::technical {

// Does not stop when the drives cannot be read: the loops over them are then empty, and the lsblk
// and disk space sections are still written.
void linux_disk_details(Details& details) {
    using namespace components::linux_disks;
    details.add("=== Linux Block Devices (/sys/block) ===");
    const auto read = read_drives();
    if (read.unchecked) {
        details.add("Not checked: " + read.unchecked->reason);
    }
    for (const auto& drive : read.drives) {
        details.add("Drive: " + drive.device());
        // Puts the raw flag next to the type derived from it, which shows where the two part: an
        // NVMe drive is "SSD" by its name, and an empty flag stands behind "Unknown".
        details.add("  Type: " + drive.type + " (queue/rotational: " +
                    machine_text(machine_path(BLOCK, drive.name) + "/queue/rotational") + ")");
        details.add("  Model: " + (drive.model.empty() ? std::string("not reported") : drive.model));
        details.add(fmt::format("  Size: {} bytes ({:.0f}GB)", drive.bytes, drive.gib()));
        if (!drive.serial.empty()) details.add("  Serial: " + drive.serial);
        if (!drive.firmware.empty()) details.add("  Firmware: " + drive.firmware);
        if (!drive.interface.empty()) details.add("  Interface: " + drive.interface);
        const auto driver = platform::machine_link_name(machine_path(BLOCK, drive.name) + "/device/driver");
        if (!driver.empty()) details.add("  Driver: " + driver);
    }
    for (const auto& skipped : read.skipped)
        details.add(fmt::format("{}: not counted: {}", skipped.name, skipped.why));

    details.blank();
    details.add("=== lsblk ===");
    // A second run, because read_drives keeps just a few parsed fields and the report wants the
    // text as it came. The exit status is not consulted, so the output of a failed run is shown
    // too.
    const auto lsblk = components::linux_tools::run_tool(
        {"lsblk", "-J", "-b", "-o", "NAME,TYPE,SIZE,ROTA,MODEL,SERIAL,MOUNTPOINT,TRAN"}, "util-linux");
    if (!lsblk.done)
        details.add("Not checked: " + lsblk.unchecked.reason);
    else
        details.add_output(probe::trim(lsblk.done->out), "(no output)");

    for (const auto& drive : read.drives) {
        details.blank();
        details.add("=== SMART Data: smartctl -j -a " + drive.device() + " ===");
        const auto health = drive_health(drive);
        if (health.unchecked) {
            details.add("Not checked: " + health.unchecked->reason);
            // Skips the rest for this drive: without a verdict there are no facts.
            continue;
        }
        for (const auto* key : {"model_name", "serial_number", "firmware_version"}) {
            const auto value = text_of(health.report, key);
            if (!value.empty()) details.add(fmt::format("{}: {}", key, value));
        }
        details.add("Verdict: " + health.status);
        for (const auto& fact : health.facts) details.add(fact);
        // The pointer leads into health.report, which lives until the end of this pass of the
        // loop.
        if (const auto* attributes = object_at(health.report, "ata_smart_attributes")) {
            const auto table = attributes->find("table");
            if (table != attributes->end() && table->is_array()) {
                details.add("ATA attributes (id name: value / worst / threshold, raw):");
                for (const auto& row : *table) {
                    // A missing field is handed over as a JSON null instead of raising an error.
                    // The raw value is taken as smartctl's own text, since some drives pack
                    // several figures into that number; ata_raw takes the number because judge has
                    // to compare it.
                    details.add(fmt::format("  {} {}: {} / {} / {}, raw {}",
                                            probe::value_text(row.value("id", Json())), text_of(row, "name"),
                                            probe::value_text(row.value("value", Json())),
                                            probe::value_text(row.value("worst", Json())),
                                            probe::value_text(row.value("thresh", Json())),
                                            text_of(row.value("raw", Json::object()), "string")));
                }
            }
        }
        if (const auto* nvme = object_at(health.report, "nvme_smart_health_information_log")) {
            details.add("NVMe health log:");
            for (const auto& [key, value] : nvme->items()) {
                // Leaves out nested values, such as the list of temperature sensors, which do not
                // fit on one line.
                if (!value.is_structured())
                    details.add(fmt::format("  {}: {}", key, probe::value_text(value)));
            }
        }
    }

    details.blank();
    const auto name = metrics_name();
    group(details, name + " Disk Error: ", [&] {
        details.add("=== Disk Space Analysis ===");
        auto& facility = metrics();
        for (const auto& partition : required(facility.disk_partitions(false))) {
            const auto usage = facility.disk_usage(partition.mountpoint);
            // A mount point without usage gets a line with the reason, and the loop goes on.
            // print_partitions, in contrast, passes over one that has no value but did not fail.
            if (!usage) {
                details.add("Device: " + partition.device + " - " + usage.reason());
                details.blank();
                continue;
            }
            partition_usage_rows(details, partition, *usage);
        }
    });
}

}  // namespace pexlo::technical
