// The recording host: every answer passes through unchanged, and the profile it writes answers the
// same questions the same way when replayed, failures included.
#include "platform/recording/recording_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/replay/replay_host.h"

namespace pexlo::platform {
namespace {

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// What a question answered, as one comparable text.
using Question = std::function<std::string(Host&)>;

// Joins status, exit code, both streams and the error text, so a recording that loses or alters
// one of them fails the plain string comparison. The bars keep neighbouring fields apart: exit
// code 1 with output "0" reads "1|0", not "10".
std::string describe(const ProcessResult& r) {
    std::ostringstream out;
    out << static_cast<int>(r.status) << "|" << r.exit_code << "|" << r.out << "|" << r.err << "|"
        << r.error_text;
    return out.str();
}

// Names follow in the order the host gave them, so a replay that lists the same names in another
// order counts as different. An empty folder and a missing one both have no names; only the status
// and the error text tell them apart.
std::string describe(const DirectoryListing& l) {
    std::string out = std::to_string(static_cast<int>(l.status)) + "|" + l.error_text;
    for (const auto& name : l.names) out += "|" + name;
    return out;
}

// A refused file and a missing one both come without usable text, so the status and the error text
// have to be part of the comparison.
std::string describe(const FileRead& f) {
    return std::to_string(static_cast<int>(f.status)) + "|" + f.text + "|" + f.error_text;
}

// T cannot be deduced from a lambda passed as std::function, which is why the callers spell it
// out, as in describe<double>(...). The figure callback picks what is compared.
template <typename T>
std::string describe(const MetricResult<T>& r, const std::function<std::string(const T&)>& figure) {
    // The result is dereferenced only when it holds a figure. A failure leaves the last part empty
    // and is compared by its status and error text alone.
    return std::to_string(static_cast<int>(r.status)) + "|" + r.error_text + "|" + (r ? figure(*r) : "");
}

// The raw string hands its doubled backslashes to the JSON parser, which turns each pair into one.
// Commands are keyed in three ways: the exact argv, the whole command line, or fragments it
// contains. The keys under cpu_percent are intervals in milliseconds, so cpu_percent(1s) is
// answered from "1000". "Big" holds 5000000000, more than the 4294967295 a 32-bit value can hold,
// hence its explicit REG_QWORD type.
const json WINDOWS = json::parse(R"({
  "os": "windows", "home": "C:\\Users\\ada", "executable": "C:\\pexlo.exe",
  "env": {"COMPUTERNAME": "ADA-NB-0042"},
  "platform": {"release": "11", "version": "10.0.22631", "node": "ADA-NB-0042"},
  "time_zone": "W. Europe Standard Time", "admin": true,
  "commands": [
    {"argv": ["sc", "query", "WlanSvc"], "stdout": "STATE : 4 RUNNING\r\n"},
    {"argv": ["sc", "query", "Missing"], "stdout": "", "stderr": "[SC] OpenService FAILED 1060", "exit_code": 1060},
    {"argv": ["winget", "upgrade"], "start_failure": true, "error": "cannot start winget: file not found"},
    {"command_line": "netsh wlan show interfaces", "timeout": true, "error": "timed out after 60000 ms"},
    {"contains": ["powercfg", "/batteryreport", "/output"], "stdout": "saved",
     "writes": {"after": "/output", "content": "<html>report</html>"}}
  ],
  "wmi": {"available": true, "root\\cimv2": {
    "Win32_BIOS": [{"SerialNumber": "VQ-0001", "ReleaseDate": "20240101000000.000000+000"}],
    "Win32_Battery": {"error": "0x80041010"}}},
  "registry": {
    "HKLM\\SOFTWARE\\Vq": {"values": {"Build": "22631", "Flags": 7, "Paths": ["a", "b"],
                                      "Big": {"type": "REG_QWORD", "data": 5000000000}}},
    "HKLM\\SOFTWARE\\Vq\\Child": {"values": {}}
  },
  "directories": {"C:\\Windows\\Minidump": ["a.dmp"], "C:\\Secret": {"error": "access denied"}},
  "hung_windows": [{"pid": 7, "title": "Editor", "process_name": "edit.exe"}],
  "metrics": {
    "virtual_memory": {"successive": [{"total": 100, "available": 60, "percent": 40.0},
                                      {"total": 100, "available": 50, "percent": 50.0}]},
    "cpu_percent": {"1000": [12.5, 80.0], "100": [3.0]},
    "sensors_battery": {"error": "GetSystemPowerStatus failed: 5"},
    "disk_usage": {"C:\\": {"total": 10, "used": 4, "free": 6, "percent": 40.0}},
    "net_if_addrs": {"Wi-Fi": [{"family": "IPv4", "address": "192.0.2.7", "netmask": "255.255.255.0"}]}
  }
})");

// Each entry pairs a label for the failure trace with a question. The lambdas capture nothing, so
// the same question can be put to the recording, to the direct host and to the replay. New kinds
// of answers are covered by adding an entry here and its data in WINDOWS.
const std::vector<std::pair<const char*, Question>> WINDOWS_QUESTIONS = {
    {"command",
     [](Host& h) {
         return describe(h.run(ProcessRequest::args({"sc", "query", "WlanSvc"})));
     }},
    {"failing command",
     [](Host& h) {
         // A non-zero exit is an answer like any other: code 1060 and the text on standard error
         // must both survive the recording.
         return describe(h.run(ProcessRequest::args({"sc", "query", "Missing"})));
     }},
    {"missing program",
     [](Host& h) {
         // The program never started, so there is no output to keep. What has to be replayed is
         // the status and the error text.
         return describe(h.run(ProcessRequest::args({"winget", "upgrade"})));
     }},
    {"timed-out shell line",
     [](Host& h) { return describe(h.run(ProcessRequest::shell("netsh wlan show interfaces"))); }},
    {"command not in the profile",
     [](Host& h) { return describe(h.run(ProcessRequest::args({"nowhere"}))); }},
    {"WMI instances",
     [](Host& h) {
         // The profile's instance also has a ReleaseDate, which this query does not select.
         // Whatever the host makes of that, the recorded instance has to lead to the same answer.
         const auto r = h.wmi_query("root\\cimv2", "SELECT SerialNumber FROM Win32_BIOS");
         // Instances and error go into one text, so an empty result and a refused query cannot
         // pass for each other.
         return json(r.instances).dump() + r.error.value_or("");
     }},
    {"refused WMI class",
     [](Host& h) {
         // "none" stands for success here, so a replay that forgets the refusal yields a different
         // text instead of an empty one.
         return h.wmi_query("root\\cimv2", "SELECT * FROM Win32_Battery").error.value_or("none");
     }},
    {"WMI availability", [](Host& h) { return std::to_string(h.wmi_available()); }},
    {"registry values",
     [](Host& h) {
         std::string out;
         // "Absent" is not in the profile: a value that was asked for and not found must still be
         // not found in the replay.
         for (const char* name : {"Build", "Flags", "Paths", "Big", "Absent"}) {
             const auto v = h.registry_value("HKLM\\SOFTWARE\\Vq", name);
             // The kind goes in front of the data because a DWORD and a QWORD holding the same
             // number dump to the same digits.
             out += v ? std::to_string(static_cast<int>(v->kind)) + v->data.dump() : "none";
         }
         return out;
     }},
    {"registry listings",
     [](Host& h) {
         const auto subkeys = h.registry_subkeys("HKLM\\SOFTWARE\\Vq");
         const auto names = h.registry_value_names("HKLM\\SOFTWARE\\Vq");
         // A key that does not exist gives no list and becomes ["none"], while an existing key
         // without entries gives []. The recording must not turn one into the other.
         return json(subkeys.value_or(std::vector<std::string>{"none"})).dump() +
                json(names.value_or(std::vector<std::string>{"none"})).dump() +
                std::to_string(h.registry_key_exists("HKLM\\SOFTWARE\\Vq\\Child")) +
                std::to_string(h.registry_key_exists("HKLM\\SOFTWARE\\Absent"));
     }},
    {"folders",
     [](Host& h) {
         // One folder that is listed, one that is refused and one the profile does not know, so
         // three different outcomes are compared in one text.
         return describe(h.list_directory("C:\\Windows\\Minidump")) +
                describe(h.list_directory("C:\\Secret")) + describe(h.list_directory("C:\\Absent"));
     }},
    {"identity and environment",
     [](Host& h) {
         // An unset variable reads "unset", so a replay that answers with an empty string instead
         // is noticed.
         const auto id = h.platform_identity();
         return id.system + id.release + id.version + id.node + h.env("COMPUTERNAME").value_or("unset") +
                h.env("UNSET").value_or("unset") + h.home_directory().string() + h.time_zone_name() +
                std::to_string(h.is_user_admin()) + h.current_drive_root().string();
     }},
    {"hung windows",
     [](Host& h) {
         const auto windows = h.hung_windows();
         // The check for emptiness comes first because indexing an empty vector is undefined. With
         // the profile above the text is "Editoredit.exe".
         return windows.empty() ? std::string("none") : windows[0].title + windows[0].process_name;
     }},
    {"changing and failing figures",
     [](Host& h) {
         auto& m = *h.metrics();
         // std::to_string writes six decimals, so 40.0 becomes "40.000000". Differences beyond the
         // sixth decimal would go unnoticed.
         const auto memory = [](const VirtualMemory& v) { return std::to_string(v.percent); };
         const auto number = [](const double& d) { return std::to_string(d); };
         // Memory and the one-second CPU figure are asked twice because the profile holds two
         // successive values for each (40 and 50 percent, 12.5 and 80). A recording that kept just
         // one of them would replay the wrong second figure. The battery entry is an error, and
         // swap memory has no entry at all.
         return describe<VirtualMemory>(m.virtual_memory(), memory) +
                describe<VirtualMemory>(m.virtual_memory(), memory) +
                describe<double>(m.cpu_percent(1s), number) + describe<double>(m.cpu_percent(1s), number) +
                describe<double>(m.cpu_percent(100ms), number) +
                describe<Battery>(m.sensors_battery(),
                                  [](const Battery&) { return std::string("battery"); }) +
                describe<DiskUsage>(m.disk_usage("C:\\"),
                                    [](const DiskUsage& u) { return std::to_string(u.used); }) +
                describe<SwapMemory>(m.swap_memory(), [](const SwapMemory&) { return std::string("swap"); }) +
                describe<InterfaceAddresses>(m.net_if_addrs(), [](const InterfaceAddresses& a) {
                    return a.front().first + a.front().second.front().address;
                });
     }},
};

// A file is given as plain text, as base64 for bytes that a JSON string cannot carry, or as an
// error. Links and modification times have sections of their own, so a path such as the apt list
// appears with an age but without content.
const json LINUX = json::parse(R"({
  "os": "linux", "home": "/home/mira",
  "files": {
    "/proc/sys/kernel/hostname": "aster-nb14\n",
    "/sys/class/drm/card0-eDP-1/edid": {"base64": "AP///////wA="},
    "/sys/kernel/debug/x": {"error": "permission denied"},
    "/sys/class/power_supply/BAT0/capacity": "76\n"
  },
  "links": {"/sys/class/net/wlp2s0/device/driver": "../../../bus/pci/drivers/iwlwifi"},
  "directories": {"/dev/snd": [], "/root": {"error": "permission denied"}},
  "mtimes": {"/var/lib/apt/lists/x_InRelease": 1795400000}
})");

