// Wi-Fi, Bluetooth and the wired adapters on Linux. The kernel tells which hardware there is and the
// state of each link (/sys/class/net, /sys/class/bluetooth, /sys/class/rfkill); a Wi-Fi link's network
// name and signal come from iw, else nmcli, and the signal alone also from /proc/net/wireless.
#include "diagnostics/components/linux/linux_checks.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sections.h"
#include "diagnostics/technical/sources.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/metrics.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::components::linux_network {

using platform::machine_path;
using platform::machine_text;

// Each name listed in one of these three folders is a candidate for one record below: an
// interface, an adapter or a radio switch. The facts about it are then read from the small files
// and links in its own folder.
constexpr std::string_view NET = "/sys/class/net";
constexpr std::string_view BLUETOOTH = "/sys/class/bluetooth";
constexpr std::string_view RFKILL = "/sys/class/rfkill";
constexpr unsigned INTERFACE_UP = 0x1;  // IFF_UP in the interface's flags
constexpr long long ETHERNET = 1;       // ARPHRD_ETHER

// The empty result keeps "no usable number" apart from a real 0, and callers choose what absence
// means: type falls back to Ethernet, error counters to 0, while speed and carrier stay empty.
std::optional<long long> number_in(std::string_view path) {
    return platform::parse_integer<long long>(machine_text(path));
}

