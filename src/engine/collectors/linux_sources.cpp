#include "engine/collectors/linux_sources.h"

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

std::string read_trimmed(const std::string& path) {
    return platform::machine_text(path);
}

constexpr std::string_view NET = "/sys/class/net";

// Why a run gave no answer, in one line: "ufw is not installed", or the first line it printed.
std::string failure_reason(const std::string& program, const platform::ProcessResult& result) {
    if (result.status == platform::ProcessStatus::StartFailed) return program + " is not installed";
    if (result.status == platform::ProcessStatus::TimedOut) return program + " did not answer in time";
    for (const auto* text : {&result.err, &result.out}) {
        for (const auto line : split_lines(*text)) {
            if (auto reason = trim(line); !reason.empty()) return program + ": " + reason;
        }
    }
    return fmt::format("{} failed with exit code {}", program, result.exit_code);
}

platform::ProcessResult run_tool(std::vector<std::string> argv) {
    auto request = platform::ProcessRequest::args(std::move(argv));
    request.timeout = std::chrono::seconds(60);
    request.decoding = platform::Decoding::Utf8;
    return platform::host().run(request);
}

}  // namespace

std::string dmi_field(std::string_view name) {
    return read_trimmed(platform::machine_path("/sys/class/dmi/id", name));
}

std::string dmi_date_digits(std::string_view date) {
    const auto text = trim(date);
    if (text.size() == 10 && text[2] == '/' && text[5] == '/')
        return text.substr(6, 4) + text.substr(0, 2) + text.substr(3, 2);
    return text;
}

Json drm_gpu_records() {
    const auto output = device::linux_device_output({});
    Json records = Json::array();
    for (const auto& gpu : output.value("gpu", Json::array())) {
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
    const auto parsed = Json::parse(text, nullptr, false);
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
        link.loopback = link.loopback || type == ARPHRD_LOOPBACK || (type.empty() && link.name == "lo");
        link.ethernet = type.empty() || type == ARPHRD_ETHER;
        if (auto address = file("address");
            contains(address, ":") && address.find_first_not_of("0:") != std::string::npos)
            link.mac = std::move(address);
        const auto index = parse_integer<std::int64_t>(file("ifindex"));
        indexed.emplace_back(index.value_or(std::numeric_limits<std::int64_t>::max()), std::move(link));
    }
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

Check firewall_check() {
    const auto ufw = run_tool({"ufw", "status"});
    if (ufw.succeeded() && !trim(ufw.out).empty()) {
        if (contains(ufw.out, "Status: active")) return {"Enabled", "ufw reports the firewall active"};
        return {"Disabled", "ufw reports the firewall inactive"};
    }
    const auto nft = run_tool({"nft", "list", "ruleset"});
    if (nft.succeeded()) {
        int filtering = 0;
        for (const auto line : split_lines(nft.out)) {
            if (contains(line, "type filter hook")) ++filtering;
        }
        if (filtering > 0)
            return {"Enabled", fmt::format("The nftables ruleset has {} filtering chain(s)", filtering)};
        return {"Disabled", "The nftables ruleset has no filtering chain"};
    }
    return {"Unknown", "Could not read the firewall: " + failure_reason("ufw", ufw) + "; " +
                           failure_reason("nft", nft)};
}

}  // namespace pexlo::engine::linux_sources