// These questions use the pointer from machine_files() without checking it, so they may only be
// put to hosts that provide machine files.
const std::vector<std::pair<const char*, Question>> LINUX_QUESTIONS = {
    {"text, bytes, refused and missing files",
     [](Host& h) {
         const auto* f = h.machine_files();
         // The four reads cover text with its trailing newline, raw bytes, a refused file and a
         // path the profile does not mention.
         return describe(f->read("/proc/sys/kernel/hostname")) +
                describe(f->read("/sys/class/drm/card0-eDP-1/edid")) +
                describe(f->read("/sys/kernel/debug/x")) + describe(f->read("/etc/absent"));
     }},
    {"folders",
     [](Host& h) {
         const auto* f = h.machine_files();
         // The power_supply folder has no entry under "directories"; only the path of the BAT0
         // file implies it. /dev/snd is listed but empty, /root is refused and /nowhere is
         // unknown. /dev/snd is asked once more through the host itself, so both ways to list a
         // folder are recorded.
         return describe(f->list("/sys/class/power_supply")) + describe(f->list("/dev/snd")) +
                describe(f->list("/root")) + describe(f->list("/nowhere")) +
                describe(h.list_directory("/dev/snd"));
     }},
    {"links, existence and ages",
     [](Host& h) {
         const auto* f = h.machine_files();
         // The second link question names a regular file, which has no target. The absent answers
         // "none", 0 for existence and 0 for the time are compared like the present ones.
         return f->link_target("/sys/class/net/wlp2s0/device/driver").value_or("none") +
                f->link_target("/proc/sys/kernel/hostname").value_or("none") +
                std::to_string(f->exists("/var/lib/apt/lists/x_InRelease")) +
                std::to_string(f->exists("/nowhere")) +
                std::to_string(f->modified_time("/var/lib/apt/lists/x_InRelease").value_or(0));
     }},
};

