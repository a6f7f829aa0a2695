// The System tab's rows that Linux answers beyond its identity: when the system was installed, its region
// and its DNS domain.
#include <fmt/format.h>

#include <optional>

#include "engine/collectors/linux_security.h"
#include "engine/collectors/linux_sources.h"
#include "engine/collectors/system_info.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/machine_files.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::engine::linux_system {

using namespace probe;
using linux_security::NOT_CHECKED;
using linux_sources::failure_reason;
using linux_sources::run_system_tool;

namespace linux_system_detail {

// LANG in a file of KEY=value lines (/etc/default/locale, /etc/locale.conf), unquoted.
std::string lang_in(std::string_view path) {
    const auto file = platform::read_machine_file(path);
    if (!file.ok()) return {};
    std::string lang;
    for (const auto raw : split_lines(file.text)) {
        const auto line = trim(raw);
        if (!line.starts_with("LANG=")) continue;
        lang = trim(line.substr(5));
        if (lang.size() >= 2 && (lang.front() == '"' || lang.front() == '\'') && lang.back() == lang.front())
            lang = lang.substr(1, lang.size() - 2);
    }
    return lang;
}

}  // namespace linux_system_detail

using namespace linux_system_detail;

std::string installation_date() {
    // %W is the birth time (0 when the file system does not keep it), %Y the last change. stat exits
    // with 1 when a path is missing and prints the others all the same.
    const auto run = run_system_tool({"stat", "-c", "%n %W %Y", "/", "/var/log/installer", "/etc/machine-id"},
                                     std::chrono::seconds(10));
    if (run.status != platform::ProcessStatus::Exited)
        return fmt::format("{}: {}", NOT_CHECKED, failure_reason("stat", run));
    std::optional<std::int64_t> root_created;
    std::optional<std::int64_t> oldest;
    for (const auto line : split_lines(run.out)) {
        const auto words = split_words(line);
        if (words.size() != 3) continue;
        const auto born = parse_integer<std::int64_t>(words[1]).value_or(0);
        const auto changed = parse_integer<std::int64_t>(words[2]).value_or(0);
        if (words[0] == "/") {
            if (born > 0) root_created = born;
            continue;
        }
        // The installer's log folder and the machine id are written once, when the system is set up.
        const auto moment = born > 0 ? born : changed;
        if (moment > 0 && (!oldest || moment < *oldest)) oldest = moment;
    }
    const auto moment = root_created ? root_created : oldest;
    if (!moment)
        return fmt::format(
            "{}: neither the root file system nor /var/log/installer or /etc/machine-id tells its age",
            NOT_CHECKED);
    return platform::local_time_text(static_cast<std::time_t>(*moment), "%Y%m%d");
}

std::string region() {
    std::string locale;
    for (const auto* name : {"LC_ALL", "LANG"}) {
        if (auto value = platform::host().env(name); value && !trim(*value).empty()) {
            locale = trim(*value);
            break;
        }
    }
    for (const auto* path : {"/etc/default/locale", "/etc/locale.conf"}) {
        if (locale.empty()) locale = lang_in(path);
    }
    if (locale.empty()) return "Not set (no LANG in the environment or /etc/default/locale)";
    // language[_territory][.codeset][@modifier]
    const auto underscore = locale.find('_');
    std::string territory;
    if (underscore != std::string::npos) {
        territory = locale.substr(underscore + 1);
        territory = territory.substr(0, territory.find_first_of(".@"));
    }
    if (territory.empty()) return fmt::format("Not set (locale {})", locale);
    return fmt::format("{} ({})", territory, locale);
}

std::string dns_domain() {
    const auto run = run_system_tool({"hostname", "-d"}, std::chrono::seconds(10));
    if (run.succeeded() && !trim(run.out).empty()) return trim(run.out);
    const auto config = linux_sources::resolver_config();
    if (!config.domain.empty()) return config.domain;
    if (!config.search.empty()) return config.search.front();
    if (!run.succeeded() && !config.read.ok())
        return fmt::format("{}: {}; {}", NOT_CHECKED, failure_reason("hostname", run),
                           linux_sources::read_failure("/etc/resolv.conf", config.read));
    return "None (no DNS domain)";
}

std::string user_name() {
    for (const auto* name : {"USER", "LOGNAME"}) {
        if (auto value = platform::host().env(name); value && !trim(*value).empty()) return trim(*value);
    }
    const auto run = run_system_tool({"id", "-un"}, std::chrono::seconds(10));
    return run.succeeded() ? trim(run.out) : std::string();
}

}  // namespace pexlo::engine::linux_system
