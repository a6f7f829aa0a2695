// The rows Linux answers in the security, network and system sections and the advice drawn from them,
// replayed on the recorded Linux notebook and desktop and on variants that change one file or command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/advice.h"
#include "engine/collectors/collectors.h"
#include "platform/output.h"
#include "support/replay.h"

namespace pexlo::engine::linux_rows_test {

using nlohmann::ordered_json;
using testing_support::ReplayGuard;

constexpr const char* NOTEBOOK = "linux-notebook";
constexpr const char* DESKTOP = "linux-desktop";
constexpr const char* CONFINEMENT = "Program Confinement (AppArmor / SELinux)";

Json row(const char* status, const char* details) {
    return Json{{"status", status}, {"details", details}};
}

ordered_json recorded(const char* name) {
    return testing_support::machine(name)->profile();
}

ordered_json reply(const std::string& out, int exit_code = 0, const std::string& err = "") {
    return ordered_json{{"stdout", out}, {"stderr", err}, {"exit_code", exit_code}};
}
const ordered_json NOT_INSTALLED = {{"start_failure", true}};

// One change to a recorded machine: an answer put in front of its own, a file replaced or an environment
// variable set (null: removed).
struct Change {
    enum class Kind { Command, File, Env } kind;
    std::vector<std::string> argv;
    std::string name;
    ordered_json value;
};
Change command(std::vector<std::string> argv, ordered_json answer) {
    return {Change::Kind::Command, std::move(argv), "", std::move(answer)};
}
Change file(std::string path, ordered_json content) {
    return {Change::Kind::File, {}, std::move(path), std::move(content)};
}
Change env(std::string name, ordered_json value) {
    return {Change::Kind::Env, {}, std::move(name), std::move(value)};
}

ordered_json changed(const char* name, const std::vector<Change>& changes) {
    auto profile = recorded(name);
    for (const auto& change : changes) {
        switch (change.kind) {
            case Change::Kind::Command: {
                auto answer = change.value;
                answer["argv"] = change.argv;
                profile["commands"].insert(profile["commands"].begin(), answer);
                break;
            }
            case Change::Kind::File:
            case Change::Kind::Env: {
                auto& map = profile[change.kind == Change::Kind::File ? "files" : "env"];
                if (change.value.is_null()) {
                    map.erase(change.name);
                } else {
                    map[change.name] = change.value;
                }
                break;
            }
        }
    }
    return profile;
}

const std::vector<std::string> UFW = {"/usr/sbin/ufw", "status"};
const std::vector<std::string> NFT = {"/usr/sbin/nft", "list", "ruleset"};
const std::vector<std::string> IPTABLES = {"/usr/sbin/iptables", "-S", "INPUT"};
const std::vector<std::string> APT = {"apt", "list", "--upgradable"};
const std::vector<std::string> PING = {"ping", "-c", "1", "-W", "5", "8.8.8.8"};
const std::vector<std::string> STAT = {"stat",           "-c", "%n %W %Y", "/", "/var/log/installer",
                                       "/etc/machine-id"};
constexpr const char* AUTO_UPGRADES = "/etc/apt/apt.conf.d/20auto-upgrades";
constexpr const char* APPARMOR = "/sys/module/apparmor/parameters/enabled";

const char* const NOTEBOOK_FIREWALL =
    "Could not read the firewall: ufw: ERROR: You need to be root to run this script; firewall-cmd is not "
    "installed; nft: netlink: Error: cache initialization failed: Operation not permitted; iptables: "
    "iptables v1.8.9 (nf_tables): Could not fetch rule set generation id: Permission denied (you must be "
    "root). Run the scan with sudo to read it.";

class LinuxRows : public ::testing::Test {
    platform::OutputCapture quiet_;  // the scan's own notes ("ip is not installed")
};

TEST_F(LinuxRows, RecordedMachinesAnswerEveryRow) {
    struct Case {
        const char* machine;
        Json security;
        Json dns, proxy, internet;
        std::vector<std::pair<const char*, const char*>> system;
    };
    const auto not_applicable = [](const char* details) { return row("Not applicable", details); };
    const Json windows_rows = {
        {"uac",
         not_applicable("A Windows feature: on Linux, programs gain root rights through sudo; this scan runs "
                        "without them")},
        {"internet_settings",
         not_applicable("A Windows feature: on Linux, each browser keeps its own security settings")},
        {"security_center",
         not_applicable("A Windows feature: on Linux, the firewall, AppArmor or SELinux and the "
                        "updates are the rows above")}};
    // In the section's own order, the rows Linux answers first given.
    const auto with_windows_rows = [&](const Json& linux_rows) {
        Json security = Json::object();
        for (const auto* key : {"antivirus", "firewall", "uac", "updates", "auto_update", "internet_settings",
                                "security_center"})
            security[key] = linux_rows.contains(key) ? linux_rows[key] : windows_rows[key];
        security["antivirus"]["label"] = CONFINEMENT;
        return security;
    };
    const Json apparmor = row("Enabled", "AppArmor is enabled: programs with a profile run confined");
    const Json connected = {{"status", "Connected"},
                            {"details", "Internet connectivity verified via ping to 8.8.8.8"}};
    const std::vector<Case> cases = {
        {NOTEBOOK,
         with_windows_rows(
             {{"firewall", row("Not checked", NOTEBOOK_FIREWALL)},
              {"antivirus", apparmor},
              {"updates",
               {{"status", "Outdated"},
                {"details", "4 updates pending (2 security)"},
                {"pending", 4},
                {"security_pending", 2}}},
              {"auto_update", row("Enabled", "unattended-upgrades installs updates every day")}}),
         {{"primary_dns", "192.0.2.1"}, {"all_dns_servers", "192.0.2.1, 192.0.2.2"}, {"status", "Working"}},
         {{"enabled", false}, {"server", "None"}},
         connected,
         {{"installation_date", "20240601"},
          {"region", "GB (en_GB.UTF-8)"},
          {"domain", "home.arpa"},
          {"user_name", "mira"}}},
        // systemd-resolved's stub in resolv.conf: the servers behind it; the proxy of /etc/environment; the
        // installation from the machine id, as the root file system keeps no birth time.
        {DESKTOP,
         with_windows_rows({{"firewall", row("Enabled", "firewalld is running")},
                            {"antivirus", apparmor},
                            {"updates",
                             {{"status", "Up to date"},
                              {"details", "No pending updates in apt's package lists"},
                              {"pending", 0},
                              {"security_pending", 0}}},
                            {"auto_update", row("Disabled",
                                                "Automatic updates are off: "
                                                "APT::Periodic::Unattended-Upgrade is \"0\" in "
                                                "/etc/apt/apt.conf.d/20auto-upgrades")}}),
         {{"primary_dns", "198.51.100.53"},
          {"all_dns_servers", "198.51.100.53, 198.51.100.54"},
          {"status", "Working"}},
         {{"enabled", true},
          {"server",
           "http://proxy.office.example:3128/ (set in /etc/environment; not for "
           "localhost,127.0.0.1,.office.example)"}},
         connected,
         {{"installation_date", "20231115"},
          {"region", "GB (en_GB.UTF-8)"},
          {"domain", "office.example"},
          {"user_name", "tomas"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        ReplayGuard replay(recorded(c.machine));
        EXPECT_EQ(get_security_info(), c.security);
        const auto network = get_network_info();
        EXPECT_EQ(network["dns_settings"], c.dns);
        EXPECT_EQ(network["proxy_settings"], c.proxy);
        EXPECT_EQ(network["internet_connectivity"], c.internet);
        const auto system = get_system_info();
        for (const auto& [key, value] : c.system) EXPECT_EQ(system[key], value) << key;
        // Read only and in the C locale: the package lists as they are, the tools' own words.
        for (const auto& run : replay->runs()) {
            if (run.argv.empty() || run.argv.front() != "apt") continue;
            EXPECT_EQ(run.argv, APT);
            EXPECT_EQ(run.environment, (std::vector<std::pair<std::string, std::string>>{{"LC_ALL", "C"}}));
        }
    }
}

TEST_F(LinuxRows, FirewallFromWhicheverToolAnswers) {
    const auto ruleset = [](std::vector<std::string> lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return reply(text);
    };
    const auto inactive = command(UFW, reply("Status: inactive\n"));
    const auto no_input_rules = command(IPTABLES, reply("-P INPUT ACCEPT\n"));
    struct Case {
        const char* what;
        std::vector<Change> changes;
        Json expected;
    };
    const std::vector<Case> cases = {
        {"ufw as root",
         {command(UFW, reply("Status: active\n\nTo  Action  From\n"))},
         row("Enabled", "ufw reports the firewall active")},
        {"rules for incoming traffic",
         {inactive, command(NFT, ruleset({"table inet filter {", "\tchain input {",
                                          "\t\ttype filter hook input priority filter; policy accept;",
                                          "\t\tct state established,related accept",
                                          "\t\ttcp dport { 22, 80 } accept", "\t}", "\tchain forward {",
                                          "\t\ttype filter hook forward priority filter; policy accept;",
                                          "\t\tiifname \"docker0\" accept", "\t}", "}"}))},
         row("Enabled", "The nftables ruleset filters incoming traffic (2 rule(s) in 1 input chain(s))")},
        {"a chain that drops what no rule lets in",
         {inactive,
          command(NFT, ruleset({"table inet filter {", "\tchain input {",
                                "\t\ttype filter hook input priority filter; policy drop;", "\t}", "}"}))},
         row("Enabled", "The nftables ruleset filters incoming traffic (0 rule(s) in 1 input chain(s))")},
        // Debian's default /etc/nftables.conf: chains that let everything through.
        {"chains without rules",
         {inactive,
          command(NFT, ruleset({"table inet filter {", "\tchain input {",
                                "\t\ttype filter hook input priority filter; policy accept;", "\t}", "}"})),
          no_input_rules},
         row("Disabled",
             "No firewall rules for incoming traffic: ufw is inactive; the nftables ruleset has no rules for "
             "incoming traffic; iptables has no rules for incoming traffic")},
        {"legacy iptables rules beside an empty ruleset",
         {inactive, command(NFT, reply("")),
          command(IPTABLES, reply("-P INPUT DROP\n-A INPUT -i lo -j ACCEPT\n"))},
         row("Enabled", "iptables filters incoming traffic (1 rule(s) in INPUT, policy DROP)")},
        // A front end that is off says nothing of the kernel's rules, which stay unread.
        {"firewalld off, the rest refused",
         {command({"firewall-cmd", "--state"}, reply("not running\n", 252))},
         row("Not checked",
             "Could not read the firewall: ufw: ERROR: You need to be root to run this script; nft: netlink: "
             "Error: cache initialization failed: Operation not permitted; iptables: iptables v1.8.9 "
             "(nf_tables): Could not fetch rule set generation id: Permission denied (you must be root) "
             "(firewalld is not running). Run the scan with sudo to read it.")},
        {"no firewall tool at all",
         {file("/usr/sbin/ufw", nullptr), file("/usr/sbin/nft", nullptr),
          file("/usr/sbin/iptables", nullptr)},
         row("Not checked",
             "Could not read the firewall: ufw is not installed; firewall-cmd is not installed; nft is not "
             "installed; iptables is not installed.")},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(changed(NOTEBOOK, c.changes));
        EXPECT_EQ(get_security_info()["firewall"], c.expected) << c.what;
    }
}

TEST_F(LinuxRows, ProtectionFromAppArmorOrSelinux) {
    struct Case {
        std::vector<Change> changes;
        Json expected;
    };
    const auto without_apparmor = file(APPARMOR, nullptr);
    const auto other_module = file("/sys/module/snd/parameters/index", "-1\n");
    const std::vector<Case> cases = {
        {{file(APPARMOR, "N\n")}, row("Disabled", "AppArmor is built into the kernel but turned off")},
        {{without_apparmor, file("/sys/fs/selinux/enforce", "1")},
         row("Enabled", "SELinux is enforcing its policy")},
        {{without_apparmor, file("/sys/fs/selinux/enforce", "0")},
         row("Disabled", "SELinux is permissive: it logs what its policy forbids and blocks nothing")},
        {{without_apparmor, other_module},
         row("Disabled", "Neither AppArmor nor SELinux is active in this kernel")},
        // Without /sys/module the absence of both files proves nothing.
        {{without_apparmor},
         row("Not checked", "Could not read /sys/module: AppArmor and SELinux cannot be told")},
        {{file(APPARMOR, {{"error", "Permission denied"}})},
         row("Not checked", "Could not read /sys/module/apparmor/parameters/enabled: Permission denied")},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(changed(NOTEBOOK, c.changes));
        auto expected = c.expected;
        expected["label"] = CONFINEMENT;  // the row names what it checked
        EXPECT_EQ(get_security_info()["antivirus"], expected) << c.expected.dump();
    }
}

TEST_F(LinuxRows, UpdatesAndAutomaticUpdates) {
    const auto warning =
        "\nWARNING: apt does not have a stable CLI interface. Use with caution in scripts.\n\n";
    struct Case {
        std::vector<Change> changes;
        const char* key;
        Json expected;
    };
    const std::vector<Case> cases = {
        // A package in the updates and the security suite counts once, as a security update.
        {{command(APT,
                  reply("Listing...\nlibfoo1/jammy-updates,jammy-security 1.2-1ubuntu0.1 amd64 [upgradable "
                        "from: 1.2-1]\nbar/jammy-updates 2.0-1 all [upgradable from: 1.9-1]\n",
                        0, warning))},
         "updates",
         {{"status", "Outdated"},
          {"details", "2 updates pending (1 security)"},
          {"pending", 2},
          {"security_pending", 1}}},
        {{command(APT, NOT_INSTALLED)},
         "updates",
         row("Not checked", "apt is not installed: the pending updates are read from apt's package lists")},
        {{command(APT, reply("", 100,
                             std::string(warning) +
                                 "E: The package lists or status file could not be parsed or opened.\n"))},
         "updates",
         row("Not checked",
             "Could not list the pending updates: apt: E: The package lists or status file could not be "
             "parsed or opened.")},
        {{file(AUTO_UPGRADES, nullptr)},
         "auto_update",
         row("Disabled",
             "unattended-upgrades is installed but not turned on (no /etc/apt/apt.conf.d/20auto-upgrades)")},
        {{file(AUTO_UPGRADES, nullptr), file("/usr/bin/unattended-upgrade", nullptr)},
         "auto_update",
         row("Disabled", "unattended-upgrades is not installed: updates are installed only by hand")},
        {{file("/usr/bin/unattended-upgrade", nullptr)},
         "auto_update",
         row("Disabled",
             "/etc/apt/apt.conf.d/20auto-upgrades turns automatic updates on, but unattended-upgrades is not "
             "installed")},
        {{file(AUTO_UPGRADES,
               "APT::Periodic::Update-Package-Lists \"0\";\nAPT::Periodic::Unattended-Upgrade \"7\";\n")},
         "auto_update",
         row("Enabled",
             "unattended-upgrades installs updates every 7 days, but the package lists are not refreshed "
             "automatically")},
        {{file(AUTO_UPGRADES, "// APT::Periodic::Unattended-Upgrade \"1\";\n")},
         "auto_update",
         row("Disabled",
             "Automatic updates are off: /etc/apt/apt.conf.d/20auto-upgrades does not set "
             "APT::Periodic::Unattended-Upgrade")},
        {{file(AUTO_UPGRADES, {{"error", "Permission denied"}})},
         "auto_update",
         row("Not checked", "Could not read /etc/apt/apt.conf.d/20auto-upgrades: Permission denied")},
        {{file(AUTO_UPGRADES, nullptr), file("/etc/apt/sources.list", nullptr)},
         "auto_update",
         row("Not checked",
             "This system has no apt: automatic updates are read from unattended-upgrades' settings")},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(changed(NOTEBOOK, c.changes));
        EXPECT_EQ(get_security_info()[c.key], c.expected) << c.expected.dump();
    }
}

TEST_F(LinuxRows, NameServersProxyAndConnectivity) {
    struct Case {
        const char* machine;
        std::vector<Change> changes;
        const char* key;
        Json expected;
    };
    const std::vector<std::string> RESOLVECTL = {"resolvectl", "dns"};
    const std::vector<Case> cases = {
        // Behind the stub, IPv6 servers and servers with a TLS name; a link without servers adds none.
        {DESKTOP,
         {command(RESOLVECTL,
                  reply("Global: 192.0.2.53#dns.example\nLink 2 (enp5s0): 198.51.100.53 2001:db8::53\n"
                        "Link 3 (virbr0):\n"))},
         "dns_settings",
         {{"primary_dns", "192.0.2.53#dns.example"},
          {"all_dns_servers", "192.0.2.53#dns.example, 198.51.100.53, 2001:db8::53"},
          {"status", "Working"}}},
        {DESKTOP,
         {command(RESOLVECTL, NOT_INSTALLED)},
         "dns_settings",
         {{"primary_dns", "127.0.0.53"}, {"all_dns_servers", "127.0.0.53"}, {"status", "Working"}}},
        {NOTEBOOK,
         {file("/etc/resolv.conf", "search home.arpa\n"),
          command({"getent", "hosts", "www.google.com"}, reply("", 2))},
         "dns_settings",
         {{"primary_dns", "None (/etc/resolv.conf lists no name server)"},
          {"all_dns_servers", "None"},
          {"status", "Not resolving"}}},
        {NOTEBOOK,
         {file("/etc/resolv.conf", {{"error", "Permission denied"}})},
         "dns_settings",
         {{"primary_dns", "Not checked: /etc/resolv.conf: Permission denied"},
          {"all_dns_servers", "Not checked: /etc/resolv.conf: Permission denied"}}},
        // The session's variables before the file; a password never shows.
        {DESKTOP,
         {env("http_proxy", "http://tomas:s3cret@198.51.100.9:8080"),
          env("HTTPS_PROXY", "http://198.51.100.10:8443")},
         "proxy_settings",
         {{"enabled", true},
          {"server", "http: http://tomas:***@198.51.100.9:8080; https: http://198.51.100.10:8443"}}},
        {NOTEBOOK,
         {env("https_proxy", "http://198.51.100.10:8443"), env("NO_PROXY", ".home.arpa")},
         "proxy_settings",
         {{"enabled", true}, {"server", "http://198.51.100.10:8443 (not for .home.arpa)"}}},
        {DESKTOP,
         {file("/etc/environment", {{"error", "Permission denied"}})},
         "proxy_settings",
         {{"enabled", false}, {"server", "None"}}},
        {NOTEBOOK,
         {command(PING, NOT_INSTALLED)},
         "internet_connectivity",
         row("Not checked", "ping is not installed (sudo apt install iputils-ping)")},
        {NOTEBOOK,
         {command(PING,
                  reply("PING 8.8.8.8 (8.8.8.8) 56(84) bytes of data.\n\n--- 8.8.8.8 ping statistics ---\n"
                        "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n",
                        1))},
         "internet_connectivity",
         row("No Internet", "No reply to a ping of 8.8.8.8")},
        {NOTEBOOK,
         {command(PING, reply("", 2, "ping: connect: Network is unreachable\n"))},
         "internet_connectivity",
         row("No Internet", "ping: connect: Network is unreachable")},
        {NOTEBOOK,
         {command(PING, reply("", 2, "ping: socket: Operation not permitted\n"))},
         "internet_connectivity",
         row("Not checked", "The ping could not be sent: ping: socket: Operation not permitted")},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(changed(c.machine, c.changes));
        EXPECT_EQ(get_network_info()[c.key], c.expected) << c.machine << " " << c.expected.dump();
    }
}

TEST_F(LinuxRows, InstallationDateRegionDomainAndUser) {
    struct Case {
        std::vector<Change> changes;
        const char* key;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{env("LANG", nullptr),
          file("/etc/default/locale", "#  File generated by update-locale\nLANG=\"de_AT.UTF-8\"\n")},
         "region",
         "AT (de_AT.UTF-8)"},
        {{env("LC_ALL", "C.UTF-8")}, "region", "Not set (locale C.UTF-8)"},
        {{env("LANG", "sr_RS@latin")}, "region", "RS (sr_RS@latin)"},
        {{env("LANG", nullptr)}, "region", "Not set (no LANG in the environment or /etc/default/locale)"},
        // The oldest of the installer's log and the machine id when the root file system keeps no birth time.
        {{command(STAT, reply("/ 0 1736942400\n/var/log/installer 1717245000 1717245000\n/etc/machine-id 0 "
                              "1717331400\n"))},
         "installation_date",
         "20240601"},
        {{command(STAT, reply("/ 0 1736942400\n", 1,
                              "stat: cannot statx '/etc/machine-id': No such file or directory\n"))},
         "installation_date",
         "Not checked: neither the root file system nor /var/log/installer or /etc/machine-id tells its age"},
        {{command(STAT, NOT_INSTALLED)}, "installation_date", "Not checked: stat is not installed"},
        {{command({"hostname", "-d"}, NOT_INSTALLED),
          file("/etc/resolv.conf", "domain corp.example\nsearch a.example\n")},
         "domain",
         "corp.example"},
        {{file("/etc/resolv.conf", "nameserver 192.0.2.1\nsearch .\n")}, "domain", "None (no DNS domain)"},
        {{command({"hostname", "-d"}, NOT_INSTALLED),
          file("/etc/resolv.conf", {{"error", "Permission denied"}})},
         "domain",
         "Not checked: hostname is not installed; /etc/resolv.conf: Permission denied"},
        {{env("USER", nullptr), command({"id", "-un"}, reply("mira\n"))}, "user_name", "mira"},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(changed(NOTEBOOK, c.changes));
        EXPECT_EQ(get_system_info()[c.key], c.expected) << c.key;
    }
}

// The advice of the rows above, as the pipeline draws it: the sections that hold no Linux row stay empty.
struct Advised {
    Json advice;
    std::string rows;  // the three sections as text
};
Advised advice_of(const ordered_json& profile) {
    ReplayGuard replay(profile);
    const auto security = get_security_info();
    const auto system = get_system_info();
    const auto network = get_network_info();
    return {generate_advice(Json::object(), security, Json::object(), Json::object(), Json::array(), system,
                            network, std::chrono::year_month_day{}),
            security.dump() + system.dump() + network.dump()};
}

using Items = std::vector<std::pair<std::string, std::string>>;
Items items(const Json& list) {
    Items out;
    for (const auto& item : list) out.emplace_back(item.at("title"), item.at("desc"));
    return out;
}

TEST_F(LinuxRows, AdviceNamesWhatNeedsAttentionAndWhatWasNotChecked) {
    struct Case {
        const char* what;
        ordered_json profile;
        Items critical, recommended, optional, informative;
    };
    const std::vector<Case> cases = {
        {"notebook",
         recorded(NOTEBOOK),
         {{"Security Updates Pending",
           "2 of the 4 pending updates are security updates. Install them with `sudo apt upgrade`."}},
         {},
         {},
         {{"Firewall Not Checked", NOTEBOOK_FIREWALL}}},
        {"desktop",
         recorded(DESKTOP),
         {},
         {},
         {{"Automatic Updates Off",
           "Automatic updates are off: APT::Periodic::Unattended-Upgrade is \"0\" in "
           "/etc/apt/apt.conf.d/20auto-upgrades. `sudo dpkg-reconfigure -plow unattended-upgrades` turns on "
           "the automatic installation of security updates (after `sudo apt install unattended-upgrades` "
           "where it is missing)."}},
         {}},
        {"desktop without firewall rules, AppArmor or security updates",
         changed(
             DESKTOP,
             {command({"firewall-cmd", "--state"}, reply("not running\n", 252)),
              command({"nft", "list", "ruleset"}, reply("")),
              command({"iptables", "-S", "INPUT"}, reply("-P INPUT ACCEPT\n")), file(APPARMOR, "N\n"),
              command(APT, reply("Listing...\nbar/stable-updates 2.0-1 all [upgradable from: 1.9-1]\n"))}),
         {},
         {{"Pending System Updates", "1 package updates are pending. Install them with `sudo apt upgrade`."},
          {"No Firewall Rules",
           "No firewall rules for incoming traffic: firewalld is not running; the nftables ruleset is empty; "
           "iptables has no rules for incoming traffic. Turn a firewall on: `sudo ufw enable` (ufw), `sudo "
           "systemctl enable --now firewalld` (firewalld) or `sudo systemctl enable --now nftables` with "
           "rules in /etc/nftables.conf."}},
         {{"Program Confinement Off",
           "AppArmor is built into the kernel but turned off. `sudo aa-status` (AppArmor) or `getenforce` "
           "(SELinux) shows the state; turn it on as your distribution documents it."},
          {"Automatic Updates Off",
           "Automatic updates are off: APT::Periodic::Unattended-Upgrade is \"0\" in "
           "/etc/apt/apt.conf.d/20auto-upgrades. `sudo dpkg-reconfigure -plow unattended-upgrades` turns on "
           "the automatic installation of security updates (after `sudo apt install unattended-upgrades` "
           "where it is missing)."}},
         {}},
        // What could not be read is listed with its reason, and is no problem.
        {"notebook that can read nothing",
         changed(NOTEBOOK, {command(APT, NOT_INSTALLED), command(PING, NOT_INSTALLED),
                            command(STAT, NOT_INSTALLED), file(APPARMOR, {{"error", "Permission denied"}}),
                            file(AUTO_UPGRADES, {{"error", "Permission denied"}}),
                            file("/etc/resolv.conf", {{"error", "Permission denied"}})}),
         {},
         {},
         {},
         {{"Firewall Not Checked", NOTEBOOK_FIREWALL},
          {"AppArmor / SELinux Not Checked",
           "Could not read /sys/module/apparmor/parameters/enabled: Permission denied"},
          {"System Updates Not Checked",
           "apt is not installed: the pending updates are read from apt's package lists"},
          {"Automatic Updates Not Checked",
           "Could not read /etc/apt/apt.conf.d/20auto-upgrades: Permission denied"},
          {"Internet Connectivity Not Checked", "ping is not installed (sudo apt install iputils-ping)"},
          {"DNS Servers Not Checked", "/etc/resolv.conf: Permission denied"},
          {"Installation Date Not Checked", "stat is not installed"}}},
    };
    const std::vector<std::string> windows_words = {
        "Device Manager", "Task Manager",  "System Properties", "netsh",          "ipconfig",
        "PowerShell",     "Administrator", "Event Viewer",      "Windows Update", "Minidump",
        "powercfg",       "winget",        "Windows Firewall",  "Run as"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [advice, rows] = advice_of(c.profile);
        EXPECT_EQ(items(advice["critical"]), c.critical);
        EXPECT_EQ(items(advice["recommended"]), c.recommended);
        EXPECT_EQ(items(advice["optional"]), c.optional);
        EXPECT_EQ(items(advice["informative"]), c.informative);
        const auto text = advice.dump() + rows;
        for (const auto& word : windows_words) EXPECT_EQ(text.find(word), std::string::npos) << word;
    }
}

}  // namespace pexlo::engine::linux_rows_test
