/*
 * Gathers facts about a Linux machine from sysfs, /etc/resolv.conf and command output, and turns
 * them into plain records for the collectors. Text parsers such as parse_ip_json and cpuinfo_model
 * take their input as an argument, while the others read through the platform layer. Interfaces
 * can come from ip's JSON or from sysfs, and both ways fill the same Link type by the same rules.
 * run_system_tool and failure_reason belong together: the first runs a command, the second turns
 * its failed result into one line of text. Missing data mostly shows as an empty string, nullopt
 * or "N/A" rather than as an error.
 */
#include "engine/collectors/linux_sources.h"

#include "diagnostics/components/linux/input_display_sources.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <utility>

#include "device/linux_source.h"
#include "platform/machine_files.h"
#include "platform/host.h"
#include "probe/text.h"
#include "probe/units.h"
#include "probe/values.h"

namespace pexlo::engine::linux_sources {

namespace fs = std::filesystem;
using namespace probe;

namespace {

// Callers take an empty result as "not told" and fall back on something else, as sysfs_links does
// for the interface type.
std::string read_trimmed(const std::string& path) {
    return platform::machine_text(path);
}

// adapter_hardware spells out the same folder itself, so a change here has to be made there too.
constexpr std::string_view NET = "/sys/class/net";

}  // namespace

std::string dmi_field(std::string_view name) {
    return read_trimmed(platform::machine_path("/sys/class/dmi/id", name));
}

std::string dmi_date_digits(std::string_view date) {
    const auto text = trim(date);
    // Only the length and the two slashes are tested, not the digits. "03/27/2021" is put together
    // as "2021" + "03" + "27", giving "20210327".
    if (text.size() == 10 && text[2] == '/' && text[5] == '/')
        return text.substr(6, 4) + text.substr(0, 2) + text.substr(3, 2);
    return text;
}

Json drm_gpu_records() {
    const auto output = device::linux_device_output({});
    Json records = Json::array();
    for (const auto& gpu : output.value("gpu", Json::array())) {
        // A missing VRAM entry becomes a null value, which fails the integer test below and ends
        // as "N/A", as do zero and negative sizes.
        const auto vram = gpu.value("VRAM", Json());
        const auto driver = record_text(gpu, "DriverVersion");
        records.push_back(Json{{"name", record_text(gpu, "Name")},
                               {"adapter_ram", vram.is_number_integer() && vram.get<std::int64_t>() > 0
                                                   ? video_memory(vram.get<std::uint64_t>())
                                                   : "N/A"},
                               {"driver_version", driver.empty() ? "N/A" : driver}});
    }
    return records;
}

std::optional<std::vector<Link>> parse_ip_json(std::string_view text) {
    // The false argument turns parse exceptions off: bad text comes back as a discarded value and
    // is tested on the next line.
    const auto parsed = Json::parse(text, nullptr, false);
    // An empty array passes and gives an empty list, so callers can tell "no interfaces" from "not
    // a listing".
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    std::vector<Link> links;
    for (const auto& entry : parsed) {
        if (!entry.is_object() || !entry.contains("ifname")) continue;
        Link link;
        link.name = record_text(entry, "ifname");
        if (link.name.empty()) continue;
        for (const auto& flag : entry.value("flags", Json::array())) {
            if (!flag.is_string()) continue;
            if (flag == "UP") link.up = true;
            if (flag == "LOOPBACK") link.loopback = true;
        }
        const auto type = record_text(entry, "link_type");
        // A second sign beside the LOOPBACK flag; either one is enough.
        if (type == "loopback") link.loopback = true;
        link.ethernet = type.empty() || type == "ether";
        // Tunnels give an IP address here, or none; a hardware address is written with colons.
        if (auto address = record_text(entry, "address");
            contains(address, ":") && address.find_first_not_of("0:") != std::string::npos)
            link.mac = std::move(address);
        links.push_back(std::move(link));
    }
    return links;
}

std::optional<std::vector<Link>> sysfs_links() {
    // The kernel's interface flags and hardware types (linux/if.h, linux/if_arp.h).
    constexpr unsigned long IFF_UP = 0x1;
    constexpr unsigned long IFF_LOOPBACK = 0x8;
    constexpr std::string_view ARPHRD_ETHER = "1";
    constexpr std::string_view ARPHRD_LOOPBACK = "772";

    // Each link is held with its interface index until sorting, because the folder listing is not
    // relied on for the order.
    std::vector<std::pair<std::int64_t, Link>> indexed;
    const auto listing = platform::list_machine_folder(NET);
    if (listing.status != platform::DirectoryListing::Status::Listed) return std::nullopt;
    for (const auto& name : listing.names) {
        const auto folder = platform::machine_path(NET, name);
        const auto file = [&](std::string_view part) { return read_trimmed(platform::machine_path(folder, part)); };
        Link link;
        link.name = name;
        const auto type = file("type");
        const auto flags_text = file("flags");
        unsigned long flags = 0;
        // from_chars does not accept a "0x" prefix, so parsing starts two characters in. "0x1003"
        // gives bit 0x1 set and bit 0x8 clear: up, and not a loopback.
        const bool has_flags =
            flags_text.starts_with("0x") &&
            std::from_chars(flags_text.data() + 2, flags_text.data() + flags_text.size(), flags, 16).ec ==
                std::errc();
        if (has_flags) {
            link.up = (flags & IFF_UP) != 0;
            link.loopback = (flags & IFF_LOOPBACK) != 0;
        } else {
            // The loopback's operational state is "unknown" while it is up.
            const auto state = file("operstate");
            link.up = state == "up" || state == "unknown";
        }
        // The name "lo" counts only when the type could not be read; a type that was read takes
        // precedence over the name.
        link.loopback = link.loopback || type == ARPHRD_LOOPBACK || (type.empty() && link.name == "lo");
        link.ethernet = type.empty() || type == ARPHRD_ETHER;
        // An all-zero address such as 00:00:00:00:00:00 consists only of the characters "0" and
        // ":", so the search finds nothing and mac stays empty. Text without a colon is no
        // hardware address either.
        if (auto address = file("address");
            contains(address, ":") && address.find_first_not_of("0:") != std::string::npos)
            link.mac = std::move(address);
        const auto index = parse_integer<std::int64_t>(file("ifindex"));
        // A link whose index cannot be read gets the largest value and so sorts last instead of
        // being dropped.
        indexed.emplace_back(index.value_or(std::numeric_limits<std::int64_t>::max()), std::move(link));
    }
    // The name breaks ties, which keeps the order the same from run to run when several links lack
    // an index.
    std::sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
    });
    std::vector<Link> links;
    for (auto& [index, link] : indexed) links.push_back(std::move(link));
    return links;
}

