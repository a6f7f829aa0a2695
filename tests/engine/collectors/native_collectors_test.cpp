// The collectors on the machine the tests run on (Linux): real commands, real procfs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/advice.h"
#include "engine/collectors/collectors.h"
#include "engine/collectors/hardware_diagnostics.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/capabilities.h"
#include "probe/text.h"

namespace pexlo::engine {
namespace {

using namespace std::chrono_literals;
using ::testing::MatchesRegex;

// SetUp skips the test on other systems before its body runs, so no test below needs a platform
// check of its own. A skip is reported as such and is not a failure.
class NativeCollectors : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!probe::IS_LINUX()) GTEST_SKIP() << "the native collectors are checked on Linux";
    }
    // Exists from before SetUp until after the test body, so it covers the collector calls of the
    // whole test. ValuesMatchWhatTheMachineSays searches its text for the message about a missing
    // ip.
    platform::OutputCapture quiet_;
};

// Checks only the form of the values, so it holds on differing machines. rfind(prefix, 0) can
// match at position 0 alone, which makes it a starts-with test: "Linux 6.1" gives 0, while "GNU
// Linux" gives npos.
TEST_F(NativeCollectors, SystemInformation) {
    const auto s = get_system_info();
    EXPECT_EQ(s["os_version"].get<std::string>().rfind("Linux ", 0), 0u);
    EXPECT_NE(s["build_number"], "N/A");
    EXPECT_NE(s["processor"], "N/A");
    EXPECT_NE(s["total_memory"], "N/A");
    EXPECT_EQ(s["uptime"].get<std::string>().rfind("up ", 0), 0u);
    EXPECT_NE(s["timezone"], "N/A");
    EXPECT_FALSE(s["computer_name"].get<std::string>().empty());
}

// What this machine says about itself, read beside the collectors with the tools a user would use.
std::string machine_says(const std::vector<std::string>& argv) {
    auto request = platform::ProcessRequest::args(argv);
    request.decoding = platform::Decoding::Utf8;
    // Fixes the language of the output, so that the comparisons do not depend on the locale of
    // whoever runs the tests.
    request.environment = {{"LC_ALL", "C"}};
    const auto result = platform::host().run(request);
    // A failed command and one that printed nothing both come back as an empty string. Callers
    // that must tell them apart need a second question, as ip_installed asks for ip.
    return result.succeeded() ? probe::trim(result.out) : std::string();
}

// A file's trimmed text, or why there is none ("No such file or directory", "Permission denied").
std::pair<std::string, std::string> file_or_reason(const std::filesystem::path& path) {
    std::ifstream in(path);
    // errno has to be read directly after the failed open, since a later library call may
    // overwrite it. A file that opens but is empty returns two empty strings, so an empty first
    // part alone does not prove an error.
    if (!in) return {"", std::strerror(errno)};
    std::stringstream text;
    text << in.rdbuf();
    return {probe::trim(text.str()), ""};
}

// Asks only whether the process could be started. An ip that starts and then exits with an error
// still counts as installed.
bool ip_installed() {
    return platform::host().run(platform::ProcessRequest::args({"ip", "-V"})).status !=
           platform::ProcessStatus::StartFailed;
}

// The adapters as "ip -j addr show" lists them: name, state, and the address of Ethernet links.
Json links_of_ip(const Json& links) {
    Json expected = Json::array();
    for (const auto& link : links) {
        const auto flags = link.value("flags", Json::array());
        // Loopback is left out here and in links_of_sysfs, because the collector does not list it
        // as an adapter either.
        if (std::find(flags.begin(), flags.end(), "LOOPBACK") != flags.end()) continue;
        // UP is the administrative flag and is matched as a whole array element. A link with flags
        // ["NO-CARRIER","UP"] is therefore "Up", and LOWER_UP by itself would not count.
        const bool up = std::find(flags.begin(), flags.end(), "UP") != flags.end();
        Json entry = {{"name", link["ifname"]}, {"status", up ? "Up" : "Down"}};
        // Other link types get no mac_address key at all, rather than a placeholder. The reduced
        // records in ValuesMatchWhatTheMachineSays leave the key out in the same way, and the
        // comparison needs both sides to agree.
        if (link.value("link_type", std::string()) == "ether") entry["mac_address"] = link["address"];
        expected.push_back(entry);
    }
    return expected;
}

