// The security section: seven protection checks on Windows; on Linux the firewall, AppArmor or SELinux
// and apt's updates, and the Windows-only rows named as such.
#include <charconv>
#include <exception>
#include <string>

#include "engine/collectors/collectors.h"
#include "engine/collectors/linux_security.h"
#include "probe/capabilities.h"
#include "probe/parsers/netsh_text.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/wmi_registry.h"

namespace pexlo::engine {

using namespace probe;
namespace {

using platform::Decoding;

// Read by uac() in two steps: first whether the key opens, then its single values.
constexpr const char* UAC_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const char* WUAUSERV_KEY = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\wuauserv";
// Holds group policy settings, so on a machine without such a policy it may not exist.
// auto_update() takes a missing value here as "no policy", not as an error.
constexpr const char* AU_POLICY_KEY = "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU";
// Zone 3 is the Internet zone. The key lies under HKCU, so the answer holds for the account that
// runs the scan.
constexpr const char* INTERNET_ZONE_KEY =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3";
// Prints just the number of updates that are neither installed nor hidden, which last_line_count()
// then reads.
constexpr const char* PENDING_UPDATES_SCRIPT =
    "(New-Object -ComObject Microsoft.Update.Session).CreateUpdateSearcher()"
    ".Search(\"IsInstalled=0 and IsHidden=0\").Updates.Count";

// The row shape shared by all checks here. On Linux, linux_security has a function of the same
// name, so calls made there are qualified.
Json check(std::string status, std::string details) {
    return Json{{"status", std::move(status)}, {"details", std::move(details)}};
}

// Turns the per-profile states printed by netsh into one row; no output at all gives "Unknown".
Json firewall() {
    const auto output =
        run_command(std::vector<std::string>{"netsh", "advfirewall", "show", "allprofiles", "state"},
                    {60s, Decoding::Utf8ElseAnsi});
    if (!output || output->empty()) return check("Unknown", "Could not query firewall state");
    // "Enabled" needs at least one profile on and none off. With two on and one off the row reads
    // "Partially Enabled" and "2 profile(s) on, 1 profile(s) off".
    const auto counts = parsers::count_firewall_states(*output);
    if (counts.on > 0 && counts.off == 0) return check("Enabled", "All profiles active");
    if (counts.on > 0) {
        return check("Partially Enabled", std::to_string(counts.on) + " profile(s) on, " +
                                              std::to_string(counts.off) + " profile(s) off");
    }
    return check("Disabled", "Firewall off - Critical");
}

// Looks for the state word RUNNING in the text of sc query. A command that gave no output counts
// as not running, so callers get a plain yes or no.
bool service_running(const std::string& service) {
    const auto output = run_command(std::vector<std::string>{"sc", "query", service});
    return output && output->find("RUNNING") != std::string::npos;
}

// Rests on the state of the WinDefend service alone. The "Last scan: N/A" part is fixed text; no
// scan time is looked up.
Json antivirus() {
    if (service_running("WinDefend")) return check("Enabled", "Windows Defender active; Last scan: N/A");
    return check("Disabled", "Antivirus service not running");
}

// Combines three registry values into one row. A missing key and a missing value are different
// cases: without the key the answer is "Unknown", while a missing value takes its fallback.
Json uac() {
    const auto unknown = check("Unknown", "Could not read UAC settings");
    if (!registry_key_exists(UAC_KEY)) return unknown;
    // Keeps three cases apart: an absent value gives the fallback, an integer gives itself, and a
    // value of another type gives nullopt, which makes the whole row "Unknown". The return type is
    // spelled out because the two returns have different types.
    const auto read = [](const char* name, std::int64_t fallback) -> std::optional<std::int64_t> {
        const auto value = read_registry_integer(UAC_KEY, name);
        if (!value.present) return fallback;
        return value.value;
    };
    // With all three values absent the fallbacks 1, 5 and 1 apply, and the row reads "Enabled"
    // with the default level.
    const auto lua = read("EnableLUA", 1);
    const auto consent = read("ConsentPromptBehaviorAdmin", 5);
    const auto secure_desktop = read("PromptOnSecureDesktop", 1);
    if (!lua || !consent || !secure_desktop) return unknown;
    // Tested before the prompt level, because with EnableLUA at 0 the other two values no longer
    // matter.
    if (*lua == 0) return check("Disabled", "UAC off (EnableLUA=0) - Not recommended");
    // Levels without a text of their own are shown by number, so 3 gives "Custom level
    // (ConsentPromptBehaviorAdmin=3)". The secure desktop value changes the text only for level 5,
    // though it must be readable for all of them.
    switch (*consent) {
        case 0:
            return check("Enabled", "Never notify - Not recommended");
        case 2:
            return check("Enabled", "Always notify");
        case 5: {
            std::string details = "Default level (notify when apps try to make changes)";
            if (*secure_desktop == 0) details += ", without dimming the desktop";
            return check("Enabled", details);
        }
        default:
            return check("Enabled",
                         "Custom level (ConsentPromptBehaviorAdmin=" + std::to_string(*consent) + ")");
    }
}

// The last line of the searcher's output as a count; warnings may come before it.
std::optional<unsigned long long> last_line_count(const std::string& output) {
    const auto lines = split_lines(output);
    const auto last = trim_view(lines.back());
    if (last.empty()) return std::nullopt;
    unsigned long long count = 0;
    // from_chars skips no leading spaces, hence the trimming above, and it stops at the first
    // character that is no digit, hence the test that it reached the end. "12" gives 12, while "12
    // updates", "-1" and a number too large for the type give nullopt.
    const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), count);
    if (error != std::errc() || end != last.data() + last.size()) return std::nullopt;
    return count;
}