// "0x1003" as sysfs writes an interface's flags.
std::optional<unsigned> hex_in(std::string_view path) {
    auto text = machine_text(path);
    // from_chars does not accept a "0x" prefix for base 16: it would read the 0 and stop at the x.
    // The prefix is cut first, so "0x1003" is parsed as "1003" and gives 4099. The view points
    // into text, which must stay alive until the parse is done.
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The whole text has to be a number: "0x10zz" gives nothing instead of 16, and a value too
    // large for unsigned is reported through error and gives nothing too.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The checks ask this before they list anything. Without it an unreadable /sys would look like a
// computer with no adapters, and the result would be "Not Found" where it has to be "not checked".
std::optional<Unchecked> sys_unreadable() {
    return linux_tools::sysfs_unreadable();
}

// A snapshot of one folder of /sys/class/net, taken once and not refreshed. An empty optional or
// string means that the kernel gave no usable value; the methods decide how such a gap counts.
struct Interface {
    std::string name;
    std::string folder;
    bool physical = false;  // backed by a device: not loopback, a bridge, a tunnel or another virtual link
    bool wireless = false;
    std::optional<long long> type;
    std::string operstate;
    std::optional<bool> carrier;  // the kernel refuses to tell while the interface is down
    std::optional<long long> speed_mbps;
    std::optional<unsigned> flags;
    std::string mac;
    std::string driver;
    std::string phy;  // a wireless interface's PHY ("phy0"), the name of its rfkill switch

    // Flags that could not be read count as enabled, so a gap in sysfs is not reported as a
    // disabled adapter. With flags 0x1003 the lowest bit is set and the interface is up; with
    // 0x1002 it is down.
    bool enabled() const { return !flags || (*flags & INTERFACE_UP) != 0; }
    // Drivers that do not track the operational state say "unknown"; the carrier decides then.
    bool link_up() const { return operstate == "up" || (operstate == "unknown" && carrier.value_or(false)); }
    std::string label() const { return driver.empty() ? name : fmt::format("{} ({})", name, driver); }
    // A missing type is taken as Ethernet, so an adapter is dropped only when the kernel names
    // another type. Wireless is excluded by its own flag because Wi-Fi interfaces can carry the
    // Ethernet type as well.
    bool ethernet() const { return physical && !wireless && type.value_or(ETHERNET) == ETHERNET; }
};

// Reads every interface, virtual ones included, in the order the folder listing gives. The callers
// filter afterwards, and wifi_state takes the first match, so this order decides which adapter is
// reported.
std::vector<Interface> interfaces() {
    std::vector<Interface> found;
    for (const auto& name : platform::machine_folder_names(NET)) {
        Interface i;
        i.name = name;
        i.folder = machine_path(NET, name);
        const auto at = [&](std::string_view file) { return machine_path(i.folder, file); };
        i.physical = platform::machine_path_exists(at("device"));
        // Either entry is enough: wireless/ belongs to the older wireless extensions and phy80211
        // to cfg80211 drivers, and a kernel may offer just one of them.
        i.wireless =
            platform::machine_path_exists(at("wireless")) || platform::machine_path_exists(at("phy80211"));
        i.type = number_in(at("type"));
        i.operstate = machine_text(at("operstate"));
        // Three outcomes are kept apart: 1 is a carrier, another number is none, and no number
        // leaves the field empty. The details print the last one as "not reported"; the checks
        // treat it like no carrier.
        if (const auto carrier = number_in(at("carrier"))) i.carrier = *carrier == 1;
        // The kernel can write -1 when the speed is unknown, for example without a link. Only
        // positive values are stored, so that speed_text says "speed not reported" and not "-1
        // Mbps".
        if (const auto speed = number_in(at("speed")); speed && *speed > 0) i.speed_mbps = speed;
        i.flags = hex_in(at("flags"));
        i.mac = machine_text(at("address"));
        i.driver = platform::machine_link_name(at("device/driver"));
        // This is empty for interfaces without a phy80211 link. It has to be the PHY and not the
        // interface name, because a Wi-Fi radio's rfkill switch is named "phy0" and not "wlan0".
        i.phy = platform::machine_link_name(at("phy80211"));
        found.push_back(std::move(i));
    }
    return found;
}

std::vector<Interface> wireless_interfaces() {
    auto all = interfaces();
    // erase_if keeps the order of what remains, so front() and the index stored by wifi_state
    // follow the folder listing.
    std::erase_if(all, [](const Interface& i) { return !i.wireless; });
    return all;
}

// The IPv4 addresses of an interface as the metrics facility reads them; none without the facility.
std::vector<std::string> ipv4_addresses(const std::string& name) {
    std::vector<std::string> found;
    auto* metrics = platform::host().metrics();
    // Both a host without the metrics facility and a failed query end in an empty list. The
    // addresses are an extra under a status line, so their absence changes no verdict.
    if (metrics == nullptr) return found;
    const auto addresses = metrics->net_if_addrs();
    if (!addresses) return found;
    for (const auto& [interface, list] : *addresses) {
        if (interface != name) continue;
        for (const auto& address : list) {
            // An interface can hold several IPv4 addresses, and all of them are collected; other
            // families are passed over.
            if (address.family == "IPv4") found.push_back(address.address);
        }
    }
    return found;
}

void say_addresses(const std::string& name) {
    for (const auto& address : ipv4_addresses(name)) platform::say("   IPv4 Address: " + address);
}

// --- Radio switches ---------------------------------------------------------------------------------

struct Radio {
    std::string id;    // "rfkill0"
    std::string type;  // "wlan", "bluetooth", ...
    std::string name;  // "phy0", "hci0", or a platform switch's own name
    bool soft = false;
    bool hard = false;
    // The two blocks are independent, and either one alone keeps the radio off. Clearing the soft
    // block does not help while the hard one is set.
    bool blocked() const { return soft || hard; }
};

// The type is compared with the kernel's own word, "wlan" for Wi-Fi and "bluetooth" for Bluetooth.
// A switch whose type cannot be read matches neither and is left out.
std::vector<Radio> radios(std::string_view type) {
    std::vector<Radio> found;
    for (const auto& id : platform::machine_folder_names(RFKILL)) {
        const auto folder = machine_path(RFKILL, id);
        Radio radio;
        radio.id = id;
        radio.type = machine_text(machine_path(folder, "type"));
        radio.name = machine_text(machine_path(folder, "name"));
        if (radio.type != type) continue;
        // Only the text "1" means blocked. A state that cannot be read therefore counts as not
        // blocked, and no device is called switched off without evidence.
        radio.soft = machine_text(machine_path(folder, "soft")) == "1";
        radio.hard = machine_text(machine_path(folder, "hard")) == "1";
        found.push_back(std::move(radio));
    }
    return found;
}

// The switch that keeps a device off: its own (named after it) or a platform switch of the same kind,
// which cuts every radio of that kind.
std::optional<Radio> blocking_switch(const std::vector<Radio>& switches, std::string_view device) {
    for (const auto& radio : switches) {
        const bool own = radio.name == device;
        // A name beginning with phy or hci ties the switch to a single radio. For device "phy0", a
        // blocked "phy1" is ignored, while a blocked switch with any other name counts because it
        // cuts the whole kind.
        const bool platform_wide = !radio.name.starts_with("phy") && !radio.name.starts_with("hci");
        // The first blocked match in listing order is returned, and a matching switch that is on
        // does not end the search: the radio's own switch may be open while a platform switch
        // still holds it off.
        if ((own || platform_wide) && radio.blocked()) return radio;
    }
    return std::nullopt;
}

std::string block_text(const Radio& radio) {
    // When both blocks are set, the hardware one is named, since software cannot lift it and the
    // user has to deal with it first.
    return radio.hard ? "hard-blocked by a hardware switch or key" : "soft-blocked by rfkill";
}

// --- Wi-Fi link ------------------------------------------------------------------------------------

struct WifiLink {
    std::string ssid;
    std::string bssid;
    // Filled from iw only. nmcli gives a percentage and no dBm, so this stays empty for a link
    // that came from there, and no figure is worked back from the percentage.
    std::optional<int> dbm;
    std::optional<int> percent;
    std::string rate;
};

// The signal as a quality percentage: 2 * (dBm + 100), clamped to 0..100, the mapping NetworkManager
// uses for nl80211 drivers (-50 dBm and stronger is 100 %, -100 dBm and weaker 0 %).
int percent_of_dbm(int dbm) {
    // -58 dBm gives 2 * 42 = 84 %. The clamp catches both ends: -30 dBm would give 140 and becomes
    // 100, and -110 dBm would give -20 and becomes 0.
    return std::clamp(2 * (dbm + 100), 0, 100);
}

// Cuts the number off the front of a value with a unit or a trailing dot: "-58 dBm" is parsed as
// "-58" and the "-50." of /proc/net/wireless as "-50". Without the cut the rest of the text would
// go to the integer parser too.
std::optional<int> leading_integer(std::string_view text) {
    text = probe::trim_view(text);
    std::size_t end = 0;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    while (end < text.size() && probe::is_ascii_digit(text[end])) ++end;
    return platform::parse_integer<int>(text.substr(0, end));
}

// `iw dev X link`: "Connected to {bssid} (on X)" and tab-indented "SSID: ..", "signal: -58 dBm",
// "tx bitrate: 866.7 MBit/s ..."; "Not connected." without a link.
std::optional<WifiLink> parse_iw_link(std::string_view text) {
    // The link stays empty until a "Connected to" line appears, so "Not connected." and output of
    // an unknown form both return nothing, which makes read_link turn to nmcli.
    std::optional<WifiLink> link;
    for (const auto raw : probe::split_lines(text)) {
        const auto line = probe::trim_view(raw);
        if (line.starts_with("Connected to ")) {
            link.emplace();
            // 13 is the length of "Connected to ". The address ends at the next space; if none
            // follows, find returns npos and the rest of the line is taken.
            const auto rest = line.substr(13);
            link->bssid = std::string(rest.substr(0, rest.find(' ')));
            continue;
        }
        if (!link) continue;
        // The split is at the first colon only, so a network name that holds colons itself stays
        // whole: "SSID: Cafe: upstairs" gives "Cafe: upstairs".
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = line.substr(0, colon);
        const auto value = probe::trim_view(line.substr(colon + 1));
        if (key == "SSID") {
            link->ssid = std::string(value);
        } else if (key == "signal") {
            link->dbm = leading_integer(value);
            // The percentage is set whenever dbm is, and linux_check_wifi relies on that: it looks
            // at percent alone to decide whether a signal is still missing.
            if (link->dbm) link->percent = percent_of_dbm(*link->dbm);
        } else if (key == "tx bitrate") {
            const auto words = probe::split_words(value);
            // Only the number and its unit are kept, so "866.7 MBit/s" remains and the modulation
            // details after it are dropped. With fewer than two words the rate stays empty and no
            // rate line is printed.
            if (words.size() >= 2) link->rate = fmt::format("{} {}", words[0], words[1]);
        }
    }
    return link;
}

// nmcli's terse fields, split at the colons it does not escape ("\:" inside a value).
std::vector<std::string> terse_fields(std::string_view line) {
    // The list starts with one empty field, and each unescaped colon opens another. Empty values
    // therefore keep their place: "yes::70" gives three fields, and the indices used by the caller
    // do not shift.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash makes the next character literal, whatever it is: "My\:Net" becomes "My:Net"
        // and a doubled backslash becomes one. A lone backslash at the end of the line has nothing
        // to escape and is kept as it is.
        if (line[i] == '\\' && i + 1 < line.size()) {
            fields.back().push_back(line[++i]);
        } else if (line[i] == ':') {
            fields.emplace_back();
        } else {
            fields.back().push_back(line[i]);
        }
    }
    return fields;
}