// The same from the kernel's own files: the interface flags (IFF_UP 0x1, IFF_LOOPBACK 0x8) and the
// hardware type (1 is Ethernet), in index order.
Json links_of_sysfs() {
    // The index is kept beside each entry because a directory iterator promises no order, while
    // the final comparison is between arrays and so depends on order.
    std::vector<std::pair<long, Json>> links;
    std::error_code error;
    // With the error_code overloads a missing directory or a failed step ends the loop instead of
    // throwing, which leaves the list as far as it got.
    for (std::filesystem::directory_iterator it("/sys/class/net", error), end; !error && it != end;
         it.increment(error)) {
        const auto folder = it->path();
        // Base 16 accepts the "0x" prefix the kernel writes: "0x1003" becomes 4099, where bit 0x1
        // is set (up) and bit 0x8 is clear (not loopback). If the file cannot be read the text is
        // empty and stoul throws, which fails the test.
        const auto flags = std::stoul(file_or_reason(folder / "flags").first, nullptr, 16);
        if (flags & 0x8) continue;
        Json entry = {{"name", folder.filename().string()}, {"status", flags & 0x1 ? "Up" : "Down"}};
        if (file_or_reason(folder / "type").first == "1")
            entry["mac_address"] = file_or_reason(folder / "address").first;
        // Converted to a number so that index 10 sorts after 9; as text it would come first.
        links.emplace_back(std::stol(file_or_reason(folder / "ifindex").first), entry);
    }
    // Compares the index alone, so the JSON entries never take part in the ordering.
    std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json expected = Json::array();
    for (const auto& [index, entry] : links) expected.push_back(entry);
    return expected;
}

