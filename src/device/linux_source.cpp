/*
 * Turns kernel and firmware text files into one JSON object. linux_device_output drives the
 * helpers and keeps two orders: the processor list runs before the operating system's fields,
 * because it also finds out whether the processor is 64-bit, and the adapter list runs before the
 * addresses, because it fills the map of interface indices they are joined with. One PCI name
 * table serves both graphics and network adapters. A file that cannot be read becomes an empty
 * string or optional, and from there null, a fallback or a left-out row, so one missing source
 * does not stop the rest.
 */
#include "device/linux_source.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "platform/machine_files.h"
#include "platform/local_time.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::device {

namespace fs = std::filesystem;
using probe::Json;
using probe::trim;

namespace {

// Paths of the machine as the host's machine files name them.
std::string where(const fs::path& path) {
    // The generic form has forward slashes on every platform, which is how the machine files are
    // named.
    return path.generic_string();
}

// A small kernel or configuration file, trimmed; "" when missing or unreadable (root-only DMI files).
std::string read_text(const fs::path& path) {
    return platform::machine_text(where(path));
}

// The file's text untrimmed, for sources that are split into lines afterwards. A failed read gives
// "", so the parsers see a file without lines and need no error path of their own.
std::string read_whole(const fs::path& path) {
    auto read = platform::read_machine_file(where(path));
    return read.ok() ? std::move(read.text) : std::string();
}

// Empty when the text does not parse as an integer, so callers can tell a figure that is absent
// from one that is 0.
std::optional<std::int64_t> read_number(const fs::path& path) {
    return probe::parse_integer<std::int64_t>(read_text(path));
}

// The entries of a folder in name order; none when it is missing.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& name : platform::machine_folder_names(where(folder))) found.push_back(folder / name);
    // Names compare character by character, so "cpu10" comes before "cpu2". The order is stable
    // between runs, not numeric.
    std::sort(found.begin(), found.end());
    return found;
}

// The last part of a link's target ("e1000e" for .../drivers/e1000e); "" when it is no link.
std::string link_name(const fs::path& link) {
    return platform::machine_link_name(where(link));
}

// The whole target of the link, where link_name keeps just its last part; disk_list searches it
// for the buses on the way to the device.
std::string link_target(const fs::path& link) {
    return platform::machine_link(where(link)).value_or("");
}

// Keeps the key in the object with a null value when there is no text, so a reader finds the same
// keys on each machine.
Json text_or_null(const std::string& value) {
    return value.empty() ? Json(nullptr) : Json(value);
}

// The PCI ids database, read once per collection: "vendor" and "vendor:device" (lower-case hex) -> name.
class PciNames {
  public:
    // Loads the first candidate that can be read and ignores the other. With neither present the
    // table stays empty, name() gives "" and the callers fall back to the driver's name.
    explicit PciNames(const fs::path& root) {
        for (const auto* candidate : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
            const auto read = platform::read_machine_file(where(root / candidate));
            if (!read.ok()) continue;
            const auto* text = &read.text;
            std::string vendor;
            // The file nests by tabs: "8086  Intel Corporation" starts a vendor, a line with one
            // tab is a device of the vendor above it, and two tabs mark a subsystem, which is
            // skipped. The current vendor therefore has to be carried from line to line.
            for (auto line : probe::split_lines(*text)) {
                if (line.empty() || line.front() == '#') continue;
                if (line.starts_with("C ")) break;  // device classes follow the vendors
                // Four hex digits, two spaces and at least one letter of a name make seven
                // characters. A shorter line has no name and is passed over; the device lines
                // below need one more for their tab.
                if (line.front() != '\t' && line.size() > 6) {
                    vendor = probe::lower(line.substr(0, 4));
                    names_[vendor] = trim(line.substr(4));
                } else if (line.size() > 7 && line[0] == '\t' && line[1] != '\t' && !vendor.empty()) {
                    names_[vendor + ":" + probe::lower(line.substr(1, 4))] = trim(line.substr(5));
                }
            }
            return;
        }
    }

