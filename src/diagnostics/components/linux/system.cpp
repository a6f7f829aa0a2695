// Memory and the system on Linux: the metrics facility as on Windows, with /proc/meminfo, /proc/cpuinfo,
// /etc/os-release and the firmware's DMI fields through the host's machine files; the memory modules
// from dmidecode, which needs root.
#include "diagnostics/components/linux/linux_checks.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/commands.h"
#include "diagnostics/components/component_checks.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sections.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/display.h"
#include "probe/text.h"
#include "probe/units.h"

namespace pexlo::components::linux_system {

using namespace std::chrono_literals;

// "Key: value" lines (/proc/meminfo, /proc/cpuinfo's first processor, dmidecode's blocks).
std::pair<std::string, std::string> key_value(std::string_view line) {
    // The split is at the first colon, so a value may hold further ones: "Time: 10:30" gives
    // "Time" and "10:30". A line without a colon gives two empty strings, which callers recognise
    // by the empty key. Both parts are copies and may outlive the text.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    return {std::string(probe::trim_view(line.substr(0, colon))),
            std::string(probe::trim_view(line.substr(colon + 1)))};
}

// /proc/meminfo in bytes ("MemTotal: 16089772 kB").
std::map<std::string, std::uint64_t> meminfo_figures(std::string_view text) {
    std::map<std::string, std::uint64_t> figures;
    for (const auto line : probe::split_lines(text)) {
        const auto [key, value] = key_value(line);
        if (key.empty()) continue;
        const auto words = probe::split_words(value);
        if (words.empty()) continue;
        std::uint64_t number = 0;
        // std::stoull throws when the word does not start with a number or the number is too
        // large. Catching it per line drops that one figure and keeps the rest of the table.
        try {
            number = std::stoull(std::string(words.front()));
        } catch (const std::exception&) {
            continue;
        }
        // Counts such as "HugePages_Total: 0" have no unit and stay as they are. The sample
        // becomes 16089772 * 1024 = 16475926528 bytes, which gb prints as "15.3GB".
        figures[key] = words.size() > 1 && words[1] == "kB" ? number * 1024 : number;
    }
    return figures;
}

// Divides by the binary unit although the suffix reads GB, so its figures agree with the "Used"
// line of linux_check_memory, which uses the same divisor.
std::string gb(std::uint64_t bytes) {
    return fmt::format("{:.1f}GB", static_cast<double>(bytes) / probe::BYTES_PER_GIB);
}

// The first processor's "key: value" pairs of /proc/cpuinfo, in order.
std::vector<std::pair<std::string, std::string>> first_processor(std::string_view cpuinfo) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto line : probe::split_lines(cpuinfo)) {
        // Blocks are parted by blank lines. Blank lines before the first field are skipped, and
        // the first one after it ends the block, so a machine with many processors costs no more
        // than one block.
        if (probe::trim_view(line).empty()) {
            if (!fields.empty()) break;
            continue;
        }
        auto field = key_value(line);
        if (!field.first.empty()) fields.push_back(std::move(field));
    }
    return fields;
}

// Gives the first match, and an empty string both for a missing key and for one without a value;
// processor_model treats the two alike and goes on to its next key.
std::string field_of(const std::vector<std::pair<std::string, std::string>>& fields, std::string_view key) {
    for (const auto& [name, value] : fields) {
        if (name == key) return value;
    }
    return {};
}

// The processor's name: x86's "model name", else what other architectures call it, else the host's.
std::string processor_model() {
    // An empty text gives no fields, so every lookup comes back empty and the host's name is used,
    // or "Unknown" if that is empty as well.
    const auto fields = first_processor(platform::machine_text("/proc/cpuinfo"));
    for (const char* key : {"model name", "Model", "Hardware", "cpu model", "cpu"}) {
        if (auto value = field_of(fields, key); !value.empty()) return value;
    }
    auto name = platform::host().processor_name();
    return name.empty() ? std::string("Unknown") : name;
}

