/*
 * Builds the system section: defaults come first, then the collector of the running platform
 * overwrites what it can learn, and a time zone still missing is filled in at the end. The steps
 * share one Json section and pass values to each other through it. The text "N/A" marks a value
 * not yet found, and several steps test for it before they write. On Windows the order of the
 * steps matters, because the later ones complete or correct what the earlier ones left.
 */
#include "engine/collectors/system_info.h"

#include <fmt/format.h>

#include <chrono>
#include <stdexcept>

#include "engine/collectors/collectors.h"
#include "engine/collectors/linux_sources.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/capabilities.h"
#include "probe/identifiers.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/units.h"
#include "probe/values.h"

namespace pexlo::engine {

using namespace probe;
namespace {

using platform::host;
using platform::say;

// Stands for an identity field whose candidates held no real value: the fallback of pick on
// Windows, and the replacement for firmware placeholders on Linux.
constexpr const char* NOT_SET = "Not set by manufacturer";
constexpr const char* CURRENT_VERSION_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// "Version 10.0.19045" gives "10.0.19045", and a single word comes back whole. Trimming first
// keeps a trailing blank from producing an empty word.
std::string last_word(std::string_view text) {
    const auto trimmed = trim(text);
    const auto space = trimmed.find_last_of(" \t");
    return space == std::string::npos ? trimmed : trimmed.substr(space + 1);
}

// Gives these keys a text from the start, so later steps can compare them or call get<std::string>
// without testing for presence. "sku" is not among them: it appears when the Windows identity
// query or the Linux firmware fields write it.
Json initial_section() {
    const auto identity = host().platform_identity();
    const auto build = last_word(identity.version);
    Json section = Json::object();
    section["os_version"] = trim(identity.system + " " + identity.release);
    section["build_number"] = build.empty() ? "N/A" : build;
    section["installation_date"] = "N/A";
    section["uptime"] = "N/A";
    section["manufacturer"] = "N/A";
    section["model"] = "N/A";
    section["processor"] = "N/A";
    section["total_memory"] = "N/A";
    section["region"] = "N/A";
    section["timezone"] = "N/A";
    section["current_datetime"] = platform::local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S");
    section["serial_number"] = "N/A";
    section["bios_version"] = "N/A";
    section["bios_date"] = "N/A";
    section["bios_manufacturer"] = "N/A";
    section["os_architecture"] = sizeof(void*) == 8 ? "64bit" : "32bit";
    section["computer_name"] = host().network_name();
    section["domain"] = "N/A";
    section["user_name"] = "N/A";
    return section;
}

// Carries a failed query from first_instance to the catch in read_wmi_block. The classes after it
// are then skipped, while values already written stay in the section.
class WmiFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The first instance of a class; nullopt when it has none. A failed query ends the WMI block.
std::optional<Json> first_instance(const char* wmi_class) {
    const auto result = host().wmi_query("root\\cimv2", std::string("SELECT * FROM ") + wmi_class);
    if (!result.ok()) throw WmiFailure(*result.error);
    if (result.instances.empty()) return std::nullopt;
    return result.instances.front();
}

// WMI dates begin with year, month and day, so "20240115093000.000000+060" gives "20240115". A
// text shorter than eight characters is returned whole.
std::string first_eight_or_na(const Json& instance, const char* key) {
    const auto text = record_text(instance, key);
    return text.empty() ? "N/A" : text.substr(0, 8);
}

void read_wmi_block(Json& s) {
    try {
        if (const auto cs = first_instance("Win32_ComputerSystem")) {
            s["manufacturer"] = record_text_or(*cs, "Manufacturer", "N/A");
            s["model"] = record_text_or(*cs, "Model", "N/A");
            // A missing, unreadable, zero or negative count gives "N/A"; without the test a
            // negative one would turn into a huge number in the unsigned cast.
            const auto bytes = truncated_integer_of(cs->value("TotalPhysicalMemory", Json()));
            s["total_memory"] =
                bytes && *bytes > 0 ? gigabytes(static_cast<std::uint64_t>(*bytes)) + " GB" : "N/A";
            s["domain"] = record_text_or(*cs, "Domain", "N/A");
            s["user_name"] = record_text_or(*cs, "UserName", "N/A");
        }
        if (const auto os = first_instance("Win32_OperatingSystem")) {
            const auto caption = record_text(*os, "Caption");
            const auto version = record_text(*os, "Version");
            // Both parts are required, so an answer that lacks one keeps the platform's own system
            // and release text.
            if (!caption.empty() && !version.empty()) s["os_version"] = caption + " " + version;
            s["build_number"] = record_text_or(*os, "BuildNumber", "N/A");
            s["installation_date"] = first_eight_or_na(*os, "InstallDate");
        }
        if (const auto cpu = first_instance("Win32_Processor"))
            s["processor"] = record_text_or(*cpu, "Name", "N/A");
        if (const auto bios = first_instance("Win32_BIOS")) {
            const auto serial = trim(record_text(*bios, "SerialNumber"));
            // Trimmed before the test, so a serial number made of blanks counts as missing.
            s["serial_number"] = serial.empty() ? "N/A" : serial;
            s["bios_version"] = record_text_or(*bios, "SMBIOSBIOSVersion", "N/A");
            s["bios_date"] = first_eight_or_na(*bios, "ReleaseDate");
            s["bios_manufacturer"] = record_text_or(*bios, "Manufacturer", "N/A");
        }
        if (const auto zone = first_instance("Win32_TimeZone"))
            s["timezone"] = record_text_or(*zone, "Description", "N/A");
    } catch (const std::exception& e) {
        say(std::string("WMI error: ") + e.what());
    }
}

void check_operating_system(Json& s) {
    // Skips the PowerShell query when WMI has already answered: its caption, such as "Microsoft
    // Windows 11 Pro", does not start with "Windows", whereas the default "Windows 10" does. An
    // unknown build number forces the query in either case.
    if (!s["os_version"].get<std::string>().starts_with("Windows") && s["build_number"] != "N/A") return;
    const auto records = run_powershell_json(
        "Get-CimInstance Win32_OperatingSystem | Select-Object Caption,Version,BuildNumber", 30s);
    if (records.empty()) return;
    const auto& os = records.front();
    const auto caption = record_text(os, "Caption");
    if (caption.empty()) return;
    s["os_version"] = trim(caption + " " + record_text(os, "Version"));
    // An answer without a build number keeps the earlier one, even though os_version has just been
    // replaced.
    if (const auto build = record_text(os, "BuildNumber"); !build.empty()) s["build_number"] = build;
}

void check_registry_build(Json& s) {
    const auto value = host().registry_value(CURRENT_VERSION_KEY, "CurrentBuildNumber");
    if (!value) return;
    const auto build = truncated_integer_of(value->data);
    if (!build) return;
    // The registry fills a gap here and does not override a build number that another source has
    // given.
    if (s["build_number"] == "N/A") s["build_number"] = std::to_string(*build);
    auto os_version = s["os_version"].get<std::string>();
    // Windows 11 starts at build 22000. With 22631 "Windows 10 Pro" becomes "Windows 11 Pro"; with
    // 19045 the text stays as it is.
    if (*build < 22000) return;
    // The platform's own report says "Windows 10" on Windows 11; the build number tells them apart.
    for (auto at = os_version.find("Windows 10"); at != std::string::npos;
         at = os_version.find("Windows 10", at)) {
        // The new text has the same length and does not contain the searched one, so continuing
        // from the same position cannot loop forever.
        os_version.replace(at, 10, "Windows 11");
    }
    s["os_version"] = os_version;
}

void read_region(Json& s) {
    // The registry value below is read when PowerShell fails or prints nothing; if that is missing
    // or blank too, the region stays "N/A".
    if (const auto home = run_powershell("(Get-WinHomeLocation).HomeLocation", 30s); home && !home->empty()) {
        s["region"] = *home;
        return;
    }
    if (const auto geo = host().registry_value("HKCU\\Control Panel\\International\\Geo", "Name")) {
        if (const auto name = trim(value_text(geo->data)); !name.empty()) s["region"] = name;
    }
}

void read_uptime(Json& s) {
    if (!METRICS_AVAILABLE()) return;
    const auto boot = host().metrics()->boot_time();
    if (!boot) return;
    // The boot time is in seconds since the epoch, so the present has to come from the system
    // clock; a steady clock counts from another origin.
    const auto now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto elapsed = static_cast<std::int64_t>(now - *boot);
    // The wall clock can be set back behind the boot time. The uptime then keeps its earlier value
    // instead of showing a negative duration.
    if (elapsed < 0) return;
    s["uptime"] = format_uptime(elapsed, platform::local_time(static_cast<std::time_t>(*boot)));
}

void collect_windows(Json& s) {
    // The order is needed. apply_identity_query takes the manufacturer, model and serial number
    // left by WMI as its first candidates, check_operating_system judges the version and build WMI
    // wrote, and check_registry_build then corrects the name that results from both.
    if (WMI_AVAILABLE()) read_wmi_block(s);
    apply_identity_query(s);
    check_operating_system(s);
    check_registry_build(s);
    read_region(s);
    read_uptime(s);
}

// Linux identity: the firmware tables as sysfs shows them to every user, dmidecode (root) for the fields
// sysfs keeps to root, such as the serial number.
struct DmiSource {
    const char* key;
    const char* sysfs_file;
    // Used when the sysfs file gave no text; dmidecode -s prints the single value of this keyword.
    const char* dmidecode_keyword;
    bool identifier;  // firmware placeholders are told apart
};

// The BIOS rows carry false, so their text passes through as the firmware gives it. In the other
// rows a placeholder turns into NOT_SET.
constexpr DmiSource DMI_SOURCES[] = {
    {"manufacturer", "sys_vendor", "system-manufacturer", true},
    {"model", "product_name", "system-product-name", true},
    {"sku", "product_sku", "system-sku-number", true},
    {"serial_number", "product_serial", "system-serial-number", true},
    {"bios_version", "bios_version", "bios-version", false},
    {"bios_date", "bios_date", "bios-release-date", false},
    {"bios_manufacturer", "bios_vendor", "bios-vendor", false},
};

void read_linux_identity(Json& s) {
    for (const auto& source : DMI_SOURCES) {
        auto value = linux_sources::dmi_field(source.sysfs_file);
        if (value.empty()) {
            // -n: never ask for a password; without rights the command fails and the key keeps "N/A".
            value = run_command(std::string("sudo -n dmidecode -s ") + source.dmidecode_keyword).value_or("");
        }
        // With no answer from either source the key is left alone, so "sku" stays absent while the
        // others keep "N/A".
        if (value.empty()) continue;
        // Has to follow the test for empty: an empty value would also have no real text and would
        // be reported as not set by the manufacturer, although it merely could not be read.
        if (source.identifier && first_real({Json(value)}).empty()) value = NOT_SET;
        // The key is a const char*, so it is wrapped in a string_view to compare characters
        // instead of addresses.
        if (std::string_view(source.key) == "bios_date") value = linux_sources::dmi_date_digits(value);
        s[source.key] = value;
    }
}

void collect_linux(Json& s) {
    // The kernel release names the build; the version string ends in a date or a distribution tag.
    if (const auto release = trim(host().platform_identity().release); !release.empty())
        s["build_number"] = release;
    // The phrase is stored as printed, such as "up 2 hours, 5 minutes", so it differs in form from
    // what format_uptime writes in the fallback below.
    if (const auto output = run_command("uptime -p"); output && !output->empty()) s["uptime"] = *output;
    // Without procps the metrics facility still knows the boot time.
    if (s["uptime"] == "N/A") read_uptime(s);
    // The file is tried first because reading it starts no process; lscpu runs when the file
    // yields no model.
    if (auto model = linux_sources::cpuinfo_model(platform::read_machine_file("/proc/cpuinfo").text); !model.empty()) {
        s["processor"] = std::move(model);
    } else if (const auto output = run_command("lscpu | grep 'Model name' | cut -d ':' -f2"); output && !output->empty()) {
        s["processor"] = *output;
    }
    // The same figure and unit as the hardware section's memory.
    if (METRICS_AVAILABLE()) {
        // A total of zero counts as no answer and keeps "N/A".
        if (const auto memory = host().metrics()->virtual_memory(); memory && memory->total > 0)
            s["total_memory"] = gigabytes(memory->total) + " GB";
    }
    read_linux_identity(s);
    if (auto user = linux_system::user_name(); !user.empty()) s["user_name"] = std::move(user);
    // These three are stored without a test, because their functions return an explanatory text
    // when they find nothing. user_name above returns an empty text instead and so needs one.
    s["installation_date"] = linux_system::installation_date();
    s["region"] = linux_system::region();
    s["domain"] = linux_system::dns_domain();
}

void collect_mac(Json& s) {
    // The whole output line is stored, load averages included.
    if (const auto output = run_command("uptime"); output && !output->empty()) s["uptime"] = *output;
    const auto overview = run_command("system_profiler SPHardwareDataType");
    if (!overview) return;
    // A label needs to be just part of a line, so "Serial Number" also finds "Serial Number
    // (system): ...". The first line containing it decides, so a label must not occur in an
    // earlier line that means something else.
    static const std::pair<const char*, const char*> fields[] = {
        {"model", "Model Name"},
        {"serial_number", "Serial Number"},
        {"processor", "Processor Name"},
        {"total_memory", "Memory"},
    };
    for (const auto& [key, label] : fields) {
        if (auto value = hardware_overview_field(*overview, label); !value.empty()) s[key] = std::move(value);
    }
}

}  // namespace

// SilentlyContinue lets a missing class or registry path yield null properties, so the object is
// still printed with whatever the other sources gave. The property names must match the keys
// apply_identity_query asks for; a renamed one would read as null there.
const char* const IDENTITY_SCRIPT =
    "$cs = Get-CimInstance Win32_ComputerSystem -ErrorAction SilentlyContinue | Select-Object -First 1; "
    "$p = Get-CimInstance Win32_ComputerSystemProduct -ErrorAction SilentlyContinue | Select-Object -First "
    "1; "
    "$b = Get-CimInstance Win32_BIOS -ErrorAction SilentlyContinue | Select-Object -First 1; "
    "$bb = Get-CimInstance Win32_BaseBoard -ErrorAction SilentlyContinue | Select-Object -First 1; "
    "$r = Get-ItemProperty -Path 'HKLM:\\HARDWARE\\DESCRIPTION\\System\\BIOS' -ErrorAction SilentlyContinue; "
    "[pscustomobject]@{"
    "CsMaker = $cs.Manufacturer; CsModel = $cs.Model; CsSku = $cs.SystemSKUNumber; "
    "PVendor = $p.Vendor; PName = $p.Name; PSerial = $p.IdentifyingNumber; PSku = $p.SKUNumber; "
    "BiosSerial = $b.SerialNumber; BoardMaker = $bb.Manufacturer; BoardSerial = $bb.SerialNumber; "
    "RegMaker = $r.SystemManufacturer; RegModel = $r.SystemProductName; RegFamily = $r.SystemFamily; "
    "RegSku = $r.SystemSKU}";

void apply_identity_query(Json& s) {
    const auto records = run_powershell_json(IDENTITY_SCRIPT, 45s);
    // A failed query, an empty answer or one that is not an object becomes an empty object. f then
    // returns null for each key, and pick is left with what the section already held, or with
    // NOT_SET.
    const Json id = records.empty() || !records.front().is_object() ? Json::object() : records.front();
    const auto f = [&](const char* key) { return id.value(key, Json()); };
    const auto pick = [](const std::vector<Json>& candidates) -> std::string {
        auto real = first_real(candidates);
        return real.empty() ? NOT_SET : real;
    };
    // first_real goes through the candidates in order, so the value already in the section wins
    // over the query's, and the base board comes last.
    s["manufacturer"] = pick({s["manufacturer"], f("CsMaker"), f("PVendor"), f("RegMaker"), f("BoardMaker")});
    s["model"] = pick({s["model"], f("CsModel"), f("PName"), f("RegModel"), f("RegFamily")});
    s["sku"] = pick({f("CsSku"), f("PSku"), f("RegSku")});
    s["serial_number"] = pick({s["serial_number"], f("BiosSerial"), f("PSerial"), f("BoardSerial")});
}

// 93784 seconds are 26 hours and 184 seconds over: the hours split into 1 day and 2 hours, the
// rest gives 3 minutes, and the text starts "1d 2h 3m". Leftover seconds are dropped.
std::string format_uptime(std::int64_t seconds_since_boot, const std::tm& boot_local) {
    auto hours = seconds_since_boot / 3600;
    const auto rest = seconds_since_boot % 3600;
    // Taken before the next line reduces hours to the part below one day.
    const auto days = hours / 24;
    hours %= 24;
    const auto minutes = rest / 60;
    // The format needs 16 characters and the terminating zero, so 32 bytes are enough for
    // four-digit years.
    char booted[32] = {};
    std::strftime(booted, sizeof booted, "%Y-%m-%d %H:%M", &boot_local);
    return fmt::format("{}d {}h {}m (booted {})", days, hours, minutes, booted);
}

std::string hardware_overview_field(std::string_view overview, std::string_view label) {
    while (!overview.empty()) {
        const auto end = overview.find('\n');
        // Without a further newline end is npos and substr takes the whole rest, so a last line
        // that lacks its newline is searched too.
        const auto line = overview.substr(0, end);
        if (line.find(label) != std::string_view::npos) {
            const auto colon = line.find(':');
            // The first line with the label ends the search even when it has no colon; the result
            // is then empty.
            return colon == std::string_view::npos ? std::string() : trim(line.substr(colon + 1));
        }
        // Needed before the next line: npos + 1 wraps to 0, nothing would be removed, and the loop
        // would not end.
        if (end == std::string_view::npos) break;
        overview.remove_prefix(end + 1);
    }
    return {};
}

Json get_system_info() {
    auto section = initial_section();
    if (IS_WINDOWS()) {
        collect_windows(section);
    } else if (IS_LINUX()) {
        collect_linux(section);
    } else if (IS_MAC()) {
        collect_mac(section);
    }
    // The Linux and macOS collectors set no time zone, so theirs comes from here; on Windows this
    // covers a WMI block that did not supply one.
    if (section["timezone"] == "N/A") {
        if (auto zone = platform::host().time_zone_name(); !zone.empty())
            section["timezone"] = std::move(zone);
    }
    return section;
}

}  // namespace pexlo::engine
