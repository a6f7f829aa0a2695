/*
 * Turns the collection's output object into the summary and display sections of a DeviceInfo.
 * build_device_info unwraps single records with first_of and lists with as_list, settles the
 * identity once, then runs one section builder per topic and appends the results in display order.
 * The builders read members through small helpers that turn absent or wrongly shaped data into an
 * empty value, so gaps fall through to the figures in DeviceFacts, to a placeholder text or to a
 * row left out. Nothing here queries the machine; the input alone decides the result.
 */
#include "device/builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "device/format.h"
#include "probe/identifiers.h"
#include "probe/text.h"
#include "probe/units.h"
#include "probe/values.h"

namespace pexlo::device {

namespace {

using probe::clean_id;
using probe::first_id;
using probe::number_of;
using probe::text_of;
using probe::trim;

constexpr const char* DOT = " · ";

// Empty parts are skipped together with their separator, so callers can pass optional texts
// without testing them: {"A", "", "B"} with ", " gives "A, B". The separator depends on what was
// already joined, not on the position, so an empty first part leaves no leading separator.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += part;
    }
    return joined;
}

// The member as trimmed text; "" when absent or null.
std::string text(const Json& object, const char* key) {
    // A record that is not an object, such as the null that member returns, reads as one without
    // members.
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found == object.end() ? std::string{} : trim(text_of(*found));
}

