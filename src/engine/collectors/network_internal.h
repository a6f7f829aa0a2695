// Pieces of the network collector shared by its files.
#pragma once

#include <optional>
#include <string>

#include "engine/scan_data.h"

namespace pexlo::engine::network_detail {

// An adapter record; the ipconfig source has no speed.
Json adapter_record(std::string name, std::string type, std::string manufacturer, std::string mac_address,
                    std::string status, std::string status_details, std::optional<std::string> speed,
                    std::string driver_status);

// The wireless record; fields not given read "N/A".
Json wireless_record(std::string status, Json adapters = Json::array(), std::string ssid = "N/A",
                     std::string signal_strength = "N/A", std::string connection_speed = "N/A");

// The one entry that stands for a wireless adapter when the source cannot describe it.
Json placeholder_adapter(std::string name);

// Windows blocks, each guarded on its own.
void collect_windows_adapters(Json& section);
void collect_traffic_counters(Json& section);
void collect_dns(Json& section);
void collect_proxy(Json& section);
void collect_reachability(Json& section);

// The Linux blocks: /etc/resolv.conf or systemd-resolved, the proxy variables and /etc/environment, and
// a ping of the public address ("Not checked" with the reason when ping cannot run).
void collect_linux_dns(Json& section);
void collect_linux_proxy(Json& section);
void collect_linux_reachability(Json& section);

}  // namespace pexlo::engine::network_detail
