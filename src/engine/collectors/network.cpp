// The network section: adapters, the wireless link, traffic counters, DNS, proxy and reachability on
// Windows and Linux; the interface listing on macOS.
#include <stdexcept>

#include "diagnostics/components/linux/input_display_sources.h"
#include "engine/collectors/collectors.h"
#include "engine/collectors/linux_sources.h"
#include "engine/collectors/network_internal.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/capabilities.h"
#include "probe/parsers/interface_listing.h"
#include "probe/runners.h"

namespace pexlo::engine {

using namespace probe;
namespace network_detail {

// Builds an adapter row with the same keys in every case, except speed, which a caller can leave
// out.
Json adapter_record(std::string name, std::string type, std::string manufacturer, std::string mac_address,
                    std::string status, std::string status_details, std::optional<std::string> speed,
                    std::string driver_status) {
    Json record = Json::object();
    record["name"] = std::move(name);
    record["type"] = std::move(type);
    record["manufacturer"] = std::move(manufacturer);
    record["mac_address"] = std::move(mac_address);
    record["status"] = std::move(status);
    record["status_details"] = std::move(status_details);
    // An empty optional leaves the key out altogether, which differs from the text "N/A": the Unix
    // listings below pass "N/A", so their records do carry a speed key.
    if (speed) record["speed"] = std::move(*speed);
    record["driver_status"] = std::move(driver_status);
    return record;
}

// The adapters come second among the parameters so that a caller can give a status and a list and
// leave the three texts at their defaults, as the collectors below do.
Json wireless_record(std::string status, Json adapters, std::string ssid, std::string signal_strength,
                     std::string connection_speed) {
    return Json{{"status", std::move(status)},
                {"ssid", std::move(ssid)},
                {"signal_strength", std::move(signal_strength)},
                {"connection_speed", std::move(connection_speed)},
                {"adapters", std::move(adapters)}};
}

// Carries fewer keys than adapter_record: no type, mac_address, status_details or speed. Code that
// reads the wireless adapters must allow for both shapes.
Json placeholder_adapter(std::string name) {
    return Json{{"name", std::move(name)},
                {"manufacturer", "N/A"},
                {"status", "Present"},
                {"driver_status", "Unknown"}};
}

}  // namespace network_detail

namespace {

using namespace network_detail;

// Sets up every key of the section before a platform is chosen, so a block that does not run
// leaves a readable default behind. The adapters must start as an array because the interface
// collectors append to it.
Json empty_network_section() {
    Json section = Json::object();
    section["network_adapters"] = Json::array();
    section["wifi_status"] = Json{{"status", "N/A"}, {"details", "N/A"}};
    section["network_statistics"] = Json::object();
    section["dns_settings"] = Json::object();
    section["proxy_settings"] = Json::object();
    section["internet_connectivity"] = Json{{"status", "N/A"}, {"details", "N/A"}};
    return section;
}

// Linux and macOS: every listed interface, wireless ones told apart by name only.
void collect_listed_interfaces(Json& section, const std::vector<parsers::ListedInterface>& interfaces,
                               const std::string& placeholder) {
    // One wireless interface is enough to set this for the whole listing, and it stays set for the
    // interfaces that follow.
    bool wireless = false;
    for (const auto& entry : interfaces) {
        wireless = wireless || entry.wireless;
        section["network_adapters"].push_back(adapter_record(
            entry.name, entry.wireless ? "WiFi" : "Ethernet", "N/A", "N/A", entry.up ? "Up" : "Down",
            entry.up ? "Interface is active" : "Interface is down", "N/A", "Unknown"));
    }
    // The listing says nothing about the wireless hardware, so a single placeholder stands for it,
    // however many wireless interfaces were found.
    section["wifi_status"] =
        wireless ? wireless_record("Hardware Detected", Json::array({placeholder_adapter(placeholder)}))
                 : wireless_record("No WiFi Hardware");
}

// Runs the command, hands its text to the given parser and fills both adapters and wifi_status.
// The parser is a parameter so that ifconfig on macOS and the text form of ip on Linux share one
// path and one way of failing.
void collect_unix_interfaces(Json& section, const std::vector<std::string>& command,
                             std::vector<parsers::ListedInterface> (*parse)(std::string_view),
                             const std::string& placeholder, const std::string& failure_prefix) {
    try {
        const auto output = run_command(command);
        // Throwing sends a command without output down the same path as a parser that throws. For
        // ip on Linux the message reads "Linux network error: ip gave no output".
        if (!output || output->empty()) throw std::runtime_error(command.front() + " gave no output");
        collect_listed_interfaces(section, parse(*output), placeholder);
    } catch (const std::exception& e) {
        platform::say(failure_prefix + e.what());
        // The parser runs before the first row is appended, so when it throws, the adapter list is
        // still empty and only the wireless status tells of the failure.
        section["wifi_status"] = wireless_record("Scan Error");
    }
}

// Linux: the links of "ip -j addr show" with their addresses and speeds; the loopback interface is no
// adapter. Older iproute2 without JSON output falls back to the text listing; a machine without ip (a
// minimal installation) is read from /sys/class/net.
void collect_linux_interfaces(Json& section) {
    const auto request = platform::ProcessRequest::args({"ip", "-j", "addr", "show"});
    const auto run = platform::host().run(request);
    // Without access to the machine's files, wireless links are recognised by name only, and speed
    // and hardware are not looked up.
    const bool files = platform::host().machine_files() != nullptr;
    std::optional<std::vector<linux_sources::Link>> links;
    // Only a run that could not start leads to /sys/class/net. When ip starts but exits with an
    // error, links stays empty and the text listing below is tried.
    if (run.succeeded()) {
        links = linux_sources::parse_ip_json(run.out);
    } else if (run.status == platform::ProcessStatus::StartFailed && files) {
        links = linux_sources::sysfs_links();
        if (links) platform::say("Linux network: ip is not installed; the links are read from /sys/class/net");
    }
    if (!links) {
        collect_unix_interfaces(section, {"ip", "addr", "show"}, parsers::parse_ip_addr_show,
                                "WiFi interface (Linux detected)", "Linux network error: ");
        // The text listing keeps the loopback interface, so lo is filtered out here. The kept
        // entries are moved out of the old array, which is why that array is then replaced as a
        // whole.
        Json adapters = Json::array();
        for (auto& adapter : section["network_adapters"]) {
            if (adapter["name"] != "lo") adapters.push_back(std::move(adapter));
        }
        section["network_adapters"] = std::move(adapters);
        return;
    }
    // pci.ids is large: read once, and only when some interface has a device behind it.
    std::optional<std::string> ids;
    // Wireless adapters are gathered apart from the full list, since wifi_status is written only
    // after all links have been seen.
    Json wifi_adapters = Json::array();
    for (const auto& link : *links) {
        if (link.loopback) continue;
        const bool wifi =
            files ? linux_sources::is_wireless(link.name) : linux_sources::wireless_name(link.name);
        const auto speed = files ? linux_sources::link_speed_mbps(link.name) : std::nullopt;
        linux_sources::AdapterHardware hardware;
        if (files) {
            // Virtual interfaces such as bridges have no device entry, so they do not trigger the
            // read. Once ids holds the text, later links reuse it; until then adapter_hardware
            // gets an empty text.
            if (!ids && platform::machine_path_exists("/sys/class/net/" + link.name + "/device"))
                ids = components::linux_input_display::pci_ids_text();
            hardware = linux_sources::adapter_hardware(link.name, ids.value_or(""));
        }
        // Wireless is tested before Ethernet because Linux commonly reports wireless links with
        // the Ethernet link type too. A speed of 1000 becomes "1000 Mbps", and an unknown one
        // "N/A".
        auto record = adapter_record(
            link.name, wifi ? "WiFi" : (link.ethernet ? "Ethernet" : "Other"), hardware.manufacturer,
            link.mac.empty() ? "N/A" : link.mac, link.up ? "Up" : "Down",
            link.up ? "Interface is active" : "Interface is down", speed ? std::to_string(*speed) + " Mbps" : "N/A",
            hardware.driver_status);
        // This must come before the next line, which moves the record away: the wireless list
        // needs its own copy. Without machine files each wireless link adds a placeholder instead.
        if (wifi) wifi_adapters.push_back(files ? record : placeholder_adapter("WiFi interface (Linux detected)"));
        section["network_adapters"].push_back(std::move(record));
    }
    section["wifi_status"] = wifi_adapters.empty() ? wireless_record("No WiFi Hardware")
                                                   : wireless_record("Hardware Detected", std::move(wifi_adapters));
}

}  // namespace

// Starts from the defaults and lets each platform's collectors write into the same section. macOS
// fills only the adapters and wifi_status, so its counters, DNS and proxy stay empty objects and
// connectivity stays "N/A"; any other platform returns the defaults unchanged.
Json get_network_info() {
    auto section = empty_network_section();
    if (IS_WINDOWS()) {
        collect_windows_adapters(section);
        collect_traffic_counters(section);
        collect_dns(section);
        collect_proxy(section);
        collect_reachability(section);
    } else if (IS_LINUX()) {
        collect_linux_interfaces(section);
        collect_traffic_counters(section);
        collect_linux_dns(section);
        collect_linux_proxy(section);
        collect_linux_reachability(section);
    } else if (IS_MAC()) {
        collect_unix_interfaces(section, {"ifconfig"}, parsers::parse_ifconfig,
                                "WiFi interface (macOS detected)", "macOS network error: ");
    }
    return section;
}

}  // namespace pexlo::engine