// The member as a positive number, else nullopt (0, absent, null and texts that are no number).
std::optional<double> positive(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return std::nullopt;
    const auto value = number_of(object[key]);
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

// The fraction is cut off after the test for a positive value, so 2.9 gives 2. A reported 0 comes
// back as nullopt, which lets callers chain fallbacks with value_or.
std::optional<std::int64_t> whole(const Json& object, const char* key) {
    const auto value = positive(object, key);
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

// Returns a copy, so the result does not depend on the object's lifetime. An absent member and a
// stored null look the same to the caller.
Json member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? Json(nullptr) : *found;
}

// Rejoining the words with one blank also drops blanks at both ends, which padded processor names
// can carry: "CPU   X  1 " becomes "CPU X 1".
std::string collapse_spaces(const std::string& value) {
    std::string collapsed;
    for (auto word : probe::split_words(value)) {
        if (!collapsed.empty()) collapsed += ' ';
        collapsed += word;
    }
    return collapsed;
}

// The machine's identity after its sources have been weighed against each other. A field stays
// empty when no source has a usable value; the rows then show a placeholder or are left out.
struct Identity {
    std::string manufacturer, model, sku, board_name, board_maker, serial, uuid;
};

// The order within each list is the order of preference. The board's maker stands in for the
// computer's manufacturer only after the sources that describe the whole system, and the board's
// serial number comes last for the same reason. board_maker is resolved separately so that the
// Motherboard row can name a maker other than the computer's.
Identity resolve_identity(const Json& cs, const Json& product, const Json& smbios, const Json& board,
                          const Json& bios) {
    Identity id;
    id.manufacturer = first_id({member(cs, "Manufacturer"), member(product, "Vendor"),
                                member(smbios, "SystemManufacturer"), member(board, "Manufacturer"),
                                member(smbios, "BaseBoardManufacturer")});
    id.model = first_id({member(cs, "Model"), member(product, "Name"), member(smbios, "SystemProductName"),
                         member(cs, "SystemFamily"), member(smbios, "SystemFamily")});
    id.sku = first_id({member(cs, "SystemSKUNumber"), member(product, "SKUNumber"), member(smbios, "SystemSKU")});
    id.board_name = first_id({member(board, "Product"), member(smbios, "BaseBoardProduct")});
    id.board_maker = first_id({member(board, "Manufacturer"), member(smbios, "BaseBoardManufacturer")});
    id.serial = first_id({member(bios, "SerialNumber"), member(product, "IdentifyingNumber"),
                          member(board, "SerialNumber")});
    id.uuid = clean_id(member(product, "UUID"));
    return id;
}

// The rows describe the first processor; further ones show up only in the Sockets row. cores and
// threads are output parameters that end up in the summary, and they are set even without a
// processor record, to the facts' counts or to 0.
DeviceSection processor_section(const std::vector<Json>& cpus, const DeviceFacts& facts, int& cores,
                                int& threads) {
    const Json cpu = cpus.empty() ? Json::object() : cpus.front();
    cores = static_cast<int>(whole(cpu, "NumberOfCores").value_or(facts.physical_cores.value_or(0)));
    threads = static_cast<int>(whole(cpu, "NumberOfLogicalProcessors").value_or(facts.logical_cores.value_or(0)));
    DeviceSection section{"⚙️", "Processor", {}};
    auto model = collapse_spaces(text(cpu, "Name"));
    if (model.empty()) model = trim(facts.processor_description);
    if (model.empty()) model = "Unknown";
    section.rows.push_back({"Model", model});
    section.rows.push_back({"Cores / threads", fmt::format("{} cores / {} threads", cores, threads)});
    // The clock is given in MHz: 3600 is shown as "3.60 GHz".
    if (const auto mhz = positive(cpu, "MaxClockSpeed"))
        section.rows.push_back({"Rated clock speed", fmt::format("{:.2f} GHz", *mhz / 1000)});
    // Cache sizes are given in KB and shown in MB, so 2048 becomes 2 and 512 becomes 0.5. Either
    // level can be missing without losing the other.
    const auto l2 = positive(cpu, "L2CacheSize");
    const auto l3 = positive(cpu, "L3CacheSize");
    if (l2 || l3) {
        std::vector<std::string> parts;
        if (l2) parts.push_back("L2 " + shortest_number(*l2 / 1024) + " MB");
        if (l3) parts.push_back("L3 " + shortest_number(*l3 / 1024) + " MB");
        section.rows.push_back({"Cache", join(parts, DOT)});
    }
    if (cpus.size() > 1) section.rows.push_back({"Sockets", std::to_string(cpus.size())});
    return section;
}

// The distinct non-blank trimmed values of the modules, sorted, joined by ", ".
std::string distinct_values(const std::vector<Json>& modules, const char* key) {
    // The set both removes duplicates and sorts: modules with "B", "A" and "B" give "A, B".
    std::set<std::string> values;
    for (const auto& module : modules) {
        auto value = text(module, key);
        if (!value.empty()) values.insert(std::move(value));
    }
    return join(std::vector<std::string>(values.begin(), values.end()), ", ");
}

// The Installed row is there in any case; the rows after it need the module table. The usable
// memory from the facts is counted as 0 when unknown.
DeviceSection memory_section(const std::vector<Json>& modules, const DeviceFacts& facts) {
    DeviceSection section{"🧠", "Memory", {}};
    const double usable = static_cast<double>(facts.usable_memory.value_or(0));
    double installed = 0;
    // A module without a capacity adds nothing, so the total covers the reported ones. A total of
    // 0 means no capacity is known and leads to the estimate.
    for (const auto& module : modules) installed += positive(module, "Capacity").value_or(0);
    if (installed > 0) {
        section.rows.push_back({"Installed", fmt_size(installed, 0) + " (" + fmt_size(usable, 1) + " usable)"});
    } else {
        // No module table (it needs administrator rights on Linux): the usable memory rounded up is only
        // an estimate of what is installed, and says so.
        section.rows.push_back({"Installed", "About " + fmt_size(usable, 0) + " (estimated from " +
                                                 fmt_size(usable, 1) + " usable)"});
    }
    // Must stay ahead of the calls to front() below, which are undefined on an empty list.
    if (modules.empty()) return section;

    // Type and speed are taken from the first module and stand for all of them.
    const auto& first = modules.front();
    const auto type = smbios_memory_type(whole(first, "SMBIOSMemoryType").value_or(0));
    // The speed the memory is set to run at is preferred to its rated speed. A configured speed of
    // 0 counts as absent and also falls back to the rated one.
    const auto speed = whole(first, "ConfiguredClockSpeed") ? whole(first, "ConfiguredClockSpeed")
                                                            : whole(first, "Speed");
    if (!type.empty() || speed)
        section.rows.push_back({"Type / speed", join({type, speed ? fmt::format("{} MT/s", *speed) : ""}, DOT)});

    std::vector<double> sizes;
    for (const auto& module : modules) sizes.push_back(positive(module, "Capacity").value_or(0));
    // Two modules of 16 GB make one "2 × …" entry, while 16 GB and 8 GB are listed one by one with
    // " + ". An unknown capacity counts as 0 here, so a single unknown module among known ones
    // leads to the listed form.
    if (std::all_of(sizes.begin(), sizes.end(), [&](double size) { return size == sizes.front(); })) {
        section.rows.push_back({"Modules", fmt::format("{} × {}", sizes.size(), fmt_size(sizes.front(), 0))});
    } else {
        std::vector<std::string> texts;
        for (double size : sizes) texts.push_back(fmt_size(size, 0));
        section.rows.push_back({"Modules", join(texts, " + ")});
    }
    if (auto makers = distinct_values(modules, "Manufacturer"); !makers.empty())
        section.rows.push_back({"Manufacturer", makers});
    if (auto parts = distinct_values(modules, "PartNumber"); !parts.empty())
        section.rows.push_back({"Part number", parts});
    return section;
}

// Works in two passes: one row for each named adapter, then a single Display row. An adapter
// without a name gets no row of its own but can still supply the display mode.
DeviceSection graphics_section(const std::vector<Json>& gpus) {
    DeviceSection section{"🎮", "Graphics", {}};
    for (const auto& gpu : gpus) {
        const auto name = text(gpu, "Name");
        if (name.empty()) continue;
        std::vector<std::string> parts;
        // The driver's own figure: the video controller's stops at 4 GB.
        auto memory = positive(gpu, "VRAM");
        if (!memory) memory = positive(gpu, "AdapterRAM");
        if (memory) parts.push_back(fmt_size(*memory) + " memory");
        if (const auto version = text(gpu, "DriverVersion"); !version.empty()) {
            const auto date = text(gpu, "DriverDate");
            parts.push_back("Driver " + version + (date.empty() ? "" : " (" + date + ")"));
        }
        const auto value = join(parts, DOT);
        section.rows.push_back({name, value.empty() ? "—" : value});
    }
    // whole gives nullopt for a missing or zero width, so adapters that drive no display are
    // passed over. The first one with a width ends the search.
    for (const auto& gpu : gpus) {
        const auto horizontal = whole(gpu, "CurrentHorizontalResolution");
        if (!horizontal) continue;
        auto display = fmt::format("{} × {}", *horizontal, whole(gpu, "CurrentVerticalResolution").value_or(0));
        if (const auto rate = whole(gpu, "CurrentRefreshRate")) display += fmt::format(" @ {} Hz", *rate);
        section.rows.push_back({"Display", display});
        break;
    }
    if (section.rows.empty()) section.rows.push_back({"Graphics", "Not detected"});
    return section;
}

// Lists the physical disks from the output first, then the mounted drives from the facts. The two
// lists are independent, so the drives still appear when the output holds no disks.
DeviceSection storage_section(const std::vector<Json>& disks, const DeviceFacts& facts) {
    DeviceSection section{"💾", "Storage", {}};
    static const std::set<std::string> KNOWN_BUSES = {"NVMe", "SATA", "USB", "SAS"};
    for (const auto& disk : disks) {
        std::vector<std::string> kind;
        const auto bus = text(disk, "BusType");
        // A bus outside the known set is left out of the text instead of being shown as reported.
        // "NVMe" with the medium "SSD" reads "NVMe SSD"; with neither known, the text becomes
        // "Drive".
        if (KNOWN_BUSES.contains(bus)) kind.push_back(bus);
        // A virtual disk's medium is the host's: what it reports (virtio says rotational) means nothing.
        const bool virtual_disk = bus == "Virtual" || bus == "File Backed Virtual";
        if (const auto media = text(disk, "MediaType"); !virtual_disk && !media.empty() && media != "Unspecified")
            kind.push_back(media);
        if (virtual_disk) kind.push_back("Virtual disk");
        auto kind_text = join(kind, " ");
        if (kind_text.empty()) kind_text = "Drive";
        auto health = text(disk, "Health");
        if (health.empty()) health = "Unknown";
        auto label = text(disk, "FriendlyName");
        if (label.empty()) label = "Disk";
        section.rows.push_back(
            {label, fmt_size(positive(disk, "Size")) + " " + kind_text + DOT + "Health: " + health});
    }
    for (const auto& drive : facts.drives) {
        // Windows drives by letter ("Drive C:"); POSIX ones by where they are mounted, the device beside
        // the file system ("Drive /home", "… (ext4 on /dev/vda2)").
        const bool posix = drive.mountpoint.starts_with('/');
        // A drive without a mount point goes by its device. Trailing separators are then cut, so
        // "C:\" becomes "C:", while the length test keeps the root "/" from becoming empty.
        auto name = posix ? drive.mountpoint : (drive.mountpoint.empty() ? drive.device : drive.mountpoint);
        while (name.size() > 1 && (name.back() == '\\' || name.back() == '/')) name.pop_back();
        auto kind = drive.fstype;
        if (posix && !drive.device.empty()) kind = (kind.empty() ? "" : kind + " on ") + drive.device;
        section.rows.push_back({"Drive " + name, fmt_size(static_cast<double>(drive.free)) + " free of " +
                                                     fmt_size(static_cast<double>(drive.total)) +
                                                     (kind.empty() ? "" : " (" + kind + ")")});
    }
    if (section.rows.empty()) section.rows.push_back({"Storage", "Not detected"});
    return section;
}

// Collects the addresses first, then joins them to the adapters by interface index, compared as
// text.
DeviceSection network_section(const std::vector<Json>& adapters, const std::vector<Json>& addresses) {
    DeviceSection section{"🌐", "Network", {}};
    std::map<std::string, std::string> address_of;  // interface index -> first usable IPv4 address
    for (const auto& entry : addresses) {
        const auto index = text(entry, "InterfaceIndex");
        const auto address = text(entry, "IPAddress");
        // 169.254 addresses are link-local ones that a machine assigns itself when it gets no
        // other, so they say nothing about a working connection. Of the remaining addresses,
        // try_emplace keeps the first per interface and ignores later ones.
        if (index.empty() || address.empty() || address.starts_with("169.254")) continue;
        address_of.try_emplace(index, address);
    }
    // Sorting needs a copy because the input is const. Connected adapters move to the front, and
    // the stable sort keeps the collection's order within both groups.
    std::vector<Json> ordered = adapters;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Json& a, const Json& b) {
        return text(a, "Status") == "Up" && text(b, "Status") != "Up";
    });
    for (const auto& adapter : ordered) {
        const bool up = text(adapter, "Status") == "Up";
        // An empty description, speed or address is harmless here, since join drops it with its
        // separator.
        std::vector<std::string> parts{text(adapter, "InterfaceDescription"), up ? "Connected" : "Not connected"};
        if (up) {
            parts.push_back(text(adapter, "LinkSpeed"));
            const auto found = address_of.find(text(adapter, "ifIndex"));
            if (found != address_of.end()) parts.push_back(found->second);
        }
        if (const auto mac = text(adapter, "MacAddress"); !mac.empty()) parts.push_back("MAC " + mac);
        auto label = text(adapter, "Name");
        if (label.empty()) label = "Adapter";
        section.rows.push_back({label, join(parts, DOT)});
    }
    if (section.rows.empty()) section.rows.push_back({"Network", "No physical adapters found"});
    return section;
}