// parse_nmcli_wifi picks the fields by position, so the order after -f must not change without it.
// "--rescan no" makes nmcli list the networks it already knows instead of waiting for a new scan.
const std::vector<std::string> NMCLI_WIFI = {
    "nmcli", "-t", "-f", "ACTIVE,SSID,SIGNAL,RATE,DEVICE", "device", "wifi", "list", "--rescan", "no"};

// The active network of the interface in `nmcli -t -f ACTIVE,SSID,SIGNAL,RATE,DEVICE device wifi list`.
std::optional<WifiLink> parse_nmcli_wifi(std::string_view text, std::string_view interface) {
    for (const auto line : probe::split_lines(text)) {
        const auto fields = terse_fields(line);
        // The size is tested first because the later conditions index up to field 4. Comparing the
        // device keeps the active network of a second Wi-Fi adapter from being reported for this
        // one.
        if (fields.size() < 5 || fields[0] != "yes" || fields[4] != interface) continue;
        WifiLink link;
        link.ssid = fields[1];
        // nmcli already reports the signal as a percentage, so it is only clamped and not passed
        // through percent_of_dbm.
        if (const auto signal = platform::parse_integer<int>(fields[2]))
            link.percent = std::clamp(*signal, 0, 100);
        link.rate = fields[3];
        return link;
    }
    return std::nullopt;
}