Json pending_updates() {
    const auto output = run_command(std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive",
                                                             "-Command", PENDING_UPDATES_SCRIPT},
                                    {120s, Decoding::SystemDefault});
    // No output and output without a readable count both end as nullopt, so "Up to date" is
    // reported only when a count of 0 was really read.
    const auto count = output ? last_line_count(*output) : std::nullopt;
    if (!count) return check("Unknown", "Could not query Windows Update for pending updates");
    if (*count > 0) return check("Outdated", std::to_string(*count) + " updates pending");
    return check("Up to date", "No pending updates");
}

// Weighs the start type of the update service against the policy value. The order of the tests
// decides which reason is shown when several apply.
Json auto_update() {
    const auto start = read_registry_integer(WUAUSERV_KEY, "Start");
    const auto policy = read_registry_integer(AU_POLICY_KEY, "NoAutoUpdate");
    // A value that exists but is no integer ends the check here. After this, an empty value can
    // only mean that it is missing.
    if ((start.present && !start.value) || (policy.present && !policy.value)) {
        return check("Unknown", "Could not determine automatic update configuration.");
    }
    // An empty optional never equals a number, so a missing Start or NoAutoUpdate falls through
    // these two tests without a separate check.
    if (start.value == 4) return check("Disabled", "Windows Update service start type is Disabled.");
    if (policy.value == 1) return check("Disabled", "Automatic updates disabled by policy (NoAutoUpdate=1).");
    // Comes after the policy test on purpose: with NoAutoUpdate=1 the answer is "Disabled" even if
    // the service's start type is missing.
    if (!start.value) return check("Unknown", "Could not read Windows Update service configuration.");
    // Start types 2 and 3 get words and others their number. 4 cannot reach this point, as it
    // returned above.
    const std::string start_type = *start.value == 2   ? "Automatic"
                                   : *start.value == 3 ? "Manual (trigger start)"
                                                       : std::to_string(*start.value);
    return check("Enabled", "Windows Update service start type: " + start_type +
                                "; no policy blocking automatic updates.");
}