// Takes the four collector blocks first and then asks the machine for the same facts by another
// route. The values read are also printed next to their source, so a failure on an unfamiliar
// machine can be understood from the log.
TEST_F(NativeCollectors, ValuesMatchWhatTheMachineSays) {
    const auto system = get_system_info();
    const auto network = get_network_info();
    const auto security = get_security_info();
    const auto hardware = get_hardware_info();

    // The kernel release is the build number.
    const auto release = machine_says({"uname", "-r"});
    // Stops here if uname gave nothing, because the comparisons below would then be made against
    // an empty release.
    ASSERT_FALSE(release.empty());
    std::cout << "build_number: " << system["build_number"] << "  (uname -r: " << release << ")\n";
    EXPECT_EQ(system["build_number"], release);
    EXPECT_EQ(system["os_version"], "Linux " + release);

    // One memory figure, MemTotal, on both tabs.
    const auto [meminfo, meminfo_missing] = file_or_reason("/proc/meminfo");
    std::uint64_t total = 0;
    std::istringstream lines(meminfo);
    // Reads word by word, not line by line. Once the word "MemTotal:" is found, the next word is
    // its number, and the loop ends before another field can overwrite it.
    for (std::string key; lines >> key;) {
        if (key == "MemTotal:") {
            lines >> total;
            break;
        }
    }
    // A total of zero means the file was unreadable or had no such line; the message then carries
    // the reason for a failed open.
    ASSERT_GT(total, 0u) << meminfo_missing;
    // The kernel's kB here are units of 1024 bytes. For example 16777216 kB * 1024 / 1073741824 is
    // 16.0, which is expected as "16.0 GB".
    const double gib = static_cast<double>(total * 1024) / 1073741824.0;
    std::cout << "total_memory: " << system["total_memory"] << ", ram: " << hardware["ram"]
              << "  (MemTotal: " << total << " kB)\n";
    EXPECT_EQ(system["total_memory"], fmt::format("{:.1f} GB", gib));
    EXPECT_EQ(hardware["ram"], system["total_memory"]);

    // Identity: the firmware tables as sysfs shows them, else N/A because this user cannot read them
    // (unless dmidecode may run without a password).
    struct Identity {
        // The name of the row in the system block, the file below /sys/class/dmi/id, and the word
        // dmidecode -s takes for the same fact.
        const char* key;
        const char* file;
        const char* dmidecode_keyword;
    };
    for (const auto& id : {Identity{"manufacturer", "sys_vendor", "system-manufacturer"},
                           Identity{"model", "product_name", "system-product-name"},
                           Identity{"serial_number", "product_serial", "system-serial-number"},
                           Identity{"bios_version", "bios_version", "bios-version"},
                           Identity{"bios_manufacturer", "bios_vendor", "bios-vendor"}}) {
        const auto [value, reason] = file_or_reason(std::filesystem::path("/sys/class/dmi/id") / id.file);
        const auto shown = system[id.key].get<std::string>();
        std::cout << id.key << ": " << shown << "  (/sys/class/dmi/id/" << id.file << ": "
                  << (value.empty() ? reason : value) << ")\n";
        // When the file is readable, the row must show its text or the fixed phrase. The test does
        // not decide which firmware texts deserve the phrase.
        if (!value.empty()) {
            EXPECT_TRUE(shown == value || shown == "Not set by manufacturer") << id.key << ": " << shown;
        } else {
            // sudo -n fails instead of asking for a password, so the test cannot hang on a prompt.
            // The || also means that sudo is started only when the row shows something other than
            // "N/A".
            EXPECT_TRUE(shown == "N/A" ||
                        shown == machine_says({"sudo", "-n", "dmidecode", "-s", id.dmidecode_keyword}))
                << id.key << ": " << shown << " although /sys/class/dmi/id/" << id.file << ": " << reason;
        }
    }

    // Adapters: every link but the loopback one, with its state, and the hardware address of every
    // Ethernet link; as "ip -j addr" lists them, else (no iproute2) as /sys/class/net shows them.
    const auto listing = machine_says({"ip", "-j", "addr", "show"});
    // Testing for an empty listing first also keeps Json::parse away from empty text, on which it
    // would throw.
    const auto expected = listing.empty() ? links_of_sysfs() : links_of_ip(Json::parse(listing));
    std::cout << "adapters compared with " << (listing.empty() ? "/sys/class/net (ip -j addr printed nothing)"
                                                              : "ip -j addr show")
              << "\n";
    // The message is required only if ip could not start. An ip that runs but prints nothing for
    // these arguments also leads to the sysfs comparison, without this demand.
    if (listing.empty() && !ip_installed()) {
        EXPECT_NE(quiet_.text().find("ip is not installed"), std::string::npos) << quiet_.text();
    }
    // Cuts the collector's records down to the fields that the expected list has. The order stays
    // as collected, so a wrong order fails the comparison too.
    Json shown = Json::array();
    for (const auto& adapter : network["network_adapters"]) {
        Json entry = {{"name", adapter["name"]}, {"status", adapter["status"]}};
        // An adapter of type "Other" stands for a link that is not Ethernet, whose expected entry
        // has no address key. WiFi links are Ethernet links to the kernel and keep theirs.
        if (adapter["type"] != "Other") entry["mac_address"] = adapter["mac_address"];
        shown.push_back(entry);
    }
    EXPECT_EQ(shown, expected);
    std::cout << "network_adapters: " << shown.dump() << "\n";
    // Traffic goes on between two readings, so only the form is checked, for example "12.34 GB".
    // The pattern has to match the whole text, and a missing field becomes an empty string that
    // does not match.
    EXPECT_THAT(network["network_statistics"].value("bytes_received", std::string()),
                MatchesRegex("[0-9]+\\.[0-9][0-9] GB"));

    // Graphics: the cards of /sys/class/drm, or "None detected" when the kernel shows none.
    std::size_t cards = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/sys/class/drm", error), end; !error && it != end;
         it.increment(error)) {
        const auto name = it->path().filename().string();
        // Counts card0 but not its connectors, such as card0-HDMI-A-1, which the hyphen gives
        // away. Render nodes such as renderD128 fail the prefix.
        if (name.starts_with("card") && name.find('-') == std::string::npos) ++cards;
    }
    std::cout << "gpu: " << hardware["gpu"] << ", gpus: " << hardware["gpus"].dump() << "  (/sys/class/drm: "
              << cards << " card(s))\n";
    EXPECT_EQ(hardware["gpus"].size(), cards);
    if (cards == 0) {
        EXPECT_EQ(hardware["gpu"], "None detected");
    }

    // The firewall row names what it looked at.
    const auto firewall = security["firewall"];
    std::cout << "firewall: " << firewall.dump() << "\n";
    const auto firewall_details = firewall["details"].get<std::string>();
    // Which branch applies depends on the machine and on the user's rights. "Not checked" is
    // accepted only with a reason for each of the four tools, in this order.
    if (firewall["status"] == "Not checked") {
        EXPECT_THAT(firewall_details,
                    MatchesRegex("Could not read the firewall: ufw.*; firewall-cmd.*; nft.*; iptables.*"));
    } else if (firewall["status"] == "Disabled") {
        EXPECT_THAT(firewall_details, MatchesRegex("No firewall rules for incoming traffic: .*"));
    } else {
        EXPECT_EQ(firewall["status"], "Enabled");
        // "Enabled" must name the tool or ruleset that led to the answer at the start of the text.
        EXPECT_THAT(firewall_details, MatchesRegex("(ufw|firewalld|The nftables ruleset|iptables) .*"));
    }

    // Pending updates: the lines of apt's own list, and those of a security suite.
    const auto updates = security["updates"];
    std::cout << "updates: " << updates.dump() << "\n";
    auto apt = platform::ProcessRequest::args({"apt", "list", "--upgradable"});
    // The marker searched for below is part of a translated message, so the output has to be in
    // the C locale.
    apt.environment = {{"LC_ALL", "C"}};
    apt.timeout = 120s;
    const auto listed = platform::host().run(apt);
    // apt could not be started, so there is no list to count and the row has to say that it was
    // not checked.
    if (listed.status == platform::ProcessStatus::StartFailed) {
        EXPECT_EQ(updates["status"], "Not checked");
    } else {
        ASSERT_TRUE(listed.succeeded()) << listed.err;
        int pending = 0;
        int security_updates = 0;
        for (const auto line : probe::split_lines(listed.out)) {
            // Lines without the marker, such as apt's "Listing..." heading, are not packages.
            if (line.find("[upgradable from:") == std::string_view::npos) continue;
            ++pending;
            // Takes the text up to the first blank. In "openssl/jammy-updates,jammy-security 3.0.2
            // amd64 [upgradable from: 3.0.1]" that is "openssl/jammy-updates,jammy-security",
            // which ends in "-security" and counts. The form with a comma finds a security suite
            // that is not the last one. A package merely named "x-security" does not count,
            // because a slash follows its name.
            const auto suites = line.substr(0, line.find(' '));
            if (suites.find("-security,") != std::string_view::npos || suites.ends_with("-security"))
                ++security_updates;
        }
        std::cout << "  (apt list --upgradable: " << pending << " upgradable, " << security_updates
                  << " security)\n";
        EXPECT_EQ(updates["pending"], pending);
        EXPECT_EQ(updates["security_pending"], security_updates);
        EXPECT_EQ(updates["status"], pending > 0 ? "Outdated" : "Up to date");
        if (pending > 0)
            EXPECT_EQ(updates["details"],
                      fmt::format("{} updates pending ({} security)", pending, security_updates));
    }

    // Name servers: the nameserver lines of /etc/resolv.conf, unless they only point at systemd-resolved.
    const auto dns = network["dns_settings"];
    const auto [resolv_conf, resolv_missing] = file_or_reason("/etc/resolv.conf");
    std::vector<std::string> nameservers;
    std::istringstream resolv_lines(resolv_conf);
    for (std::string line; std::getline(resolv_lines, line);) {
        std::istringstream words(line);
        std::string key, server;
        if (words >> key >> server && key == "nameserver") nameservers.push_back(server);
    }
    std::cout << "dns_settings: " << dns.dump() << "  (/etc/resolv.conf: "
              << (resolv_missing.empty() ? fmt::format("{}", fmt::join(nameservers, ", ")) : resolv_missing)
              << ")\n";
    // all_of is true for an empty list, hence the separate check that there are any servers.
    const bool stub =
        !nameservers.empty() && std::all_of(nameservers.begin(), nameservers.end(), [](const auto& server) {
            return server == "127.0.0.53" || server == "127.0.0.54";
        });
    // With only the local stub listed, the file does not reveal the real servers, so the exact
    // values are left unchecked. The loop further down still demands that both rows are filled.
    if (!nameservers.empty() && !stub) {
        EXPECT_EQ(dns["primary_dns"], nameservers.front());
        EXPECT_EQ(dns["all_dns_servers"], fmt::format("{}", fmt::join(nameservers, ", ")));
    }

    // No row of the two tabs is left blank where Linux has the answer: each holds a value, "Not
    // applicable" with what Linux has instead, or "Not checked" with the reason.
    for (const auto& [key, entry] : security.items()) {
        EXPECT_NE(entry["status"], "N/A") << key;
        EXPECT_NE(entry["details"], "N/A") << key;
    }
    // The default "N/A" makes a missing key fail in the same way as a blank value.
    for (const auto* key : {"primary_dns", "all_dns_servers"}) EXPECT_NE(dns.value(key, "N/A"), "N/A") << key;
    std::cout << "proxy_settings: " << network["proxy_settings"].dump()
              << "\ninternet_connectivity: " << network["internet_connectivity"].dump() << "\n";
    EXPECT_NE(network["proxy_settings"].value("server", "N/A"), "N/A");
    EXPECT_NE(network["internet_connectivity"]["status"], "N/A");
    EXPECT_NE(network["internet_connectivity"]["details"], "N/A");
    for (const auto* key : {"installation_date", "uptime", "timezone", "region", "domain", "user_name"}) {
        std::cout << key << ": " << system[key] << "\n";
        EXPECT_NE(system[key], "N/A") << key;
    }
    EXPECT_THAT(system["installation_date"].get<std::string>(), MatchesRegex("[0-9]{8}|Not checked: .*"));
}