// The signal level of an interface in /proc/net/wireless ("wlp0s20f3: 0000   60.  -50.  -256 ...").
std::optional<int> proc_signal_dbm(std::string_view interface) {
    const auto text = platform::machine_text("/proc/net/wireless");
    for (const auto line : probe::split_lines(text)) {
        const auto words = probe::split_words(line);
        // The two heading lines of the file drop out here, as their first word is not the
        // interface name followed by a colon. The colon also keeps "wlan1" from matching "wlan10".
        if (words.size() < 4 || words[0] != std::string(interface) + ":") continue;
        // The words are the interface, the status, the link quality and then the level, so index 3
        // is the level: the sample line above gives -50.
        const auto level = leading_integer(words[3]);
        // The kernel writes a level in dBm as a negative number; a driver that measures in its own units
        // writes a positive one, which says nothing in dBm.
        if (!level || *level >= 0) return std::nullopt;
        return level;
    }
    return std::nullopt;
}

// One of the two is set on every return of read_link: a link without a reason, or a reason without
// a link. linux_check_wifi dereferences unchecked on the strength of this.
struct LinkRead {
    std::optional<WifiLink> link;
    std::optional<Unchecked> unchecked;  // why neither tool could tell the network
};

// iw first (the kernel's own answer, in dBm); nmcli when iw is missing or fails.
LinkRead read_link(const Interface& interface) {
    LinkRead read;
    const auto iw = linux_tools::run_tool({"iw", "dev", interface.name, "link"}, "iw");
    // The exit code is tested before the output is parsed, so an error message is not read as a
    // link. A clean exit that shows no link also moves on to nmcli.
    if (iw.done && iw.done->exit_code == 0) {
        read.link = parse_iw_link(iw.done->out);
        if (read.link) return read;
    }
    const auto nmcli = linux_tools::run_tool(NMCLI_WIFI, "network-manager");
    if (nmcli.done && nmcli.done->exit_code == 0) {
        read.link = parse_nmcli_wifi(nmcli.done->out, interface.name);
        if (read.link) return read;
    }
    // When both tools fail to name the network, the reason given is that of iw, the preferred
    // source; a failure of nmcli is not mentioned. The three branches cover every way iw can end
    // without a link, so a reason is always set.
    if (!iw.done) {
        read.unchecked = iw.unchecked;
    } else if (iw.done->exit_code != 0) {
        // The error stream is quoted if it holds anything, else the normal output, so that a
        // message is found on whichever stream the tool used.
        read.unchecked =
            Unchecked{fmt::format("iw could not read the link of {}: {}", interface.name,
                                  probe::trim(iw.done->err.empty() ? iw.done->out : iw.done->err)),
                      "Run `iw dev " + interface.name + " link` to see why"};
    } else {
        read.unchecked =
            Unchecked{"iw reports no link on " + interface.name + " although the kernel reports it up",
                      "Run the check again"};
    }
    return read;
}

// The fields follow from each other: with unchecked set the rest stays empty, and blocked is
// looked up only when no adapter has a link. connected is an index into adapters, so it stays
// valid when the whole state is moved or copied.
struct WifiState {
    std::optional<Unchecked> unchecked;
    std::vector<Interface> adapters;
    std::optional<std::size_t> connected;  // the first adapter with a link
    std::optional<Radio> blocked;          // the switch that keeps the first adapter off
};

WifiState wifi_state() {
    WifiState state;
    state.unchecked = sys_unreadable();
    if (state.unchecked) return state;
    state.adapters = wireless_interfaces();
    for (std::size_t i = 0; i < state.adapters.size(); ++i) {
        // The first adapter with a link wins and the switches are not read at all. A blocked
        // second adapter therefore does not disturb a working connection.
        if (state.adapters[i].link_up()) {
            state.connected = i;
            return state;
        }
    }
    // The empty test guards front(). Only the first adapter's switch is looked up, which matches
    // linux_check_wifi, where the first adapter is the one named when nothing is connected.
    if (!state.adapters.empty()) state.blocked = blocking_switch(radios("wlan"), state.adapters.front().phy);
    return state;
}

std::string network_name(const WifiLink& link) {
    // An empty name also occurs when iw reports a connection without an SSID line. The placeholder
    // keeps the network line from ending in nothing.
    return link.ssid.empty() ? std::string("(hidden network)") : link.ssid;
}

std::string wifi_off_advice(const Radio& radio) {
    // rfkill lifts only the soft block, so the command is offered only when no hardware switch is
    // involved.
    return radio.hard ? "Turn Wi-Fi on with the wireless switch or key of this computer"
                      : "Turn Wi-Fi on: rfkill unblock wifi (or nmcli radio wifi on)";
}

// --- Bluetooth -------------------------------------------------------------------------------------

struct BluetoothAdapter {
    std::string name;  // "hci0"
    std::string driver;
    std::optional<Radio> blocked;
    std::string label() const { return driver.empty() ? name : fmt::format("{} ({})", name, driver); }
};

