// The slow-system, wireless, slow-boot and battery scenarios on the recorded Linux notebook and desktop,
// as recorded and with one source changed: the summary each prints, its details file, and no Windows
// tool in any of it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/scenarios/scenarios.h"
#include "platform/machine_files.h"
#include "probe/text.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios {
namespace linux_system_scenarios_test {
namespace {

using nlohmann::ordered_json;
using testing_support::printed_lines;
using testing_support::profile_of;
using testing_support::ReplayGuard;

const std::string PS = "/sys/class/power_supply/";

// What a Linux user is never pointed to.
constexpr std::string_view WINDOWS_WORDS[] = {
    "Device Manager", "Task Manager", "System Properties", "netsh",    "ipconfig", "PowerShell",
    "Administrator",  "Event Viewer", "Windows",           "Minidump", "powercfg", "winget",
};

void expect_no_windows_words(const std::string& text, const std::string& name) {
    // The whole text is printed with a failure, because the word alone does not tell which line it
    // came from.
    for (const auto word : WINDOWS_WORDS)
        EXPECT_FALSE(probe::icontains(text, word)) << name << ": " << word << "\n" << text;
}

// What ties a scenario to its output: the key to look it up, the details file it writes, and the
// heading of its summary.
struct Scenario {
    const char* key;
    const char* details;
    const char* heading;
};
constexpr Scenario SLOW_SYSTEM{"slow_system", "slow_system_details.txt", "Slow System"};
constexpr Scenario WIRELESS{"wireless_connectivity", "wireless_connectivity_details.txt",
                            "Wireless Connectivity"};
constexpr Scenario SLOW_BOOT{"slow_boot", "slow_boot_details.txt", "Slow Boot Time"};
constexpr Scenario BATTERY{"battery_problems", "battery_problems_details.txt", "Battery Problems"};

testing_support::ScenarioOutcome run(const Scenario& scenario) {
    return testing_support::run_scenario(find_diagnostic(scenario.key), scenario.details);
}

// Builds the complete summary, without the caller writing bullets or headings. Because it is
// compared as a whole, an extra line, a missing one or a changed order fails the test.
std::string summary(const Scenario& scenario, const std::vector<std::string>& results,
                    const std::vector<std::string>& recommendations) {
    std::string text = fmt::format("=== Diagnosing {} ===\nResult:\n", scenario.heading);
    for (const auto& result : results) text += "- " + result + "\n";
    text += "Recommendation:\n";
    for (const auto& recommendation : recommendations) text += "- " + recommendation + "\n";
    return text;
}

// Works on its own copy, so the recorded profile stays as it was. A value is the file's text, an
// array of its lines, or an object with "error" for a file that is there but cannot be read.
ordered_json with_files(ordered_json machine,
                        std::initializer_list<std::pair<std::string, ordered_json>> files) {
    // An existing entry is overwritten and a new path is added, so the same call serves to change
    // a file and to create one.
    for (const auto& [path, value] : files) machine["files"][path] = value;
    return machine;
}

void remove_files(ordered_json& machine, const std::string& prefix) {
    auto& files = machine["files"];
    // The paths are collected first and erased afterwards, since erasing while iterating over the
    // object would invalidate the iteration.
    std::vector<std::string> gone;
    for (const auto& [path, value] : files.items()) {
        // A removed file is missing on the replayed machine, which is another case than a file
        // whose reading fails; the scenarios give different reasons for the two.
        if (path.starts_with(prefix)) gone.push_back(path);
    }
    for (const auto& path : gone) files.erase(path);
}

// Every recorded answer of the program removed: it is not installed.
void remove_program(ordered_json& machine, const std::string& program) {
    auto& commands = machine["commands"];
    for (auto it = commands.begin(); it != commands.end();) {
        // Only the first word of the command counts, so the answers for all its arguments go.
        // Entries without an argument list are left alone.
        const bool named = it->contains("argv") && (*it)["argv"].at(0) == program;
        // erase returns the element after the removed one; advancing as well would skip an entry.
        it = named ? commands.erase(it) : it + 1;
    }
}

// The program's answer replaced by this one.
ordered_json answering(ordered_json machine, std::vector<std::string> argv, ordered_json answer) {
    // The answer carries the command it belongs to. A program called with other arguments keeps
    // its recorded answers, so one call can be changed by itself.
    answer["argv"] = argv;
    testing_support::answer_first(machine, std::move(answer));
    return machine;
}

// One machine and what the summary must say about it. The lines are written without their "- ",
// which summary() adds.
struct Case {
    std::string name;
    ordered_json machine;
    std::vector<std::string> results;
    std::vector<std::string> recommendations;
};

void run_cases(const Scenario& scenario, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // The guard lives for one round of the loop, so each case has its own machine and none
        // sees the changes of the one before.
        ReplayGuard replay(c.machine);
        const auto outcome = run(scenario);
        EXPECT_FALSE(outcome.error) << c.name << ": " << outcome.error.value_or("");
        // The name is printed with a failure, as many cases share this line.
        EXPECT_EQ(outcome.printed, summary(scenario, c.results, c.recommendations)) << c.name;
        // Stops the remaining cases of this run too, because the next line dereferences the
        // details.
        ASSERT_TRUE(outcome.details) << c.name;
        // The search covers the details as well as the summary, so the cases need not look for
        // foreign tools themselves.
        expect_no_windows_words(outcome.printed + *outcome.details, c.name);
    }
}

// --- Slow system ---------------------------------------------------------------------------------

const std::string KEEP_CLEAN = "Keep your system clean, update software regularly, and restart occasionally.";
// Shared by two findings, high memory pressure and heavy swapping, which call for the same remedy.
const std::string SHORT_OF_MEMORY =
    "The system is short of memory: close programs you do not need or add RAM (free -h and vmstat 1 show the "
    "memory and the swapping).";
// Given both when the pressure files are missing and when they exist but refuse to be read.
const std::string PSI_ADVICE = "Add psi=1 to the kernel command line to let this check run.";

// /proc/vmstat with these swap counters.
ordered_json vmstat(long long in, long long out) {
    // Other counters stand before and after the two that matter, so the reader has to find them by
    // name and not by position.
    return ordered_json::array({"nr_free_pages 1156452", fmt::format("pswpin {}", in),
                                fmt::format("pswpout {}", out), "oom_kill 0"});
}

TEST(LinuxSlowSystem, LoadMemoryPressureAndFullFileSystems) {
    auto desktop_with_room = profile_of("linux-desktop");
    // The recorded desktop has this file system at 96.8 percent, which is a finding. Lowering that
    // one figure shows that nothing else on the machine is one.
    desktop_with_room["metrics"]["disk_usage"]["/srv/archive"]["percent"] = 40.0;
    // Usage and pressure are raised together and must give two findings, each with its own advice.
    // The pressure quoted is avg10 of the "some" line, 35.2, not the 18.4 of the "full" line.
    auto pressed =
        with_files(profile_of("linux-notebook"),
                   {{"/proc/pressure/memory",
                     ordered_json::array({"some avg10=35.20 avg60=22.10 avg300=9.80 total=812004113",
                                          "full avg10=18.40 avg60=11.00 avg300=4.20 total=402113998"})}});
    pressed["metrics"]["virtual_memory"]["percent"] = 93.1;
    auto busy = profile_of("linux-notebook");
    busy["metrics"]["cpu_percent"] = 92.0;
    // Only the stall figures are raised here; the processor's usage stays as recorded. Waiting is
    // thus a finding of its own, although the processor's advice is the same as for high usage.
    auto waiting = with_files(profile_of("linux-notebook"),
                              {{"/proc/pressure/cpu", "some avg10=55.00 avg60=40.00 avg300=20.00 total=1\n"},
                               {"/proc/pressure/io", "some avg10=31.50 avg60=20.00 avg300=8.00 total=1\n"}});
    // Removing the files stands for a kernel that does not record pressure stalls at all.
    auto without_psi = profile_of("linux-notebook");
    remove_files(without_psi, "/proc/pressure/");
    // Here the files exist and reading them fails. All three fail, but the summary has a single
    // line that names the first.
    auto psi_off = with_files(profile_of("linux-notebook"),
                              {{"/proc/pressure/cpu", {{"error", "Operation not supported"}}},
                               {"/proc/pressure/memory", {{"error", "Operation not supported"}}},
                               {"/proc/pressure/io", {{"error", "Operation not supported"}}}});
    auto no_vmstat =
        with_files(profile_of("linux-notebook"), {{"/proc/vmstat", {{"error", "Input/output error"}}}});
    // One file system fails while the others stay readable: the failure is named and the rest are
    // still judged.
    auto usage_fails = profile_of("linux-notebook");
    usage_fails["metrics"]["disk_usage"]["/boot/efi"] = {{"error", "statvfs failed: Permission denied"}};

    // A real finding replaces the general advice to keep the system clean. A check that could not
    // be made does not: its own advice comes first and the general one follows. Such a case also
    // does not claim that no problems were found.
    const std::vector<Case> cases = {
        {"notebook", profile_of("linux-notebook"), {"No performance problems found."}, {KEEP_CLEAN}},
        {"desktop as recorded",
         profile_of("linux-desktop"),
         {"File system /srv/archive is nearly full (96.8% used)."},
         {"Free up space on /srv/archive: sudo du -xh -d1 /srv/archive | sort -h shows what fills it, df -h "
          "every file system."}},
        {"desktop with room", desktop_with_room, {"No performance problems found."}, {KEEP_CLEAN}},
        {"high memory pressure",
         pressed,
         {"High memory usage detected (largest: imagined-browser, PID 1420, 1.2 GB).",
          "High memory pressure: tasks waited for memory 35.2% of the last 10 seconds."},
         {"Close programs you do not need or add RAM (free -h, and top sorted by memory with M).",
          SHORT_OF_MEMORY}},
        {"busy processor",
         busy,
         {"High CPU usage detected (busiest: imagined-browser, PID 1420, 1.8% CPU)."},
         {"Close unnecessary processes or check for background tasks (top, sorted by CPU with P)."}},
        {"waiting for processor and disks",
         waiting,
         {"Processes waited for the processor 55.0% of the last 10 seconds.",
          "Processes waited for the disks 31.5% of the last 10 seconds."},
         {"Close unnecessary processes or check for background tasks (top, sorted by CPU with P).",
          "See which processes read and write the most with sudo iotop (or pidstat -d 1), and whether a disk "
          "is failing (sudo smartctl -a /dev/sda)."}},
        {"kernel without pressure stalls",
         without_psi,
         {"Not checked: pressure stall information (/proc/pressure/cpu is missing: the kernel does not "
          "record pressure stalls)"},
         {PSI_ADVICE, KEEP_CLEAN}},
        {"pressure stalls switched off",
         psi_off,
         {"Not checked: pressure stall information (cannot read /proc/pressure/cpu: Operation not "
          "supported)"},
         {PSI_ADVICE, KEEP_CLEAN}},
        {"swap counters unreadable",
         no_vmstat,
         {"Not checked: swap activity (cannot read /proc/vmstat: Input/output error)"},
         {"Run the check again; if it keeps failing, the kernel driver may not offer this reading.",
          KEEP_CLEAN}},
        {"one file system unreadable",
         usage_fails,
         {"Not checked: usage of /boot/efi (the file system usage reading failed (statvfs failed: Permission "
          "denied))"},
         {"Run the check again as root (with sudo).", KEEP_CLEAN}},
    };
    run_cases(SLOW_SYSTEM, cases);
}

TEST(LinuxSlowSystem, DetailsShowTheFiguresThePressureAndEachFileSystem) {
    ReplayGuard replay(profile_of("linux-desktop"));
    const auto details = run(SLOW_SYSTEM).details.value();
    // Each entry is a block that must appear in one piece, so the order within it is fixed, while
    // the order of the blocks among each other is not tested. The process list shows three entries
    // under "Top 5", because fewer than five are not padded.
    for (const char* lines :
         {"CPU Usage: 13.0%\nLoad Average (1, 5, 15 minutes): 2.14 2.02 1.96\nMemory Usage: 61.0% (19.1 GB / "
          "31.2 GB)\n"
          "Swap Usage: 4.9% (0.1 GB / 2.0 GB)\nSwap Activity (sampled second): 0 pages in, 0 pages out\n"
          "Swapped Since Boot: 0 pages in, 512 pages out\n",
          "memory: some avg10=0.00 avg60=0.05 avg300=0.02 total=912004\n",
          "File Systems:\n/ (ext4, /dev/sda2): 42.5% used, 500.0 GB free of 915.8 GB\n"
          "/srv/archive (ext4, /dev/sdb1): 96.8% used, 110.0 GB free of 3666.4 GB\n\n",
          "Top 5 CPU-consuming processes:\n\u2705 PID 3120: imagined-renderer - 19.4% CPU\n\u2705 PID 933: "
          "Xorg - 0.2% CPU\n"
          "\u2705 PID 1: systemd - 0.0% CPU\n\nTop 5 memory-using processes:\nPID 3120: imagined-renderer - "
          "4.0 GB\n"}) {
        EXPECT_TRUE(probe::contains(details, lines)) << lines << "\n---\n" << details;
    }
}

// The second read of /proc/vmstat, after the sampled second, answers with other counters.
class SwappingFiles final : public platform::MachineFiles {
  public:
    // Keeps a reference to the recorded files and a copy of the later text, so the recorded files
    // must outlive this object.
    SwappingFiles(const platform::MachineFiles& recorded, std::string later)
        : recorded_(recorded), later_(std::move(later)) {}
    platform::FileRead read(std::string_view path) const override {
        // The path is tested first, so that only reads of /proc/vmstat are counted. The first is
        // answered from the record and each later one with the new counters; one more read before
        // the sampling would make both samples equal and hide the swapping.
        if (path != "/proc/vmstat" || reads_++ == 0) return recorded_.read(path);
        return {platform::FileRead::Status::Read, later_, {}};
    }
    // Everything but /proc/vmstat is passed on, so the rest of the machine stays as recorded.
    platform::DirectoryListing list(std::string_view folder) const override { return recorded_.list(folder); }
    std::optional<std::string> link_target(std::string_view path) const override {
        return recorded_.link_target(path);
    }
    bool exists(std::string_view path) const override { return recorded_.exists(path); }