// Entries without a positive value add nothing, so a sum of 0 tells the caller that no figure was
// reported.
double sum_of(const std::vector<Json>& list, const char* key) {
    double sum = 0;
    for (const auto& entry : list) sum += positive(entry, key).value_or(0);
    return sum;
}

// Called only for a machine with a battery. Capacities are summed over the batteries, so a machine
// with two gets one combined health figure.
DeviceSection battery_section(const Json& output) {
    DeviceSection section{"🔋", "Battery", {}};
    const double design = sum_of(as_list(member(output, "batDesign")), "DesignedCapacity");
    const double full = sum_of(as_list(member(output, "batFull")), "FullChargedCapacity");
    const auto mwh = [](double value) {
        return probe::with_thousands(static_cast<std::uint64_t>(std::llround(value))) + " mWh";
    };
    if (design > 0) section.rows.push_back({"Design capacity", mwh(design)});
    if (full > 0) section.rows.push_back({"Full charge capacity", mwh(full)});
    if (design > 0 && full > 0) {
        // A full charge of 41000 against a design of 50000 gives 82%. The cap is needed because a
        // new battery can hold more than its design capacity.
        const double health = std::min(100.0, full / design * 100);
        auto value = fmt::format("{:.0f}%", health);
        // The rounded figure is tested so that the advice agrees with the percentage shown: 59.6
        // appears as 60% without advice, 59.4 as 59% with it.
        if (std::round(health) < 60) value += " (consider replacement)";
        section.rows.push_back({"Battery health", value});
    } else if (full > 0) {
        section.rows.push_back({"Battery health", "Run VORQUIL as administrator to measure"});
    }
    // Shows the first count above zero; a count of 0 is treated as not reported.
    for (const auto& cycle : as_list(member(output, "batCycle"))) {
        if (const auto count = whole(cycle, "CycleCount")) {
            section.rows.push_back({"Charge cycles", std::to_string(*count)});
            break;
        }
    }
    // A battery that was detected but gave no figures still gets a row, so the section is not left
    // blank.
    if (section.rows.empty()) section.rows.push_back({"Details", "Capacity details need administrator rights"});
    return section;
}