std::vector<BluetoothAdapter> bluetooth_adapters() {
    std::vector<BluetoothAdapter> found;
    // The switches are read once and matched against every adapter, so all of them are judged by
    // the same reading.
    const auto switches = radios("bluetooth");
    for (const auto& name : platform::machine_folder_names(BLUETOOTH)) {
        // Connections appear beside the adapters as "hci0:12"; only the adapters count.
        if (!name.starts_with("hci") || name.find(':') != std::string::npos) continue;
        BluetoothAdapter adapter;
        adapter.name = name;
        adapter.driver = platform::machine_link_name(machine_path(BLUETOOTH, name) + "/device/driver");
        // A Bluetooth switch carries the adapter's own name, such as "hci0", so the name can be
        // compared directly; Wi-Fi has to go through the PHY.
        adapter.blocked = blocking_switch(switches, name);
        found.push_back(std::move(adapter));
    }
    return found;
}

// Judges all adapters together and is shared by the full and the quick check. advice is written
// only when something is wrong and left as it was for "OK", so callers pass in an empty string.
Verdict bluetooth_verdict(const std::vector<BluetoothAdapter>& adapters, std::string& advice) {
    if (adapters.empty()) {
        advice = "No Bluetooth hardware detected";
        return {"Not Found", "No Bluetooth adapter in /sys/class/bluetooth"};
    }
    const auto working =
        std::count_if(adapters.begin(), adapters.end(), [](const auto& a) { return !a.blocked; });
    // One usable adapter is enough for "OK", and only usable ones are counted: with two adapters,
    // one of them switched off, the text is "Found 1 device(s)".
    if (working > 0) return {"OK", fmt::format("Found {} device(s)", working)};
    // From here on every adapter is blocked, which is what makes dereferencing first.blocked valid
    // in the lines below.
    const auto& first = adapters.front();
    advice = first.blocked->hard ? "Turn Bluetooth on with the wireless switch or key of this computer"
                                 : "Turn Bluetooth on: rfkill unblock bluetooth";
    return {"Warning", fmt::format("{} is switched off ({})", first.label(), block_text(*first.blocked))};
}

// --- Wired adapters --------------------------------------------------------------------------------

std::string speed_text(const Interface& adapter) {
    if (!adapter.speed_mbps) return "speed not reported";
    const auto mbps = *adapter.speed_mbps;
    // 100 is shown as "100 Mbps", 1000 as "1 Gbps" and 2500 as "2.5 Gbps". Whole multiples of 1000
    // are handled apart so that they appear without ".0".
    if (mbps < 1000) return fmt::format("{} Mbps", mbps);
    if (mbps % 1000 == 0) return fmt::format("{} Gbps", mbps / 1000);
    return fmt::format("{:.1f} Gbps", static_cast<double>(mbps) / 1000);
}

// Reads the interfaces afresh on each call. The wired checks use it to tell an unused port from a
// lost connection.
bool wireless_link_up() {
    const auto adapters = wireless_interfaces();
    return std::any_of(adapters.begin(), adapters.end(), [](const Interface& i) { return i.link_up(); });
}

std::vector<Interface> ethernet_adapters() {
    auto all = interfaces();
    std::erase_if(all, [](const Interface& i) { return !i.ethernet(); });
    return all;
}

}  // namespace pexlo::components::linux_network

