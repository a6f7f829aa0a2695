/*
 * Examines the disks, input devices, wired network adapters, audio, cameras and graphics adapters
 * of a Windows machine and prints a short verdict with advice. The diagnose functions gather
 * records through PowerShell, WMI, the registry or command-line tools, reduce the raw states to a
 * few status words, and hand those to print_status. Disks and network adapters are read through
 * PowerShell first with WMI as the second source, while cameras go the other way round. When a
 * source cannot run, an Unchecked value carries the reason to print_not_checked, so the output
 * differs from that for hardware that was looked for and not found. The functions keep no state
 * between calls and can run in any order.
 */
#include "diagnostics/components/devices.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "diagnostics/components/commands.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"
#include "probe/values.h"
#include "probe/units.h"

namespace pexlo::components {
namespace {

using probe::icontains;
using probe::lower;
using probe::text_of;
using probe::trim;
using probe::upper;

// A key counts as set when its text is not empty. Callers test this before filling an optional
// field, so that the field stays unset instead of holding an empty string.
bool is_set(const Json& record, std::string_view key) {
    return !text_field(record, key).empty();
}

// The first entry of a list ("Unknown" for an empty one), else the value as text; "Unknown" when absent.
std::string first_text(const Json& record, std::string_view key) {
    // Reading through find keeps an absent key and an explicit null on the same path, and both
    // give "Unknown" before any conversion to text is tried.
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return "Unknown";
    if (it->is_array()) return it->empty() ? "Unknown" : probe::value_text((*it)[0]);
    const auto text = probe::value_text(*it);
    return text.empty() ? "Unknown" : text;
}

// Turns one Get-PhysicalDisk record into a PhysicalDisk. Missing values become "Unknown" or a size
// of 0, so an incomplete record still yields a disk.
PhysicalDisk disk_from_powershell(const Json& item) {
    PhysicalDisk disk;
    disk.name = probe::record_text_or(item, "FriendlyName", "Unknown");
    disk.size_gb = probe::number_of(item.value("Size", Json())).value_or(0) / probe::BYTES_PER_GIB;
    // MediaType can arrive as a word or as a number, so both forms are accepted. A word is
    // upper-cased because diagnose_disk compares it exactly; of the numbers, 3 gives "HDD", 4
    // gives "SSD" and others give "Unknown". Anything else leaves the field at its default.
    const auto media = item.value("MediaType", Json());
    if (media.is_string()) {
        disk.media_type = upper(media.get<std::string>());
    } else if (const auto code = probe::integer_of(media)) {
        disk.media_type = *code == 3 ? "HDD" : *code == 4 ? "SSD" : "Unknown";
    }
    disk.status = first_text(item, "OperationalStatus");
    disk.health_status = first_text(item, "HealthStatus");
    return disk;
}

// Turns one Win32_DiskDrive record into a PhysicalDisk for the case where PowerShell gave no
// usable answer. The media type has to be worked out from other fields here, and no health value
// is read.
PhysicalDisk disk_from_wmi(const Json& drive) {
    PhysicalDisk disk;
    disk.name = probe::record_text_or(drive, "Model", "Unknown");
    disk.size_gb = probe::number_of(drive.value("Size", Json())).value_or(0) / probe::BYTES_PER_GIB;
    const auto model = lower(text_field(drive, "Model"));
    const auto interface_type = upper(text_field(drive, "InterfaceType"));
    // One match is enough: a word in the model, the interface type, or the media description. A
    // model "NVMe 1TB" is lower-cased to "nvme 1tb" and gives "SSD" whatever its interface. A
    // drive that matches nothing is classed as "HDD", so this source yields just those two types.
    const bool solid = probe::contains(model, "ssd") || probe::contains(model, "nvme") ||
                       probe::contains(model, "mtfd") || interface_type == "SCSI" || interface_type == "PCI" ||
                       icontains(text_field(drive, "MediaType"), "solid state");
    disk.media_type = solid ? "SSD" : "HDD";
    disk.status = probe::record_text_or(drive, "Status", "Unknown");
    // With health fixed at "Unknown", disk_health_status can judge such a drive by its Status text
    // alone: "Pred Fail" still becomes "Critical", while "OK" stays "Unknown".
    disk.health_status = "Unknown";
    return disk;
}

// Prints usage for the mounted partitions, independent of disk type. A missing metrics facility is
// thrown to the caller, whereas a failed partition listing is reported here as not checked.
void print_partition_usage() {
    const auto& c = colors();
    platform::say("");
    platform::say(colored(c.bold, "Partition Usage:"));
    auto* metrics = platform::host().metrics();
    if (metrics == nullptr) throw std::runtime_error("the system-metrics facility is not available");
    const auto partitions = metrics->disk_partitions(false);
    if (partitions.failed()) {
        print_not_checked("Partitions", metrics_failed("partitions", partitions.error_text));
        return;
    }
    for (const auto& partition : partitions.value()) {
        const auto usage = metrics->disk_usage(partition.mountpoint);
        // A drive without a medium (an empty card reader) has nothing to show.
        if (!usage || usage->total == 0) continue;
        // The total is known to be nonzero here, because the check above skips empty media;
        // without it this would divide by zero. The cast to double comes before the division,
        // which would otherwise cut the fraction to 0 or 1.
        const double p = static_cast<double>(usage->used) / static_cast<double>(usage->total) * 100;
        // The limits belong to the higher band: 79.9% is "Normal", exactly 80% is "High" and
        // exactly 90% is "Critical". The advice below repeats the same two limits, so they must be
        // changed together.
        const auto status = p < 80 ? "Normal" : p < 90 ? "High" : "Critical";
        const auto level = status_level(status);
        platform::say(fmt::format("{} {}: {}", level_marker(level), colored(c.bold, "Partition " + partition.device),
                                  colored(level_color(level), status)));
        const double used_gb = static_cast<double>(usage->used) / probe::BYTES_PER_GIB;
        const double total_gb = static_cast<double>(usage->total) / probe::BYTES_PER_GIB;
        platform::say(fmt::format("   {:.1f}GB / {:.1f}GB ({:.1f}%)", used_gb, total_gb, p));
        if (p >= 80) {
            const auto advice = p < 90 ? "Consider cleaning up files" : "Free up space immediately";
            platform::say("   " + colored(c.blue, std::string("\u2192 ") + advice));
        }
    }
}

// "   Serial: ...", "   Firmware: ...", "   Interface: ..." when exactly one disk has the type.
void print_disk_identity(std::string_view disk_type) {
    try {
        // The filter is by type and not by drive, so two drives of one type come back as a JSON
        // array. The object test below then ends the function silently, since the lines could not
        // be tied to one particular drive.
        const auto done = run_powershell(
            fmt::format("Get-PhysicalDisk | Where-Object MediaType -eq '{}' | Select-Object SerialNumber, "
                        "FirmwareVersion, BusType | ConvertTo-Json -Depth 3",
                        disk_type),
            15s);
        // A failed command or empty output ends quietly, and it also keeps blank text away from
        // the JSON parser.
        if (done.exit_code != 0 || trim(done.out).empty()) return;
        const auto parsed = Json::parse(done.out);
        if (!parsed.is_object()) return;
        platform::say("   Serial: " + probe::record_text_or(parsed, "SerialNumber", "N/A"));
        platform::say("   Firmware: " + probe::record_text_or(parsed, "FirmwareVersion", "N/A"));
        platform::say("   Interface: " + probe::record_text_or(parsed, "BusType", "N/A"));
    } catch (...) {
        // The identity lines are extras; the drive's block is already printed.
    }
}

}  // namespace

// Drops the reason for a failed read. An empty result can therefore mean either no disks or no
// source that could run; callers who need the difference use read_physical_disks.
std::vector<PhysicalDisk> get_physical_disks() {
    return read_physical_disks().disks;
}

// Tries PowerShell and then WMI, and returns the disks together with the reason when nothing could
// be read. Failures of the sources are handled inside, so the caller looks at the returned
// unchecked field instead of catching.
PhysicalDisks read_physical_disks() {
    PhysicalDisks read;
    // The first source that could not run names the reason when neither answers.
    const auto note = [&](const Unchecked& unchecked) {
        // Later reasons do not replace the first one. If PowerShell cannot run and WMI is
        // unavailable as well, the PowerShell reason is the one reported.
        if (!read.unchecked) read.unchecked = unchecked;
    };
    try {
        const auto done = run_powershell(
            "Get-PhysicalDisk | Select-Object FriendlyName, Size, MediaType, OperationalStatus, HealthStatus | "
            "ConvertTo-Json -Depth 3",
            15s);
        // A nonzero exit code or blank output is not taken as "no disks"; control falls through to
        // WMI. Such an answer also leaves no reason behind, because the command itself did run.
        if (done.exit_code == 0 && !trim(done.out).empty()) {
            for (const auto& item : json_records(done.out)) read.disks.push_back(disk_from_powershell(item));
            // Returning at once keeps the WMI drives from being added to a list PowerShell has
            // already filled, which would show the same hardware twice.
            return read;
        }
    } catch (const ProbeFailure& e) {
        note(e.unchecked());  // WMI is the second source
    } catch (const std::exception&) {
        // PowerShell answered no JSON: WMI is the second source.
    }
    if (!WMI_AVAILABLE()) {
        note(wmi_unavailable());
        return read;
    }
    try {
        for (const auto& drive : wmi_query("SELECT * FROM Win32_DiskDrive")) {
            // The inner try belongs to a single drive, so one bad record does not end the loop and
            // lose the drives after it.
            try {
                read.disks.push_back(disk_from_wmi(drive));
            } catch (const std::exception&) {
                // a drive that cannot be read is left out
            }
        }
    } catch (const ProbeFailure& e) {
        if (read.disks.empty()) note(e.unchecked());
    } catch (const std::exception&) {
        // what was read so far
    }
    // A reason is kept only when no disk was read. If PowerShell could not run but WMI listed one
    // drive, the PowerShell reason is cleared; if WMI answered with no drives, it stays, and
    // diagnose_disk reports the type as not checked.
    if (!read.disks.empty() || !read.unchecked) read.unchecked.reset();
    return read;
}

// Folds the two status texts of a disk into "Healthy", "Warning", "Unknown" or "Critical". Both
// are upper-cased first, so the spelling used by the source does not matter.
std::string disk_health_status(const PhysicalDisk& disk) {
    const auto health = upper(disk.health_status);
    const auto operational = upper(disk.status);
    // This test has to come before the "HEALTHY" one: a drive whose health reads "Healthy" but
    // whose operational status is "Predictive Failure" must end as "Critical". It is also the one
    // test that looks at the operational status.
    if (health == "UNHEALTHY" || probe::contains(operational, "PREDICTIVE FAILURE") || operational == "PRED FAIL") {
        return "Critical";
    }
    if (health == "HEALTHY") return "Healthy";
    if (health == "WARNING" || health == "DEGRADED") return "Warning";
    // A source that does not report health (WMI, a card reader) tells nothing about the drive.
    if (health.empty() || health == "UNKNOWN") return "Unknown";
    // A health word that none of the tests above recognises is treated as the worst case instead
    // of being passed over.
    return "Critical";
}

// Orders disks by severity, a higher number being worse. "Unknown" ranks at 1, above "Healthy" and
// below "Warning", so a drive that reports nothing does not outrank one with a known problem.
// "Critical" falls to the final 3.
int disk_health_rank(const PhysicalDisk& disk) {
    const auto status = disk_health_status(disk);
    return status == "Healthy" ? 0 : status == "Unknown" ? 1 : status == "Warning" ? 2 : 3;
}

// Reports the drives of one type, then the partition usage. The type is compared exactly with the
// stored media type, so it must be given in upper case, as in "SSD" or "HDD".
void diagnose_disk(std::string_view disk_type) {
    const auto read = read_physical_disks();
    const auto& disks = read.disks;
    bool found = false;
    for (const auto& disk : disks) {
        if (disk.media_type != disk_type) continue;
        found = true;
        const auto status = disk_health_status(disk);
        // The advice starts at the most urgent text and is replaced for the three milder states,
        // so what remains is "Critical". Only a healthy drive gets an empty advice.
        std::string advice = "Backup data immediately";
        if (status == "Healthy") {
            advice.clear();
        } else if (status == "Warning") {
            advice = "Monitor disk health regularly";
        } else if (status == "Unknown") {
            advice = "The drive does not report its health to the system";
        }
        // The size is printed without decimals, so a stored 476.9 appears as 477GB.
        print_status(fmt::format("{} Drive", disk_type), status, fmt::format("{} - {:.0f}GB", disk.name, disk.size_gb),
                     advice);
        print_disk_identity(disk_type);
    }
    // The failure reason is looked at before absence: when the disks could not be read, saying
    // "Not Present" would claim something that was not established.
    if (!found && read.unchecked) {
        print_not_checked(fmt::format("{} Drive", disk_type), *read.unchecked);
    } else if (!found) {
        // A set removes repeats and sorts the types, so two HDDs and one SSD are listed as "HDD,
        // SSD". Empty types are left out; if no type remains, the weaker "Not Found" message is
        // used.
        std::set<std::string> others;
        for (const auto& disk : disks) {
            if (!disk.media_type.empty()) others.insert(disk.media_type);
        }
        if (!others.empty()) {
            print_status(fmt::format("{} Drive", disk_type), "Not Present",
                         fmt::format("No {} installed (system uses {})", disk_type, fmt::join(others, ", ")));
        } else {
            print_status(fmt::format("{} Drive", disk_type), "Not Found", "No drive of this type detected");
        }
    }
    // Runs whether or not a drive of the wanted type was found. An exception raised for a missing
    // metrics facility leaves diagnose_disk, after the drive lines have been printed.
    print_partition_usage();
}

// Looks for devices whose name contains the given text, which also serves as the label of the
// result. An exception from the WMI query is not handled here and reaches the caller.
void diagnose_input(std::string_view device_type) {
    if (!WMI_AVAILABLE()) {
        print_not_checked(device_type, wmi_unavailable());
        return;
    }
    static constexpr std::string_view INPUT_CLASSES[] = {"Keyboard", "HIDClass", "Mouse", "Human Interface Device"};
    std::vector<std::string> working;
    int found = 0;
    for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
        const auto name = text_field(device, "Name");
        const auto pnp_class = text_field(device, "PNPClass");
        if (!icontains(name, device_type)) continue;
        // The name match ignores case, but the class must equal one of the listed words exactly.
        // This drops devices that merely carry the word in their name while belonging to another
        // class.
        if (std::find(std::begin(INPUT_CLASSES), std::end(INPUT_CLASSES), pnp_class) == std::end(INPUT_CLASSES)) {
            continue;
        }
        // Matches are counted apart from the working ones, so that "present but failing" can be
        // told from "absent". With two matches of which one has status "OK", the result is "OK"
        // with 1 working device.
        ++found;
        if (text_field(device, "Status") == "OK") working.push_back(name);
    }
    if (!working.empty()) {
        print_status(device_type, "OK", fmt::format("Found {} working device(s)", working.size()));
        // At most three names are listed, although the line above gives the full count.
        for (std::size_t i = 0; i < working.size() && i < 3; ++i) platform::say("   " + working[i]);
    } else if (found > 0) {
        print_status(device_type, "Error", "Devices found but not working properly", "Check device drivers or connections");
    } else {
        print_status(device_type, "Not Found", "No devices detected");
    }
}