// The search resumes where the text was cut, because what followed has moved to that position.
// part must not be empty: it would match at once every time and the loop would not end.
std::string remove_all(std::string value, std::string_view part) {
    for (auto at = value.find(part); at != std::string::npos; at = value.find(part, at)) value.erase(at, part.size());
    return value;
}

}  // namespace

// An output that is not an object is replaced by an empty one, so every lookup below misses and
// the fallbacks apply. partial is only recorded in the summary; it does not change how the
// sections are built.
DeviceInfo build_device_info(const Json& output_in, bool partial, const DeviceFacts& facts) {
    const Json output = output_in.is_object() ? output_in : Json::object();
    const Json cs = first_of(member(output, "cs"));
    const Json os = first_of(member(output, "os"));
    const Json bios = first_of(member(output, "bios"));
    const Json board = first_of(member(output, "board"));
    const Json product = first_of(member(output, "product"));
    const Json smbios = first_of(member(output, "smbios"));
    const auto identity = resolve_identity(cs, product, smbios, board, bios);

    DeviceInfo info;
    auto& summary = info.summary;
    summary.partial = partial;
    summary.has_battery = !as_list(member(output, "battery")).empty();
    // has_battery has to be set before this line: it can make the machine a laptop by itself when
    // the system type does not, and it later decides whether the Battery section is built.
    summary.is_laptop = whole(cs, "PCSystemType").value_or(0) == 2 || summary.has_battery;
    summary.manufacturer = identity.manufacturer;
    summary.serial = identity.serial;
    summary.uuid = identity.uuid;
    summary.bios = text(bios, "SMBIOSBIOSVersion");

    // Settled ahead of the model, because the computer name is the last resort for the summary's
    // model and is shown again in the Operating System section.
    auto computer_name = text(cs, "Name");
    if (computer_name.empty()) computer_name = facts.host_name;
    // Only the summary falls back to the computer name. The System & BIOS section reads
    // identity.model directly and shows the placeholder when it is empty.
    summary.model = collapse_doubled_name(identity.model);
    if (summary.model.empty()) summary.model = computer_name;

    // The summary's core and thread counts are filled in by this call, through the references.
    info.sections.push_back(
        processor_section(as_list(member(output, "cpu")), facts, summary.cores, summary.threads));
    info.sections.push_back(memory_section(as_list(member(output, "mem")), facts));
    info.sections.push_back(graphics_section(as_list(member(output, "gpu"))));
    info.sections.push_back(storage_section(as_list(member(output, "disks")), facts));
    info.sections.push_back(network_section(as_list(member(output, "net")), as_list(member(output, "ip"))));
    if (summary.has_battery) info.sections.push_back(battery_section(output));

    // Operating System.
    auto edition = trim(remove_all(text(os, "Caption"), "Microsoft "));
    if (edition.empty()) edition = trim(facts.os_name + " " + facts.os_release);
    auto build = text(os, "BuildNumber");
    if (build.empty()) build = facts.os_version;
    const auto display_version = text(output, "osDisplayVersion");
    const auto ubr = text(output, "osUBR");
    // The update revision is appended only when reported: build 22631 with revision 3447 gives
    // "22631.3447", and without one the build stands alone.
    const auto full_build = ubr.empty() ? build : build + "." + ubr;
    auto architecture = text(os, "OSArchitecture");
    // program_bits is the width of this program's pointers, so it is used only when the system
    // does not report its own architecture.
    if (architecture.empty()) architecture = fmt::format("{}-bit", facts.program_bits);
    DeviceSection os_section{"🪟", "Operating System", {}};
    os_section.rows.push_back({"Edition", edition});
    os_section.rows.push_back({"Version", display_version.empty()
                                              ? "Build " + full_build
                                              : display_version + " (build " + full_build + ")"});
    os_section.rows.push_back({"Architecture", architecture});
    os_section.rows.push_back({"Computer name", computer_name});
    if (const auto installed = text(os, "InstallDate"); !installed.empty())
        os_section.rows.push_back({"Installed on", installed});
    if (const auto boot = text(os, "LastBoot"); !boot.empty()) os_section.rows.push_back({"Last boot", boot});
    info.sections.push_back(std::move(os_section));
    // Trimming removes the blank left at the end when there is no display version.
    summary.os = trim(edition + " " + display_version);

    // System & BIOS.
    const auto or_not_set = [](const std::string& value) { return value.empty() ? std::string(NOT_SET_BY_OEM) : value; };
    // Manufacturer, model, SKU and serial number keep their rows when unknown, with a placeholder;
    // motherboard, BIOS and UUID are left out instead.
    DeviceSection system{"🧾", "System & BIOS", {}};
    system.rows.push_back({"Manufacturer", or_not_set(identity.manufacturer)});
    system.rows.push_back({"Model", or_not_set(identity.model)});
    system.rows.push_back({"SKU", or_not_set(identity.sku)});
    if (!identity.board_name.empty())
        system.rows.push_back({"Motherboard", trim(identity.board_maker + " " + identity.board_name)});
    if (!summary.bios.empty()) {
        const auto date = text(bios, "ReleaseDate");
        system.rows.push_back({"BIOS", summary.bios + (date.empty() ? "" : " (" + date + ")")});
    }
    // Only the boolean true counts; an absent flag reads as null and compares unequal. It
    // separates a serial number that needs more rights from one that was not set, and it matters
    // only when no source gave a serial number.
    const bool serial_root_only = member(output, "serialRootOnly") == Json(true);
    system.rows.push_back({"Serial number", identity.serial.empty() && serial_root_only
                                                ? std::string("Readable by the administrator (root) only")
                                                : or_not_set(identity.serial)});
    if (!identity.uuid.empty()) system.rows.push_back({"Device UUID", identity.uuid});
    info.sections.push_back(std::move(system));
    return info;
}

}  // namespace pexlo::device