    // "Intel Corporation Ethernet Connection I219-LM"; "" when unknown.
    std::string name(const fs::path& device) const {
        // Sysfs writes the ids as "0x8086", while the table's keys have no prefix, so both are
        // brought to the same lower-case form before the lookup.
        const auto vendor = hex(read_text(device / "vendor"));
        const auto product = hex(read_text(device / "device"));
        const auto maker = names_.find(vendor);
        const auto model = names_.find(vendor + ":" + product);
        // A known vendor with an unknown device also gives "", because the maker alone would not
        // tell two of its adapters apart.
        if (maker == names_.end() || model == names_.end()) return {};
        return maker->second + " " + model->second;
    }

  private:
    static std::string hex(std::string value) {
        if (value.starts_with("0x")) value.erase(0, 2);
        return probe::lower(value);
    }
    std::map<std::string, std::string> names_;
};

// Splits each line at its first separator, so a value may contain the separator itself. Lines
// without one are skipped. One pair of matching quotes around the value is removed: NAME="Debian
// GNU/Linux" gives Debian GNU/Linux under NAME.
std::map<std::string, std::string> key_values(const std::string& text, char separator) {
    std::map<std::string, std::string> values;
    for (auto line : probe::split_lines(text)) {
        const auto at = line.find(separator);
        if (at == std::string_view::npos) continue;
        auto value = trim(line.substr(at + 1));
        // The length test keeps a value that is a single quote character from being taken as both
        // its opening and closing quote.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // emplace does not overwrite, so the first of two lines with the same key wins.
        values.emplace(trim(line.substr(0, at)), std::move(value));
    }
    return values;
}

// Builds a list with one object from the DMI folder and the kernel's host name. The values are
// passed on as the firmware has them, placeholders included; nothing is filtered at this stage.
Json computer_system(const fs::path& root, const fs::path& dmi) {
    Json cs = Json::object();
    cs["Manufacturer"] = text_or_null(read_text(dmi / "sys_vendor"));
    cs["Model"] = text_or_null(read_text(dmi / "product_name"));
    cs["SystemFamily"] = text_or_null(read_text(dmi / "product_family"));
    cs["SystemSKUNumber"] = text_or_null(read_text(dmi / "product_sku"));
    // SMBIOS chassis types of notebooks, tablets and convertibles count as mobile.
    static const std::set<std::int64_t> MOBILE = {8, 9, 10, 11, 14, 30, 31, 32};
    const auto chassis = read_number(dmi / "chassis_type");
    // 2 stands for mobile and 1 for everything else: chassis type 10 gives 2, type 3 gives 1. An
    // unreadable type gives null rather than 1, so that it is not taken for a desktop.
    cs["PCSystemType"] = chassis ? Json(MOBILE.contains(*chassis) ? 2 : 1) : Json(nullptr);
    cs["Name"] = text_or_null(read_text(root / "proc/sys/kernel/hostname"));
    return Json::array({cs});
}

// "MM/DD/YYYY" as DMI writes dates -> "YYYY-MM-DD".
std::string dmi_date(const std::string& date) {
    // "03/15/2021" becomes "2021-03-15". Text of another length or without slashes at these places
    // is returned unchanged.
    if (date.size() == 10 && date[2] == '/' && date[5] == '/')
        return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
    return date;
}