bool wireless_name(const std::string& name) {
    const auto lowered = lower(name);
    return contains(lowered, "wlan") || contains(lowered, "wifi") || lowered.starts_with("wl");
}

bool is_wireless(const std::string& name) {
    // The name is tried first, so the file system is asked only about interfaces whose name does
    // not tell.
    if (wireless_name(name)) return true;
    const auto folder = platform::machine_path(NET, name);
    return platform::machine_path_exists(platform::machine_path(folder, "wireless")) ||
           platform::machine_path_exists(platform::machine_path(folder, "phy80211"));
}

std::optional<std::int64_t> link_speed_mbps(const std::string& name) {
    // Reading the file fails (EINVAL) while the link is down; virtual links report -1.
    const auto speed = parse_integer<std::int64_t>(read_trimmed(platform::machine_path(NET, name) + "/speed"));
    if (!speed || *speed <= 0) return std::nullopt;
    return speed;
}

// argv must hold at least the program's name, since front() is read without a test.
platform::ProcessResult run_system_tool(std::vector<std::string> argv, std::chrono::seconds timeout) {
    // A copy is needed because argv.front() is overwritten in the loop; building the /sbin/ path
    // from it would otherwise prefix a path that already has a folder.
    const std::string program = argv.front();
    platform::ProcessResult result;
    // The empty folder comes first and runs the bare name by the search path; the two folders are
    // tried only after that did not start.
    for (const std::string_view folder : {"", "/usr/sbin/", "/sbin/"}) {
        if (!folder.empty()) {
            auto path = std::string(folder) + program;
            // Skipping a path that does not exist keeps the previous result, so a tool found
            // nowhere ends with the StartFailed of the bare name.
            if (!platform::machine_path_exists(path)) continue;
            argv.front() = std::move(path);
        }
        auto request = platform::ProcessRequest::args(argv);
        request.timeout = timeout;
        request.decoding = platform::Decoding::Utf8;
        // The tools' words are read ("Status: active", "[upgradable from: ...]").
        request.environment = {{"LC_ALL", "C"}};
        result = platform::host().run(request);
        // Only a failure to start leads to another try. A timeout or a nonzero exit code is the
        // tool's own answer and is returned at once, so a command that ran is not run twice.
        if (result.status != platform::ProcessStatus::StartFailed) return result;
    }
    return result;
}