// Asks every question through a recording of the machine, then through a replay of what was
// recorded: the answers are the machine's both times.
void expect_recorded_as_answered(const json& machine,
                                 const std::vector<std::pair<const char*, Question>>& questions) {
    // The direct host is a second one built from the same data, not the one inside the recording.
    // Some figures change from call to call, and a shared host would be asked each question twice
    // and run ahead in its successive values.
    ReplayHost direct(machine);
    // The recording owns the host it wraps. Empty options mean that no variable is hidden or left
    // out of the profile.
    RecordingHost recording(std::make_unique<ReplayHost>(machine), {});
    // Answers are kept by position: answered[i] belongs to questions[i] and is compared again in
    // the second loop.
    std::vector<std::string> answered;
    for (const auto& [name, question] : questions) {
        SCOPED_TRACE(name);
        answered.push_back(question(recording));
        // EXPECT instead of ASSERT lets the remaining questions run after a mismatch, and the
        // trace names the one that failed.
        EXPECT_EQ(answered.back(), question(direct));
    }
    // The profile is taken after the last question, so it holds what all of them recorded. The
    // replay is a fresh host and starts at the first of each series of successive figures.
    ReplayHost replay(recording.profile());
    // The questions are put in the same order as before, since a figure that changes from call to
    // call depends on how often it was asked already.
    for (std::size_t i = 0; i < questions.size(); ++i) {
        SCOPED_TRACE(questions[i].first);
        EXPECT_EQ(questions[i].second(replay), answered[i]);
    }
}