// Groups the blocks of /proc/cpuinfo, one per logical processor, into one entry per physical
// package, then adds clock and cache figures from sysfs. has_long_mode is only ever set to true
// here, so the caller must start it at false.
Json cpu_list(const fs::path& root, bool& has_long_mode) {
    const auto text = read_whole(root / "proc/cpuinfo");
    struct Package {
        std::string name;
        std::set<std::string> cores;
        std::vector<std::string> processors;
        std::optional<std::int64_t> cores_field;
    };
    // Keyed by the "physical id" text. Processors without that field all land in package "0".
    std::map<std::string, Package> packages;
    std::map<std::string, std::string> block;
    // Files the finished block under its package and empties it for the next one. A block without
    // "processor", such as a trailing block of general hardware lines or the empty one after a
    // double blank line, is dropped. Reading absent fields with [] adds empty entries, which is
    // harmless as the block is cleared right after.
    const auto flush = [&] {
        if (!block.contains("processor")) return block.clear();
        auto& package = packages[block.contains("physical id") ? block["physical id"] : "0"];
        if (package.name.empty()) package.name = block["model name"];
        // A set, because hyper-threads of one core repeat its id: processors 0 and 1 that both
        // report core id 0 count as one core and two logical processors.
        if (block.contains("core id")) package.cores.insert(block["core id"]);
        package.processors.push_back(block["processor"]);
        if (!package.cores_field) package.cores_field = probe::parse_integer<std::int64_t>(block["cpu cores"]);
        // The x86 flag lm marks a processor with 64-bit mode.
        if (probe::contains_word(block["flags"], "lm")) has_long_mode = true;
        block.clear();
    };
    for (auto line : probe::split_lines(text)) {
        if (trim(line).empty()) {
            flush();
            continue;
        }
        const auto at = line.find(':');
        if (at != std::string_view::npos) block[trim(line.substr(0, at))] = trim(line.substr(at + 1));
    }
    // The text may end without a blank line, and the last processor would then be lost.
    flush();

    Json list = Json::array();
    const auto cpu_folder = root / "sys/devices/system/cpu";
    for (const auto& [id, package] : packages) {
        Json cpu = Json::object();
        cpu["Name"] = text_or_null(package.name);
        // Prefers the distinct core ids, then the "cpu cores" field, and at last takes each
        // logical processor as a core. The list of processors has at least one entry, since a
        // package is created only when one is added to it.
        const auto cores = !package.cores.empty() ? static_cast<std::int64_t>(package.cores.size())
                                                  : package.cores_field.value_or(static_cast<std::int64_t>(package.processors.size()));
        cpu["NumberOfCores"] = cores;
        cpu["NumberOfLogicalProcessors"] = package.processors.size();
        // The package's first processor speaks for the whole package.
        const auto first = cpu_folder / ("cpu" + package.processors.front());
        const auto max_khz = read_number(first / "cpufreq/cpuinfo_max_freq");
        // The kernel gives kHz and the output wants MHz: 4700000 becomes 4700.
        cpu["MaxClockSpeed"] = max_khz ? Json(*max_khz / 1000) : Json(nullptr);
        // Each cache once (by level, type and the processors sharing it), summed per level in KB.
        std::set<std::string> seen;
        std::map<std::int64_t, std::int64_t> kb_by_level;
        for (const auto& processor : package.processors) {
            for (const auto& index : entries(cpu_folder / ("cpu" + processor) / "cache")) {
                if (!index.filename().string().starts_with("index")) continue;
                const auto level = read_number(index / "level");
                auto size = read_text(index / "size");
                if (!level || size.empty()) continue;
                const auto key = fmt::format("{}|{}|{}", *level, read_text(index / "type"),
                                             read_text(index / "shared_cpu_list"));
                // A cache appears in the folder of each processor that shares it. Without this
                // test an L3 cache of 32 MB shared by 16 processors would be counted 16 times.
                if (!seen.insert(key).second) continue;
                // Sizes end up in KB: "512K" adds 512 and "32M" adds 32 * 1024 = 32768. Text that
                // does not parse adds 0.
                std::int64_t factor = 1;
                if (size.back() == 'K') size.pop_back();
                else if (size.back() == 'M') size.pop_back(), factor = 1024;
                kb_by_level[*level] += probe::parse_integer<std::int64_t>(size).value_or(0) * factor;
            }
        }
        // Sums over the package, not the size per core: four cores with 1280 KB of L2 each give
        // 5120.
        cpu["L2CacheSize"] = kb_by_level.contains(2) ? Json(kb_by_level[2]) : Json(nullptr);
        cpu["L3CacheSize"] = kb_by_level.contains(3) ? Json(kb_by_level[3]) : Json(nullptr);
        list.push_back(std::move(cpu));
    }
    return list;
}