Json internet_zone() {
    const auto level = read_registry_integer(INTERNET_ZONE_KEY, "CurrentLevel");
    // Covers both a missing level and one that is no integer.
    if (!level.value) return check("Unknown", "Could not determine Internet zone security.");
    const char* name = nullptr;
    // Only these exact levels have names. Any other number returns from the default branch, so
    // name is set whenever the code below uses it.
    switch (*level.value) {
        case 0x10000:
            name = "Low";
            break;
        case 0x10500:
            name = "Medium-low";
            break;
        case 0x11000:
            name = "Medium";
            break;
        case 0x11500:
            name = "Medium-high";
            break;
        case 0x12000:
            name = "High";
            break;
        default:
            return check("Custom", "Internet zone uses a custom security level.");
    }
    // Medium-high and High share the status "Default". The three levels below them end as
    // "Custom": 0x11000, for example, reads "Internet zone security level lowered to Medium."
    if (*level.value == 0x11500 || *level.value == 0x12000) {
        return check("Default",
                     std::string("Internet zone security level: ") + name + " (default/recommended).");
    }
    return check("Custom", std::string("Internet zone security level lowered to ") + name + ".");
}

Json security_center() {
    if (service_running("wscsvc")) return check("Enabled", "Windows Security Center service is running.");
    return check("Disabled", "Windows Security Center service is not running.");
}

// Each check ends in its own fallback row whatever goes wrong inside it.
template <typename Check>
Json guarded(Check run_check, const char* status, const char* details) {
    // Catching here keeps one failing check from ending the whole section. Only exceptions derived
    // from std::exception are turned into a row; others pass through.
    try {
        return run_check();
    } catch (const std::exception&) {
        return check(status, details);
    }
}

// The same on Linux, where the fallback names what went wrong.
template <typename Check, typename Fallback>
Json guarded_linux(Check run_check, Fallback fallback) {
    // The fallback is a callable that receives the exception, so the row can carry its message,
    // where guarded() has fixed texts only.
    try {
        return run_check();
    } catch (const std::exception& e) {
        return fallback(e);
    }
}

}  // namespace

// Every key gets an "N/A" row first, so all seven exist on any platform. Windows and Linux then
// overwrite them; macOS keeps them as they are.
Json get_security_info() {
    Json section = Json::object();
    for (const auto* key :
         {"antivirus", "firewall", "uac", "updates", "auto_update", "internet_settings", "security_center"}) {
        section[key] = check("N/A", "N/A");
    }
    if (IS_WINDOWS()) {
        // The fallback texts in this block repeat a row that the check itself can return, so a
        // check that throws looks the same in the report as one that found no answer.
        section["firewall"] = guarded(firewall, "Unknown", "Could not query firewall state");
        section["antivirus"] = guarded(antivirus, "Disabled", "Antivirus service not running");
        section["uac"] = guarded(uac, "Unknown", "Could not read UAC settings");
        section["updates"] =
            guarded(pending_updates, "Unknown", "Could not query Windows Update for pending updates");
        section["auto_update"] =
            guarded(auto_update, "Unknown", "Could not determine automatic update configuration.");
        section["internet_settings"] =
            guarded(internet_zone, "Unknown", "Could not determine Internet zone security.");
        section["security_center"] =
            guarded(security_center, "Disabled", "Windows Security Center service is not running.");
    } else if (IS_LINUX()) {
        using namespace linux_security;
        // A function that makes fallbacks: it takes the start of the message and returns the
        // callable guarded_linux() expects. The inner lambda copies only the pointer, which is
        // enough because the callers pass string literals.
        const auto unreadable = [](const char* what) {
            return [what](const std::exception& e) {
                return linux_security::check(NOT_CHECKED, std::string(what) + e.what());
            };
        };
        section["firewall"] = guarded_linux(firewall_check, unreadable("Could not read the firewall: "));
        section["antivirus"] =
            guarded_linux(confinement_check, unreadable("Could not read AppArmor or SELinux: "));
        // Linux has no antivirus service to ask: the row tells whether programs run confined.
        section["antivirus"]["label"] = "Program Confinement (AppArmor / SELinux)";
        // This row and the two for the Internet zone and the Security Center come ready-made from
        // linux_security and are called without a guard, unlike the checks around them.
        section["uac"] = uac_row();
        section["updates"] = guarded_linux(updates_check, unreadable("Could not list the pending updates: "));
        section["auto_update"] =
            guarded_linux(auto_update_check, unreadable("Could not read the automatic update settings: "));
        section["internet_settings"] = internet_zone_row();
        section["security_center"] = security_center_row();
    }
    return section;
}

}  // namespace pexlo::engine