// /etc/os-release's value of a key, quotes removed.
std::string os_release_value(std::string_view text, std::string_view key) {
    for (const auto line : probe::split_lines(text)) {
        const auto equals = line.find('=');
        // The key must match whole, so a search for NAME does not stop at PRETTY_NAME. The first
        // match wins.
        if (equals == std::string_view::npos || probe::trim_view(line.substr(0, equals)) != key) continue;
        auto value = probe::trim_view(line.substr(equals + 1));
        // Quotes go only as a matching pair: NAME="Linux" gives Linux, while a value with a quote
        // at one end keeps it. The size test stops a single quote character from being counted as
        // both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return {};
}

std::string os_name() {
    const auto text = platform::machine_text("/etc/os-release");
    if (auto pretty = os_release_value(text, "PRETTY_NAME"); !pretty.empty()) return pretty;
    if (auto name = os_release_value(text, "NAME"); !name.empty()) {
        // Trimming removes the blank that would be left behind when VERSION is missing.
        return probe::trim(name + " " + os_release_value(text, "VERSION"));
    }
    const auto identity = platform::host().platform_identity();
    return probe::trim(identity.system + " " + identity.release);
}

std::string kernel_release() {
    auto release = platform::machine_text("/proc/sys/kernel/osrelease");
    return release.empty() ? platform::host().platform_identity().release : release;
}

std::string plural_unit(long long n, const char* unit) {
    return fmt::format("{} {}{}", n, unit, n == 1 ? "" : "s");
}

// Hours are shown whenever days are, even at zero, and minutes in every case; seconds are cut off,
// not rounded. For 93784 seconds that is 1 day, then 7384 / 3600 = 2 hours, then 184 / 60 = 3
// minutes: "1 day, 2 hours, 3 minutes". 59 seconds give "0 minutes".
std::string duration_text(long long seconds) {
    const long long days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    std::vector<std::string> parts;
    if (days > 0) parts.push_back(plural_unit(days, "day"));
    if (days > 0 || hours > 0) parts.push_back(plural_unit(hours, "hour"));
    parts.push_back(plural_unit(minutes, "minute"));
    return probe::join(parts, ", ");
}

// Seconds since boot: /proc/uptime, else the metrics facility's boot time.
std::optional<long long> uptime_seconds() {
    const auto text = platform::machine_text("/proc/uptime");
    // The first word of /proc/uptime is the time since boot and the second the idle time, so
    // "350.52 200.10" gives 351 after rounding.
    if (const auto words = probe::split_words(text); !words.empty()) {
        try {
            return std::llround(std::stod(std::string(words.front())));
        } catch (const std::exception&) {
            // the boot time is asked instead
        }
    }
    if (auto* facility = platform::host().metrics()) {
        if (const auto boot = facility->boot_time()) {
            const auto now = static_cast<double>(std::time(nullptr));
            // A clock that stands behind the boot time would give a negative uptime, so that case
            // ends as unknown.
            if (now >= *boot) return std::llround(now - *boot);
        }
    }
    return std::nullopt;
}

// --- Memory modules --------------------------------------------------------------------------------------

Unchecked modules_need_root() {
    return {"the memory module table (dmidecode -t memory) needs root",
            "Run the check again as root (with sudo) to list the memory modules"};
}

// If unchecked is set, output is empty and says nothing about the modules, so readers test
// unchecked first.
struct ModuleTable {
    std::optional<Unchecked> unchecked;
    std::string output;  // dmidecode's text
};

ModuleTable read_module_table() {
    // Tested before anything is run, so an ordinary user gets the advice about root instead of
    // dmidecode's own error text.
    if (!is_admin()) return {modules_need_root(), {}};
    try {
        const auto done = run({"dmidecode", "-t", "memory"}, 15s);
        if (done.exit_code != 0) {
            // The error output explains a failure best; the normal output stands in when the
            // program wrote nothing there.
            return {Unchecked{fmt::format("dmidecode failed (exit code {}): {}", done.exit_code,
                                          probe::trim(done.err.empty() ? done.out : done.err)),
                              "Run the check again; the firmware may offer no module table"},
                    {}};
        }
        return {std::nullopt, done.out};
    } catch (const CommandError& e) {
        // A missing program is told from other failures by comparing reason texts. The wording
        // behind program_missing and that of the exception must therefore stay the same, or the
        // advice from tool_missing is no longer reached.
        if (e.unchecked().reason == program_missing("dmidecode").reason) {
            return {tool_missing("dmidecode", "dmidecode"), {}};
        }
        return {e.unchecked(), {}};
    }
}

struct MemoryModule {
    std::string size, type, speed, locator;
};

// dmidecode's "Memory Device" blocks with a module installed.
std::vector<MemoryModule> installed_modules(std::string_view table) {
    std::vector<MemoryModule> modules;
    bool in_device = false;
    for (const auto line : probe::split_lines(table)) {
        // Block titles start at the first column and their fields are indented, so any unindented
        // line closes the block before it. The title must match whole, which keeps "Memory Device
        // Mapped Address" out. A module is added as soon as the title is seen, so modules.back()
        // is valid while in_device is true.
        if (!line.empty() && !probe::is_space(line.front())) {
            in_device = probe::trim_view(line) == "Memory Device";
            if (in_device) modules.emplace_back();
            continue;
        }
        if (!in_device) continue;
        const auto [key, value] = key_value(line);
        auto& module = modules.back();
        // Whole keys are compared, so "Bank Locator" does not overwrite "Locator" and a configured
        // speed does not overwrite "Speed".
        if (key == "Size") {
            module.size = value;
        } else if (key == "Type") {
            module.type = value;
        } else if (key == "Speed") {
            module.speed = value;
        } else if (key == "Locator") {
            module.locator = value;
        }
    }
    // Empty slots have a block of their own, with "No Module Installed" as the size. They can only
    // be dropped at the end, because the size comes after the title that created the entry.
    std::erase_if(modules, [](const MemoryModule& m) {
        return m.size.empty() || probe::icontains(m.size, "No Module") ||
               probe::icontains(m.size, "Not Installed");
    });
    return modules;
}

// "16 GB", and "16384 MB" as "16GB".
std::string module_size(const std::string& size) {
    const auto words = probe::split_words(size);
    // Only a number followed by MB or GB is rewritten: 16384 / 1024 = 16 gives "16GB". Another
    // unit, another count of words or a number that does not parse returns the text unchanged.
    if (words.size() == 2) {
        try {
            const double n = std::stod(std::string(words[0]));
            if (words[1] == "MB") return fmt::format("{:.0f}GB", n / 1024);
            if (words[1] == "GB") return fmt::format("{:.0f}GB", n);
        } catch (const std::exception&) {
        }
    }
    return size;
}

}  // namespace pexlo::components::linux_system