// One entry per graphics card, with the screen mode taken from the card's connectors, which lie
// beside it in the same folder.
Json gpu_list(const fs::path& root, const PciNames& pci) {
    Json list = Json::array();
    for (const auto& card : entries(root / "sys/class/drm")) {
        const auto name = card.filename().string();
        // The folder holds cards ("card0"), their connectors ("card0-HDMI-A-1") and other nodes. A
        // hyphen tells a connector from a card.
        if (!name.starts_with("card") || name.find('-') != std::string::npos) continue;
        const auto device = card / "device";
        Json gpu = Json::object();
        const auto driver = link_name(device / "driver");
        auto title = pci.name(device);
        if (title.empty()) title = driver.empty() ? "Graphics adapter" : "Graphics adapter (" + driver + ")";
        gpu["Name"] = title;
        const auto version = read_text(root / "sys/module" / driver / "version");
        // Trimming removes the space left over when the driver or its version is missing: "amdgpu"
        // without a version stays "amdgpu".
        gpu["DriverVersion"] = text_or_null(trim(driver + " " + version));
        gpu["DriverDate"] = nullptr;
        // The first connected output's preferred mode.
        Json horizontal = nullptr, vertical = nullptr;
        for (const auto& output : entries(root / "sys/class/drm")) {
            // The hyphen belongs to the prefix; otherwise the outputs of "card10" would match
            // "card1".
            if (!output.filename().string().starts_with(name + "-") || read_text(output / "status") != "connected")
                continue;
            const auto modes = read_text(output / "modes");
            // One mode per line with the preferred one first: "1920x1080" gives 1920 and 1080. A
            // connected output without a usable mode is passed over for the next, and with none
            // left both figures stay null.
            const auto mode = modes.substr(0, modes.find('\n'));
            const auto x = mode.find('x');
            if (x == std::string::npos) continue;
            horizontal = probe::parse_integer<std::int64_t>(mode.substr(0, x)).value_or(0);
            vertical = probe::parse_integer<std::int64_t>(mode.substr(x + 1)).value_or(0);
            break;
        }
        gpu["CurrentHorizontalResolution"] = horizontal;
        gpu["CurrentVerticalResolution"] = vertical;
        gpu["CurrentRefreshRate"] = nullptr;
        gpu["AdapterRAM"] = nullptr;
        // Just some drivers provide this file; for the others the value is null.
        const auto vram = read_number(device / "mem_info_vram_total");
        gpu["VRAM"] = vram ? Json(*vram) : Json(nullptr);
        list.push_back(std::move(gpu));
    }
    return list;
}

// Lists whole disks. Loop devices, RAM disks, device-mapper and RAID volumes, and optical drives
// are left out by the prefix of their name.
Json disk_list(const fs::path& root) {
    Json list = Json::array();
    for (const auto& block : entries(root / "sys/block")) {
        const auto name = block.filename().string();
        if (name.starts_with("loop") || name.starts_with("ram") || name.starts_with("zram") ||
            name.starts_with("dm-") || name.starts_with("md") || name.starts_with("sr"))
            continue;
        const auto sectors = read_number(block / "size").value_or(0);
        // A card reader without a card reports size 0 and would otherwise show up as an empty
        // disk.
        if (sectors <= 0) continue;
        Json disk = Json::object();
        auto model = read_text(block / "device/model");
        disk["FriendlyName"] = model.empty() ? name : model;
        const auto rotational = read_number(block / "queue/rotational");
        disk["MediaType"] = rotational ? Json(*rotational == 1 ? "HDD" : "SSD") : Json("Unspecified");
        // The transport shows in the device's place in the sysfs tree.
        const auto place = link_target(block);
        // The first match decides. NVMe is known by its device name; the others are mostly read
        // from the path, where a disk in a USB case has "/usb" among its parent folders.
        std::string bus = "Unknown";
        if (name.starts_with("nvme")) bus = "NVMe";
        else if (probe::contains(place, "/usb")) bus = "USB";
        else if (probe::contains(place, "/ata")) bus = "SATA";
        else if (probe::contains(place, "/end_device-")) bus = "SAS";
        else if (name.starts_with("vd") || probe::contains(place, "/virtio")) bus = "Virtual";
        else if (name.starts_with("mmcblk")) bus = "SD";
        disk["BusType"] = bus;
        // The rotational flag of a virtual disk says nothing about the hardware beneath it, so the
        // type set above is taken back.
        if (bus == "Virtual") disk["MediaType"] = "Unspecified";
        // The kernel counts this size in units of 512 bytes whatever the disk's own sector size
        // is: 1953525168 units are 1000204886016 bytes.
        disk["Size"] = sectors * 512;
        disk["Health"] = nullptr;
        list.push_back(std::move(disk));
    }
    return list;
}

// 2500 gives "2.5 Gbps" and 100 gives "100 Mbps". The division is done in floating point so that
// the fraction survives.
std::string link_speed(std::int64_t mbps) {
    if (mbps >= 1000) return fmt::format("{} Gbps", static_cast<double>(mbps) / 1000);
    return fmt::format("{} Mbps", mbps);
}