namespace pexlo::components {

// Prints one status line from the kernel's state and then indented facts about the link. The
// status never depends on iw or nmcli: without them the connection is still reported, and only the
// network name becomes "not checked".
void linux_check_wifi() {
    using namespace linux_network;
    const auto state = wifi_state();
    if (state.unchecked) {
        print_not_checked("WiFi", *state.unchecked);
        return;
    }
    if (state.adapters.empty()) {
        print_status(
            "WiFi", "Not Found", "No Wi-Fi adapter in /sys/class/net",
            "This computer has no Wi-Fi adapter, or its driver is not loaded (see lspci, lsusb and dmesg)");
        return;
    }
    if (!state.connected) {
        // adapters is known not to be empty here, so front() is valid, and it is the same adapter
        // whose switch wifi_state looked up.
        const auto& adapter = state.adapters.front();
        if (state.blocked) {
            print_status(
                "WiFi", "Disconnected",
                fmt::format("{}: Wi-Fi is switched off ({})", adapter.label(), block_text(*state.blocked)),
                wifi_off_advice(*state.blocked));
        } else {
            print_status("WiFi", "Disconnected", adapter.label() + " is not connected",
                         "Connect to a wireless network (nmcli device wifi connect <network name>)");
        }
        return;
    }
    const auto& adapter = state.adapters[*state.connected];
    // The status is printed before read_link, which runs external programs and may wait for their
    // timeouts.
    print_status("WiFi", "Connected", adapter.label());
    const auto read = read_link(adapter);
    std::optional<int> dbm = read.link ? read.link->dbm : std::nullopt;
    std::optional<int> percent = read.link ? read.link->percent : std::nullopt;
    // The kernel's table is asked only when neither tool gave a percentage. dbm and percent are
    // then both taken from that one reading, so the two printed figures agree.
    if (!percent) {
        dbm = proc_signal_dbm(adapter.name);
        if (dbm) percent = percent_of_dbm(*dbm);
    }
    if (read.link) platform::say("   Network: " + network_name(*read.link));
    if (percent) platform::say(fmt::format("   Signal: {}%", *percent));
    if (dbm) platform::say(fmt::format("   Signal Level: {} dBm", *dbm));
    if (read.link && !read.link->bssid.empty()) platform::say("   Access Point: " + read.link->bssid);
    if (read.link && !read.link->rate.empty()) platform::say("   Transmit Rate: " + read.link->rate);
    say_addresses(adapter.name);
    // The missing name gets a status line of its own, and the "Connected" printed above stands.
    if (!read.link) print_not_checked("WiFi Network", *read.unchecked);
}

// Takes the same state and the same link reading as the full check, but leaves out the
// /proc/net/wireless fallback: a link without a percentage is shown by its name alone.
Verdict linux_quick_wifi() {
    using namespace linux_network;
    const auto state = wifi_state();
    if (state.unchecked) return {not_checked(state.unchecked->reason), state.unchecked->advice};
    if (state.adapters.empty()) return {"Not Found", "No Wi-Fi adapter found"};
    if (!state.connected) {
        if (state.blocked)
            return {"Disconnected", "Wi-Fi is switched off (" + block_text(*state.blocked) + ")"};
        return {"Disconnected", "Not connected to any network"};
    }
    const auto& adapter = state.adapters[*state.connected];
    const auto read = read_link(adapter);
    if (!read.link) return {"Connected", adapter.name + " is connected; the network name is not checked"};
    auto details = "Network: " + network_name(*read.link);
    if (read.link->percent) details += fmt::format(", Signal: {}%", *read.link->percent);
    return {"Connected", details};
}

void linux_check_bluetooth() {
    using namespace linux_network;
    if (const auto unchecked = sys_unreadable()) {
        print_not_checked("Bluetooth", *unchecked);
        return;
    }
    const auto adapters = bluetooth_adapters();
    std::string advice;
    const auto [status, details] = bluetooth_verdict(adapters, advice);
    print_status("Bluetooth", status, details, advice);
    // Lists each adapter with its own state, because the status above may say "OK" while one of
    // several adapters is switched off. With no adapters the loop prints nothing.
    for (const auto& adapter : adapters) {
        platform::say(
            fmt::format("   {}: {}", adapter.label(),
                        adapter.blocked ? "switched off (" + block_text(*adapter.blocked) + ")" : "on"));
    }
}

Verdict linux_quick_bluetooth() {
    using namespace linux_network;
    if (const auto unchecked = sys_unreadable()) return {not_checked(unchecked->reason), unchecked->advice};
    // bluetooth_verdict needs somewhere to put its advice; a quick verdict has no room for it, so
    // it is dropped.
    std::string advice;
    return bluetooth_verdict(bluetooth_adapters(), advice);
}

// Gives every wired adapter its own status line, where linux_quick_network condenses them into
// one. The order of the tests matters, since each branch relies on the earlier ones having failed.
void linux_check_network_adapter() {
    using namespace linux_network;
    if (const auto unchecked = sys_unreadable()) {
        print_not_checked("Network Adapter", *unchecked);
        return;
    }
    const auto adapters = ethernet_adapters();
    if (adapters.empty()) {
        print_status("Network Adapter", "Not Present", "No wired Ethernet adapter present on this system",
                     "Use Wi-Fi, or a USB/Thunderbolt Ethernet adapter for a wired connection");
        return;
    }
    // Read once before the loop, so that every adapter is judged against the same Wi-Fi state.
    const bool wifi_up = wireless_link_up();
    for (const auto& adapter : adapters) {
        const auto label = adapter.label();
        // This comes first because an interface that is down reports no carrier; tested later, it
        // would be called unplugged and the user sent to look at the cable.
        if (!adapter.enabled()) {
            print_status("Network Adapter", "Disabled", label + " - Adapter disabled",
                         fmt::format("Bring it up: sudo ip link set {} up (or nmcli device connect {})",
                                     adapter.name, adapter.name));
        } else if (adapter.link_up()) {
            print_status("Network Adapter", "Connected", fmt::format("{} - {}", label, speed_text(adapter)));
            if (!adapter.mac.empty()) platform::say("   MAC Address: " + adapter.mac);
            say_addresses(adapter.name);
        } else if (!adapter.carrier.value_or(false) && wifi_up) {
            // An unplugged port beside a working wireless link is unused, not broken.
            print_status("Network Adapter", "Not In Use", label + " - Cable unplugged; Wi-Fi is connected");
        } else if (!adapter.carrier.value_or(false)) {
            print_status("Network Adapter", "Disconnected", label + " - Cable unplugged",
                         "Check network cable connection (ip link show " + adapter.name +
                             " tells when the link is up)");
        } else {
            // What remains is an enabled adapter that has a carrier but is not up, for instance
            // one that is "dormant". The kernel's own word is shown, as the cable is not the
            // cause.
            print_status("Network Adapter", "Warning", label + " - Status: " + adapter.operstate,
                         "See `ip link show " + adapter.name + "` and dmesg for the driver's messages");
        }
        // The counters are printed whatever the status was, and a missing one counts as 0, so
        // healthy adapters and those without statistics add no line.
        const auto rx = number_in(adapter.folder + "/statistics/rx_errors").value_or(0);
        const auto tx = number_in(adapter.folder + "/statistics/tx_errors").value_or(0);
        if (rx > 0 || tx > 0) platform::say(fmt::format("   Errors: {} received, {} sent", rx, tx));
    }
}

// Reduces all wired adapters to one verdict, the best state first: a single working adapter gives
// "Connected" even if others are unplugged or disabled.
Verdict linux_quick_network() {
    using namespace linux_network;
    if (const auto unchecked = sys_unreadable()) return {not_checked(unchecked->reason), unchecked->advice};
    const auto adapters = ethernet_adapters();
    if (adapters.empty()) return {"Not Present", "No wired Ethernet adapter present"};
    const auto any = [&](auto predicate) { return std::any_of(adapters.begin(), adapters.end(), predicate); };
    if (any([](const Interface& a) { return a.enabled() && a.link_up(); }))
        return {"Connected", "Ethernet connection active"};
    // Only enabled adapters count as unplugged, as a disabled one has no carrier to report. With
    // one port unplugged, another disabled and no Wi-Fi, the verdict is "Disconnected" and not
    // "Disabled".
    const bool unplugged = any([](const Interface& a) { return a.enabled() && !a.carrier.value_or(false); });
    if (unplugged && wireless_link_up()) return {"Not In Use", "Cable unplugged; Wi-Fi is connected"};
    if (unplugged) return {"Disconnected", "Cable unplugged"};
    if (any([](const Interface& a) { return !a.enabled(); }))
        return {"Disabled", "Ethernet adapter disabled"};
    // Reached only when every adapter is enabled and has a carrier, yet none is up. All their
    // states are listed, since no single one explains the situation.
    std::vector<std::string> states;
    for (const auto& a : adapters) states.push_back(a.name + " " + a.operstate);
    return {"Warning", fmt::format("Ethernet status: {}", fmt::join(states, ", "))};
}

}  // namespace pexlo::components