namespace pexlo::components {

void linux_check_memory() {
    using namespace linux_system;
    const auto m = metric_value(metrics_facility().virtual_memory(), "memory");
    const double u = m.percent;
    // Limits are lower bounds of the next level: 79.9 is "OK", 80 is "Warning" and 90 is
    // "Critical". The advice below repeats the same limits, so the two must be changed together.
    const auto status = u < 80 ? "OK" : u < 90 ? "Warning" : "Critical";
    const auto advice = u < 80   ? ""
                        : u < 90 ? "Consider closing unnecessary applications"
                                 : "High memory usage detected";
    print_status(
        "Memory", status,
        fmt::format("Used: {:.1f}GB / {:.1f}GB ({}%)", static_cast<double>(m.used) / probe::BYTES_PER_GIB,
                    static_cast<double>(m.total) / probe::BYTES_PER_GIB, probe::float_text(u)),
        advice);
    const auto figures = meminfo_figures(platform::machine_text("/proc/meminfo"));
    // The optional keeps a missing key apart from a figure of zero. That matters for swap: a
    // SwapTotal of 0 prints "none configured", while a missing one prints no line.
    const auto figure = [&](const char* key) -> std::optional<std::uint64_t> {
        const auto it = figures.find(key);
        return it == figures.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
    };
    if (const auto available = figure("MemAvailable")) {
        auto line = "   Available: " + gb(*available);
        if (const auto cached = figure("Cached")) line += ", cached " + gb(*cached);
        platform::say(line);
    }
    if (const auto swap = figure("SwapTotal")) {
        const auto free = figure("SwapFree").value_or(0);
        // The figures are unsigned, so taking the smaller of free and total keeps the subtraction
        // from wrapping. With 2097152 kB in total and 1572864 kB free, 524288 kB are in use:
        // "0.5GB used of 2.0GB".
        platform::say(
            *swap == 0 ? std::string("   Swap: none configured")
                       : fmt::format("   Swap: {} used of {}", gb(*swap - std::min(free, *swap)), gb(*swap)));
    }
    const auto table = read_module_table();
    // The memory status is already printed here, so a user without root loses only the module
    // list.
    if (table.unchecked) {
        print_not_checked("Memory Modules", *table.unchecked);
        return;
    }
    const auto modules = installed_modules(table.output);
    if (modules.empty()) {
        print_status("Memory Modules", "Not Found", "The firmware's module table lists no installed module");
        return;
    }
    int n = 0;
    for (const auto& module : modules) {
        const auto speed = module.speed.empty() || probe::icontains(module.speed, "Unknown")
                               ? std::string("Unknown speed")
                               : module.speed;
        // The number counts installed modules, not slots, since the empty ones are gone; the
        // locator at the end of the line names the slot. An unknown type is left out, but an
        // unknown speed is said in words because the " @ " needs something after it.
        auto line = fmt::format("   Module {}: {}", ++n, module_size(module.size));
        if (!module.type.empty() && !probe::icontains(module.type, "Unknown")) line += " " + module.type;
        line += " @ " + speed;
        if (!module.locator.empty()) line += " (" + module.locator + ")";
        platform::say(line);
    }
}

void linux_check_system_information() {
    using namespace linux_system;
    platform::say(colored(colors().bold, "=== System Information ==="));
    platform::say("OS: " + os_name());
    platform::say("Kernel: Linux " + kernel_release());
    const auto vendor = platform::machine_text("/sys/class/dmi/id/sys_vendor");
    const auto product = platform::machine_text("/sys/class/dmi/id/product_name");
    if (!vendor.empty() || !product.empty()) {
        // Either part may be missing, and trimming removes the blank that joined them.
        platform::say("Computer: " + probe::trim(vendor + " " + product));
    }
    const auto bios = platform::machine_text("/sys/class/dmi/id/bios_version");
    const auto bios_date = platform::machine_text("/sys/class/dmi/id/bios_date");
    if (bios.empty()) {
        platform::say("BIOS: Unknown (the firmware offers no DMI data)");
    } else {
        platform::say("BIOS: " + bios + (bios_date.empty() ? std::string() : " (" + bios_date + ")"));
    }
    platform::say("Processor: " + processor_model());

    auto& facility = metrics_facility();
    const auto physical = facility.cpu_count(false);
    const auto logical = facility.cpu_count(true);
    // Each count is optional, and one that the facility cannot give prints as "Unknown" without
    // affecting the other.
    platform::say(fmt::format("CPU: {} cores, {} threads", physical ? std::to_string(*physical) : "Unknown",
                              logical ? std::to_string(*logical) : "Unknown"));
    const auto uptime = uptime_seconds();
    platform::say("Uptime: " + (uptime ? duration_text(*uptime) : std::string("Unknown")));
    const double c = metric_value(facility.cpu_percent(1000ms), "processor load");
    // These limits differ from those for memory: 70 is already "High", and 90 is "Critical". As
    // there, the advice repeats them and has to stay in step.
    const auto status = c < 70 ? "Normal" : c < 90 ? "High" : "Critical";
    const auto advice = c < 70   ? ""
                        : c < 90 ? "Check running processes (top, ps aux --sort=-%cpu)"
                                 : "System may be overloaded";
    print_status("CPU Usage", status, probe::float_text(c) + "%", advice);
}

// The metrics facility answers these on Linux as on Windows.
Verdict linux_quick_memory() {
    return quick_memory();
}

Verdict linux_quick_cpu_usage() {
    return quick_cpu_usage();
}

}  // namespace pexlo::components