// The advice of this machine's rows: Linux tools only, and every row it could not read listed as such.
TEST_F(NativeCollectors, AdviceInLinuxTerms) {
    // Uses this machine's real rows, so the set of advice differs between machines. The checks
    // therefore look at wording and at a lower bound, not at exact entries.
    const auto security = get_security_info();
    const auto network = get_network_info();
    const auto system = get_system_info();
    const auto advice = generate_advice(Json::object(), security, Json::object(), Json::object(),
                                        Json::array(), system, network);
    std::cout << advice.dump(2) << "\n";
    // Searches the collected rows as well as the advice, since a Windows term in either would
    // reach the reader.
    const auto text = advice.dump() + security.dump() + network.dump() + system.dump();
    for (const auto* word :
         {"Device Manager", "Task Manager", "System Properties", "netsh", "ipconfig", "PowerShell",
          "Administrator", "Event Viewer", "Windows Update", "Minidump", "powercfg", "winget"}) {
        EXPECT_EQ(text.find(word), std::string::npos) << word;
    }
    std::size_t unread = 0;
    // The comparison yields 0 or 1 and is added as a number.
    for (const auto& [key, entry] : security.items()) unread += entry["status"] == "Not checked";
    if (network["internet_connectivity"]["status"] == "Not checked") ++unread;
    std::size_t listed = 0;
    for (const auto& item : advice["informative"])
        listed += item["title"].get<std::string>().ends_with(" Not Checked");
    // At least, not exactly: the advice may also list unchecked items that are not counted here.
    EXPECT_GE(listed, unread);
}