namespace pexlo::technical::linux_net_sections {

using components::linux_network::Interface;

void interface_lines(Details& details, const Interface& i) {
    details.add("Interface: " + i.name);
    // Wireless is tested before physical because a Wi-Fi card is normally backed by a device too
    // and would otherwise be called wired.
    details.add(std::string("  Kind: ") +
                (i.wireless   ? "wireless"
                 : i.physical ? "wired"
                              : "virtual") +
                (i.type ? fmt::format(" (type {})", *i.type) : std::string()));
    details.add("  Operational State: " + (i.operstate.empty() ? std::string("unreadable") : i.operstate));
    details.add("  Enabled (IFF_UP): " + std::string(i.enabled() ? "yes" : "no"));
    // The inner test tells 1 from 0, and the outer one keeps a kernel that gave no answer apart
    // from a carrier that is absent.
    details.add("  Carrier: " + std::string(i.carrier ? (*i.carrier ? "1" : "0") : "not reported"));
    if (i.speed_mbps) details.add(fmt::format("  Speed: {} Mb/s", *i.speed_mbps));
    if (!i.mac.empty()) details.add("  MAC Address: " + i.mac);
    if (!i.driver.empty()) details.add("  Driver: " + i.driver);
    if (!i.phy.empty()) details.add("  PHY: " + i.phy);
    for (const auto& address : components::linux_network::ipv4_addresses(i.name))
        details.add("  IPv4 Address: " + address);
}

void statistics_lines(Details& details, const Interface& i) {
    for (const char* counter : {"rx_bytes", "tx_bytes", "rx_packets", "tx_packets", "rx_errors", "tx_errors",
                                "rx_dropped", "tx_dropped"}) {
        // The counters are passed on as text, so no number range limits them, and one that cannot
        // be read leaves out its line instead of showing a false 0.
        const auto value = platform::machine_text(i.folder + "/statistics/" + counter);
        if (!value.empty()) details.add(fmt::format("  {}: {}", counter, value));
    }
}

void rfkill_lines(Details& details, std::string_view type) {
    const auto switches = components::linux_network::radios(type);
    if (switches.empty()) details.add(fmt::format("No {} switch in /sys/class/rfkill", type));
    for (const auto& radio : switches) {
        details.add(fmt::format("{}: {} ({}), soft blocked: {}, hard blocked: {}", radio.id, radio.name,
                                radio.type, radio.soft ? "yes" : "no", radio.hard ? "yes" : "no"));
    }
}

// A tool's output under a heading; a tool that did not run says why.
void tool_section(Details& details, const std::string& heading, std::vector<std::string> args,
                  std::string_view package) {
    details.blank();
    details.add("=== " + heading + " ===");
    // The output is kept even when the tool fails, with the exit code above it, because a failure
    // message is itself of use in the details. Only a tool that did not finish has its reason
    // printed in place of output.
    const auto run = components::linux_tools::run_tool(std::move(args), package);
    if (!run.done) {
        details.add("Not checked: " + run.unchecked.reason);
        return;
    }
    // Both streams are shown, the error text after the normal output, so a message appears
    // whichever stream the tool wrote it to.
    const auto out = probe::trim(run.done->out + run.done->err);
    if (run.done->exit_code != 0) details.add(fmt::format("(exit code {})", run.done->exit_code));
    details.add(out.empty() ? std::string("(no output)") : out);
}

// Writes the reason itself, so a caller only has to return on false; its heading is already
// printed, and the reason stands beneath it.
bool sys_readable(Details& details) {
    if (const auto unchecked = components::linux_network::sys_unreadable()) {
        details.add("Not checked: " + unchecked->reason);
        return false;
    }
    return true;
}

}  // namespace pexlo::technical::linux_net_sections