std::string failure_reason(const std::string& program, const platform::ProcessResult& result) {
    // rights_hint in the security rows looks for this exact ending, so the two wordings must
    // change together.
    if (result.status == platform::ProcessStatus::StartFailed) return program + " is not installed";
    if (result.status == platform::ProcessStatus::TimedOut) return program + " did not answer in time";
    // Standard error comes first as the likelier place for a cause; standard output is searched
    // only when no usable line was found there. For nft, "Operation not permitted" becomes "nft:
    // Operation not permitted".
    for (const auto* text : {&result.err, &result.out}) {
        for (const auto line : split_lines(*text)) {
            const auto reason = trim(line);
            // apt warns on every run that is not a terminal.
            if (reason.empty() || reason.starts_with("WARNING: apt does not have a stable CLI")) continue;
            // "ping: connect: Network is unreachable" names its program already.
            return reason.starts_with(program + ":") ? reason : program + ": " + reason;
        }
    }
    // Reached when both streams hold nothing but blank lines and the skipped apt warning.
    return fmt::format("{} failed with exit code {}", program, result.exit_code);
}

std::string read_failure(std::string_view path, const platform::FileRead& read) {
    if (read.error_text.empty()) return std::string(path) + ": cannot be read";
    // The machine files say "cannot read {path}: {reason}".
    const auto prefix = "cannot read " + std::string(path) + ": ";
    // Cutting the prefix keeps the path from showing twice: "cannot read /etc/resolv.conf:
    // Permission denied" becomes "/etc/resolv.conf: Permission denied". Error text of another form
    // is kept whole after the path.
    return std::string(path) + ": " +
           (read.error_text.starts_with(prefix) ? read.error_text.substr(prefix.size()) : read.error_text);
}

ResolverConfig resolver_config() {
    ResolverConfig config;
    config.read = platform::read_machine_file("/etc/resolv.conf");
    // On failure the lists stay empty and read carries the reason, so callers should look at read
    // before taking an empty list as "no name servers".
    if (!config.read.ok()) return config;
    for (const auto line : split_lines(config.read.text)) {
        const auto words = split_words(line);
        // A keyword without a value is skipped along with comments, which also makes words[1]
        // valid in the branches below.
        if (words.size() < 2 || words[0].starts_with('#') || words[0].starts_with(';')) continue;
        if (words[0] == "nameserver") {
            config.nameservers.emplace_back(words[1]);
        } else if (words[0] == "domain") {
            // A later domain line replaces an earlier one, while name servers add up.
            config.domain = std::string(words[1]);
        } else if (words[0] == "search") {
            // The last search line wins, as in the resolver.
            config.search.clear();
            for (std::size_t i = 1; i < words.size(); ++i) {
                // "search ." therefore leaves an empty list, having cleared the one before it.
                if (words[i] != ".") config.search.emplace_back(words[i]);
            }
        }
    }
    return config;
}

std::string cpuinfo_model(std::string_view cpuinfo) {
    for (const auto line : probe::split_lines(cpuinfo)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // The key is trimmed because /proc/cpuinfo pads it with tabs before the colon. Only the
        // first colon splits the line, so later ones stay in the value.
        const auto key = probe::trim_view(line.substr(0, colon));
        // The first matching line of the text wins, whichever of the three keys it has.
        if (key == "model name" || key == "Processor" || key == "cpu model") return probe::trim(line.substr(colon + 1));
    }
    return {};
}

AdapterHardware adapter_hardware(const std::string& name, std::string_view ids) {
    AdapterHardware hardware;
    const auto device = platform::machine_path(platform::machine_path("/sys/class/net", name), "device");
    // Without a device entry there is nothing to look up, so the maker keeps its default "N/A".
    if (!platform::machine_path_exists(device)) {
        hardware.driver_status = "Virtual interface";
        return hardware;
    }
    // The driver entry is a link, and the last part of its target names the driver, as in
    // "Installed (e1000e)". An empty name means that no driver holds the device.
    const auto driver = platform::machine_link_name(device + "/driver");
    hardware.driver_status = driver.empty() ? "No driver" : "Installed (" + driver + ")";
    // Brings sysfs ids such as "0x8086" into the form pci.ids uses: lower case and without the
    // prefix.
    const auto hex = [](std::string text) {
        text = probe::lower(probe::trim(text));
        return text.starts_with("0x") ? text.substr(2) : text;
    };
    if (const auto vendor = hex(platform::machine_text(device + "/vendor")); !vendor.empty()) {
        const auto names = components::linux_input_display::pci_name(ids, vendor, hex(platform::machine_text(device + "/device")));
        // An id that is not found leaves "N/A" in place. The manufacturer file below is tried only
        // when there is no vendor id, not when the lookup fails.
        if (!names.vendor.empty()) hardware.manufacturer = names.vendor;
    } else if (auto maker = platform::machine_text(device + "/../manufacturer"); !maker.empty()) {
        hardware.manufacturer = std::move(maker);  // a USB adapter: its interface's device names its maker
    }
    return hardware;
}

}  // namespace pexlo::engine::linux_sources