TEST(RecordingHost, AWindowsMachineReplaysAsItAnswered) {
    expect_recorded_as_answered(WINDOWS, WINDOWS_QUESTIONS);
}

TEST(RecordingHost, ALinuxMachineReplaysAsItAnswered) {
    expect_recorded_as_answered(LINUX, LINUX_QUESTIONS);
}

TEST(RecordingHost, AFileACommandWritesIsReplayedAndAFailingHungWindowsListingStaysAFailure) {
    // A copy, because WINDOWS is constant and shared with the other tests.
    auto machine = WINDOWS;
    // The doubled braces make an object with the single member "error", which takes the place of
    // the list of windows.
    machine["hung_windows"] = {{"error", "EnumWindows failed: 5"}};
    RecordingHost recording(std::make_unique<ReplayHost>(machine), {});
    const auto folder = std::filesystem::temp_directory_path() / "pexlo-recording-host-test";
    // The folder has to exist before the run, as the command's file is written into it.
    std::filesystem::create_directories(folder);
    const auto report = (folder / "battery-report.html").string();
    // The profile entry matches by its three fragments, whatever path follows them. The file is
    // written to the argument after "/output", here the report's path.
    ASSERT_TRUE(
        recording.run(ProcessRequest::args({"powercfg", "/batteryreport", "/output", report})).succeeded());
    // A window listing has no field for an error, so its failure arrives as an exception. The
    // recording must let it through and still note it for the replay.
    EXPECT_THROW(recording.hung_windows(), std::runtime_error);

    // Built before the folder is emptied, while the recorded report still exists.
    ReplayHost replay(recording.profile());
    // Deleting the first report shows that the later content comes from the profile and not from a
    // file left on disk.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Another run names another file: the recorded content is written there.
    const auto elsewhere = (folder / "other.html").string();
    ASSERT_TRUE(
        replay.run(ProcessRequest::args({"powercfg", "/batteryreport", "/output", elsewhere})).succeeded());
    std::ifstream in(elsewhere);
    // The second, empty argument is the end-of-stream iterator, so the whole file is read, and
    // extra text at its end would fail the comparison too.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<html>report</html>");
    EXPECT_THROW(replay.hung_windows(), std::runtime_error);
    std::filesystem::remove_all(folder);
}