namespace pexlo::technical {

// Gathers the raw sources behind the Wi-Fi check, for every wireless interface and not just the
// connected one. The tools come last, so the kernel's facts are in place before any of them runs.
void linux_wifi_details(Details& details) {
    using namespace linux_net_sections;
    details.add("=== Linux Wi-Fi Interfaces (/sys/class/net) ===");
    if (!sys_readable(details)) return;
    const auto adapters = components::linux_network::wireless_interfaces();
    if (adapters.empty()) details.add("No wireless interface (no wireless/ or phy80211 in /sys/class/net/*)");
    for (const auto& adapter : adapters) {
        interface_lines(details, adapter);
        statistics_lines(details, adapter);
    }
    details.blank();
    details.add("=== /proc/net/wireless ===");
    // Read with its status, unlike the lookups above, because the details should say why the file
    // is not available.
    const auto wireless = platform::read_machine_file("/proc/net/wireless");
    details.add(wireless.ok() ? probe::trim(wireless.text) : "Not available: " + wireless.error_text);
    details.blank();
    details.add("=== Wi-Fi Radio Switches (/sys/class/rfkill) ===");
    rfkill_lines(details, "wlan");
    for (const auto& adapter : adapters) {
        tool_section(details, "iw dev " + adapter.name + " link", {"iw", "dev", adapter.name, "link"}, "iw");
    }
    // nmcli lists the networks of all devices in one run, so it is asked once, while iw is asked
    // per interface. Without an adapter neither tool is started.
    if (!adapters.empty()) {
        tool_section(details, "nmcli device wifi list", components::linux_network::NMCLI_WIFI,
                     "network-manager");
    }
}

void linux_bluetooth_details(Details& details) {
    using namespace linux_net_sections;
    details.add("=== Linux Bluetooth Adapters (/sys/class/bluetooth) ===");
    if (!sys_readable(details)) return;
    const auto adapters = components::linux_network::bluetooth_adapters();
    if (adapters.empty()) details.add("No Bluetooth adapter in /sys/class/bluetooth");
    for (const auto& adapter : adapters) {
        details.add("Adapter: " + adapter.name);
        details.add("  Driver: " + (adapter.driver.empty() ? std::string("unknown") : adapter.driver));
        const auto device = platform::machine_link(
            platform::machine_path(components::linux_network::BLUETOOTH, adapter.name) + "/device");
        // The target of the link shows which device the adapter sits on; where the link cannot be
        // read, the line is left out.
        if (device) details.add("  Device: " + *device);
        details.add("  State: " +
                    (adapter.blocked
                         ? "switched off (" + components::linux_network::block_text(*adapter.blocked) + ")"
                         : std::string("on")));
    }
    details.blank();
    details.add("=== Bluetooth Radio Switches (/sys/class/rfkill) ===");
    rfkill_lines(details, "bluetooth");
}

void linux_network_details(Details& details) {
    using namespace linux_net_sections;
    details.add("=== Linux Network Interfaces (/sys/class/net) ===");
    if (!sys_readable(details)) return;
    const auto all = components::linux_network::interfaces();
    if (all.empty()) details.add("No interface in /sys/class/net");
    for (const auto& i : all) {
        interface_lines(details, i);
        // Virtual links such as loopback and bridges are listed too, but without their counters.
        if (i.physical) statistics_lines(details, i);
        details.blank();
    }
    const auto name = metrics_name();
    // These totals come from the metrics facility and not from sysfs, and they cover the machine
    // as a whole, so they need not match the counters of any one interface above.
    group(details, name + " Error: ", [&] {
        details.add("=== Network Statistics (" + name + ") ===");
        const auto counters = required(metrics().net_io_counters());
        details.add(fmt::format("Bytes Sent: {}", counters.bytes_sent));
        details.add(fmt::format("Bytes Received: {}", counters.bytes_recv));
        details.add(fmt::format("Errors In: {}, Errors Out: {}", counters.errin, counters.errout));
        details.add(fmt::format("Dropped In: {}, Dropped Out: {}", counters.dropin, counters.dropout));
    });
}

}  // namespace pexlo::technical