namespace pexlo::technical::linux_system_sections {

// A file whole under its heading, or its not-checked line.
void file_section(Details& details, const std::string& heading, const std::string& path) {
    // An absent file is a plain answer, while any other failure is marked "Not checked" with its
    // error text. The blank line follows in all three cases, so callers add none after it.
    details.add(heading);
    const auto read = platform::read_machine_file(path);
    if (read.ok()) {
        details.add_output(probe::trim(read.text), "(empty)");
    } else if (read.status == platform::FileRead::Status::NotFound) {
        details.add(path + ": not present");
    } else {
        details.add(path + ": Not checked: " + read.error_text);
    }
    details.blank();
}

// The order here is the order of the printed lines. The kernel lets only root read the serial
// numbers, which is why dmi_section has a case for denied access.
constexpr const char* DMI_FIELDS[] = {"sys_vendor",   "product_name", "product_version", "product_serial",
                                      "board_vendor", "board_name",   "board_serial",    "bios_vendor",
                                      "bios_version", "bios_date",    "chassis_type"};

void dmi_section(Details& details) {
    details.add("=== Computer (/sys/class/dmi/id) ===");
    if (platform::machine_folder_names("/sys/class/dmi/id").empty()) {
        details.add("No DMI data (the firmware offers none, or this is a virtual machine without it)");
        details.blank();
        return;
    }
    // Each field is a file of its own and is read separately, so a denied serial number does not
    // hide the others. A field that the firmware does not offer is skipped without a line.
    for (const char* field : DMI_FIELDS) {
        const auto read = platform::read_machine_file(platform::machine_path("/sys/class/dmi/id", field));
        if (read.ok()) {
            details.add(fmt::format("{}: {}", field, probe::trim(read.text)));
        } else if (read.status == platform::FileRead::Status::AccessDenied) {
            details.add(fmt::format("{}: Not checked: root only", field));
        } else if (read.status != platform::FileRead::Status::NotFound) {
            details.add(fmt::format("{}: Not checked: {}", field, read.error_text));
        }
    }
    details.blank();
}

void processor_section(Details& details) {
    details.add("=== Processor (/proc/cpuinfo) ===");
    const auto read = platform::read_machine_file("/proc/cpuinfo");
    if (!read.ok()) {
        details.add("/proc/cpuinfo: Not checked: " + read.error_text);
        details.blank();
        return;
    }
    int processors = 0;
    // The count runs over the whole file, while the fields printed below come from the first block
    // only. The key must be exactly "processor", so "model name" and the other fields do not add
    // to it.
    for (const auto line : probe::split_lines(read.text)) {
        if (components::linux_system::key_value(line).first == "processor") ++processors;
    }
    details.add(fmt::format("Logical processors listed: {}", processors));
    for (const auto& [key, value] : components::linux_system::first_processor(read.text)) {
        // The feature lists run to hundreds of words.
        if (key == "flags" || key == "bugs" || key == "Features") {
            // Only the number of words is shown, so "flags: fpu vme de" becomes "flags: 3
            // entries".
            details.add(fmt::format("{}: {} entries", key, probe::split_words(value).size()));
        } else {
            details.add(key + ": " + value);
        }
    }
    details.blank();
}

}  // namespace pexlo::technical::linux_system_sections