// Returns the adapters backed by a device and, through index_of, the index of each interface whose
// index can be read.
Json adapter_list(const fs::path& root, const PciNames& pci, std::map<std::string, std::int64_t>& index_of) {
    Json list = Json::array();
    for (const auto& adapter : entries(root / "sys/class/net")) {
        const auto name = adapter.filename().string();
        const auto index = read_number(adapter / "ifindex");
        // Recorded before the virtual interfaces are skipped, so that the addresses of a bridge or
        // tunnel still find an index later on.
        if (index) index_of[name] = *index;
        if (!platform::machine_path_exists(where(adapter / "device"))) continue;  // virtual: loopback, bridges, tunnels
        Json entry = Json::object();
        entry["Name"] = name;
        auto description = pci.name(adapter / "device");
        if (description.empty()) description = link_name(adapter / "device/driver");
        entry["InterfaceDescription"] = text_or_null(description);
        const bool up = read_text(adapter / "operstate") == "up";
        entry["Status"] = up ? "Up" : "Disconnected";
        const auto speed = read_number(adapter / "speed");
        // The kernel reports -1, or refuses the read, when there is no link; both give null.
        entry["LinkSpeed"] = speed && *speed > 0 ? Json(link_speed(*speed)) : Json(nullptr);
        auto mac = probe::upper(read_text(adapter / "address"));
        // "aa:bb:cc:dd:ee:ff" becomes "AA-BB-CC-DD-EE-FF", the way Windows writes it.
        std::replace(mac.begin(), mac.end(), ':', '-');
        entry["MacAddress"] = text_or_null(mac);
        entry["ifIndex"] = index ? Json(*index) : Json(nullptr);
        list.push_back(std::move(entry));
    }
    return list;
}

// Energy in mWh from a power supply's energy_* (µWh) or charge_* (µAh) times the minimum design voltage.
std::optional<std::int64_t> energy_mwh(const fs::path& supply, const std::string& which) {
    // Supplies report either energy or charge. Energy wins because it needs no voltage: 50000000
    // µWh are 50000 mWh.
    if (const auto energy = read_number(supply / ("energy_" + which))) return *energy / 1000;
    const auto charge = read_number(supply / ("charge_" + which));
    const auto voltage = read_number(supply / "voltage_min_design");
    // 4000000 µAh at 11400000 µV: 4000 mAh times 11400000, divided by 1000000, gives 45600 mWh.
    // Dividing the charge first keeps the product small. Without both files there is no result.
    if (charge && voltage) return *charge / 1000 * *voltage / 1'000'000;
    return std::nullopt;
}

}  // namespace