  private:
    const platform::MachineFiles& recorded_;
    std::string later_;
    // Mutable because read() is const in the interface, yet has to remember how often it was
    // called.
    mutable int reads_ = 0;
};

// A replayed machine in which only the files are exchanged; commands and metrics come from the
// base class.
class SwappingHost final : public platform::ReplayHost {
  public:
    // The base class is initialized first, so its files exist when files_ takes a reference to
    // them. The call names ReplayHost on purpose: an unqualified one would reach the override
    // below and return the member that is just being built.
    SwappingHost(ordered_json profile, std::string later)
        : ReplayHost(std::move(profile)), files_(*ReplayHost::machine_files(), std::move(later)) {}
    // This is how a scenario that asks the host for its files gets the changing ones.
    const platform::MachineFiles* machine_files() const override { return &files_; }

  private:
    // Destroyed before the base class, so the reference it holds stays valid to the end.
    SwappingFiles files_;
};

TEST(LinuxSlowSystem, SwappingIsCountedOverTheSampledSecond) {
    // The first sample has 2048 pages in and 6144 out; the later texts below are read against
    // these.
    const auto before = with_files(profile_of("linux-notebook"), {{"/proc/vmstat", vmstat(2048, 6144)}});
    // The figures are differences: 2948 - 2048 is 900 in and 6544 - 6144 is 400 out. In the light
    // case 10 and 6 pages are moved, which is shown in the details but is no finding.
    const struct {
        const char* name;
        std::string later;
        const char* activity;
        bool heavy;
    } cases[] = {
        {"heavy", "pswpin 2948\npswpout 6544\n",
         "Swap Activity (sampled second): 900 pages in, 400 pages out\n", true},
        {"light", "pswpin 2058\npswpout 6150\n", "Swap Activity (sampled second): 10 pages in, 6 pages out\n",
         false},
        // Counters that went back (a wrapped counter) are no negative swapping.
        {"counters reset", "pswpin 0\npswpout 0\n",
         "Swap Activity (sampled second): 0 pages in, 0 pages out\n", false},
    };
    for (const auto& c : cases) {
        // A new host for each case, because its count of reads must start at zero for the first
        // sample to come from the record.
        ReplayGuard replay(std::make_unique<SwappingHost>(before, c.later));
        const auto outcome = run(SLOW_SYSTEM);
        EXPECT_TRUE(probe::contains(outcome.details.value(), c.activity)) << c.name << "\n"
                                                                          << *outcome.details;
        // The finding adds up both directions, 900 + 400 = 1300, whereas the details list them
        // separately.
        const auto expected =
            c.heavy ? summary(SLOW_SYSTEM,
                              {"Heavy swapping: 1300 pages moved to or from swap within one second."},
                              {SHORT_OF_MEMORY})
                    : summary(SLOW_SYSTEM, {"No performance problems found."}, {KEEP_CLEAN});
        EXPECT_EQ(outcome.printed, expected) << c.name;
    }
}

// --- Wireless ------------------------------------------------------------------------------------

const std::string PING_ARGV[] = {"ping", "-c", "1", "-W", "2", "dns.google"};
// Given when nothing was found wrong with the connection, and also after the advice for a check
// that could not be made.
const std::string ALL_WELL =
    "If you experience issues, try reconnecting to Wi-Fi (nmcli device wifi connect <network name>), restart "
    "the router, or check the adapter with nmcli device status.";
// Answers both a missing address and a missing default route, and appears once even when both are
// found.
const std::string RECONNECT =
    "Reconnect the adapter (nmcli device connect <interface>) or restart the network service: sudo systemctl "
    "restart NetworkManager.";
// Belongs to a confirmed lack of connectivity only; a ping that could not be made gets advice of
// its own.
const std::string NO_CONNECTION =
    "Restart the router, check the Wi-Fi adapter (nmcli device status), and restart the network service: "
    "sudo systemctl restart NetworkManager.";
const std::string DNS_ADVICE =
    "Check the DNS servers (resolvectl status, or /etc/resolv.conf); sudo systemctl restart NetworkManager "
    "renews them.";

// ping ends with 0 when a reply came, with 1 when none did and with 2 on other errors. Since 2
// covers quite different causes, the error text has to be given along with it.
ordered_json ping_answer(int exit_code, std::string out, std::string err = {}) {
    return {{"stdout", std::move(out)}, {"stderr", std::move(err)}, {"exit_code", exit_code}};
}

ordered_json notebook_pinging(ordered_json answer) {
    // The replay answers a command by its arguments, so they have to be those the scenario uses,
    // down to the timeout of 2 seconds.
    return answering(profile_of("linux-notebook"), {std::begin(PING_ARGV), std::end(PING_ARGV)},
                     std::move(answer));
}

// Wi-Fi off: the radio blocked, the link down, no address, no route and no name.
ordered_json wifi_off(const char* switch_file) {
    // The argument is the name of the rfkill file to set, "soft" for a block by software or "hard"
    // for one by a switch. Reading the carrier of an interface that is down fails with "Invalid
    // argument", so that file gets an error and no value.
    auto machine = with_files(profile_of("linux-notebook"),
                              {{std::string("/sys/class/rfkill/rfkill0/") + switch_file, "1\n"},
                               {"/sys/class/net/wlp0s20f3/operstate", "down\n"},
                               {"/sys/class/net/wlp0s20f3/carrier", {{"error", "Invalid argument"}}}});
    // The loopback keeps its address here, which must not count as a network address of the
    // computer.
    machine = answering(
        std::move(machine), {"ip", "-j", "addr"},
        {{"stdout",
          R"([{"ifindex":1,"ifname":"lo","operstate":"UNKNOWN","link_type":"loopback",)"
          R"("addr_info":[{"family":"inet","local":"127.0.0.1","prefixlen":8,"scope":"host"}]},)"
          R"({"ifindex":3,"ifname":"wlp0s20f3","operstate":"DOWN","link_type":"ether","addr_info":[]}])"}});
    // An empty list is a successful answer that there is no route, unlike a missing ip, which
    // leaves the routes unchecked.
    machine = answering(std::move(machine), {"ip", "-j", "route"}, {{"stdout", "[]"}});
    // getent ends with 2 when the name was not found, so this is a failed lookup and not a failed
    // check.
    machine = answering(std::move(machine), {"getent", "hosts", "dns.google"}, {{"exit_code", 2}});
    // Without a default route this failure counts as no connectivity, with the missing route as
    // the reason. With a route, a similar name failure only leaves the connectivity unchecked.
    return answering(std::move(machine), {std::begin(PING_ARGV), std::end(PING_ARGV)},
                     ping_answer(2, "", "ping: dns.google: Temporary failure in name resolution"));
}

TEST(LinuxWireless, WifiLinksNamesAndTheConnectivityPing) {
    // The percentage follows from the signal: twice the distance from -100 dBm, so -88 gives 24
    // and the recorded -58 gives 84. Only the first is reported as weak.
    auto weak = answering(
        profile_of("linux-notebook"), {"iw", "dev", "wlp0s20f3", "link"},
        {{"stdout",
          "Connected to 02:00:5e:10:00:01 (on wlp0s20f3)\n\tSSID: Lindenhof-5G\n\tsignal: -88 dBm\n"}});
    // The radio is not blocked here, so the finding is a missing connection and not a switched-off
    // adapter, and the advice differs accordingly.
    auto unlinked =
        with_files(profile_of("linux-notebook"), {{"/sys/class/net/wlp0s20f3/operstate", "dormant\n"}});
    // Without both tools the connection and its signal are still reported; what gets lost is the
    // name of the network.
    auto without_tools = profile_of("linux-notebook");
    remove_program(without_tools, "iw");
    remove_program(without_tools, "nmcli");
    auto without_ping = profile_of("linux-notebook");
    remove_program(without_ping, "ping");
    // One missing program leaves two checks undone, links and routes. Each is named, but the
    // advice to install the package appears once.
    auto without_ip = profile_of("linux-notebook");
    remove_program(without_ip, "ip");
    auto without_getent = profile_of("linux-notebook");
    remove_program(without_getent, "getent");
    // A host that starts with a dash would be taken for an option by the programs it is passed to.
    // The name lookup and the ping are therefore left out together, with one line for both.
    auto odd_host = profile_of("linux-notebook");
    odd_host["env"]["PEXLO_CONNECTIVITY_HOST"] = "-f";
    // The first line of the cases in which the Wi-Fi is left as recorded; a change to the wording
    // is made here once.
    const std::string wifi_ok = "Wi-Fi: connected to Lindenhof-5G on wlp0s20f3 (signal 84%, -58 dBm).";
    const std::string resolved = "DNS resolves dns.google (203.0.113.53).";

    // Four of these cases have ping end with 2, and its error text decides: an unreachable network
    // is no connectivity, a forbidden socket or an unresolved name is not checked. The findings
    // keep one order: Wi-Fi, addresses and routes, DNS, connectivity. The closing line that no
    // problems were found needs a Wi-Fi connection and all checks made.
    const std::vector<Case> cases = {
        {"notebook",
         profile_of("linux-notebook"),
         {wifi_ok, resolved, "Internet connectivity OK.", "No wireless connectivity problems found."},
         {ALL_WELL}},
        {"desktop on its wire",
         profile_of("linux-desktop"),
         {"No Wi-Fi adapter found (no wireless interface in /sys/class/net).", resolved,
          "Internet connectivity OK."},
         {"If this computer has Wi-Fi, its driver may not be loaded: see lspci -k, lsusb and dmesg.",
          "If you experience issues, restart the router or check the connection with nmcli device status."}},
        {"Wi-Fi switched off",
         wifi_off("soft"),
         {"Wi-Fi is switched off: wlp0s20f3 (iwlwifi) is soft-blocked by rfkill.",
          "No network address: no interface but the loopback has an IP address.",
          "No default route: this computer has no gateway to the internet.",
          "DNS could not resolve dns.google.", "No internet connectivity detected (no default route)."},
         {"Turn Wi-Fi on: rfkill unblock wifi (or nmcli radio wifi on).", RECONNECT, DNS_ADVICE,
          NO_CONNECTION}},
        {"Wi-Fi switched off by its key",
         wifi_off("hard"),
         {"Wi-Fi is switched off: wlp0s20f3 (iwlwifi) is hard-blocked by a hardware switch or key.",
          "No network address: no interface but the loopback has an IP address.",
          "No default route: this computer has no gateway to the internet.",
          "DNS could not resolve dns.google.", "No internet connectivity detected (no default route)."},
         {"Turn Wi-Fi on with the wireless switch or key of this computer.", RECONNECT, DNS_ADVICE,
          NO_CONNECTION}},
        {"not connected",
         unlinked,
         {"wlp0s20f3 (iwlwifi) is not connected to a wireless network.", resolved,
          "Internet connectivity OK."},
         {"Connect to a wireless network: nmcli device wifi list shows them, nmcli device wifi connect "
          "<network name> joins one."}},
        {"weak signal",
         weak,
         {"Wi-Fi: connected to Lindenhof-5G on wlp0s20f3 (signal 24%, -88 dBm).", "Weak Wi-Fi signal (24%).",
          resolved, "Internet connectivity OK."},
         {"Move closer to the access point or remove what stands between them."}},
        {"no reply",
         notebook_pinging(ping_answer(1,
                                      "PING dns.google (203.0.113.53) 56(84) bytes of data.\n\n"
                                      "--- dns.google ping statistics ---\n"
                                      "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n")),
         {wifi_ok, resolved, "No internet connectivity detected (no reply from dns.google)."},
         {NO_CONNECTION}},
        {"network unreachable",
         notebook_pinging(ping_answer(2, "", "ping: connect: Network is unreachable\n")),
         {wifi_ok, resolved, "No internet connectivity detected (ping: connect: Network is unreachable)."},
         {NO_CONNECTION}},
        {"ping missing",
         without_ping,
         {wifi_ok, resolved, "Not checked: internet connectivity (ping is not installed)"},
         {"Install the iputils-ping package (sudo apt install iputils-ping), then run the check again.",
          ALL_WELL}},
        {"ping not allowed",
         notebook_pinging(ping_answer(2, "", "ping: socket: Operation not permitted\n")),
         {wifi_ok, resolved,
          "Not checked: internet connectivity (ping was not allowed to send: ping: socket: Operation not "
          "permitted)"},
         {"Allow ping to send echo requests: sudo setcap cap_net_raw+ep \"$(command -v ping)\".", ALL_WELL}},
        {"name unresolved with a route",
         notebook_pinging(ping_answer(2, "", "ping: dns.google: Name or service not known\n")),
         {wifi_ok, resolved,
          "Not checked: internet connectivity (dns.google could not be resolved, so it could not be pinged)"},
         {"Repair the name resolution first, or set PEXLO_CONNECTIVITY_HOST to the IP address of a host on "
          "the internet.",
          ALL_WELL}},
        {"ip missing",
         without_ip,
         {wifi_ok, "Not checked: network links (ip is not installed)",
          "Not checked: network routes (ip is not installed)", resolved, "Internet connectivity OK."},
         {"Install the iproute2 package (sudo apt install iproute2), then run the check again.", ALL_WELL}},
        {"getent missing",
         without_getent,
         {wifi_ok, "Not checked: DNS resolution (getent is not installed)", "Internet connectivity OK."},
         {"Install the libc-bin package (sudo apt install libc-bin), then run the check again.", ALL_WELL}},
        {"iw and nmcli missing",
         without_tools,
         {"Wi-Fi: wlp0s20f3 (iwlwifi) is connected (signal 84%, -58 dBm).",
          "Not checked: Wi-Fi network name (iw is not installed)", resolved, "Internet connectivity OK."},
         {"Install the iw package (sudo apt install iw), then run the check again.", ALL_WELL}},
        {"test host no host name",
         odd_host,
         {wifi_ok,
          "Not checked: DNS resolution and internet connectivity (the test host \"-f\" is not a host name or "
          "address)"},
         {"Set PEXLO_CONNECTIVITY_HOST to a host name or address.", ALL_WELL}},
    };
    run_cases(WIRELESS, cases);
}

TEST(LinuxWireless, DetailsShowLinksRoutesSwitchesAndTheTools) {
    ReplayGuard replay(profile_of("linux-notebook"));
    const auto details = run(WIRELESS).details.value();
    // The blocks show what the summary leaves out: the access point, the transmit rate, both radio
    // switches and the addresses with their prefix lengths. The raw answers of getent and ping are
    // kept as they came.
    for (const char* lines :
         {"=== Wireless Connectivity Technical Details ===\n\nWi-Fi Interfaces (/sys/class/net):\nwlp0s20f3 "
          "(iwlwifi): up\n\n"
          "Wi-Fi Radio Switches (/sys/class/rfkill):\nrfkill0: phy0, soft blocked: no, hard blocked: no\n\n",
          "Wi-Fi Link of wlp0s20f3:\nNetwork: Lindenhof-5G\nAccess Point: 02:00:5e:10:00:01\nTransmit Rate: "
          "780.0 MBit/s\n\n",
          "Network Links (ip -j addr):\nlo: UNKNOWN, 127.0.0.1/8, ::1/128\n"
          "wlp0s20f3: UP, 192.0.2.41/24, fe80::5eff:fe10:41/64\n\n",
          "Network Routes (ip -j route):\nDefault route: via 192.0.2.1 dev wlp0s20f3\n\n",
          "DNS Resolution Test (getent hosts dns.google):\n203.0.113.53    dns.google\n\n",
          "Connectivity Test (ping -c 1 -W 2 dns.google):\nPING dns.google (203.0.113.53) 56(84) bytes of "
          "data.\n"}) {
        EXPECT_TRUE(probe::contains(details, lines)) << lines << "\n---\n" << details;
    }
}

// --- Slow boot -----------------------------------------------------------------------------------

const std::string BLAME_ADVICE =
    "See which services delay the boot with systemd-analyze blame and systemd-analyze critical-chain; "
    "disable what you do not need with sudo systemctl disable <name>.";
// Goes together with the line below it, and both are left out once a slow boot, many services or
// many startup programs are found.
const std::string REVIEW = "Regularly review startup programs for optimal performance.";
const std::string KEEP_UPDATED = "Keep your system updated and restart occasionally.";
// Correct only with the clock in UTC, which the test using it sets up first.
const std::string NOTEBOOK_BOOTED = "System booted at: 2027-01-01 01:00:00";
// The call that gives the boot's duration. The listing of slow units and the critical chain are
// separate calls, so changing this answer leaves theirs as recorded.
const std::vector<std::string> ANALYZE_TIME = {"systemd-analyze", "time"};

// Replaces only the answer about the duration; services, autostart entries and the start time stay
// those of the given machine.
ordered_json booted_in(ordered_json machine, const std::string& line) {
    return answering(std::move(machine), ANALYZE_TIME, {{"stdout", line}});
}

// The systemctl listing with this many services.
ordered_json services(ordered_json machine, int count) {
    // Writes the listing in systemctl's form, one unit to a line. The names differ only by their
    // number, as the count is what the tests vary.
    std::string listing;
    for (int i = 0; i < count; ++i) listing += fmt::format("imagined-{}.service enabled enabled\n", i);
    // A timer is enabled too but is no service. If it were counted, the case with 50 services
    // would reach 51 and be reported.
    listing += "fstrim.timer enabled enabled\n";
    return answering(std::move(machine),
                     {"systemctl", "list-unit-files", "--state=enabled", "--no-legend", "--no-pager"},
                     {{"stdout", listing}});
}

TEST(LinuxSlowBoot, SystemdsRecordServicesAndAutostartEntries) {
    // The summary prints the boot's clock time, which would otherwise depend on the zone of the
    // machine running the tests.
    testing_support::ScopedUtc utc;
    // The userspace part is given in minutes and seconds: 1min 4.303s is 64.3 s, and the total of
    // 1min 15.000s becomes 75 seconds. Reading only the seconds would make this a fast boot.
    auto slow =
        booted_in(profile_of("linux-notebook"),
                  "Startup finished in 6.102s (firmware) + 2.204s (loader) + 2.391s (kernel) + 1min 4.303s "
                  "(userspace) = 1min 15.000s\ngraphical.target reached after 1min 4.280s in userspace.\n");
    // Two things change together: the tool's refusal, and the name of process 1, which the reason
    // quotes.
    auto without_systemd = with_files(
        answering(profile_of("linux-notebook"), ANALYZE_TIME,
                  {{"exit_code", 1},
                   {"stderr",
                    "System has not been booted with systemd as init system (PID 1). Can't operate.\n"
                    "Failed to connect to bus: Host is down\n"}}),
        {{"/proc/1/comm", "init\n"}});
    // The exit code is the same 1 as without systemd, so the error text has to tell the two apart.
    // This one passes by itself, and the advice is to wait.
    auto starting = answering(
        profile_of("linux-notebook"), ANALYZE_TIME,
        {{"exit_code", 1},
         {"stderr",
          "Bootup is not yet finished (org.freedesktop.systemd1.Manager.FinishTimestampMonotonic=0).\n"
          "Please try again later.\nHint: Use 'systemctl list-jobs' to see active jobs\n"}});
    auto without_tools = profile_of("linux-notebook");
    remove_program(without_tools, "systemd-analyze");
    remove_program(without_tools, "systemctl");
    // Fourteen entries are added to the three that the recorded notebook starts, which gives the
    // 17 of the summary.
    auto crowded = profile_of("linux-notebook");
    for (int i = 0; i < 14; ++i) {
        crowded["files"][fmt::format("/home/mira/.config/autostart/imagined-tray-{}.desktop", i)] =
            fmt::format("[Desktop Entry]\nType=Application\nName=Imagined Tray {}\nExec=imagined-tray {}\n",
                        i, i);
    }
    // The notebook's three startup programs lie in two folders. With the system's folder refused,
    // the one in the user's folder is still counted and the other folder is named as not checked.
    auto refused = profile_of("linux-notebook");
    refused["directories"]["/etc/xdg/autostart"] = {{"error", "Permission denied"}};
    // The start time and the duration come from different sources, so losing the first must leave
    // the second in place.
    auto no_clock = profile_of("linux-notebook");
    no_clock["metrics"]["boot_time"] = {{"error", "cannot read /proc/stat"}};

    // 22 seconds is good, 41 moderate and 75 slow, and the slowest units are named from moderate
    // on. A moderate boot gets advice and is still called normal, a slow one is not. Where the
    // duration is unknown, the summary does not say that booting is normal. 50 services pass and
    // 51 are reported, which fixes the limit from both sides.
    const std::vector<Case> cases = {
        {"notebook",
         profile_of("linux-notebook"),
         {NOTEBOOK_BOOTED,
          "Last boot took 22 seconds (good; firmware 6.1 s, loader 2.2 s, kernel 2.4 s, userspace 11.7 s)",
          "Startup programs: 3"},
         {"Boot performance appears normal.", REVIEW, KEEP_UPDATED}},
        {"desktop",
         profile_of("linux-desktop"),
         {"System booted at: 2026-12-31 06:53:20",
          "Last boot took 41 seconds (moderate; firmware 9.9 s, loader 1.5 s, kernel 3.1 s, userspace 26.6 "
          "s)",
          "Slowest to start: srv-archive.mount (18.2 s), systemd-fsck@dev-sdb1.service (3.4 s), "
          "imagined-renderer.service (1.9 s)",
          "Startup programs: 2"},
         {"Boot time could be improved.", BLAME_ADVICE, "Boot performance appears normal.", REVIEW,
          KEEP_UPDATED}},
        {"75 seconds",
         slow,
         {NOTEBOOK_BOOTED,
          "Last boot took 75 seconds (slow; firmware 6.1 s, loader 2.2 s, kernel 2.4 s, userspace 64.3 s)",
          "Slowest to start: NetworkManager-wait-online.service (5.0 s), imagined-backup.service (2.3 s), "
          "plymouth-quit-wait.service (1.2 s)",
          "Startup programs: 3"},
         {"Boot time is slower than optimal (should be under 60 seconds).", BLAME_ADVICE}},
        {"not started by systemd",
         without_systemd,
         {NOTEBOOK_BOOTED,
          "Not checked: boot duration (this system was not started by systemd (process 1 is init))",
          "Startup programs: 3"},
         {"This check reads systemd's record of the boot; on this system dmesg shows how long the kernel's "
          "part took.",
          REVIEW, KEEP_UPDATED}},
        {"boot still running",
         starting,
         {NOTEBOOK_BOOTED, "Not checked: boot duration (the boot has not finished yet)",
          "Startup programs: 3"},
         {"Run the diagnosis again once the system has finished starting (systemctl list-jobs shows what is "
          "still starting).",
          REVIEW, KEEP_UPDATED}},
        {"systemd tools missing",
         without_tools,
         {NOTEBOOK_BOOTED, "Not checked: boot duration (systemd-analyze is not installed)",
          "Not checked: enabled services (systemctl is not installed)", "Startup programs: 3"},
         {"Install the systemd package (sudo apt install systemd), then run the check again.", REVIEW,
          KEEP_UPDATED}},
        {"many services",
         services(profile_of("linux-notebook"), 51),
         {NOTEBOOK_BOOTED,
          "Last boot took 22 seconds (good; firmware 6.1 s, loader 2.2 s, kernel 2.4 s, userspace 11.7 s)",
          "High number of enabled services: 51", "Startup programs: 3"},
         {"Review the enabled services (systemctl list-unit-files --state=enabled) and disable what you do "
          "not need: sudo systemctl disable <name>."}},
        {"fifty services are not many",
         services(profile_of("linux-notebook"), 50),
         {NOTEBOOK_BOOTED,
          "Last boot took 22 seconds (good; firmware 6.1 s, loader 2.2 s, kernel 2.4 s, userspace 11.7 s)",
          "Startup programs: 3"},
         {"Boot performance appears normal.", REVIEW, KEEP_UPDATED}},
        {"many startup programs",
         crowded,
         {NOTEBOOK_BOOTED,
          "Last boot took 22 seconds (good; firmware 6.1 s, loader 2.2 s, kernel 2.4 s, userspace 11.7 s)",
          "High number of startup programs: 17"},
         {"Disable unnecessary startup programs in your desktop's startup settings, or remove their entries "
          "from ~/.config/autostart."}},
        {"system autostart folder refused",
         refused,
         {NOTEBOOK_BOOTED,
          "Last boot took 22 seconds (good; firmware 6.1 s, loader 2.2 s, kernel 2.4 s, userspace 11.7 s)",
          "Not checked: startup programs in /etc/xdg/autostart (cannot list /etc/xdg/autostart (root only))",
          "Startup programs: 1"},
         {"Run the check again as root (with sudo).", REVIEW, KEEP_UPDATED}},
        {"boot time unreadable",
         no_clock,
         {"Not checked: boot time (the boot time reading failed (cannot read /proc/stat))",
          "Last boot took 22 seconds (good; firmware 6.1 s, loader 2.2 s, kernel 2.4 s, userspace 11.7 s)",
          "Startup programs: 3"},
         {"Run the check again as root (with sudo).", REVIEW, KEEP_UPDATED}},
    };
    run_cases(SLOW_BOOT, cases);
}

TEST(LinuxSlowBoot, WithoutSystemdBlameAndTheChainAreNotAsked) {
    // Only the tool's answer is changed. The recorded answers for the other two calls are still
    // there, so asking them would go unnoticed in the output.
    auto machine = answering(
        profile_of("linux-notebook"), ANALYZE_TIME,
        {{"exit_code", 1},
         {"stderr", "System has not been booted with systemd as init system (PID 1). Can't operate.\n"}});
    ReplayGuard replay(machine);
    const auto details = run(SLOW_BOOT).details.value();
    // The replay keeps the commands it was asked to run, which makes it possible to check that
    // something was not done.
    for (const auto& request : replay->runs()) {
        EXPECT_FALSE(probe::contains(platform::describe_command(request), "blame"))
            << platform::describe_command(request);
        EXPECT_FALSE(probe::contains(platform::describe_command(request), "critical-chain"));
    }
    // The refusal is kept in the details with its exit code, so the reader can see what the tool
    // itself said.
    EXPECT_TRUE(probe::contains(
        details, "Boot Duration (systemd-analyze time):\n(exit code 1) System has not been booted"))
        << details;
}

TEST(LinuxSlowBoot, DetailsListTheSlowestUnitsTheChainServicesAndAutostartEntries) {
    ReplayGuard replay(profile_of("linux-notebook"));
    const auto details = run(SLOW_BOOT).details.value();
    // The heading counts services against all enabled units, 15 of 24. The entries of both
    // autostart folders are sorted together by name. Those marked "(not started)" are listed but
    // not counted: five entries here, and the summary for the same machine says 3.
    for (const char* lines :
         {"Slowest Units (systemd-analyze blame, first 10):\nNetworkManager-wait-online.service - 5.0 s\n"
          "imagined-backup.service - 2.3 s\n",
          "Critical Chain (systemd-analyze critical-chain):\nThe time when unit became active",
          "Enabled Services (15 of 24 enabled units):\ncron.service\n",
          "Startup Programs (XDG autostart):\nImagined Chat | imagined-chat --minimized | "
          "/home/mira/.config/autostart/imagined-chat.desktop\n"
          "Imagined Indexer | imagined-indexer --session | /etc/xdg/autostart/imagined-indexer.desktop\n"
          "Imagined KDE Helper | imagined-kde-helper | /etc/xdg/autostart/imagined-kde-helper.desktop (not "
          "started)\n"
          "Imagined Sync | imagined-sync --background | /home/mira/.config/autostart/imagined-sync.desktop "
          "(not started)\n"
          "User folders update | xdg-user-dirs-update | /etc/xdg/autostart/xdg-user-dirs.desktop\n"}) {
        EXPECT_TRUE(probe::contains(details, lines)) << lines << "\n---\n" << details;
    }
}

// --- Battery -------------------------------------------------------------------------------------

std::vector<std::string> lines(std::vector<std::string> first, std::initializer_list<std::string> then) {
    // Appends to its own copy, so the shared lists can be extended in one case without changing
    // the next.
    first.insert(first.end(), then);
    return first;
}

// Kept apart from the time to full, because that line is missing in the cases where the battery's
// capacity has shrunk below its charge.
const std::vector<std::string> CHARGING = {"Battery level: 85%", "Power adapter: Connected",
                                           "Battery state: Charging"};
// The time is the missing energy divided by the draw: (39500000 - 33575000) / 14200000 is about
// 0.417 hours, or 25 minutes.
const std::vector<std::string> NOTEBOOK_BATTERY =
    lines(CHARGING, {"Estimated time to full charge: 25 minutes"});
// Follows when no fault of the battery was found. A check that could not be made does not suppress
// it, but wear, heat or a low level does.
const std::vector<std::string> HEALTHY_ADVICE = {
    "Keep battery healthy by avoiding deep discharges.",
    "Use the power-saver profile when needed (powerprofilesctl set power-saver).",
    "See the battery's own figures with cat /sys/class/power_supply/BAT0/uevent."};

// Sets the adapter, the state, the level, the energy and the draw together, since the scenario
// combines them. The level and the energy must agree: 5925000 of 39500000 is 15 percent.
ordered_json discharging(const char* capacity, const char* energy) {
    // The time left is the energy divided by the draw of 9000000: 5925000 gives 39.5 minutes,
    // shown as 39, and 13825000 gives 92.
    return with_files(profile_of("linux-notebook"), {{PS + "AC/online", "0\n"},
                                                     {PS + "BAT0/status", "Discharging\n"},
                                                     {PS + "BAT0/capacity", capacity},
                                                     {PS + "BAT0/energy_now", energy},
                                                     {PS + "BAT0/power_now", "9000000\n"}});
}

TEST(LinuxBattery, LevelWearProfileAndTemperature) {
    // Health is the last full charge against the design capacity: 29500000 of 50000000 is 59
    // percent, so the wear is 41. The charge of 33575000 now lies above the full mark, and a
    // remaining time would be negative.
    auto worn = with_files(profile_of("linux-notebook"), {{PS + "BAT0/energy_full", "29500000\n"}});
    // 20000000 of 50000000 is 40 percent, which is called poor where 59 was called degraded, and
    // the advice changes from watching the battery to replacing it.
    auto worn_out = with_files(profile_of("linux-notebook"), {{PS + "BAT0/energy_full", "20000000\n"}});
    auto performance =
        answering(profile_of("linux-notebook"), {"powerprofilesctl", "get"}, {{"stdout", "performance\n"}});
    // Without powerprofilesctl the firmware's own profile is read, and the summary calls it the
    // platform profile.
    auto firmware_only = profile_of("linux-notebook");
    remove_program(firmware_only, "powerprofilesctl");
    // Starts from the machine that already lacks the program, so both sources are gone and the
    // profile cannot be checked.
    auto no_profile = firmware_only;
    remove_files(no_profile, "/sys/firmware/acpi/");
    // The kernel gives this value in tenths of a degree, so 523 is 52.3°C.
    auto hot = with_files(profile_of("linux-notebook"), {{PS + "BAT0/temp", "523\n"}});
    // The last full charge alone says nothing about wear, so without the design capacity the
    // health is not checked. The cycles and the temperature are reported all the same.
    auto no_design = profile_of("linux-notebook");
    no_design["files"].erase(PS + "BAT0/energy_full_design");
    // A folder that cannot be listed does not show that there is no battery, so the result must
    // differ from the desktop's "No battery detected".
    auto refused = profile_of("linux-notebook");
    refused["directories"]["/sys/class/power_supply"] = {{"error", "Permission denied"}};
    // The findings that most of the changes below leave alone: 39500000 of 50000000 is a health of
    // 79 percent. They are picked one by one where a case replaces one of them.
    const std::vector<std::string> notebook_rest = {"Battery health: 79.0% (wear 21.0%)",
                                                    "Charge cycles: 412", "Battery temperature: 31.2°C"};

    // At 35 percent on battery the power-saver profile is suggested and the battery still counts
    // as normal; at 15 percent the level itself is a finding and only the advice to plug in
    // remains. The performance profile is likewise a hint and no fault.
    const std::vector<Case> cases = {
        {"notebook", profile_of("linux-notebook"),
         lines(lines(NOTEBOOK_BATTERY, {}),
               {"Battery health: 79.0% (wear 21.0%)", "Charge cycles: 412", "Battery temperature: 31.2°C",
                "Active power profile: balanced."}),
         lines({"Battery appears to be functioning normally."},
               {HEALTHY_ADVICE[0], HEALTHY_ADVICE[1], HEALTHY_ADVICE[2]})},
        {"desktop",
         profile_of("linux-desktop"),
         {"No battery detected (desktop computer or battery not recognized)."},
         {"No battery present - battery checks do not apply to this system."}},
        {"41 % wear",
         worn,
         // A worn battery's charge is above its last full charge: no time to full.
         lines(CHARGING,
               {"Battery health: 59.0% (wear 41.0%)", "Degraded battery health.", "Charge cycles: 412",
                "Battery temperature: 31.2°C", "Active power profile: balanced."}),
         {"Monitor battery performance and consider replacement."}},
        {"worn out",
         worn_out,
         lines(CHARGING,
               {"Battery health: 40.0% (wear 60.0%)", "Poor battery health detected.", "Charge cycles: 412",
                "Battery temperature: 31.2°C", "Active power profile: balanced."}),
         {"Consider replacing the battery."}},
        {"low and discharging",
         discharging("15\n", "5925000\n"),
         {"Battery level: 15%", "Low battery level.", "Power adapter: Disconnected",
          "Battery state: Discharging", "Estimated time remaining: 39 minutes",
          "Battery health: 79.0% (wear 21.0%)", "Charge cycles: 412", "Battery temperature: 31.2°C",
          "Active power profile: balanced."},
         {"Connect to power source soon."}},
        {"half empty on battery",
         discharging("35\n", "13825000\n"),
         {"Battery level: 35%", "Power adapter: Disconnected", "Battery state: Discharging",
          "Estimated time remaining: 92 minutes", "Battery health: 79.0% (wear 21.0%)", "Charge cycles: 412",
          "Battery temperature: 31.2°C", "Active power profile: balanced."},
         lines(
             {"Consider the power-saver profile to make the charge last (powerprofilesctl set power-saver).",
              "Battery appears to be functioning normally."},
             {HEALTHY_ADVICE[0], HEALTHY_ADVICE[1], HEALTHY_ADVICE[2]})},
        {"performance profile", performance,
         lines(NOTEBOOK_BATTERY,
               {notebook_rest[0], notebook_rest[1], notebook_rest[2], "Performance power profile active."}),
         lines({"Consider the balanced or power-saver profile for better battery life (powerprofilesctl set "
                "balanced).",
                "Battery appears to be functioning normally."},
               {HEALTHY_ADVICE[0], HEALTHY_ADVICE[1], HEALTHY_ADVICE[2]})},
        {"firmware profile only", firmware_only,
         lines(NOTEBOOK_BATTERY,
               {notebook_rest[0], notebook_rest[1], notebook_rest[2], "Active platform profile: balanced."}),
         lines({"Battery appears to be functioning normally."},
               {HEALTHY_ADVICE[0], HEALTHY_ADVICE[1], HEALTHY_ADVICE[2]})},
        {"no profile", no_profile,
         lines(NOTEBOOK_BATTERY,
               {notebook_rest[0], notebook_rest[1], notebook_rest[2],
                "Not checked: power profile (the firmware offers no platform profile and powerprofilesctl is "
                "not installed)"}),
         lines({"Install the power-profiles-daemon package (sudo apt install power-profiles-daemon), then "
                "run the check again."},
               {HEALTHY_ADVICE[0], HEALTHY_ADVICE[1], HEALTHY_ADVICE[2]})},
        {"hot",
         hot,
         lines(NOTEBOOK_BATTERY, {notebook_rest[0], notebook_rest[1], "Battery temperature: 52.3°C",
                                  "Battery is hot (52.3°C).", "Active power profile: balanced."}),
         {"Let the computer cool down and keep its vents free; heat wears the battery faster."}},
        {"no design capacity", no_design,
         lines(NOTEBOOK_BATTERY,
               {"Not checked: battery health (BAT0 does not report its last full charge and its design "
                "capacity)",
                notebook_rest[1], notebook_rest[2], "Active power profile: balanced."}),
         lines({"The battery's driver does not report them; the maker's tools may show the wear."},
               {HEALTHY_ADVICE[0], HEALTHY_ADVICE[1], HEALTHY_ADVICE[2]})},
        {"power supplies refused",
         refused,
         {"Not checked: battery (cannot list /sys/class/power_supply (root only))"},
         {"Run the check again as root (with sudo)."}},
    };
    run_cases(BATTERY, cases);
}

TEST(LinuxBattery, DetailsShowTheBatteryTheProfilesAndTheMemoryUsers) {
    ReplayGuard replay(profile_of("linux-notebook"));
    const auto details = run(BATTERY).details.value();
    // The folder also holds the battery of a wireless device, which is listed by name while the
    // findings come from BAT0. Both profile sources are shown here, although the summary names
    // just the first. The figures keep the kernel's micro units, so they can be compared with the
    // files.
    for (const char* lines :
         {"=== Battery Problems Technical Details ===\n\nPower Supplies (/sys/class/power_supply):\n"
          "AC, BAT0, hid-02:00:5e:10:00:01-battery\n\n",
          "Battery BAT0 (/sys/class/power_supply/BAT0):\nManufacturer: Halvard\nModel: "
          "AST14-BAT4\nTechnology: Li-ion\n"
          "Status: Charging\nLevel: 85%\nCharge Now / Full / Design (µWh): 33575000 / 39500000 / 50000000\n"
          "Draw (µW): 14200000\nCycle Count: 412\nTemperature: 31.2°C\n\n",
          "Power Profile (powerprofilesctl get):\nbalanced\n\n"
          "Platform Profile (/sys/firmware/acpi/platform_profile):\nbalanced (choices: low-power balanced "
          "performance)\n\n",
          "Top Memory-Using Processes (affects battery life):\nimagined-browser (PID 1420): 1.2 GB\n"}) {
        EXPECT_TRUE(probe::contains(details, lines)) << lines << "\n---\n" << details;
    }
}

}  // namespace
}  // namespace linux_system_scenarios_test
}  // namespace pexlo::scenarios