TEST_F(NativeCollectors, PerformanceAndProcesses) {
    // These figures change from moment to moment, so only their form is compared, for example
    // "12.5%" and "3.2 GB / 15.6 GB".
    const auto performance = get_performance_metrics();
    EXPECT_THAT(performance["cpu_usage"].get<std::string>(), MatchesRegex("[0-9]+\\.[0-9]%"));
    EXPECT_THAT(performance["memory_usage"].get<std::string>(),
                MatchesRegex("[0-9]+\\.[0-9] GB / [0-9]+\\.[0-9] GB"));

    const auto processes = get_processes_info();
    // The test process is the one entry that is certain to be running, and getpid gives its id.
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const Json& p) { return p["pid"] == ::getpid(); });
    // Must stop the test when nothing is found, because the end iterator is dereferenced next.
    ASSERT_NE(self, processes.end());
    // The kernel's short name would be cut to "engine_native_t", so this proves that the full name
    // comes from elsewhere. Renaming the test executable means changing this text too.
    EXPECT_EQ((*self)["name"], "engine_native_tests");  // longer than the kernel's 15 characters
    EXPECT_GT((*self)["memory"].get<long long>(), 0);
}

TEST_F(NativeCollectors, InstalledPackages) {
    if (!std::filesystem::exists("/usr/bin/dpkg")) GTEST_SKIP() << "not a dpkg system";
    const auto software = get_installed_software();
    // dpkg is itself an installed package on such a system, so it can be looked up without knowing
    // what else is there.
    const auto dpkg =
        std::find_if(software.begin(), software.end(), [](const Json& p) { return p["name"] == "dpkg"; });
    ASSERT_NE(dpkg, software.end());
    EXPECT_EQ((*dpkg)["source"], "APT");
    EXPECT_EQ(get_drivers_info(), Json::array());
}