namespace pexlo::technical {

void linux_performance_details(Details& details) {
    using namespace linux_system_sections;
    const auto name = metrics_name();
    group(details, name + " Error: ", [&] { memory_metrics_section(details); });
    // The blank is added here because group is followed by a heading; file_section brings its own,
    // so the module heading needs none before it.
    details.blank();
    file_section(details, "=== Memory (/proc/meminfo) ===", "/proc/meminfo");
    details.add("=== Memory Modules (dmidecode -t memory) ===");
    const auto table = components::linux_system::read_module_table();
    if (table.unchecked) {
        details.add("Memory modules: Not checked: " + table.unchecked->reason);
    } else {
        // The whole table is shown, empty slots included, whereas linux_check_memory filters it
        // through installed_modules.
        details.add_output(probe::trim(table.output), "dmidecode printed no module table");
    }
}

void linux_system_details(Details& details) {
    using namespace linux_system_sections;
    group(details, metrics_name() + " Error: ", [&] { system_metrics_sections(details); });
    file_section(details, "=== Operating System (/etc/os-release) ===", "/etc/os-release");
    details.add("=== Kernel ===");
    // The release and the uptime come from the same helpers as in linux_check_system_information,
    // fallbacks included, so both outputs use the same sources.
    details.add("Release: " + components::linux_system::kernel_release());
    details.add("Host name: " + platform::host().network_name());
    const auto uptime = components::linux_system::uptime_seconds();
    details.add("Uptime: " +
                (uptime ? components::linux_system::duration_text(*uptime) : std::string("Unknown")));
    details.blank();
    dmi_section(details);
    processor_section(details);
}

}  // namespace pexlo::technical
