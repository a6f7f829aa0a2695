// The further checks of the scenario console program on the recorded Linux notebook and desktop: each
// check as recorded and with one source changed to show a fault, the full system scan's rating of both,
// and no Windows tool or place named in any of their outputs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics/scenarios/extended.h"
#include "diagnostics/scenarios/linux/further.h"
#include "probe/text.h"
#include "scenario_outcome.h"
#include "scenario_run.h"

namespace pexlo::scenarios::linux_further_test {

using nlohmann::ordered_json;
using test::ScenarioRun;
using testing_support::answer_first;

// The arguments of the systemctl query for enabled units, without the program name. The sudo case
// in the startup test puts "systemctl" and "--user" before them to build the user manager's query,
// so a change to the query made by the startup check has to be repeated here.
const std::vector<std::string> UNITS = {"list-unit-files", "--state=enabled", "--no-legend", "--no-pager"};

// Returns a fresh JSON value on each call, so a test may edit its machine freely and the other
// cases still start from the profile as recorded.
ordered_json notebook() {
    return test::machine_profile("linux-notebook");
}
ordered_json desktop() {
    return test::machine_profile("linux-desktop");
}

// Ends each item with a newline, the last one included, since items_text does the same; the two
// texts can then be compared as a whole. An empty list gives an empty string.
std::string lines(std::initializer_list<std::string> items) {
    std::string text;
    for (const auto& item : items) text += item + "\n";
    return text;
}

// Flattens report items to one line each: name "Firewall", status "OK" and message "firewalld is
// running." become "Firewall: OK - firewalld is running." The boundary between status and message
// is gone afterwards, so a comparison of this text checks the wording and the order of the items,
// not in which field a phrase stood.
std::string items_text(const std::vector<ReportItem>& items) {
    std::string text;
    for (const auto& item : items) text += item.name + ": " + item.status + " - " + item.message + "\n";
    return text;
}

// Builds a command's answer in the shape of the recorded ones. The output is taken as JSON because
// the cases pass it either as one string or as an array of lines. Exit code 0 and an empty error
// text are the defaults, so a case that spells them out is about a failing command or one that
// writes to stderr.
ordered_json answer(std::vector<std::string> argv, ordered_json out, int exit_code = 0,
                    std::string err = {}) {
    return {{"argv", std::move(argv)},
            {"stdout", std::move(out)},
            {"stderr", std::move(err)},
            {"exit_code", exit_code}};
}

// The machine without the program: every recorded answer of it is gone.
void uninstall(ordered_json& profile, const std::string& program) {
    // Takes the array by reference, so that the erasing below changes the caller's profile and not
    // a copy. The profile's "files" are not touched: a check that finds a program by its file
    // needs that entry erased too, as without_apt does further down.
    auto& commands = profile["commands"];
    // The loop header has no increment because the body sets the iterator itself; with one, the
    // answer after an erased one would be skipped.
    for (auto it = commands.begin(); it != commands.end();) {
        // Compares the whole first argument, so uninstalling "apt" keeps the answers of "apt-get".
        // Answers recorded with a "command_line" in place of an "argv" are passed over and stay.
        const bool of_program = it->contains("argv") && (*it)["argv"].at(0) == program;
        // erase returns the iterator of the element that moved into the gap. The commands are a
        // JSON array, whose iterators allow "+ 1"; an object's do not, which is why
        // without_journal uses std::next.
        it = of_program ? commands.erase(it) : it + 1;
    }
}

// The machine keeping no journal: its folders are gone.
void without_journal(ordered_json& profile) {
    // Walks the top-level sections of the profile and changes two of them in place; entries is a
    // reference into the profile.
    for (auto& [kind, entries] : profile.items()) {
        if (kind != "directories" && kind != "files") continue;
        for (auto it = entries.begin(); it != entries.end();) {
            // The trailing slash limits the match to what lies below the two folders, such as a
            // machine's own journal folder. An entry for "/var/log/journal" itself would stay,
            // which fits the expected message that the folders "hold none".
            const bool journal =
                it.key().starts_with("/var/log/journal/") || it.key().starts_with("/run/log/journal/");
            // These sections are JSON objects, and nlohmann's object iterators throw on an offset
            // such as "it + 1", so the step forward goes through std::next. The iterator returned
            // by erase already stands on the next entry.
            it = journal ? entries.erase(it) : std::next(it);
        }
    }
}

// A journal line as journalctl -o json writes it.
std::string journal_entry(int priority, const std::string& source, bool kernel, long long at_us) {
    // The time stamp (microseconds since 1970) and the priority are written as strings, as the
    // journal's JSON form has them. dump() without an indent keeps the entry on one line, which
    // the one-entry-per-line output needs. The transport decides whether the expected report
    // counts an entry under the kernel log or under services and applications, and the identifier
    // is the source it is grouped by.
    return ordered_json{{"__REALTIME_TIMESTAMP", std::to_string(at_us)},
                        {"PRIORITY", std::to_string(priority)},
                        {"_TRANSPORT", kernel ? "kernel" : "journal"},
                        {"SYSLOG_IDENTIFIER", source}}
        .dump();
}

// The full command line of the journal query. The event log cases use it to replace the recorded
// journal, so it has to stay the same, argument for argument, as the query the check makes. "-p
// err" asks for priorities 0 to 3, and "-n 5000" caps the number of entries.
const std::vector<std::string> JOURNAL_QUERY = {
    "journalctl", "--since",    "-1d",
    "-p",         "err",        "-o",
    "json",       "--no-pager", "--output-fields=PRIORITY,SYSLOG_IDENTIFIER,_COMM,_TRANSPORT",
    "-n",         "5000"};

// A journal with many errors: a disk driver in the kernel failing 150 times, a service 40 times, and three
// critical entries from the kernel's machine-check handler.
ordered_json noisy_journal() {
    // An array with one element per output line, each of them a complete JSON text of its own.
    ordered_json out = ordered_json::array();
    // The entries lie one second apart, so the last is 149 seconds after the first: 2026-12-31
    // 04:06:40 UTC becomes 04:09:09, and the details file is expected to say "latest at 2026-12-31
    // 04:09". The start and the count have to change together with that text.
    for (int i = 0; i < 150; ++i)
        out.push_back(journal_entry(3, "kernel", true, 1798690000000000LL + i * 1000000LL));
    // Forty errors with no critical entry among them: the full scan is expected to rate this group
    // OK, while the kernel's group needs attention.
    for (int i = 0; i < 40; ++i)
        out.push_back(journal_entry(3, "imagined-backupd", false, 1798691000000000LL + i * 1000000LL));
    // Priority 2 counts as critical. These share the source name "kernel" with the 150 errors
    // above, so the expected details hold two lines for that source, one for each severity. The
    // last is at 04:40:02 UTC, shown as 04:40.
    for (int i = 0; i < 3; ++i)
        out.push_back(journal_entry(2, "kernel", true, 1798692000000000LL + i * 1000000LL));
    // A query with "-p err" would not return priority 6, so this entry tests that the counting
    // looks at the priority itself: NetworkManager must not turn up among the top sources.
    out.push_back(journal_entry(6, "NetworkManager", false, 1798693000000000LL));  // not an error: left out
    return out;
}

// --- Security -------------------------------------------------------------------------------------------

// What root reads on the desktop: firewalld's rules and AppArmor's profiles.
const ordered_json FIREWALLD_RULESET = {"table inet firewalld {",
                                        "\tchain filter_INPUT {",
                                        "\t\ttype filter hook input priority filter + 10; policy accept;",
                                        "\t\tct state { established, related } accept",
                                        "\t\tct status dnat accept",
                                        "\t\tiifname \"lo\" accept",
                                        "\t\tct state invalid drop",
                                        "\t\tjump filter_INPUT_ZONES",
                                        "\t\treject with icmpx admin-prohibited",
                                        "\t}",
                                        "",
                                        "\tchain filter_INPUT_ZONES {",
                                        "\t\tiifname \"enp5s0\" goto filter_IN_home",
                                        "\t\tgoto filter_IN_public",
                                        "\t}",
                                        "",
                                        "\tchain filter_IN_home {",
                                        "\t\ttcp dport 22 ip saddr 198.51.100.0/24 accept",
                                        "\t\tudp dport 5353 accept",
                                        "\t}",
                                        "",
                                        "\tchain filter_IN_public {",
                                        "\t\ttcp dport 22 accept",
                                        "\t}",
                                        "}"};
// Twelve entries are in enforce mode and two in complain mode, the figures the case for root
// expects. Child profiles, written with "//", count as entries of their own.
const ordered_json APPARMOR_PROFILES = {"/usr/bin/man (enforce)",
                                        "/usr/lib/NetworkManager/nm-dhcp-client.action (enforce)",
                                        "/usr/lib/NetworkManager/nm-dhcp-helper (enforce)",
                                        "/usr/lib/connman/scripts/dhclient-script (enforce)",
                                        "/usr/sbin/cupsd (enforce)",
                                        "/usr/sbin/cupsd//third_party (enforce)",
                                        "/usr/sbin/cups-browsed (enforce)",
                                        "lsb_release (enforce)",
                                        "man_filter (enforce)",
                                        "man_groff (enforce)",
                                        "nvidia_modprobe (enforce)",
                                        "nvidia_modprobe//kmod (enforce)",
                                        "/usr/bin/evince (complain)",
                                        "/usr/sbin/chronyd (complain)"};

// Each source on its own: the firewall of either frontend or of the kernel's rules, AppArmor or SELinux,
// apt's unattended upgrades; what could not be read is not checked, never "off".
TEST(LinuxFurtherSecurity, FirewallAccessControlAndAutomaticUpdates) {
    // The run has to stay alive while a check is called: diagnose_security takes no argument, so
    // the machine it reads is the one the run object has set up.
    ScenarioRun recorded_notebook(notebook());
    // Compares the complete text, so a fourth item, a missing one or another order fails as well.
    // Here the rules and profiles are closed to the user, and both items are still OK on the
    // strength of what the user can read.
    EXPECT_EQ(items_text(diagnose_security()),
              lines({"Firewall: OK - ufw is enabled (ENABLED=yes in /etc/ufw/ufw.conf); its rules can be "
                     "read by root only.",
                     "AppArmor/SELinux: OK - AppArmor is enabled (its profiles can be read by root only).",
                     "Automatic Updates: OK - Unattended upgrades are on: security updates install "
                     "automatically (/etc/apt/apt.conf.d/20auto-upgrades)."}));
    // Constructed while the notebook's run still exists, so from here on the newer run has to be
    // the one that answers. Locals are destroyed in reverse order, which takes the desktop's run
    // away first.
    ScenarioRun recorded_desktop(desktop());
    // The desktop is expected to go through firewalld, where the notebook went through ufw. Its
    // updates item quotes both the value "0" and the file that sets it, so the user can find the
    // line.
    EXPECT_EQ(items_text(diagnose_security()),
              lines({"Firewall: OK - firewalld is running.",
                     "AppArmor/SELinux: OK - AppArmor is enabled (its profiles can be read by root only).",
                     "Automatic Updates: Needs Attention - Unattended upgrades are off "
                     "(APT::Periodic::Unattended-Upgrade \"0\" in /etc/apt/apt.conf.d/20auto-upgrades). Turn "
                     "them on: sudo dpkg-reconfigure -plow unattended-upgrades."}));

    // A ruleset that is loaded and yet lets everything in. It has three rules: the ct state line,
    // the tcp line and the masquerade line. The "type ... policy accept" lines describe chains and
    // are not counted. The nat rule adds to the total although it has nothing to do with incoming
    // traffic.
    const ordered_json accept_only = {"table inet filter {",
                                      "\tchain input {",
                                      "\t\ttype filter hook input priority filter; policy accept;",
                                      "\t\tct state established,related accept",
                                      "\t\ttcp dport 22 accept",
                                      "\t}",
                                      "}",
                                      "table ip nat {",
                                      "\tchain postrouting {",
                                      "\t\ttype nat hook postrouting priority srcnat; policy accept;",
                                      "\t\toifname \"enp5s0\" masquerade",
                                      "\t}",
                                      "}"};
    // Gives the state query the output and the exit code of a stopped firewalld. The lambda
    // captures nothing, so it can be called inside other changes and also be copied into the table
    // as a change of its own.
    const auto firewalld_stopped = [](ordered_json& m) {
        answer_first(m, answer({"firewall-cmd", "--state"}, "not running", 252));
    };
    // Each row holds its own machine, the one change made to it and the single report line
    // expected from it. The name is used in the failure message only.
    const struct {
        const char* name;
        ordered_json machine;
        std::function<void(ordered_json&)> change;
        std::string item;
    } cases[] = {
        {"desktop as root: firewalld stopped, its rules still loaded", desktop(),
         [&](ordered_json& m) {
             // With firewalld stopped, the kernel's ruleset has to decide. The ruleset holds 11
             // rules: six in filter_INPUT, two in filter_INPUT_ZONES, two in filter_IN_home and
             // one in filter_IN_public. They are still loaded, so the item is OK and speaks of
             // nftables instead of firewalld.
             firewalld_stopped(m);
             answer_first(m, answer({"nft", "list", "ruleset"}, FIREWALLD_RULESET));
         },
         "Firewall: OK - nftables rules filter incoming traffic (11 rules)."},
        {"desktop: firewalld stopped, no firewall rules", desktop(),
         [&](ordered_json& m) {
             // An empty answer with exit code 0 means that the rules were read and there are none.
             // That is a finding about the machine, unlike the case further down where the rules
             // stay closed to the user and the report can only say that firewalld is not running.
             firewalld_stopped(m);
             answer_first(m, answer({"nft", "list", "ruleset"}, ""));
         },
         "Firewall: Needs Attention - No firewall rules filter incoming traffic (nft list ruleset holds no "
         "rule). Turn it on: sudo systemctl enable --now firewalld."},
        {"desktop: firewalld stopped, rules that accept only", desktop(),
         [&](ordered_json& m) {
             // Rules are present here, so the message has to differ from the empty ruleset's: it
             // gives the count and says that none of them filters. Testing for a non-empty ruleset
             // alone would pass this machine as protected.
             firewalld_stopped(m);
             answer_first(m, answer({"nft", "list", "ruleset"}, accept_only));
         },
         "Firewall: Needs Attention - No firewall rules filter incoming traffic (none of the 3 rules of nft "
         "list ruleset does). Turn it on: sudo systemctl enable --now firewalld."},
        {"desktop: firewalld stopped, the rules root's only", desktop(), firewalld_stopped,
         "Firewall: Needs Attention - firewalld is not running. Turn it on: sudo systemctl enable --now "
         "firewalld."},
        {"no firewall tool at all", desktop(),
         [](ordered_json& m) {
             // Two tools are removed while the expected text names three. The case therefore
             // relies on the desktop's profile having no ufw; if one is ever recorded there, it
             // has to be removed here as well.
             uninstall(m, "nft");
             uninstall(m, "firewall-cmd");
         },
         "Firewall: Not checked: no firewall tool is installed (nft, ufw, firewall-cmd) - Install nftables "
         "(sudo apt install nftables), then run the check again."},
        {"notebook: ufw turned off", notebook(),
         [](ordered_json& m) { m["files"]["/etc/ufw/ufw.conf"] = "ENABLED=no\nLOGLEVEL=low\n"; },
         "Firewall: Needs Attention - ufw is turned off (ENABLED=no in /etc/ufw/ufw.conf). Turn it on: sudo "
         "ufw enable."},
        {"notebook as root: ufw active", notebook(),
         [](ordered_json& m) {
             // An answer to "ufw status" stands for root's view. The expected message says
             // "active" and no longer quotes ufw.conf, so the live status goes before the
             // configuration file.
             answer_first(
                 m, answer({"ufw", "status"}, "Status: active\n\nTo Action From\n22/tcp ALLOW Anywhere"));
         },
         "Firewall: OK - ufw is active."},
        {"notebook as root: ufw inactive, its rules unread", notebook(),
         [](ordered_json& m) {
             // The recorded ufw.conf still says ENABLED=yes, so this case fails if the file is
             // believed over the live status.
             answer_first(m, answer({"ufw", "status"}, "Status: inactive"));
         },
         "Firewall: Needs Attention - ufw is inactive. Turn it on: sudo ufw enable."},
        {"notebook: neither ufw's state nor the rules readable", notebook(),
         [](ordered_json& m) { m["files"].erase("/etc/ufw/ufw.conf"); },
         "Firewall: Not checked: ufw status can be asked by root only; the firewall rules can be read by "
         "root only (nft list ruleset) - Run the check again as root (with sudo)."},
        {"AppArmor off", desktop(),
         [](ordered_json& m) { m["files"]["/sys/module/apparmor/parameters/enabled"] = "N\n"; },
         "AppArmor/SELinux: Needs Attention - AppArmor is turned off. Turn it on at boot: add apparmor=1 "
         "security=apparmor to the kernel command line (GRUB_CMDLINE_LINUX in /etc/default/grub, then sudo "
         "update-grub)."},
        {"AppArmor enforcing no profile", desktop(),
         [](ordered_json& m) {
             // The module is switched on and the profile list can be read, but no profile in it is
             // enforced. The "enabled" switch alone would give OK here.
             m["files"]["/sys/kernel/security/apparmor/profiles"] = "/usr/bin/evince (complain)\n";
         },
         "AppArmor/SELinux: Needs Attention - AppArmor is enabled but enforces no profile (1 in complain "
         "mode). Load the profiles: sudo systemctl enable --now apparmor."},
        {"desktop as root: AppArmor's profiles", desktop(),
         [](ordered_json& m) { m["files"]["/sys/kernel/security/apparmor/profiles"] = APPARMOR_PROFILES; },
         "AppArmor/SELinux: OK - AppArmor is enabled: 12 profiles enforced, 2 in complain mode."},
        {"SELinux enforcing", desktop(), [](ordered_json& m) { m["files"]["/sys/fs/selinux/enforce"] = "1"; },
         "AppArmor/SELinux: OK - SELinux is enforcing."},
        {"SELinux permissive", desktop(),
         [](ordered_json& m) { m["files"]["/sys/fs/selinux/enforce"] = "0"; },
         "AppArmor/SELinux: Needs Attention - SELinux is permissive: it logs but blocks nothing. Turn "
         "enforcing on: sudo setenforce 1, and SELINUX=enforcing in /etc/selinux/config."},
        {"AppArmor's switch unreadable", notebook(),
         [](ordered_json& m) {
             // An object with an "error" in place of the text makes reading the file fail, which
             // differs from the file being absent or holding "N". The expected result is "Not
             // checked" with the reason, not "turned off".
             m["files"]["/sys/module/apparmor/parameters/enabled"] = {{"error", "Permission denied"}};
         },
         "AppArmor/SELinux: Not checked: cannot read /sys/module/apparmor/parameters/enabled: Permission "
         "denied (root only) - Run the check again as root (with sudo)"},
        {"unattended upgrades not set", notebook(),
         [](ordered_json& m) {
             // Replaces the whole file, so the package lists are still refreshed but the upgrade
             // setting is gone. The message has to say "is not set" and not quote a value, since
             // there is no line to point at.
             m["files"]["/etc/apt/apt.conf.d/20auto-upgrades"] =
                 "APT::Periodic::Update-Package-Lists \"1\";\n";
         },
         "Automatic Updates: Needs Attention - Unattended upgrades are off "
         "(APT::Periodic::Unattended-Upgrade is not set). Turn them on: sudo dpkg-reconfigure -plow "
         "unattended-upgrades."},
        {"a later file turns them off", notebook(),
         [](ordered_json& m) {
             // apt reads the files of apt.conf.d in the order of their names and the last value
             // wins, so 99local overrides 20auto-upgrades, which still holds "1". The message has
             // to name the file whose value counts.
             m["files"]["/etc/apt/apt.conf.d/99local"] = "APT::Periodic::Unattended-Upgrade \"0\";\n";
         },
         "Automatic Updates: Needs Attention - Unattended upgrades are off "
         "(APT::Periodic::Unattended-Upgrade \"0\" in /etc/apt/apt.conf.d/99local). Turn them on: sudo "
         "dpkg-reconfigure -plow unattended-upgrades."},
        {"a later file turns them on", desktop(),
         [](ordered_json& m) {
             // The opposite of the case before: 20auto-upgrades says "0", the later file says "1".
             // Stopping at the first file that has the setting would report the updates as off.
             m["files"]["/etc/apt/apt.conf.d/99local"] = "APT::Periodic::Unattended-Upgrade \"1\";\n";
         },
         "Automatic Updates: OK - Unattended upgrades are on: security updates install automatically "
         "(/etc/apt/apt.conf.d/99local)."},
        {"set on, the package missing", notebook(),
         [](ordered_json& m) { m["files"].erase("/usr/bin/unattended-upgrade"); },
         "Automatic Updates: Needs Attention - Unattended upgrades are set on in "
         "/etc/apt/apt.conf.d/20auto-upgrades, but the unattended-upgrades package is not installed. Install "
         "it: sudo apt install unattended-upgrades."},
        {"no apt", desktop(), [](ordered_json& m) { m["files"].erase("/usr/bin/apt-get"); },
         "Automatic Updates: Not checked: apt is not installed (the check reads apt's unattended-upgrades "
         "settings) - See your distribution's documentation for automatic updates."},
    };
    // Each row runs the complete security check, but just the line it is about is compared. The
    // other two items come from the base machine and are covered by the two full comparisons
    // above.
    for (const auto& c : cases) {
        // The table is const, so the change is made to a copy. It has to be made before the run is
        // constructed from that machine.
        auto machine = c.machine;
        c.change(machine);
        ScenarioRun run(machine);
        const auto printed = items_text(diagnose_security());
        // The newline added to the item makes the match reach the end of the line, so a longer
        // message with the same beginning does not pass. The printed text goes into the failure
        // message because the search by itself shows nothing.
        EXPECT_NE(printed.find(c.item + "\n"), std::string::npos) << c.name << "\n" << printed;
    }
}

// Gives the text straight to the parser, without a machine. The count and the verdict are checked
// apart because neither follows from the other: a drop policy filters with 0 rules, and a
// forwarding chain has a rule and does not filter what comes in.
TEST(LinuxFurtherSecurity, NftRulesetsFilterIncomingTrafficOnlyByDropsOrJumps) {
    const struct {
        const char* name;
        // The text as "nft list ruleset" prints it, with its nesting reduced to single spaces. The
        // parser has to cope with this indentation as well as with the tabs of the rulesets above.
        std::string ruleset;
        // Counts rule lines in every chain, not just the one on the input hook. In the firewalld
        // case these are the ct state line, the jump, and the goto inside the zone chain: 3. Chain
        // headers, "type ... policy" lines and the lines of a set do not count, even where a set's
        // elements run over two lines.
        int rules;
        // True when a chain on the input hook has a drop policy, a drop rule or a jump to another
        // chain. In the zone case the jump is enough, although the chain it leads to shows no drop
        // of its own.
        bool filters;
    } cases[] = {
        {"empty", "", 0, false},
        {"policy drop without rules",
         "table inet f {\n chain in {\n  type filter hook input priority 0; policy drop;\n }\n}\n", 0, true},
        {"a jump to a zone chain (firewalld)",
         "table inet firewalld {\n chain filter_INPUT {\n  type filter hook input priority filter + 10; "
         "policy accept;\n  ct state { established, related } accept\n  jump filter_INPUT_ZONES\n }\n chain "
         "filter_INPUT_ZONES {\n  iifname \"wlp2s0\" goto filter_IN_public\n }\n}\n",
         3, true},
        {"drops only on forwarding",
         "table ip f {\n chain fwd {\n  type filter hook forward priority 0; policy drop;\n  ip saddr "
         "192.0.2.0/24 drop\n }\n}\n",
         1, false},
        {"a set's lines are no rules",
         "table inet f {\n set blocked {\n  type ipv4_addr\n  elements = { 192.0.2.1,\n   192.0.2.2 }\n }\n "
         "chain in {\n  type filter hook input priority 0; policy accept;\n  ip saddr @blocked drop\n }\n}\n",
         1, true},
    };
    // Parsing needs no ScenarioRun, so a failure here points at the ruleset reader and not at how
    // the answer was obtained.
    for (const auto& c : cases) {
        const auto rules = linux_further::read_nft_ruleset(c.ruleset);
        EXPECT_EQ(rules.rules, c.rules) << c.name;
        EXPECT_EQ(rules.filters_input, c.filters) << c.name;
    }
}

// --- Temperatures and disk health
// ---------------------------------------------------------------------------

TEST(LinuxFurtherHardware, TemperaturesAndEveryDisksHealth) {
    // Closes the printed text of each case, whether or not the sensors and disks could be read. It
    // starts with a newline to leave an empty line before the note.
    const std::string note =
        "\nNote: For more detailed readings, run sensors (from lm-sensors) and sudo smartctl -a on each "
        "disk.\n";
    // Built ahead of the table because it needs a search through the recorded commands; the other
    // machines differ from their recording by a simple edit.
    auto sda_passing = desktop();
    // The failing drive's recorded answer replaced by one that passes.
    for (const auto& command : sda_passing["commands"]) {
        // An ordered_json made from four strings is an array, so this compares the complete
        // command line. The query for /dev/sdb or one with other options does not match.
        if (command.contains("argv") && command["argv"] == ordered_json{"smartctl", "-j", "-a", "/dev/sda"}) {
            // A copy, because the entry in the profile has to go on answering for /dev/sda. Only
            // the device in the copy's argv is changed; the answer is still the other disk's, and
            // yet the expected text calls /dev/sdb a Brightmoor drive, so the name cannot come
            // from this answer.
            auto passing = command;
            passing["argv"][3] = "/dev/sdb";
            // Changes the profile whose commands the loop is walking, so the break right after it
            // is needed: the loop's iterators must not be used again once the array may have
            // changed.
            answer_first(sda_passing, passing);
            break;
        }
    }
    const struct {
        const char* name;
        ordered_json machine;
        std::function<void(ordered_json&)> change;
        // The complete output of the temperature check, compared for equality. Spaces count too,
        // such as the two before a disk's status.
        std::string printed;
        // The disk item of the hardware report for the same machine. It has to agree with the
        // printed text, although it is worded for a report and adds the advice to back up and the
        // command to run.
        std::string disk_item;
    } cases[] = {
        {"the notebook as recorded", notebook(), [](ordered_json&) {},
         "=== Hardware Temperature & Health ===\nCPU Temperature(s): coretemp Package id 0 55.0°C, coretemp "
         "Core 0 53.0°C, coretemp Core 4 54.0°C, coretemp Core 8 51.0°C, coretemp Core 12 52.0°C, "
         "x86_pkg_temp (thermal_zone1) 55.0°C\nCPU temperature is normal.\nOther Temperature(s): acpitz "
         "temp1 48.0°C, halvard_acpi temp1 47.0°C, nvme Composite 41.9°C\n\nDisk Health:\nCorvane CN-512 "
         "NVMe SSD (/dev/nvme0n1)  OK\nAll disks report OK status.\n" +
             note,
         "Disk Health: OK - All disks report OK status."},
        {"the desktop as recorded, its HDD failing", desktop(), [](ordered_json&) {},
         "=== Hardware Temperature & Health ===\nCPU Temperature(s): k10temp Tctl 61.5°C, k10temp Tccd1 "
         "58.5°C\nCPU temperature is normal.\nOther Temperature(s): nct6798 SYSTIN 34.0°C, nct6798 CPUTIN "
         "41.5°C\n\nDisk Health:\nCorvane CS-1T SATA SSD (/dev/sda)  OK\nBrightmoor BH4000 HDD (/dev/sdb)  "
         "Failing\nWarning: One or more disks may have issues: Brightmoor BH4000 HDD (/dev/sdb, failing).\n" +
             note,
         "Disk Health: Needs Attention - One or more disks may have issues: Brightmoor BH4000 HDD (/dev/sdb, "
         "failing). Back up their data and check them: sudo smartctl -a /dev/sdb."},
        {"the desktop with both disks passing", sda_passing, [](ordered_json&) {},
         "=== Hardware Temperature & Health ===\nCPU Temperature(s): k10temp Tctl 61.5°C, k10temp Tccd1 "
         "58.5°C\nCPU temperature is normal.\nOther Temperature(s): nct6798 SYSTIN 34.0°C, nct6798 CPUTIN "
         "41.5°C\n\nDisk Health:\nCorvane CS-1T SATA SSD (/dev/sda)  OK\nBrightmoor BH4000 HDD (/dev/sdb)  "
         "OK\nAll disks report OK status.\n" +
             note,
         "Disk Health: OK - All disks report OK status."},
        {"the notebook running hot, smartctl missing", notebook(),
         [](ordered_json& m) {
             // The kernel gives these readings in thousandths of a degree: 92000 is shown as
             // 92.0°C. The cores and the thermal zone stay between 51 and 55 degrees, so the
             // warning has to follow from the hottest reading; an average would hide it.
             m["files"]["/sys/class/hwmon/hwmon1/temp1_input"] = "92000\n";
             // Without smartctl the disk is still listed, marked "not read", and the health is
             // "Not checked". It must not fall back to "All disks report OK status".
             uninstall(m, "smartctl");
         },
         "=== Hardware Temperature & Health ===\nCPU Temperature(s): coretemp Package id 0 92.0°C, coretemp "
         "Core 0 53.0°C, coretemp Core 4 54.0°C, coretemp Core 8 51.0°C, coretemp Core 12 52.0°C, "
         "x86_pkg_temp (thermal_zone1) 55.0°C\nWarning: High CPU temperature detected!\nOther "
         "Temperature(s): acpitz temp1 48.0°C, halvard_acpi temp1 47.0°C, nvme Composite 41.9°C\n\nDisk "
         "Health:\nCorvane CN-512 NVMe SSD (/dev/nvme0n1)  not read\nNot checked: disk health (smartctl is "
         "not installed) - Install the smartmontools package (sudo apt install smartmontools), then run the "
         "check again\n" +
             note,
         "Disk Health: Not checked: smartctl is not installed - Install the smartmontools package (sudo apt "
         "install smartmontools), then run the check again"},
        {"a desktop without sensors", desktop(),
         [](ordered_json& m) {
             // Removes the hwmon files and nothing else. The expected text also says that no
             // sensor is listed in /sys/class/thermal, so the case relies on the desktop's profile
             // having no thermal zone with a temperature. With no reading at all, the line on
             // other temperatures is left out too.
             for (auto it = m["files"].begin(); it != m["files"].end();) {
                 // Both branches give the iterator for the next round: the one returned by erase,
                 // or the following entry. The key is looked at before the entry goes.
                 it = it.key().starts_with("/sys/class/hwmon/") ? m["files"].erase(it) : std::next(it);
             }
         },
         "=== Hardware Temperature & Health ===\nCould not read CPU temperature (no temperature sensor is "
         "listed in /sys/class/hwmon or /sys/class/thermal).\n\nDisk Health:\nCorvane CS-1T SATA SSD "
         "(/dev/sda)  OK\nBrightmoor BH4000 HDD (/dev/sdb)  Failing\nWarning: One or more disks may have "
         "issues: Brightmoor BH4000 HDD (/dev/sdb, failing).\n" +
             note,
         "Disk Health: Needs Attention - One or more disks may have issues: Brightmoor BH4000 HDD (/dev/sdb, "
         "failing). Back up their data and check them: sudo smartctl -a /dev/sdb."},
    };
    for (const auto& c : cases) {
        auto machine = c.machine;
        c.change(machine);
        ScenarioRun run(machine);
        // Calling the run with a check returns what that check printed, which is how the text for
        // the console is tested beside the items for the report.
        EXPECT_EQ(run(diagnose_temperature_health), c.printed) << c.name;
        // Takes the first item of the hardware report, so the disk item has to come first and the
        // list must not be empty. The items after it, memory and CPU, are covered by the full
        // scan's test.
        EXPECT_EQ(items_text({diagnose_hardware().front()}), c.disk_item + "\n") << c.name;
    }
}

// --- Software and startup ---------------------------------------------------------------------------------

TEST(LinuxFurtherSoftware, PackagesFlatpaksAndSnapsAreCountedWherePresent) {
    // Covers the sources that add up (dpkg or rpm, Flatpak, snaps) and what happens when one
    // fails: a failing Flatpak leaves the item OK with a remark, while a missing or failing
    // package manager makes the whole item "Not checked".
    const struct {
        const char* name;
        ordered_json machine;
        std::function<void(ordered_json&)> change;
        std::string item;
    } cases[] = {
        {"the notebook: dpkg and Flatpak", notebook(), [](ordered_json&) {},
         "Installed Software: OK - 12 installed programs found (10 packages from dpkg, 2 Flatpak apps). "
         "Review for outdated or unknown programs."},
        {"the desktop: dpkg and snaps", desktop(), [](ordered_json&) {},
         "Installed Software: OK - 13 installed programs found (10 packages from dpkg, 3 snaps). Review for "
         "outdated or unknown programs."},
        {"an rpm system", notebook(),
         [](ordered_json& m) {
             // dpkg-query is removed first so that the check turns to rpm. The notebook's two
             // Flatpak apps are still there, which gives 2 + 2 = 4 programs.
             uninstall(m, "dpkg-query");
             // The doubled backslashes are meant: rpm receives "\t" and "\n" as two characters
             // each and expands them itself, whereas the answer below holds real tabs. With single
             // ones the argv would be a different one.
             answer_first(m, answer({"rpm", "-qa", "--qf", "%{NAME}\\t%{VERSION}-%{RELEASE}\\n"},
                                    ordered_json{"bash\t5.2.26-3.fc40", "kernel\t6.11.4-201.fc40"}));
         },
         "Installed Software: OK - 4 installed programs found (2 packages from rpm, 2 Flatpak apps). Review "
         "for outdated or unknown programs."},
        {"Flatpak failing", notebook(),
         [](ordered_json& m) {
             // The total falls from 12 to 10, since the apps that could not be counted must not be
             // guessed. The message takes its reason from stderr, so the user learns that the
             // figure is incomplete.
             answer_first(m, answer({"flatpak", "list", "--app", "--columns=application,version"}, "", 1,
                                    "error: No such file or directory"));
         },
         "Installed Software: OK - 10 installed programs found (10 packages from dpkg). Review for outdated "
         "or unknown programs. Flatpak apps not counted: error: No such file or directory."},
        {"no package manager", notebook(), [](ordered_json& m) { uninstall(m, "dpkg-query"); },
         "Installed Software: Not checked: no package manager is installed that the check reads (dpkg-query, "
         "rpm) - List the software with your distribution's package manager."},
        {"dpkg's database broken", desktop(),
         [](ordered_json& m) {
             // The desktop's three snaps could still be counted, but the expected result gives no
             // total at all: a count without the distribution's own packages would mislead.
             answer_first(
                 m, answer({"dpkg-query", "-W", "-f", "${db:Status-Abbrev}\\t${Package}\\t${Version}\\n"}, "",
                           2, "dpkg-query: error: parsing file '/var/lib/dpkg/status' near line 12"));
         },
         "Installed Software: Not checked: dpkg packages not counted: dpkg-query: error: parsing file "
         "'/var/lib/dpkg/status' near line 12 - Run the check again; if it keeps failing, see sudo dpkg "
         "--audit."},
    };
    for (const auto& c : cases) {
        auto machine = c.machine;
        c.change(machine);
        ScenarioRun run(machine);
        // The software report holds a single item, so its whole text is compared.
        EXPECT_EQ(items_text(diagnose_software()), c.item + "\n") << c.name;
    }
    // One entry per name, versions as recorded; a package removed with its configuration kept is not
    // installed.
    ScenarioRun run(notebook());
    // The list behind the count, as pairs of name and version. It is read from the unchanged
    // notebook, so its size has to match the 12 of the first case: 10 packages and 2 Flatpak apps.
    const auto programs = installed_programs();
    EXPECT_EQ(programs.size(), 12u);
    // Fixes which entry comes first as well as its version, so a change to the order of the list
    // shows up here.
    EXPECT_EQ(programs.front(), (std::pair<std::string, std::string>{"adduser", "3.134"}));
    // A Flatpak app appears under its application id and not under a display name, in the same
    // list as the packages.
    EXPECT_NE(std::find(programs.begin(), programs.end(),
                        std::pair<std::string, std::string>{"org.example.ImaginedPlayer", "24.1"}),
              programs.end());
    for (const auto& program : programs) EXPECT_NE(program.first, "imagined-old-tool");
}

TEST(LinuxFurtherSoftware, StartupListsEnabledServicesAndTheSessionsAutostartEntries) {
    // Ends the output where systemd answers, even if the user services could not be read. The case
    // where another init system runs leaves it out, because systemd-analyze has nothing to report
    // there.
    const std::string blame = "\nFor the time each service takes at boot, run systemd-analyze blame.\n";
    // System and user services are kept in one text because the notebook's cases show both. Unit
    // names are expected without their suffix, and a template such as getty@ keeps its "@". The
    // figure in brackets is the number of names after it, 15 and 3, and has to change with the
    // list.
    const std::string notebook_services =
        "System services enabled at boot (15): cron, e2scrub_reap, getty@, NetworkManager, "
        "NetworkManager-dispatcher, ssh, systemd-timesyncd, unattended-upgrades, apparmor, avahi-daemon, "
        "cups, gdm, imagined-backup, power-profiles-daemon, bluetooth\nUser services enabled at login (3): "
        "pipewire-pulse, pipewire, wireplumber\n";
    // Holds the system services alone, unlike the notebook's text: in the sudo case the desktop's
    // user services are missing while these are still listed.
    const std::string desktop_system =
        "System services enabled at boot (14): cron, e2scrub_reap, getty@, NetworkManager, "
        "NetworkManager-dispatcher, ssh, systemd-timesyncd, unattended-upgrades, apparmor, avahi-daemon, "
        "cups, gdm, imagined-renderer, smartmontools\n";
    // Kept apart from the services because autostart entries are files of the desktop session:
    // they are expected even when systemd is not the init system.
    const std::string desktop_autostart =
        "Autostart entries of the desktop session (2):\n  Imagined Renderer Agent: imagined-renderer --agent "
        "(/etc/xdg/autostart/imagined-renderer-agent.desktop)\n  User folders update: xdg-user-dirs-update "
        "(/etc/xdg/autostart/xdg-user-dirs.desktop)\n";
    // The expected text is the whole output, so an entry that should be hidden fails the case just
    // as a missing one does.
    const struct {
        const char* name;
        ordered_json machine;
        std::function<void(ordered_json&)> change;
        std::string printed;
    } cases[] = {
        {"the notebook: the user's copy hides a system entry, the KDE one does not start in GNOME",
         notebook(), [](ordered_json&) {},
         "=== Startup Impact Analysis ===\nStartup Programs:\n" + notebook_services +
             "Autostart entries of the desktop session (3):\n  Imagined Chat: imagined-chat --minimized "
             "(/home/mira/.config/autostart/imagined-chat.desktop)\n  Imagined Indexer: imagined-indexer "
             "--session (/etc/xdg/autostart/imagined-indexer.desktop)\n  User folders update: "
             "xdg-user-dirs-update (/etc/xdg/autostart/xdg-user-dirs.desktop)\n" +
             blame},
        {"the notebook in a KDE session: the GNOME one does not start", notebook(),
         [](ordered_json& m) { m["env"]["XDG_CURRENT_DESKTOP"] = "KDE"; },
         "=== Startup Impact Analysis ===\nStartup Programs:\n" + notebook_services +
             "Autostart entries of the desktop session (3):\n  Imagined Chat: imagined-chat --minimized "
             "(/home/mira/.config/autostart/imagined-chat.desktop)\n  Imagined KDE Helper: "
             "imagined-kde-helper (/etc/xdg/autostart/imagined-kde-helper.desktop)\n  User folders update: "
             "xdg-user-dirs-update (/etc/xdg/autostart/xdg-user-dirs.desktop)\n" +
             blame},
        {"the desktop: entries switched off or not for GNOME are left out", desktop(),
         [](ordered_json& m) {
             // Two new entries, each hidden for its own reason: this one is switched off by its
             // GNOME key. The expected list is the unchanged one with two entries.
             m["files"]["/etc/xdg/autostart/imagined-tray.desktop"] =
                 "[Desktop Entry]\nName=Imagined Tray\nExec=imagined-tray\nX-GNOME-Autostart-enabled=false\n";
             // Here the current desktop is named in NotShowIn. GNOME stands second in the list, so
             // the check has to split the value at the semicolons and not compare it as a whole.
             m["files"]["/etc/xdg/autostart/nm-applet.desktop"] =
                 "[Desktop Entry]\nName=Network\nExec=nm-applet\nNotShowIn=KDE;GNOME;\n";
         },
         "=== Startup Impact Analysis ===\nStartup Programs:\n" + desktop_system +
             "User services enabled at login (2): pipewire, wireplumber\n" + desktop_autostart + blame},
        {"the desktop without systemd as init", desktop(),
         [](ordered_json& m) { m["files"]["/proc/1/comm"] = "init\n"; },
         "=== Startup Impact Analysis ===\nStartup Programs:\n" + desktop_autostart +
             "Not checked: startup services (systemd is not the init system here: process 1 is init, and "
             "/run/systemd/system is missing) - On a system without systemd, the init system's own "
             "configuration lists what starts at boot.\n"},
        {"the desktop run with sudo: no user manager", desktop(),
         [](ordered_json& m) {
             // Builds "systemctl --user list-unit-files --state=enabled --no-legend --no-pager".
             // The query without "--user" is not replaced and goes on answering.
             std::vector<std::string> argv = {"systemctl", "--user"};
             argv.insert(argv.end(), UNITS.begin(), UNITS.end());
             // The failure stays limited to its own part: system services and autostart entries
             // are printed as before, and a "Not checked" line with the text from stderr takes the
             // place of the user services.
             answer_first(m, answer(argv, "", 1, "Failed to connect to bus: No medium found"));
         },
         "=== Startup Impact Analysis ===\nStartup Programs:\n" + desktop_system + desktop_autostart +
             "Not checked: user services (Failed to connect to bus: No medium found) - Run the check in the "
             "user's own session, not with sudo.\n" +
             blame},
    };
    for (const auto& c : cases) {
        auto machine = c.machine;
        c.change(machine);
        ScenarioRun run(machine);
        EXPECT_EQ(run(diagnose_startup_impact), c.printed) << c.name;
    }
}

// --- The journal and the update status ------------------------------------------------------------------

TEST(LinuxFurtherEventLog, JournalCountsByPriorityOverTheLastDay) {
    // The expected "latest at" times are in UTC, so the time zone of the machine running the test
    // must not enter into them. The object has to live to the end of the test, as the checks
    // format their times inside the loop.
    testing_support::ScopedUtc utc;
    // Expected when at least one error was counted, from the kernel or from a service. If critical
    // entries were found too, it comes second.
    const std::string errors_advice =
        "Recurring errors from one source usually point to a specific driver or app - update or reinstall it "
        "(journalctl -p err --since -1d lists them).";
    // Expected when there is at least one critical entry. The notebook's recorded journal has none
    // and gets the advice on errors alone; with no entry of either kind the report says "No action
    // required."
    const std::string critical_advice = "Review the critical entries: journalctl -p crit --since -1d.";
    const struct {
        const char* name;
        ordered_json machine;
        std::function<void(ordered_json&)> change;
        // Lines without their leading "- ", which the loop below adds. The top sources name
        // services only: with 150 kernel errors and 40 from imagined-backupd, just the latter is
        // listed, and with no service entries the line is left out.
        std::vector<std::string> results, recommendations;
        std::string details;  // lines the details file holds in a row
    } cases[] = {
        {"the notebook: a few errors",
         notebook(),
         [](ordered_json&) {},
         {"Kernel log: 0 critical, 1 error entry in the last day.",
          "Services and applications: 0 critical, 3 error entries in the last day.",
          "Top sources: NetworkManager (2), gnome-shell (1)"},
         {errors_advice},
         "[Kernel log] 0 critical, 1 error entry\n     1 x Error    kernel (latest at 2026-12-31 "
         "05:00)\n\n[Services and applications] 0 critical, 3 error entries\n     2 x Error    "
         "NetworkManager (latest at 2026-12-31 06:16)\n     1 x Error    gnome-shell (latest at 2026-12-31 "
         "06:25)\n"},
        {"the desktop: smartd's critical entries about the failing disk",
         desktop(),
         [](ordered_json&) {},
         {"Kernel log: 0 critical, 5 error entries in the last day.",
          "Services and applications: 2 critical, 1 error entry in the last day.",
          "Top sources: smartd (2), gdm3 (1)"},
         {critical_advice, errors_advice},
         "[Kernel log] 0 critical, 5 error entries\n     5 x Error    kernel (latest at 2026-12-31 "
         "04:45)\n\n[Services and applications] 2 critical, 1 error entry\n     2 x Critical smartd (latest "
         "at 2026-12-31 05:20)\n     1 x Error    gdm3 (latest at 2026-12-31 05:46)\n"},
        {"the notebook: many errors",
         notebook(),
         [](ordered_json& m) { answer_first(m, answer(JOURNAL_QUERY, noisy_journal())); },
         {"Kernel log: 3 critical, 150 error entries in the last day.",
          "Services and applications: 0 critical, 40 error entries in the last day.",
          "Top sources: imagined-backupd (40)"},
         {critical_advice, errors_advice},
         "[Kernel log] 3 critical, 150 error entries\n   150 x Error    kernel (latest at 2026-12-31 "
         "04:09)\n     3 x Critical kernel (latest at 2026-12-31 04:40)\n"},
        {"a quiet journal",
         desktop(),
         [](ordered_json& m) { answer_first(m, answer(JOURNAL_QUERY, "")); },
         {"Kernel log: 0 critical, 0 error entries in the last day.",
          "Services and applications: 0 critical, 0 error entries in the last day."},
         {"No action required."},
         "[Kernel log] 0 critical, 0 error entries\n\n[Services and applications] 0 critical, 0 error "
         "entries\n"},
        {"an ordinary user sees only the own entries",
         notebook(),
         [](ordered_json& m) {
             // Output and exit code are the same as for the quiet journal above; only the hint on
             // stderr tells them apart. Without looking at it, a user who may not read the
             // system's entries would be told that there are none.
             answer_first(m, answer(JOURNAL_QUERY, "", 0,
                                    "Hint: You are currently not seeing messages from other users and the "
                                    "system.\n      Users in groups 'adm', 'systemd-journal' can see all "
                                    "messages.\n      Pass -q to turn off this notice.\n"));
         },
         {"Not checked: journal: the system's entries can be read by root and the groups adm and "
          "systemd-journal only"},
         {"Run the check again as root (with sudo), or join the systemd-journal group: sudo usermod -aG "
          "systemd-journal $USER."},
         "Not checked: journal: the system's entries can be read by root and the groups adm and "
         "systemd-journal only\n"},
        {"no journal kept",
         desktop(),
         without_journal,
         {"Not checked: journal: no journal files (/var/log/journal and /run/log/journal hold none; "
          "systemd-journald does not run here)"},
         {"Read the kernel log with sudo dmesg --level=emerg,alert,crit,err instead."},
         "Not checked: journal: no journal files"},
        {"journalctl missing",
         desktop(),
         [](ordered_json& m) { uninstall(m, "journalctl"); },
         {"Not checked: journal: journalctl is not installed"},
         {"Install the systemd package (sudo apt install systemd), then run the check again"},
         "Not checked: journal: journalctl is not installed\n"},
        {"journalctl timing out",
         desktop(),
         [](ordered_json& m) {
             // Written out by hand because answer() has no way to express a timeout. There is no
             // output or exit code to give, as the command did not finish.
             answer_first(m, {{"argv", JOURNAL_QUERY}, {"timeout", true}});
         },
         {"Not checked: journal: query timed out"},
         {"Run the check again when the system is less busy"},
         "Not checked: journal: query timed out\n"},
    };
    for (const auto& c : cases) {
        auto machine = c.machine;
        c.change(machine);
        ScenarioRun run(machine);
        // Puts the printed text together from the row's two lists, so the table holds just what
        // differs between the cases.
        std::string expected = "=== Event Log Analysis ===\nResult:\n";
        for (const auto& line : c.results) expected += "- " + line + "\n";
        expected += "Recommendation:\n";
        for (const auto& line : c.recommendations) expected += "- " + line + "\n";
        // This call also writes the details file read below, so it has to come first.
        EXPECT_EQ(run(diagnose_event_log), expected) << c.name;
        // Reads the file back through the same run that the check wrote it in; it is looked up by
        // its name alone.
        const auto details = run.details("event_log_details.txt");
        // Looks for the heading and the row's lines directly after it, in one piece. Text before
        // the heading and after the row's part is left open, so the row for the noisy journal can
        // give the kernel section alone.
        EXPECT_NE(details.find("\nCritical (priority 0-2) and error (priority 3) journal entries from the "
                               "last day, grouped by source.\n\n" +
                               c.details),
                  std::string::npos)
            << c.name << "\n"
            << details;
    }
}

TEST(LinuxFurtherUpdates, PendingUpgradesWithTheirSecurityCountAndAPendingRestart) {
    // Shown after each result for which apt is present, since the list of upgrades is only as
    // fresh as the last refresh. Without apt the advice would be useless, and no_apt does not have
    // it.
    const std::string refresh =
        "Refresh the package lists with sudo apt update to see newly available updates.\n";
    // The complete output on a machine without apt. The last case adds the restart notice to it,
    // as the marker file is a source independent of apt.
    const std::string no_apt =
        "=== Update Status ===\nNot checked: pending updates (apt is not installed; the check reads apt's "
        "upgradable list) - List them with your distribution's package manager (dnf check-update on "
        "Fedora).\n";
    // Removes apt's program file and its history, where uninstall() would remove recorded command
    // answers. With the history gone, the line on the last installed update disappears as well.
    const auto without_apt = [](ordered_json& m) {
        m["files"].erase("/usr/bin/apt");
        m["files"].erase("/var/log/apt/history.log");
    };
    const struct {
        const char* name;
        ordered_json machine;
        std::function<void(ordered_json&)> change;
        std::string printed;
    } cases[] = {
        {"the notebook: four upgrades, two from security", notebook(), [](ordered_json&) {},
         "=== Update Status ===\nYou have 4 pending updates (2 security updates). Install them: sudo apt "
         "upgrade\nLast installed update: 2026-12-30 18:40:51\n" +
             refresh},
        {"the desktop: up to date, a kernel upgrade waiting for a restart", desktop(), [](ordered_json&) {},
         "=== Update Status ===\nYou have updates pending a restart (linux-image-6.1.0-29-amd64, "
         "linux-base). Restart your computer to finish installing them.\nLast installed update: 2026-12-29 "
         "07:02:44\n" +
             refresh},
        {"the desktop restarted", desktop(),
         [](ordered_json& m) { m["files"].erase("/var/run/reboot-required"); },
         "=== Update Status ===\nNo pending updates detected (no restart required).\nLast installed update: "
         "2026-12-29 07:02:44\n" +
             refresh},
        {"the notebook: upgrades and a restart with its package named twice", notebook(),
         [](ordered_json& m) {
             // The marker is an empty file here, so its existence has to count and not its
             // content. The package names come from the second file.
             m["files"]["/var/run/reboot-required"] = "";
             // libc6 stands on the first and the last line. The expected text names it once, at
             // its first place: "libc6, linux-image-6.1.0-29-amd64".
             m["files"]["/var/run/reboot-required.pkgs"] = "libc6\nlinux-image-6.1.0-29-amd64\nlibc6\n";
         },
         "=== Update Status ===\nYou have 4 pending updates (2 security updates). Install them: sudo apt "
         "upgrade\nYou have updates pending a restart (libc6, linux-image-6.1.0-29-amd64). Restart your "
         "computer to finish installing them.\nLast installed update: 2026-12-30 18:40:51\n" +
             refresh},
        {"apt's lists broken on the restarted desktop", desktop(),
         [](ordered_json& m) {
             // Erases the marker but not the list of packages beside it, so a list left over must
             // not be taken for a pending restart.
             m["files"].erase("/var/run/reboot-required");
             // With the upgrades unknown, the output must not say "No pending updates detected".
             // It reports the two facts apart: the upgrades as not checked, the restart as not
             // pending.
             answer_first(m, answer({"apt", "list", "--upgradable"}, "", 100,
                                    "E: The package lists or status file could not be parsed or opened."));
         },
         "=== Update Status ===\nNot checked: pending updates (apt list --upgradable: E: The package lists "
         "or status file could not be parsed or opened.) - Run the check again; sudo apt update repairs "
         "broken package lists.\nNo restart pending.\nLast installed update: 2026-12-29 07:02:44\n" +
             refresh},
        {"no apt: no marker says nothing", desktop(),
         [&](ordered_json& m) {
             // Without apt and without a marker the report stays silent about a restart, where the
             // case with apt's broken lists says "No restart pending."
             without_apt(m);
             m["files"].erase("/var/run/reboot-required");
         },
         no_apt},
        {"no apt, a restart marker all the same", desktop(), without_apt,
         no_apt + "You have updates pending a restart (linux-image-6.1.0-29-amd64, linux-base). Restart your "
                  "computer to finish installing them.\n"},
    };
    for (const auto& c : cases) {
        auto machine = c.machine;
        c.change(machine);
        ScenarioRun run(machine);
        // Compares the whole output, so the order is fixed too: upgrades, then the restart, then
        // the last installed update, then the advice to refresh.
        EXPECT_EQ(run(diagnose_update_status), c.printed) << c.name;
    }
    // Checks the parser on its own with lines it has to skip: the "Listing..." heading and one
    // that is no package line. openssl is offered by two suites at once and still is one upgrade.
    const auto upgrades = linux_further::read_apt_upgradable(
        "Listing...\nopenssl/bookworm-security,bookworm-updates 3.0.16-1~deb12u1 amd64 [upgradable from: "
        "3.0.15-1~deb12u2]\nvim/bookworm 2:9.0.1378-2+deb12u2 amd64 [upgradable from: 2:9.0.1378-2]\nnot a "
        "package line\n");
    EXPECT_EQ(upgrades.count, 2);
    // openssl counts because one of its suites is bookworm-security, even though the other is not;
    // vim comes from plain bookworm and does not.
    EXPECT_EQ(upgrades.security, 1);
    EXPECT_EQ(upgrades.security_names, std::vector<std::string>{"openssl"});
}

// --- The full system scan
// ------------------------------------------------------------------------------------

const FullScanPace NO_WAIT{std::chrono::milliseconds(0)};

// Builds the five samples the full scan reports. The figures are the same in each because a
// recorded machine does not change between samples. They are passed as text so that they appear
// exactly as the report rounds them.
std::vector<std::string> resource_lines(const std::string& cpu, const std::string& memory,
                                        const std::string& disk) {
    std::vector<std::string> out;
    // Samples are numbered from 1 to 5. The count has to match the number of samples the full scan
    // takes, or the comparison of the whole report fails.
    for (int i = 1; i <= 5; ++i) {
        out.push_back(fmt::format("Resource History: OK - Sample {}: CPU: {}% | Memory: {}% | Disk: {}%", i,
                                  cpu, memory, disk));
    }
    return out;
}

// Joins two lists of report lines with a newline after each line. The first list is taken by value
// because it is extended here.
std::string report_of(std::vector<std::string> first, const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    std::string text;
    for (const auto& line : first) text += line + "\n";
    return text;
}

// The full item expected where no speed-test server is set up. The summary has to list it among
// the checks that could not run and not among the issues.
const std::string SPEED_UNCHECKED =
    "Network Speed: Not checked: network speed (the speed-test client is not installed or no speed-test "
    "server is configured) - Set PEXLO_SPEED_TEST_URL or speed_test_url in server_config.json.";

// The notebook's report is compared in full, which fixes the order of the steps; the desktop's is
// checked by the lines that differ in rating or source. Each machine has its own block, so one run
// has ended before the next begins.
TEST(LinuxFurtherFullScan, TheRecordedNotebookAndDesktopAreRatedItemByItem) {
    {
        ScenarioRun run(notebook());
        // The lambda passes the pace without waits, as the run calls a check without arguments.
        // With the ordinary pace the test would wait between the samples.
        const auto printed = run([] { diagnose_full_system(NO_WAIT); });
        // The samples show the same figures as the CPU, memory and disk lines earlier in the
        // report, 14.5, 42.5 and 44.2, since both read the same recording.
        auto tail = resource_lines("14.5", "42.5", "44.2");
        // The startup step gives the report its opening line only. The service lists are left out
        // here and are tested with the startup check.
        tail.push_back("Startup Impact: OK - Startup Programs:");
        // Compares the complete file. The hours in the boot time line are worked out from the
        // current clock, because the recorded boot time is fixed and the uptime grows from one
        // test run to the next.
        EXPECT_EQ(
            run.details("full_report.txt"),
            report_of(
                {"Kernel Crashes: OK - No kernel crash records found in /sys/fs/pstore, "
                 "/var/lib/systemd/pstore. No recent kernel crashes detected.",
                 "CPU Usage: OK - Usage: 14.5%.",
                 "Memory Usage: OK - Usage: 42.5%.",
                 "Disk Usage: OK - Usage: 44.2%.",
                 "Internet Connectivity: OK - Internet connectivity is working.",
                 "Drivers: OK - No device without a driver found.",
                 "Boot Time: OK - System has been running for " +
                     fmt::format("{:.1f}", (static_cast<double>(std::time(nullptr)) - 1798765200.0) / 3600) +
                     " hours.",
                 "Battery: OK - Battery: 85%.",
                 "Hung Processes: OK - No hung processes found.",
                 "Firewall: OK - ufw is enabled (ENABLED=yes in /etc/ufw/ufw.conf); its rules can be read by "
                 "root only.",
                 "AppArmor/SELinux: OK - AppArmor is enabled (its profiles can be read by root only).",
                 "Automatic Updates: OK - Unattended upgrades are on: security updates install automatically "
                 "(/etc/apt/apt.conf.d/20auto-upgrades).",
                 "Disk Health: OK - All disks report OK status.",
                 "Memory (RAM): OK - Usage is 42.5%.",
                 "CPU: OK - Usage is 14.5%.",
                 "Installed Software: OK - 12 installed programs found (10 packages from dpkg, 2 Flatpak "
                 "apps). Review for outdated or unknown programs.",
                 "Temperature & Health: OK - CPU temperature is normal.",
                 "Temperature & Health: OK - Corvane CN-512 NVMe SSD (/dev/nvme0n1)  OK",
                 "Temperature & Health: OK - All disks report OK status.",
                 SPEED_UNCHECKED,
                 "Event Log: OK - Kernel log: 0 critical, 1 error entry in the last day.",
                 "Event Log: OK - Services and applications: 0 critical, 3 error entries in the last day.",
                 "Update Status: Needs Attention - You have 4 pending updates (2 security updates). Install "
                 "them: sudo apt upgrade"},
                tail));
        // The item that was not checked has a list and a count of its own, so a missing speed test
        // does not raise the number of issues. The pending updates are the notebook's one issue.
        EXPECT_NE(
            printed.find("\nSummary:\n1 issue(s) found. Please review the following recommendations:\n1. "
                         "Update Status: You have 4 pending updates (2 security updates). Install them: sudo "
                         "apt upgrade\n1 check(s) could not run:\n1. Network Speed: "),
            std::string::npos)
            << printed;
        // The closing advice has to speak of the distribution's documentation, as it is shown on
        // Linux.
        EXPECT_NE(printed.find("\nRecommendations: Address each issue one by one as listed above. For "
                               "further help, consult your distribution's documentation or a technician.\n"),
                  std::string::npos)
            << printed;
    }
    {
        // Constructed after the notebook's block has ended, so the report read below belongs to
        // the desktop alone.
        ScenarioRun run(desktop());
        const auto printed = run([] { diagnose_full_system(NO_WAIT); });
        const auto report = run.details("full_report.txt");
        // Rated as on Windows: the failing disk in both of its steps, the journal's critical entries, the
        // unattended upgrades switched off, the restart that an upgrade waits for; the 96.8 % full archive is
        // not the working directory's drive.
        for (const auto* line : {
                 "Kernel Crashes: OK - No kernel crash records found in /sys/fs/pstore, "
                 "/var/lib/systemd/pstore. No recent kernel crashes detected.\n",
                 "Disk Usage: OK - Usage: 42.5%.\n",
                 "Drivers: Needs Attention - 1 device(s) without a driver found: 0000:03:00.1 (Audio device "
                 "1002:ab28). Check lspci -k and dmesg.\n",
                 "Battery: Unknown - No battery detected (desktop?).\n",
                 "Firewall: OK - firewalld is running.\n",
                 "Automatic Updates: Needs Attention - Unattended upgrades are off "
                 "(APT::Periodic::Unattended-Upgrade \"0\" in /etc/apt/apt.conf.d/20auto-upgrades). Turn "
                 "them on: sudo dpkg-reconfigure -plow unattended-upgrades.\n",
                 "Disk Health: Needs Attention - One or more disks may have issues: Brightmoor BH4000 HDD "
                 "(/dev/sdb, failing). Back up their data and check them: sudo smartctl -a /dev/sdb.\n",
                 "Installed Software: OK - 13 installed programs found (10 packages from dpkg, 3 snaps). "
                 "Review for outdated or unknown programs.\n",
                 "Temperature & Health: OK - Corvane CS-1T SATA SSD (/dev/sda)  OK\nTemperature & Health: "
                 "Needs Attention - Warning: One or more disks may have issues: Brightmoor BH4000 HDD "
                 "(/dev/sdb, failing).\n",
                 "Event Log: OK - Kernel log: 0 critical, 5 error entries in the last day.\nEvent Log: Needs "
                 "Attention - Services and applications: 2 critical, 1 error entry in the last day.\n",
                 "Update Status: Needs Attention - You have updates pending a restart "
                 "(linux-image-6.1.0-29-amd64, linux-base). Restart your computer to finish installing "
                 "them.\n",
                 "Startup Impact: OK - Startup Programs:\n",
             }) {
            // Each piece is searched on its own, so the order between pieces is not checked. Where
            // two lines must follow each other, as the two disks and the two event log groups do,
            // they are written as one piece.
            EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
        }
        // The six are Drivers, Automatic Updates, Disk Health, Temperature & Health, Event Log and
        // Update Status. The failing disk counts twice, once for each step that reports it, and
        // the battery's "Unknown" does not count. Drivers comes first because the list follows the
        // order of the scan.
        EXPECT_NE(
            printed.find(
                "\nSummary:\n6 issue(s) found. Please review the following recommendations:\n1. Drivers: "),
            std::string::npos)
            << printed;
        EXPECT_NE(printed.find("\n1 check(s) could not run:\n1. Network Speed: "), std::string::npos)
            << printed;
    }
}

// The notebook with a problem in every source its scan reads; the second scan renders the first as HTML.
TEST(LinuxFurtherFullScan, ATroubledNotebookListsEachProblem) {
    auto machine = notebook();
    // The recorded charge of 85 becomes 12, which has to be reported as low and not merely shown.
    machine["files"]["/sys/class/power_supply/BAT0/capacity"] = "12\n";
    // A program's crash report beside the kernel's: only the kernel's counts.
    machine["directories"]["/var/crash"] = {"_usr_bin_imagined-sync.1000.crash",
                                            "linux-image-6.1.0-28-amd64.0.crash"};
    // Adds a process in "disk-sleep", the state of one waiting in the kernel that cannot be
    // interrupted. It uses no CPU, so the state alone has to mark it as hung.
    machine["metrics"]["processes"].push_back({{"pid", 2740},
                                               {"name", "imagined-indexer-io"},
                                               {"cpu_percent", 0.0},
                                               {"rss", 1048576},
                                               {"status", "disk-sleep"}});
    machine["files"]["/etc/ufw/ufw.conf"] = "ENABLED=no\n";
    machine["files"]["/sys/module/apparmor/parameters/enabled"] = "N\n";
    // Brings three critical kernel entries and 40 service errors without a critical one. The
    // expected report rates the first group as needing attention and the second OK, however many
    // errors it holds.
    answer_first(machine, answer(JOURNAL_QUERY, noisy_journal()));
    // This answer is keyed by a complete command line and not by an argv, so it is written out
    // instead of built with answer(). The router replies but the target is unreachable, so the
    // exit code and not the mere presence of output has to decide.
    answer_first(machine, {{"command_line", "ping -c 2 dns.google"},
                           {"stdout", "From 192.0.2.1 icmp_seq=1 Destination Host Unreachable"},
                           {"exit_code", 1}});
    // Constructed after all the changes, as the machine is handed over here.
    ScenarioRun run(machine);
    run([] { diagnose_full_system(NO_WAIT); });
    const auto printed = run([] { diagnose_full_system(NO_WAIT); });
    const auto report = run.details("full_report.txt");
    for (const auto* line : {
             "Kernel Crashes: Needs Attention - 1 kernel crash record(s) found in /var/crash. Recent kernel "
             "crashes detected.\n",
             "Internet Connectivity: Needs Attention - No internet connectivity detected.\n",
             "Battery: Needs Attention - Low battery: 12%.\n",
             "Hung Processes: Needs Attention - Hung processes detected: imagined-indexer-io (PID 2740, "
             "uninterruptible sleep).\n",
             "Firewall: Needs Attention - ufw is turned off (ENABLED=no in /etc/ufw/ufw.conf). Turn it on: "
             "sudo ufw enable.\n",
             "AppArmor/SELinux: Needs Attention - AppArmor is turned off.",
             "Event Log: Needs Attention - Kernel log: 3 critical, 150 error entries in the last day.\nEvent "
             "Log: OK - Services and applications: 0 critical, 40 error entries in the last day.\n",
         }) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
    // Seven problems come from the changes above: kernel crashes, connectivity, battery, hung
    // process, firewall, AppArmor and the event log. The eighth is the notebook's recorded pending
    // updates, which nothing here removes.
    EXPECT_NE(printed.find("\nSummary:\n8 issue(s) found. Please review the following recommendations:\n1. "
                           "Kernel Crashes: "),
              std::string::npos)
        << printed;
    const auto html = run.details("reports/full_report.html");
    // The colour has to follow the rating: an item needing attention is red and, in the search
    // below, an OK item is green. Both texts are matched with their markup, so a change to the
    // page's style has to be made here too.
    EXPECT_NE(html.find("<li style=\"color:red\">Battery: Needs Attention - Low battery: 12%.</li>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<li style=\"color:green\">Disk Health: OK - All disks report OK status.</li>"),
              std::string::npos)
        << html;
}

// --- Linux words
// ----------------------------------------------------------------------------------------------

// What only Windows has, and must not be advised on Linux.
constexpr std::string_view WINDOWS_WORDS[] = {
    "Device Manager", "Task Manager",  "System Properties", "netsh",     "ipconfig",
    "PowerShell",     "Administrator", "Event Viewer",      "Windows",   "Minidump",
    "powercfg",       "winget",        "Defender",          "HWMonitor",
};

TEST(LinuxFurtherWording, NoOutputOfAnyFurtherCheckNamesAWindowsTool) {
    // Each profile is a separate value: the recorded machines cover the ordinary messages, the two
    // added below the messages for faults and for sources that cannot be read.
    std::vector<std::pair<std::string, ordered_json>> machines = {{"notebook", notebook()},
                                                                  {"desktop", desktop()}};
    // Combines faults that lead to advice, since it is in advice and "Not checked" texts that a
    // tool of the wrong system would most easily be named.
    auto troubled = notebook();
    troubled["files"]["/etc/ufw/ufw.conf"] = "ENABLED=no\n";
    troubled["files"]["/sys/module/apparmor/parameters/enabled"] = "N\n";
    // Process 1 is named init, which leads the startup check to its message for machines without
    // systemd.
    troubled["files"]["/proc/1/comm"] = "init\n";
    without_journal(troubled);
    uninstall(troubled, "smartctl");
    // Removes apt's recorded answers but leaves its program file in the profile, so apt counts as
    // present and its query gets no recorded answer. This differs from without_apt in the update
    // test.
    uninstall(troubled, "apt");
    machines.emplace_back("troubled notebook", troubled);
    // Nothing answers: every probe fails in its own way.
    machines.emplace_back("bare",
                          ordered_json{{"os", "linux"}, {"files", {{"/sys/class/net/lo/type", "772\n"}}}});
    // The security, hardware and software functions return items and print nothing, so their
    // lambdas print the flattened text for the run to capture. The full scan stands first, so its
    // report exists by the time the HTML report is made.
    const std::vector<std::pair<std::string, std::function<void()>>> checks = {
        {"full scan", [] { diagnose_full_system(NO_WAIT); }},
        {"temperature", diagnose_temperature_health},
        {"event log", diagnose_event_log},
        {"update status", diagnose_update_status},
        {"resource history", diagnose_resource_history},
        {"startup", diagnose_startup_impact},
        {"HTML report", diagnose_html_report},
        {"security", [] { platform::say(items_text(diagnose_security())); }},
        {"hardware", [] { platform::say(items_text(diagnose_hardware())); }},
        {"software", [] { platform::say(items_text(diagnose_software())); }},
    };
    for (const auto& [machine_name, profile] : machines) {
        // One run serves all checks of a machine, so the files written by an earlier check are
        // still there for the later ones.
        ScenarioRun run(profile);
        for (const auto& [check_name, check] : checks) {
            std::string printed;
            // An exception is recorded as a failure of that check and the loop goes on, so one
            // broken check does not hide the results of the others. The printed text stays empty
            // then, and the files are still searched.
            try {
                printed = run(check);
            } catch (const std::exception& e) {
                ADD_FAILURE() << machine_name << ", " << check_name << " failed as a whole: " << e.what();
            }
            // Searches the files along with the printed text, as details and reports hold wording
            // that does not reach the console. The files are read again after each check, so a
            // word found in one of them is reported for the later checks too; the first failure
            // for a machine points to the check that wrote it.
            const auto written = printed + run.details("event_log_details.txt") +
                                 run.details("full_report.txt") + run.details("reports/full_report.html");
            for (const auto word : WINDOWS_WORDS) {
                // A substring search, so a word is also found inside a longer one or within a
                // path. EXPECT lets the loop go on and list each forbidden word that was found.
                EXPECT_FALSE(probe::icontains(written, word))
                    << machine_name << ", " << check_name << ": " << word << "\n"
                    << written;
            }
        }
    }
}

}  // namespace pexlo::scenarios::linux_further_test
