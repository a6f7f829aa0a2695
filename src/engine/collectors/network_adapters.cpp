// Windows network adapters, from the best source that answers: PowerShell, WMI, netsh, ipconfig.
#include <initializer_list>
#include <stdexcept>

#include "engine/collectors/network_internal.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/capabilities.h"
#include "probe/display.h"
#include "probe/parsers/ipconfig_text.h"
#include "probe/parsers/netsh_text.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::engine::network_detail {

using namespace probe;
namespace {

using platform::Decoding;

// add_powershell_adapter reads its fields by these property names, so a property it needs must be
// selected here; one that is missing would end up as that field's default text.
constexpr const char* ADAPTER_SCRIPT =
    "Get-NetAdapter -Physical | Where-Object Status -ne 'Not Present' | Select-Object "
    "Name,InterfaceDescription,Status,LinkSpeed,MacAddress,PhysicalMediaType,NdisPhysicalMedium,"
    "DriverProvider";

// The comparison is case-sensitive: callers pass text already lowered, and the needles must be
// lower case as well.
bool contains_any(std::string_view lower, std::initializer_list<std::string_view> needles) {
    for (const auto needle : needles) {
        if (lower.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

// An initializer_list does not own its elements. At namespace scope the array behind it lives as
// long as the program, which is what makes keeping the list valid.
const std::initializer_list<std::string_view> WIRELESS_WORDS = {"802.11", "wireless", "wi-fi", "wifi",
                                                                "wlan"};

std::optional<std::string> netsh(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "netsh");
    return run_command(arguments, {60s, Decoding::Utf8ElseAnsi});
}

// Turns one Get-NetAdapter record into an adapter record. Anything that is not an object and any
// adapter described as Bluetooth is skipped, so the section can hold fewer adapters than
// PowerShell returned.
void add_powershell_adapter(Json& adapters, const Json& record) {
    if (!record.is_object()) return;
    const auto name = text_or(record, "Name", "Unknown");
    const auto description = text_or(record, "InterfaceDescription", "");
    const auto media = text_or(record, "PhysicalMediaType", "");
    if (icontains(description, "bluetooth")) return;

    // Description and media type are searched together, since either may carry the telling word.
    // Wireless is tested before Ethernet: a "Wireless Ethernet Adapter" matches both and must
    // become "WiFi".
    const auto text = lower(description + " " + media);
    std::string type;
    if (contains_any(text, WIRELESS_WORDS)) {
        type = "WiFi";
    } else if (media.find("802.3") != std::string::npos || text.find("ethernet") != std::string::npos) {
        type = "Ethernet";
    } else {
        // With no known word the media type itself becomes the type, so values other than "WiFi",
        // "Ethernet" and "Other" can occur.
        type = media.empty() ? "Other" : media;
    }

    const auto raw_status = text_or(record, "Status", "Unknown");
    // Only the comparison uses the lowered text; a status outside the three known ones is passed
    // on in its original case.
    const auto lower_status = lower(raw_status);
    std::string status;
    std::string details;
    if (lower_status == "up") {
        status = "Connected";
        details = "Adapter is connected and operational";
    } else if (lower_status == "disconnected") {
        status = "Media Disconnected";
        details = "Cable unplugged or wireless not connected";
    } else if (lower_status == "disabled") {
        status = "Disabled";
        details = "Adapter is disabled";
    } else {
        status = raw_status;
        details = "Adapter status: " + raw_status;
    }
    const auto speed = text_or(record, "LinkSpeed", "N/A");
    // Only a connected adapter gets the speed in its details, for example "Adapter is connected
    // and operational (1 Gbps)". The speed field itself is written in all cases.
    if (status == "Connected" && speed != "N/A" && speed != "0 bps") details += " (" + speed + ")";

    adapters.push_back(adapter_record(description.empty() ? name : name + " (" + description + ")", type,
                                      text_or(record, "DriverProvider", "N/A"),
                                      text_or(record, "MacAddress", "N/A"), status, details, speed,
                                      "Installed"));
}

// WMI gives the speed in bits per second: 1000000000 is divided down to 1000 before it is written
// with "Mbps". A value that is not a number is passed on as text.
std::string wmi_speed(const Json& speed) {
    if (speed.is_null()) return "N/A";
    if (const auto bits = number_of(speed)) return float_text(*bits / 1'000'000.0) + " Mbps";
    return text_of(speed);
}

// Win32_NetworkAdapter also lists tunnels, miniports and other software adapters. An instance has
// to pass the name words, the physical flag and the connection name before it is recorded.
void add_wmi_adapter(Json& adapters, const Json& instance) {
    if (!instance.is_object()) return;
    const auto name = text_or(instance, "Name", "");
    const auto lower_name = lower(name);
    if (name.empty() || contains_any(lower_name, {"loopback", "isatap", "teredo", "kernel debug",
                                                  "wan miniport", "bluetooth"})) {
        return;
    }
    // Only an explicit false rejects the adapter. A null flag is not equal to false and leaves the
    // decision to the connection name.
    if (field_or_null(instance, "PhysicalAdapter") == Json(false)) return;
    const auto connection_id = text_or(instance, "NetConnectionID", "");
    // An adapter without a connection name is not reported. The name is also what the netsh query
    // further down asks for, so it must not be empty there.
    if (connection_id.empty()) return;

    const auto adapter_type = text_or(instance, "AdapterType", "Unknown");
    const auto lower_type = lower(adapter_type);
    const auto lower_description = lower(text_or(instance, "Description", ""));
    const bool wireless =
        contains_any(lower_type, {"wireless", "wifi"}) || contains_any(lower_description, WIRELESS_WORDS);

    const auto net_enabled = field_or_null(instance, "NetEnabled");
    std::string status;
    std::string details;
    // The numeric connection status decides whenever there is one, and NetEnabled only without it.
    // The netsh process is started only when neither gives an answer, as it costs a run for each
    // adapter.
    if (const auto code = integer_of(field_or_null(instance, "NetConnectionStatus"))) {
        switch (*code) {
            case 2:
                status = "Connected", details = "Adapter is connected and operational";
                break;
            case 7:
                status = "Media Disconnected", details = "Cable unplugged or wireless not connected";
                break;
            case 0:
                status = "Disconnected", details = "Adapter is disconnected";
                break;
            default:
                // Other codes are shown as they are: 9 becomes "Status Code 9".
                status = "Status Code " + std::to_string(*code), details = "Check adapter configuration";
                break;
        }
    } else if (net_enabled.is_boolean()) {
        status = net_enabled.get<bool>() ? "Enabled" : "Disabled";
        details = net_enabled.get<bool>() ? "Adapter is enabled but status unclear" : "Adapter is disabled";
    } else {
        // The connection name goes to netsh as an argument of its own, never into a command line.
        const auto listing = netsh({"interface", "show", "interface", connection_id}).value_or("");
        // The whole-word test keeps "Disconnected" from counting as connected. It comes before
        // "Enabled" because a connected interface is normally listed as enabled too.
        if (contains_word(listing, "Connected")) {
            status = "Connected", details = "Connected (verified via netsh)";
        } else if (listing.find("Enabled") != std::string::npos) {
            status = "Enabled", details = "Enabled but not connected";
        } else {
            status = "Present", details = "Hardware detected but status unknown";
        }
    }

    // Windows often gives "Ethernet 802.3" as the adapter type of a wireless card, so the wireless
    // result has to be tested first.
    const std::string type = wireless                                          ? "WiFi"
                             : adapter_type.find("802.3") != std::string::npos ? "Ethernet"
                                                                               : "Other";
    // The driver status follows NetEnabled: only an explicit false gives "Unknown", and a null
    // value still gives "Installed".
    adapters.push_back(adapter_record(name, type, text_or(instance, "Manufacturer", "N/A"),
                                      text_or(instance, "MACAddress", "N/A"), status, details,
                                      wmi_speed(field_or_null(instance, "Speed")),
                                      net_enabled == Json(false) ? "Unknown" : "Installed"));
}

// Works on the finished adapter records and picks them by type "WiFi", so it must run after the
// adapters were added. From there it narrows down the reason in steps: no adapter, service,
// wireless link, and last the interface table. Without a wireless adapter no process is started.
Json wireless_from_adapters(const Json& adapters) {
    Json wifi = Json::array();
    for (const auto& adapter : adapters) {
        if (adapter.value("type", "") == "WiFi") wifi.push_back(adapter);
    }
    if (wifi.empty()) return wireless_record("No WiFi Hardware");

    // netsh's wlan commands depend on this service, so it is checked before them. A failed sc
    // query and a service that is not running give the same status.
    const auto service = run_command(std::vector<std::string>{"sc", "query", "WlanSvc"});
    if (!service || service->find("RUNNING") == std::string::npos)
        return wireless_record("Service Disabled", wifi);

    const auto details = netsh({"wlan", "show", "interfaces"});
    // A failed run, empty output and a report of no interface all move on to the interface table
    // below; any other output settles the status here.
    if (details && !details->empty() && !parsers::wlan_reports_no_interface(*details)) {
        const auto fields = parsers::parse_wlan_interfaces(*details);
        if (fields.connected) {
            return wireless_record("Connected", wifi, fields.ssid, fields.signal, fields.receive_rate);
        }
        return wireless_record("Not Connected", wifi);
    }
    const auto listing = netsh({"interface", "show", "interface", "Wi-Fi"}).value_or("");
    if (contains_word(listing, "Connected")) {
        // The third argument is the SSID, so the note on where the answer came from appears in
        // that field. Signal and speed are not known from this table and keep their defaults.
        return wireless_record("Connected", wifi, "N/A (detected via interface)");
    }
    return wireless_record("Hardware Issue", wifi);
}

// netsh's interface table; true when it listed any adapter.
bool collect_from_netsh(Json& section) {
    const auto output = netsh({"interface", "show", "interface"});
    if (!output) return false;
    bool wireless = false;
    for (const auto& row : parsers::parse_netsh_interfaces(*output)) {
        // The variable hides the function of the same name from its own initializer on, hence the
        // probe:: qualifier.
        const auto lower = probe::lower(row.name);
        const bool is_wireless = contains_any(lower, {"wi-fi", "wireless", "wifi", "wlan", "802.11"});
        wireless = wireless || is_wireless;
        section["network_adapters"].push_back(
            adapter_record(row.name,
                           is_wireless                                   ? "WiFi"
                           : lower.find("ethernet") != std::string::npos ? "Ethernet"
                                                                         : "Other",
                           "N/A", "N/A", row.state,
                           "Admin: " + row.admin_state + ", Connection: " + row.state, "N/A", "Unknown"));
    }
    // Returning before wifi_status is written leaves the section as it was, ready for ipconfig to
    // fill.
    if (section["network_adapters"].empty()) return false;
    section["wifi_status"] =
        wireless ? wireless_record("Hardware Detected",
                                   Json::array({placeholder_adapter("WiFi adapter (netsh detected)")}))
                 : wireless_record("No WiFi Hardware");
    return true;
}

void collect_from_ipconfig(Json& section) {
    // As the last source, this has nothing to fall back to: a failed run is parsed as empty text
    // and raises no error of its own.
    const auto output = run_command(std::vector<std::string>{"ipconfig", "/all"});
    bool wireless = false;
    for (const auto& adapter : parsers::parse_ipconfig_adapters(output.value_or(""))) {
        wireless = wireless || adapter.wireless;
        // This source supplies no link speed, and nullopt keeps the "speed" key out of these
        // records.
        section["network_adapters"].push_back(
            adapter_record(adapter.name, adapter.type, "N/A", adapter.mac_address, adapter.status,
                           adapter.status_details, std::nullopt, "Unknown"));
    }
    section["wifi_status"] =
        wireless ? wireless_record("Hardware Detected",
                                   Json::array({placeholder_adapter("WiFi adapter (ipconfig detected)")}))
                 : wireless_record("No WiFi Hardware");
}

}  // namespace

// Fills the adapters first and then derives the wireless entry, from whichever source was chosen.
// An exception is printed and sets "Scan Error" without reaching the caller; adapters added before
// it stay in the section.
void collect_windows_adapters(Json& section) {
    try {
        const auto records = run_powershell_json(ADAPTER_SCRIPT, 30s);
        // WMI is queried only when PowerShell returned no record, and the text tools only when WMI
        // is unavailable as well. With WMI available its answer is final: an empty result gives
        // "No WiFi Hardware", and a failed query ends as "Scan Error" without trying netsh.
        if (!records.empty() || WMI_AVAILABLE()) {
            if (!records.empty()) {
                for (const auto& record : records)
                    add_powershell_adapter(section["network_adapters"], record);
            } else {
                auto result = platform::host().wmi_query("root\\cimv2", "SELECT * FROM Win32_NetworkAdapter");
                if (!result.ok())
                    throw std::runtime_error("WMI Win32_NetworkAdapter query failed: " + *result.error);
                for (const auto& instance : result.instances)
                    add_wmi_adapter(section["network_adapters"], instance);
            }
            section["wifi_status"] = wireless_from_adapters(section["network_adapters"]);
        } else if (!collect_from_netsh(section)) {
            collect_from_ipconfig(section);
        }
    } catch (const std::exception& e) {
        platform::say(std::string("Network adapters error: ") + e.what());
        section["wifi_status"] = wireless_record("Scan Error");
    }
}

}  // namespace pexlo::engine::network_detail