TEST_F(NativeCollectors, HardwareDiagnosticsWithAShortLoad) {
    // Shortens the load and the settling time so that the test stays quick. The "Duration" pattern
    // accepts any number and does not depend on these values.
    LoadTestTiming timing;
    timing.load = 200ms;
    timing.settle = 100ms;
    const auto section = collect_hardware_diagnostics(timing);
    ASSERT_TRUE(section.contains("CPU Stress Test"));
    EXPECT_EQ(section["CPU Stress Test"]["result"], "Info");
    EXPECT_THAT(section["CPU Stress Test"]["details"].get<std::string>(),
                MatchesRegex(
                    "Baseline: [0-9.]+%, Peak under load: [0-9.]+%, After: [0-9.]+%, Duration: [0-9.]+s .*"));
    EXPECT_THAT(section["Memory Usage Check"]["details"].get<std::string>(),
                MatchesRegex(".*[Uu]sage: [0-9.]+%"));
    EXPECT_THAT(section["Drive Space Check"]["details"].get<std::string>(),
                MatchesRegex(".*[Uu]sage: [0-9.]+%"));
    EXPECT_FALSE(section.contains("Storage Health"));

    // An unknown processor count becomes 0, in which case the checks below expect a run without
    // workers.
    const auto workers = platform::host().metrics()->cpu_count(true).value_or(0);
    const auto run = run_cpu_load(*platform::host().metrics(), workers, timing);
    EXPECT_EQ(static_cast<int>(run.workers.size()), workers);
    // A worker that gave up before its deadline would make the measured peak too low, so finishing
    // late is accepted and finishing early is not.
    for (const auto& worker : run.workers) EXPECT_GE(worker.finished, worker.deadline);
}

}  // namespace
}  // namespace pexlo::engine