// The two options differ in what the caller sees: an unrecorded variable is answered normally but
// kept out of the profile, while a hidden one reads as unset, and neither reaches the profile.
TEST(RecordingHost, VariablesThatSteerTheProgramAreNotKeptAndHiddenOnesAreUnset) {
    auto machine = WINDOWS;
    machine["env"]["PEXLO_AUTO_UPLOAD"] = "1";
    machine["env"]["PEXLO_API_KEY"] = "secret";
    RecordingHost recording(
        std::make_unique<ReplayHost>(machine),
        {.unrecorded_variables = {"PEXLO_API_KEY"}, .hidden_variables = {"PEXLO_AUTO_UPLOAD"}});
    // The wrapped host does have this variable, so the missing answer comes from the recording.
    EXPECT_EQ(recording.env("PEXLO_AUTO_UPLOAD"), std::nullopt);
    EXPECT_EQ(recording.env("PEXLO_API_KEY"), "secret");
    EXPECT_EQ(recording.env("COMPUTERNAME"), "ADA-NB-0042");
    // Read after the three questions, so the two missing entries below are variables that were
    // asked for and still left out.
    const auto env = recording.profile()["env"];
    EXPECT_FALSE(env.contains("PEXLO_AUTO_UPLOAD"));
    EXPECT_FALSE(env.contains("PEXLO_API_KEY"));
    // An ordinary variable must be there; otherwise the two checks above would also pass for a
    // recording that kept nothing.
    EXPECT_EQ(env["COMPUTERNAME"], "ADA-NB-0042");
}

// Eight threads put fifty rounds of questions to one recording at the same time. The sizes checked
// at the end show lost entries as well as duplicated ones.
TEST(RecordingHost, WorkerThreadsRecordTheirQuestionsTogether) {
    RecordingHost recording(std::make_unique<ReplayHost>(WINDOWS), {});
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop changes it while earlier workers
        // run. The recording is captured by reference and so has to outlive the threads, which the
        // joins below ensure.
        workers.emplace_back([&recording, t] {
            for (int i = 0; i < 50; ++i) {
                (void)recording.run(ProcessRequest::args({"sc", "query", "Worker" + std::to_string(t)}));
                (void)recording.wmi_query("root\\cimv2",
                                          "SELECT * FROM Win32_BIOS WHERE Worker = " + std::to_string(t));
                (void)recording.registry_value("HKLM\\SOFTWARE\\Vq", "Build");
                (void)recording.metrics()->cpu_percent(1s);
                (void)recording.env("COMPUTERNAME");
            }
        });
    }
    // All workers must be finished before the profile is read, or the counts would depend on
    // timing. A thread still joinable when destroyed would also end the program.
    for (auto& worker : workers) worker.join();
    const auto profile = recording.profile();
    EXPECT_EQ(profile["commands"].size(), 8u);  // one entry per distinct command
    // The worker's number is part of the query text, so the 400 queries come down to 8 distinct
    // ones.
    EXPECT_EQ(profile["wmi"]["queries"].size(), 8u);
    // Figures are not merged like commands, since each call may return another value: 8 threads
    // times 50 rounds make 400 entries under the 1000 ms interval.
    EXPECT_EQ(profile["metrics"]["cpu_percent"]["1000"].size(), 400u);
}

}  // namespace
}  // namespace pexlo::platform