// Tests several names of one adapter at once against NON_ETHERNET_WORDS. The names are lower-cased
// before the search, so entries of that list must be lower case to match.
bool is_non_ethernet(std::initializer_list<std::string_view> names) {
    std::string joined;
    for (const auto name : names) {
        joined += lower(name);
        // The space separates the names, so that the end of one and the start of the next cannot
        // join into a word that neither contains.
        joined += ' ';
    }
    return std::any_of(NON_ETHERNET_WORDS.begin(), NON_ETHERNET_WORDS.end(),
                       [&](std::string_view word) { return probe::contains(joined, word); });
}

// Lists the physical wired adapters, or throws ProbeFailure when neither source can run. An empty
// list therefore means that a source answered and nothing passed the filters.
std::vector<WiredAdapter> get_ethernet_adapters() {
    try {
        const auto done = run_powershell(
            "Get-NetAdapter -Physical | Where-Object { $_.Status -ne \"Not Present\" } | Select-Object Name, "
            "InterfaceDescription, Status, LinkSpeed, MacAddress, PhysicalMediaType, MediaType | ConvertTo-Json",
            15s);
        if (done.exit_code == 0) {
            std::vector<WiredAdapter> adapters;
            const auto output = trim(done.out);
            // A successful run with no output is accepted as "no adapters". It does not lead to
            // the WMI query, unlike a nonzero exit code.
            if (output.empty()) return adapters;
            for (const auto& item : json_records(output)) {
                const auto media = text_field(item, "PhysicalMediaType") + " " + text_field(item, "MediaType");
                // The two media fields are joined so that "802.3" in either one is enough, and a
                // record lacking one of them can still pass.
                if (!probe::contains(media, "802.3")) continue;
                const auto name = text_field(item, "Name");
                const auto description = text_field(item, "InterfaceDescription");
                if (is_non_ethernet({name, description})) continue;
                WiredAdapter adapter{name, description, text_field(item, "Status"), std::nullopt, std::nullopt};
                // An empty status is replaced so that the fallback message of
                // diagnose_network_adapter, which prints the status text, has something to show.
                if (adapter.status.empty()) adapter.status = "Unknown";
                if (is_set(item, "LinkSpeed")) adapter.link_speed = text_field(item, "LinkSpeed");
                if (is_set(item, "MacAddress")) adapter.mac_address = text_field(item, "MacAddress");
                adapters.push_back(std::move(adapter));
            }
            return adapters;
        }
    } catch (const ProbeFailure& e) {
        // no PowerShell or a time-out: WMI is the second source, and without it the adapters are not checked
        if (!WMI_AVAILABLE()) throw ProbeFailure("Unable to enumerate network adapters", e.unchecked());
    } catch (const std::exception&) {
        // no JSON: WMI is the second source
    }
    if (!WMI_AVAILABLE()) throw ProbeFailure("Unable to enumerate network adapters", wmi_unavailable());
    std::vector<WiredAdapter> adapters;
    for (const auto& item : wmi_query("SELECT * FROM Win32_NetworkAdapter WHERE PhysicalAdapter = TRUE")) {
        const auto connection = text_field(item, "NetConnectionID");
        // An adapter without a connection name is skipped, because that name becomes the adapter's
        // name in the result.
        if (connection.empty()) continue;
        // The id is upper-cased because the prefix test that follows is case-sensitive.
        const auto device_id = upper(text_field(item, "PNPDeviceID"));
        // software and root-enumerated devices
        if (device_id.starts_with("SWD\\") || device_id.starts_with("ROOT\\")) continue;
        const auto name = text_field(item, "Name");
        if (is_non_ethernet({name, connection, text_field(item, "Description")})) continue;
        // The connection name goes into the first field and the device name into the second,
        // matching the Name and InterfaceDescription of the PowerShell branch. The status starts
        // as "Unknown" and stays so if no state field can be read.
        WiredAdapter adapter{connection, name, "Unknown", std::nullopt, std::nullopt};
        const auto enabled = item.value("NetEnabled", Json());
        if (enabled.is_boolean() && !enabled.get<bool>()) {
            adapter.status = "Disabled";
        } else if (const auto state = probe::integer_of(item.value("NetConnectionStatus", Json()))) {
            // State codes are translated to the words diagnose_network_adapter compares with: 2
            // gives "Up", 7 and 0 give "Disconnected", and other codes give "Unknown", which ends
            // there as a warning.
            adapter.status = *state == 2 ? "Up" : (*state == 7 || *state == 0) ? "Disconnected" : "Unknown";
        }
        // A missing or zero speed leaves link_speed unset. A speed of 1000000000 gives 1000 and is
        // written "1 Gbps", while 100000000 gives 100 and is written "100 Mbps".
        if (const auto speed = probe::number_of(item.value("Speed", Json())); speed && *speed > 0) {
            const double mbps = *speed / 1000000;
            adapter.link_speed =
                mbps >= 1000 ? fmt::format("{:.0f} Gbps", mbps / 1000) : fmt::format("{:.0f} Mbps", mbps);
        }
        if (is_set(item, "MACAddress")) adapter.mac_address = text_field(item, "MACAddress");
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

// Prints one result per wired adapter. Exceptions end here as output: a ProbeFailure as not
// checked, others as an error with their message.
void diagnose_network_adapter() {
    try {
        const auto adapters = get_ethernet_adapters();
        if (adapters.empty()) {
            print_status("Network Adapter", "Not Present", "No wired Ethernet adapter present on this system",
                         "Use Wi-Fi, or a USB/Thunderbolt Ethernet adapter for a wired connection");
            return;
        }
        for (const auto& adapter : adapters) {
            // The label prefers the description and falls back to the name. It is a reference into
            // the adapter, valid for this pass of the loop.
            const auto& label = adapter.description.empty() ? adapter.name : adapter.description;
            if (adapter.status == "Up") {
                print_status("Network Adapter", "Connected",
                             fmt::format("{} - {}", label, adapter.link_speed.value_or("Unknown")));
                if (adapter.mac_address) platform::say("   MAC Address: " + *adapter.mac_address);
            } else if (adapter.status == "Disconnected" && wifi_link_up()) {
                // An unplugged port beside a working wireless link is unused, not broken.
                print_status("Network Adapter", "Not In Use", label + " - Cable unplugged; Wi-Fi is connected");
            } else if (adapter.status == "Disconnected") {
                print_status("Network Adapter", "Disconnected", label + " - Cable unplugged",
                             "Check network cable connection");
            } else if (adapter.status == "Disabled") {
                print_status("Network Adapter", "Disabled", label + " - Adapter disabled",
                             "Enable network adapter in Network Connections or Device Manager");
            } else {
                print_status("Network Adapter", "Warning", label + " - Status: " + adapter.status);
            }
        }
    } catch (const ProbeFailure& e) {
        print_not_checked("Network Adapter", e.unchecked());
    } catch (const std::exception& e) {
        print_status("Network Adapter", "Error", std::string("Diagnostic failed: ") + e.what());
    }
}

// Asks netsh whether a wireless link is up. A nonzero exit code or an exception counts as "no", so
// diagnose_network_adapter then reports an unplugged port as disconnected.
bool wifi_link_up() {
    try {
        const auto [code, out] = run_netsh({"wlan", "show", "interfaces"}, 10s);
        return code == 0 && wifi_connected(out);
    } catch (const std::exception&) {
        return false;
    }
}

// Prints a line per sound device, then a summary that combines the device count with the state of
// the Windows Audio service.
void diagnose_audio_system() {
    if (!WMI_AVAILABLE()) {
        print_not_checked("Audio System", wmi_unavailable());
        return;
    }
    try {
        int found = 0, working = 0;
        for (const auto& device : wmi_query("SELECT * FROM Win32_SoundDevice")) {
            const auto name = text_field(device, "Name");
            const auto status = text_field(device, "Status");
            if (name.empty() || status.empty()) continue;
            ++found;
            if (status == "OK") {
                ++working;
                print_status("Audio Device", "OK", name);
            } else {
                print_status("Audio Device", "Error", name + " - " + status, "Check audio drivers");
            }
        }
        // Without a single usable device record, the verdict rests on the service alone, and the
        // function returns before the combined summary. This query has its own handlers, so its
        // failure is told apart from a failure of the WMI query.
        if (found == 0) {
            try {
                const auto done = run({"sc", "query", "AudioSrv"}, 5s);
                if (done.exit_code == 0 && probe::contains(done.out, "RUNNING")) {
                    print_status("Audio System", "OK", "Windows Audio Service running");
                } else if (done.exit_code == 0) {
                    print_status("Audio System", "Warning", "Windows Audio Service not running",
                                 "Start Windows Audio Service");
                } else {
                    print_status("Audio System", "Error", "Unable to check audio service");
                }
            } catch (const ProbeFailure& e) {
                print_not_checked("Audio System", e.unchecked());
            } catch (const std::exception&) {
                print_status("Audio System", "Unknown", "Unable to determine audio status");
            }
            return;
        }
        // The state stays "Unknown" when the command fails or shows neither word. Working devices
        // with an unknown state are then summarised as a warning, because "OK" needs a service
        // seen to be running.
        std::string state = "Unknown";
        try {
            const auto done = run({"sc", "query", "AudioSrv"}, 5s);
            if (done.exit_code == 0 && probe::contains(done.out, "RUNNING")) {
                state = "Running";
            } else if (done.exit_code == 0 && probe::contains(done.out, "STOPPED")) {
                state = "Stopped";
                print_status("Audio Service", "Warning", "Windows Audio Service stopped", "Start Windows Audio Service");
            }
        } catch (const std::exception&) {
            // the state stays unknown
        }
        // Failing devices do not lower the summary: with one device "OK", another failing and the
        // service running, it reads "OK" with 1 working device, and the failing one has its own
        // line above. With no working device the result is "Error" whatever the service state.
        if (working > 0 && state == "Running") {
            print_status("Audio System", "OK", fmt::format("Found {} working audio device(s), Service: Running", working));
        } else if (working > 0) {
            print_status("Audio System", "Warning", fmt::format("Found {} audio device(s), Service: {}", working, state));
        } else {
            print_status("Audio System", "Error", "No working audio devices found", "Check audio drivers and connections");
        }
    } catch (const ProbeFailure& e) {
        print_not_checked("Audio System", e.unchecked());
    } catch (const std::exception& e) {
        print_status("Audio System", "Error", std::string("Diagnostic failed: ") + e.what());
    }
}

// Lower-cases the name before the search, so entries of VIRTUAL_CAMERA_PATTERNS match only if they
// are written in lower case.
bool is_virtual_camera(std::string_view name) {
    const auto lowered = lower(name);
    return std::any_of(VIRTUAL_CAMERA_PATTERNS.begin(), VIRTUAL_CAMERA_PATTERNS.end(),
                       [&](std::string_view pattern) { return probe::contains(lowered, pattern); });
}

// Collects camera candidates from the WMI device list and asks PowerShell only if there are none.
// Working state is judged afterwards, so that failing cameras can still be reported as found.
void diagnose_webcam() {
    if (!WMI_AVAILABLE()) {
        print_not_checked("Webcam", wmi_unavailable());
        return;
    }
    try {
        static constexpr std::string_view CAMERA_WORDS[] = {"camera", "webcam", "imaging", "usb video",
                                                            "integrated camera"};
        std::vector<Json> cameras;
        for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
            const auto name = text_field(device, "Name");
            const auto pnp_class = text_field(device, "PNPClass");
            // Virtual cameras are removed before the class and word tests, as they could pass
            // either one and be counted as real hardware.
            if (name.empty() || pnp_class.empty() || is_virtual_camera(name)) continue;
            const auto lowered = lower(name);
            const bool camera_class = pnp_class == "Camera" || pnp_class == "Image";
            // Either the class or a word in the name is enough, so a device filed under another
            // class is still picked up when its name contains, for example, "webcam".
            if (camera_class || std::any_of(std::begin(CAMERA_WORDS), std::end(CAMERA_WORDS), [&](std::string_view w) {
                    return probe::contains(lowered, w);
                })) {
                cameras.push_back(device);
            }
        }

        if (cameras.empty()) {
            std::vector<std::string> real;
            bool answered = false;
            try {
                const auto done = run_powershell(std::string(CAMERA_CLASS_SCRIPT), 15s);
                if (done.exit_code == 0 && !trim(done.out).empty()) {
                    for (const auto& item : json_records(done.out)) {
                        const auto name = text_field(item, "FriendlyName");
                        if (!is_virtual_camera(name) && text_field(item, "Status") == "OK") real.push_back(name);
                    }
                    // Set after the whole answer has been read. If a record throws midway, the
                    // flag stays false and the names gathered so far are not reported as a
                    // complete result.
                    answered = true;
                }
            } catch (const std::exception&) {
                answered = false;
            }
            if (answered && real.size() == 1) {
                print_status("Webcam", "OK", real[0]);
            } else if (answered && real.size() > 1) {
                print_status("Webcam", "OK", fmt::format("Found {} working cameras", real.size()));
                for (std::size_t i = 0; i < real.size() && i < 3; ++i) {
                    platform::say("   \u2022 " + (real[i].empty() ? std::string("Unknown Camera") : real[i]));
                }
            } else {
                print_status("Webcam", "Not Found", "No physical camera devices detected");
            }
            return;
        }

        std::vector<std::string> working;
        for (const auto& camera : cameras) {
            if (text_field(camera, "Status") == "OK") working.push_back(text_field(camera, "Name"));
        }
        // The candidate list is not empty at this point, so no working entry means that cameras
        // exist but none has status "OK".
        if (working.empty()) {
            print_status("Webcam", "Error", "Camera devices found but not working", "Check drivers and privacy settings");
            return;
        }
        if (working.size() == 1) {
            print_status("Webcam", "OK", working[0]);
        } else {
            print_status("Webcam", "OK", fmt::format("Found {} working cameras", working.size()));
            for (std::size_t i = 0; i < working.size() && i < 3; ++i) platform::say("   \u2022 " + working[i]);
        }
        // The connection is guessed from the text of the device id. An id containing neither "usb"
        // nor "pci" prints no connection line.
        const auto device_id = lower(text_field(cameras.front(), "DeviceID"));
        if (probe::contains(device_id, "usb")) {
            platform::say("   Connection: USB");
        } else if (probe::contains(device_id, "pci")) {
            platform::say("   Connection: Integrated");
        }
    } catch (const ProbeFailure& e) {
        print_not_checked("Webcam", e.unchecked());
    } catch (const std::exception& e) {
        print_status("Webcam", "Error", std::string("Diagnostic failed: ") + e.what());
    }
}

// Returns the memory size of the named adapter in bytes. It looks for a registry entry whose
// DriverDesc equals the name, ignoring case and outer spaces, and falls back to the WMI value
// passed in.
std::optional<std::uint64_t> gpu_vram_bytes(const std::string& gpu_name, const Json& adapter_ram) {
    // WMI's AdapterRAM is a 32-bit field and wrong above 4 GB; the driver's own value is preferred.
    try {
        auto& host = platform::host();
        const std::string key(DISPLAY_CLASS_KEY);
        const auto wanted = lower(trim(gpu_name));
        for (const auto& subkey : host.registry_subkeys(key).value_or(std::vector<std::string>{})) {
            // Entries with purely numeric names such as "0000" are examined and others are
            // skipped. The separate empty test is needed because all_of returns true for an empty
            // string.
            if (subkey.empty() || !std::all_of(subkey.begin(), subkey.end(), probe::is_ascii_digit)) continue;
            try {
                const auto path = key + "\\" + subkey;
                const auto description = host.registry_value(path, "DriverDesc");
                if (!description || !description->data.is_string() ||
                    lower(trim(description->data.get<std::string>())) != wanted) {
                    continue;
                }
                // The names are tried in this order, and the first value above zero is returned. A
                // missing or zero value moves on to the next name, and after both the search goes
                // on with the next subkey.
                for (const auto* name : {"HardwareInformation.qwMemorySize", "HardwareInformation.MemorySize"}) {
                    const auto value = host.registry_value(path, name);
                    if (!value) continue;
                    std::optional<std::uint64_t> bytes;
                    if (value->kind == platform::RegistryKind::Binary && value->data.is_array()) {
                        std::uint64_t little = 0;
                        for (std::size_t i = 0; i < value->data.size() && i < 8; ++i) {
                            // Assembles the bytes with the lowest first, using at most eight. The
                            // bytes 0, 0, 0, 0, 2, 0, 0, 0 give 2 shifted by 32 bits, which is
                            // 8589934592, or 8 GiB. The cast must come before the shift, since
                            // shifting a narrower integer that far is undefined.
                            little |= static_cast<std::uint64_t>(value->data[i].get<std::uint8_t>()) << (8 * i);
                        }
                        bytes = little;
                    } else if (const auto number = probe::unsigned_of(value->data)) {
                        bytes = number;
                    }
                    if (bytes && *bytes > 0) return bytes;
                }
            } catch (const std::exception&) {
                // this subkey cannot be read; the next may
            }
        }
    } catch (const std::exception&) {
        // the registry search ends; AdapterRAM remains
    }
    // The sign is tested before the cast, because a negative reading would turn into an enormous
    // unsigned number. Zero also counts as no answer.
    if (const auto ram = probe::integer_of(adapter_ram); ram && *ram > 0) return static_cast<std::uint64_t>(*ram);
    return std::nullopt;
}

// Groups the counter samples by adapter and engine type, sums each group and takes the largest
// sum. Two processes at 30 and 25 on one adapter's 3D engine give 55, which wins over a video
// engine at 10. Samples whose names do not fit the pattern form groups under their full name. No
// samples, no number or a failed command give an empty result.
std::optional<double> gpu_utilization() {
    // The busiest engine across all adapters, with the per-process instances of one engine added up.
    static const std::string SCRIPT =
        "$samples = (Get-Counter '\\GPU Engine(*)\\Utilization Percentage' -ErrorAction SilentlyContinue)"
        ".CounterSamples; $groups = @{}; foreach ($s in $samples) { "
        "if ($s.InstanceName -match 'luid_(0x[0-9a-f]+_0x[0-9a-f]+).*engtype_(.+)$') "
        "{ $key = $Matches[1] + '|' + $Matches[2] } else { $key = $s.InstanceName }; "
        "$groups[$key] = [double]$groups[$key] + $s.CookedValue }; "
        "if ($groups.Count -gt 0) { ($groups.Values | Measure-Object -Maximum).Maximum }";
    const auto done = run_powershell(SCRIPT, 20s);
    if (done.exit_code != 0) return std::nullopt;
    const auto output = trim(done.out);
    const auto lines = probe::split_lines(output);
    if (lines.empty() || trim(lines.back()).empty()) return std::nullopt;
    // The last line is taken as the result, so text printed before it does no harm. A decimal
    // comma is turned into a point, so "12,5" is parsed as 12.5.
    auto last = trim(lines.back());
    std::replace(last.begin(), last.end(), ',', '.');
    const auto value = probe::parse_number(last);
    if (!value) return std::nullopt;
    // A group can add up to more than 100 because the engine number is not part of its key, so the
    // figure is capped to remain a percentage.
    return std::min(*value, 100.0);
}

// Prints a block per graphics adapter and then one utilization line for them together, since
// gpu_utilization gives a single figure across adapters.
void diagnose_gpu() {
    if (!WMI_AVAILABLE()) {
        print_not_checked("GPU", wmi_unavailable());
        return;
    }
    try {
        int shown = 0, index = 0;
        for (const auto& gpu : wmi_query("SELECT * FROM Win32_VideoController")) {
            // The index counts skipped records too, while shown counts printed ones. If the first
            // record has no name, the next adapter is printed as "GPU 2" and shown is 1.
            ++index;
            const auto name = text_field(gpu, "Name");
            const auto status = text_field(gpu, "Status");
            if (name.empty() || status.empty()) continue;
            ++shown;
            if (status == "OK") {
                std::string memory, driver;
                if (const auto vram = gpu_vram_bytes(name, gpu.value("AdapterRAM", Json()))) {
                    memory = fmt::format(" - {:.1f}GB VRAM", static_cast<double>(*vram) / probe::BYTES_PER_GIB);
                }
                if (is_set(gpu, "DriverVersion")) driver = ", Driver: " + text_field(gpu, "DriverVersion");
                print_status(fmt::format("GPU {}", index), "OK", name + memory + driver);
            } else {
                print_status(fmt::format("GPU {}", index), "Error", name + " - " + status, "Check graphics drivers");
            }
            platform::say("   Temperature: Not available via standard Windows APIs");
        }
        if (shown == 0) {
            print_status("GPU", "Not Found", "No graphics devices detected");
            return;
        }
        std::optional<double> usage;
        // Utilization has its own try so that its failure costs just this figure; the outer
        // handlers would add an error for adapters already reported.
        try {
            usage = gpu_utilization();
        } catch (const std::exception&) {
            usage.reset();
        }
        if (usage) {
            // The limits belong to the higher band: exactly 50 is "Normal" and exactly 85 is
            // "High".
            const auto level = *usage < 50 ? "Low" : *usage < 85 ? "Normal" : "High";
            platform::say(fmt::format("   Utilization: {:.1f}% ({}, busiest GPU engine)", *usage, level));
        } else {
            platform::say("   Utilization: Not Available");
        }
    } catch (const ProbeFailure& e) {
        print_not_checked("GPU", e.unchecked());
    } catch (const std::exception& e) {
        print_status("GPU", "Error", std::string("Diagnostic failed: ") + e.what());
    }
}

}  // namespace pexlo::components
