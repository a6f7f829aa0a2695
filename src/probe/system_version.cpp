/*
 * Builds the version line from registry values read one by one through registry_text, each with
 * its own fallback, and uses the host's system name and release when the key is absent. The text
 * is put together first and its spacing tidied last, so missing parts need no special handling.
 */
#include "probe/system_version.h"

#include <string_view>

#include "platform/host.h"
#include "probe/values.h"

namespace pexlo::probe {

namespace {

constexpr const char* kCurrentVersionKey = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::optional<std::string> registry_text(const std::string& name) {
    // Values may be stored as text or as a number; both come back as text, so a numeric 3007 gives
    // "3007". Other types count as missing.
    const auto value = platform::host().registry_value(kCurrentVersionKey, name);
    if (!value) return std::nullopt;
    if (value->data.is_string()) return value->data.get<std::string>();
    if (value->data.is_number_integer()) return std::to_string(value->data.get<long long>());
    return std::nullopt;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains from is not
    // replaced again. from must not be empty, or the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string windows_version_string() {
    auto& host = platform::host();
    if (!host.registry_key_exists(kCurrentVersionKey)) {
        const auto identity = host.platform_identity();
        std::string text = identity.system.empty() ? std::string("Unknown system") : identity.system;
        if (!identity.release.empty()) text += " " + identity.release;
        return text;
    }
    const auto build_text = registry_text("CurrentBuildNumber").value_or("0");
    // A build number that cannot be read becomes 0, which leaves the product name unchanged below.
    const long long build = parse_integer<long long>(build_text).value_or(0);
    std::string edition = registry_text("ProductName").value_or("Windows");
    const std::string display = registry_text("DisplayVersion").value_or("");
    const auto ubr = registry_text("UBR");
    if (build >= 22000) replace_all(edition, "Windows 10", "Windows 11");
    // With an empty display version two spaces meet here, as in "Windows 10 Pro  (build 19045)";
    // the loop below removes one.
    std::string text =
        edition + " " + display + " (build " + std::to_string(build) + (ubr ? "." + *ubr : "") + ")";
    for (auto at = text.find("  "); at != std::string::npos; at = text.find("  ")) text.erase(at, 1);
    return text;
}

}  // namespace pexlo::probe