// Assembles the whole object from the running machine's files. The only outside data are the
// interface addresses in sources.
Json linux_device_output(const LinuxSources& sources) {
    const fs::path root = "/";
    const auto dmi = root / "sys/class/dmi/id";
    const PciNames pci(root);
    Json output = Json::object();
    output["cs"] = computer_system(root, dmi);

    const auto release = key_values(read_whole(root / "etc/os-release"), '=');
    const auto field = [&](const char* key) {
        const auto found = release.find(key);
        return found == release.end() ? std::string{} : found->second;
    };
    bool long_mode = false;
    // Has to run before OSArchitecture is written below, since it sets long_mode as it reads the
    // processor flags.
    const auto cpus = cpu_list(root, long_mode);
    Json os = Json::object();
    // Edition and display version as Windows splits them: "Debian GNU/Linux" and "12".
    auto caption = field("NAME");
    if (caption.empty()) caption = field("PRETTY_NAME");
    os["Caption"] = text_or_null(caption);
    // The kernel release serves as both version and build number, as Linux has no separate build
    // number to offer.
    const auto kernel = read_text(root / "proc/sys/kernel/osrelease");
    os["Version"] = text_or_null(kernel);
    os["BuildNumber"] = text_or_null(kernel);
    os["OSArchitecture"] = long_mode ? Json("64-bit") : Json(nullptr);
    os["InstallDate"] = nullptr;
    Json last_boot = nullptr;
    const auto stat = read_whole(root / "proc/stat");
    // The line "btime 1700000000" holds the boot moment in seconds since the epoch; six characters
    // are skipped to reach the number. It is then written in local time.
    for (auto line : probe::split_lines(stat)) {
        if (!line.starts_with("btime ")) continue;
        if (const auto boot = probe::parse_integer<std::int64_t>(trim(line.substr(6)))) {
            const auto moment = platform::local_time(static_cast<std::time_t>(*boot));
            last_boot = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", moment.tm_year + 1900, moment.tm_mon + 1,
                                    moment.tm_mday, moment.tm_hour, moment.tm_min);
        }
    }
    os["LastBoot"] = last_boot;
    output["os"] = Json::array({os});
    output["osDisplayVersion"] = text_or_null(field("VERSION_ID"));
    output["osUBR"] = nullptr;

    const auto serial = read_text(dmi / "product_serial");
    // Root owns the serial numbers' files on most systems: the sheet says so instead of "not set".
    output["serialRootOnly"] =
        serial.empty() && platform::read_machine_file(where(dmi / "product_serial")).status ==
                              platform::FileRead::Status::AccessDenied;
    Json bios = Json::object();
    bios["SerialNumber"] = text_or_null(serial);
    bios["SMBIOSBIOSVersion"] = text_or_null(read_text(dmi / "bios_version"));
    bios["ReleaseDate"] = text_or_null(dmi_date(read_text(dmi / "bios_date")));
    output["bios"] = Json::array({bios});
    Json board = Json::object();
    board["Manufacturer"] = text_or_null(read_text(dmi / "board_vendor"));
    board["Product"] = text_or_null(read_text(dmi / "board_name"));
    board["SerialNumber"] = text_or_null(read_text(dmi / "board_serial"));
    output["board"] = Json::array({board});
    Json product = Json::object();
    // Upper case matches what get_unique_device_id makes of the same file.
    product["UUID"] = text_or_null(probe::upper(read_text(dmi / "product_uuid")));
    product["Vendor"] = text_or_null(read_text(dmi / "sys_vendor"));
    product["Name"] = text_or_null(read_text(dmi / "product_name"));
    product["IdentifyingNumber"] = text_or_null(serial);
    product["SKUNumber"] = text_or_null(read_text(dmi / "product_sku"));
    output["product"] = Json::array({product});
    output["smbios"] = Json::array();
    output["cpu"] = cpus;
    output["mem"] = Json::array();  // the memory devices' table needs root; the builder uses the total
    output["gpu"] = gpu_list(root, pci);
    output["disks"] = disk_list(root);
    std::map<std::string, std::int64_t> index_of;
    // Fills index_of, which the loop below needs; run after it, no address would find its
    // interface.
    output["net"] = adapter_list(root, pci, index_of);
    Json addresses = Json::array();
    for (const auto& [name, list] : sources.addresses) {
        const auto index = index_of.find(name);
        // An interface that has addresses but no recorded index is left out, as its rows could not
        // be tied to an adapter.
        if (index == index_of.end()) continue;
        for (const auto& address : list) {
            if (address.family == "IPv4") addresses.push_back({{"InterfaceIndex", index->second}, {"IPAddress", address.address}});
        }
    }
    output["ip"] = addresses;

    Json batteries = Json::array(), design = Json::array(), full = Json::array(), cycles = Json::array();
    for (const auto& supply : entries(root / "sys/class/power_supply")) {
        // Batteries of mice and keyboards report the scope "Device".
        if (read_text(supply / "type") != "Battery" || read_text(supply / "scope") == "Device") continue;
        auto name = read_text(supply / "model_name");
        // Falls back to the folder's name, such as "BAT0".
        if (name.empty()) name = supply.filename().string();
        const auto capacity = read_number(supply / "capacity");
        batteries.push_back({{"Name", name}, {"EstimatedChargeRemaining", capacity ? Json(*capacity) : Json(nullptr)}});
        // Each of the three figures is added to its own list only when it could be read, so these
        // lists can be shorter than the list of batteries.
        if (const auto value = energy_mwh(supply, "full_design")) design.push_back({{"DesignedCapacity", *value}});
        if (const auto value = energy_mwh(supply, "full")) full.push_back({{"FullChargedCapacity", *value}});
        if (const auto value = read_number(supply / "cycle_count")) cycles.push_back({{"CycleCount", *value}});
    }
    output["battery"] = batteries;
    output["batDesign"] = design;
    output["batFull"] = full;
    output["batCycle"] = cycles;
    return output;
}

}  // namespace pexlo::device
