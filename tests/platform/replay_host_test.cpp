/*
 * Checks that a host built from a JSON profile answers commands, WMI queries, registry reads and
 * folder listings from that profile, and that a question it has no entry for comes back as the
 * matching failure. Two factories parse the larger profiles, and the other tests write small ones
 * in place. Each test builds its own host, because a host counts the runs it was asked for. The
 * closing test leaves replay aside and lists a real temporary folder through the native host.
 */
#include "platform/replay/replay_host.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "platform/files.h"

#include "support/replay.h"

namespace pexlo::platform {
namespace {

using nlohmann::ordered_json;

// Shows each form a command entry can take: exact argv, whole command line, several fragments or a
// single one. Output is given as one text, as a list of lines, or as base64 when the bytes are not
// valid UTF-8.
ReplayHost profile_host() {
    return ReplayHost(ordered_json::parse(R"({
      "os": "windows",
      "env": {"LOCALAPPDATA": "C:\\Users\\ada\\AppData\\Local"},
      "commands": [
        {"argv": ["sc", "query", "WlanSvc"], "stdout": ["SERVICE_NAME: WlanSvc", "STATE : 4 RUNNING"]},
        {"command_line": "netsh advfirewall show allprofiles", "stdout": "State ON", "exit_code": 1},
        {"contains": ["Get-PhysicalDisk", "MediaType"], "stdout": "[]"},
        {"contains": "Get-WmiObject", "timeout": true},
        {"argv": ["netsh", "wlan", "show", "interfaces"], "stdout_base64": "U1NJRDogQ2Fm6Q=="}
      ]})"));
}

TEST(ReplayHost, AnswersByArgvLineOrFragments) {
    auto host = profile_host();
    EXPECT_EQ(host.os(), OsKind::Windows);
    EXPECT_EQ(host.env("LOCALAPPDATA"), "C:\\Users\\ada\\AppData\\Local");
    EXPECT_EQ(host.env("HOME"), std::nullopt);

    // Output given as a list is joined with CRLF between the lines and none after the last.
    EXPECT_EQ(host.run(ProcessRequest::args({"sc", "query", "WlanSvc"})).out,
              "SERVICE_NAME: WlanSvc\r\nSTATE : 4 RUNNING");
    // Exit code 1 does not make the run a failed start: the recorded output and code are returned
    // as they are.
    const auto firewall = host.run(ProcessRequest::shell("netsh advfirewall show allprofiles"));
    EXPECT_EQ(firewall.exit_code, 1);
    // No entry has this argv. It matches because both fragments occur in the command, though not
    // next to each other.
    EXPECT_EQ(
        host.run(ProcessRequest::args({"powershell", "-Command", "Get-PhysicalDisk | select MediaType"})).out,
        "[]");
    EXPECT_EQ(host.run(ProcessRequest::shell("Get-WmiObject x")).status, ProcessStatus::TimedOut);
    // The recorded argv has a third element, and a shorter one is no match. A command without an
    // entry looks like a program that could not be started.
    EXPECT_EQ(host.run(ProcessRequest::args({"sc", "query"})).status, ProcessStatus::StartFailed);
    // The timed-out run and the unmatched one count as well: sc, netsh, powershell, the WMI line
    // and the short sc make five.
    EXPECT_EQ(host.runs().size(), 5u);
}

TEST(ReplayHost, RecordedBytesAreDecodedAsRequested) {
    auto host = profile_host();
    auto request = ProcessRequest::args({"netsh", "wlan", "show", "interfaces"});
    // These bytes are not valid UTF-8, so this mode falls back to the ANSI code page and gets the
    // accented letter.
    request.decoding = Decoding::Utf8ElseAnsi;
    EXPECT_EQ(host.run(request).out, "SSID: Café");
    request.decoding = Decoding::Utf8;
    // The same recorded bytes now fail, because strict decoding reports the invalid sequence
    // instead of replacing it. Decoding therefore happens per request and not when the profile is
    // loaded.
    request.errors = DecodeErrors::Strict;
    EXPECT_EQ(host.run(request).status, ProcessStatus::DecodeFailed);
}

TEST(ReplayHost, AnOutputWatcherGetsTheRecordedOutputOfAnsweredRunsOnly) {
    auto host = profile_host();
    std::string pieces;
    auto request = ProcessRequest::args({"sc", "query", "WlanSvc"});
    // Pieces are appended, since a watcher may be called more than once in a run. The string is
    // captured by reference and must outlive each run that uses this watcher.
    request.on_output = [&](std::string_view piece) { pieces.append(piece); };
    const auto answered = host.run(request);
    EXPECT_EQ(pieces, "SERVICE_NAME: WlanSvc\r\nSTATE : 4 RUNNING");
    // Watching does not consume the output: the result still carries all of it.
    EXPECT_EQ(answered.out, pieces);
    // Emptied so that the check after the timed-out run cannot be misled by the earlier output.
    pieces.clear();
    auto timed_out = ProcessRequest::shell("Get-WmiObject x");
    timed_out.on_output = request.on_output;
    EXPECT_EQ(host.run(timed_out).status, ProcessStatus::TimedOut);
    EXPECT_EQ(pieces, "");
}

TEST(ReplayHost, AStoppedRequestIsCancelledInsteadOfAnswered) {
    auto host = profile_host();
    std::stop_source stop;
    auto request = ProcessRequest::args({"sc", "query", "WlanSvc"});
    request.stop = stop.get_token();
    // A token nobody has stopped must not change the answer. This run has to come first, because a
    // stop request cannot be withdrawn.
    EXPECT_EQ(host.run(request).status, ProcessStatus::Exited);
    stop.request_stop();
    const auto result = host.run(request);
    EXPECT_EQ(result.status, ProcessStatus::Cancelled);
    // The profile has output for this command, yet a cancelled run returns none of it.
    EXPECT_EQ(result.out, "");
}

TEST(ReplayHost, BadProfilesAreReportedWithTheirName) {
    // An unknown operating system is refused by the constructor, so no host with an undefined kind
    // comes into being.
    EXPECT_THROW(ReplayHost(ordered_json{{"os", "beos"}}), std::runtime_error);
    try {
        ReplayHost::from_file("/nonexistent/profile.json");
        FAIL();
    } catch (const std::runtime_error& e) {
        // Whoever runs with a wrong profile needs to know which one, so the message has to contain
        // the path.
        EXPECT_NE(std::string(e.what()).find("/nonexistent/profile.json"), std::string::npos);
    }
}

TEST(ReplayHost, ShippedProfilesLoad) {
    // Goes through the folder itself, so a profile added there is checked without touching this
    // test. The path in the message tells which one failed.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(PEXLO_FIXTURES_DIR) + "/machines")) {
        if (entry.is_directory()) continue;  // the parts that profiles include
        EXPECT_NO_THROW(ReplayHost::from_file(entry.path())) << entry.path();
    }
}

}  // namespace
}  // namespace pexlo::platform

namespace pexlo::platform {
namespace {

// WMI answers are found by namespace and class, or by the full query text under "queries".
// Registry data may be a plain string, a list, or an object that names its type. Alpha has no
// entry of its own and exists only as the parent of Extra.
ReplayHost windows_machine() {
    return ReplayHost(ordered_json::parse(R"({
      "os": "windows",
      "wmi": {
        "root\\cimv2": {"Win32_BIOS": [{"SerialNumber": "VQ-0001", "ReleaseDate": "20240105000000.000000+000"}],
                        "Win32_Battery": {"error": "0x80041013"}},
        "queries": {"SELECT * FROM Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0": []}
      },
      "registry": {
        "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion": {
          "values": {"CurrentBuildNumber": "22631", "InstallDate": {"type": "REG_DWORD", "data": 1700000000},
                     "Paths": ["a", "b"]}
        },
        "HKLM\\SOFTWARE\\Uninstall\\Zeta": {"values": {"DisplayName": "Zeta"}},
        "HKLM\\SOFTWARE\\Uninstall\\Alpha\\Extra": {}
      }})"));
}

TEST(ReplayHostWmi, ClassesQueriesAndErrors) {
    auto host = windows_machine();
    ASSERT_TRUE(host.wmi_available());
    const auto bios = host.wmi_query("root\\cimv2", "SELECT SerialNumber FROM Win32_BIOS");
    ASSERT_TRUE(bios.ok());
    EXPECT_EQ(bios.instances.at(0)["SerialNumber"], "VQ-0001");
    // An error recorded for a class is handed back exactly as written in the profile.
    EXPECT_EQ(host.wmi_query("root\\cimv2", "SELECT * FROM Win32_Battery").error, "0x80041013");
    // A class missing from a known namespace and a namespace missing altogether give two different
    // codes, so callers can tell the two apart.
    EXPECT_EQ(host.wmi_query("root\\cimv2", "SELECT * FROM Win32_Fan").error, "0x80041010");
    EXPECT_EQ(host.wmi_query("root\\wmi", "SELECT * FROM BatteryStaticData").error, "0x8004100E");
    // The namespace has no Win32_PnPEntity, so this answer can only come from the entry with the
    // full query text. An empty list there is a successful query without instances, not an error.
    const auto filtered =
        host.wmi_query("root\\cimv2", "SELECT * FROM Win32_PnPEntity WHERE ConfigManagerErrorCode <> 0");
    EXPECT_TRUE(filtered.ok());
    EXPECT_TRUE(filtered.instances.empty());

    // A profile without a "wmi" section has no WMI at all, and a query then fails instead of
    // returning an empty success.
    ReplayHost linux_box(ordered_json{{"os", "linux"}});
    EXPECT_FALSE(linux_box.wmi_available());
    EXPECT_FALSE(linux_box.wmi_query("root\\cimv2", "SELECT * FROM Win32_BIOS").ok());
}

TEST(ReplayHostRegistry, ValuesKeysAndKinds) {
    auto host = windows_machine();
    const std::string key = "hklm\\software\\microsoft\\windows nt\\currentversion";  // case does not matter
    const auto build = host.registry_value(key, "CurrentBuildNumber");
    ASSERT_TRUE(build);
    // Without a stated type the kind follows from the JSON value: a string becomes String and a
    // list MultiString. InstallDate names REG_DWORD itself.
    EXPECT_EQ(build->kind, RegistryKind::String);
    EXPECT_EQ(build->data, "22631");
    EXPECT_EQ(host.registry_value(key, "InstallDate")->kind, RegistryKind::Dword);
    EXPECT_EQ(host.registry_value(key, "Paths")->kind, RegistryKind::MultiString);
    EXPECT_EQ(host.registry_value(key, "Missing"), std::nullopt);
    EXPECT_EQ(host.registry_value_names(key),
              (std::vector<std::string>{"CurrentBuildNumber", "InstallDate", "Paths"}));
    // Subkeys keep the profile's order, so Zeta stays before Alpha and is not sorted. Neither the
    // parent key's missing entry nor Alpha's keeps them from being found.
    EXPECT_EQ(host.registry_subkeys("HKLM\\SOFTWARE\\Uninstall"),
              (std::vector<std::string>{"Zeta", "Alpha"}));
    // A key that appears nowhere gives no list, which differs from an empty list for a key without
    // subkeys.
    EXPECT_EQ(host.registry_subkeys("HKLM\\SOFTWARE\\Nothing"), std::nullopt);
}

TEST(ReplayHostMachine, FoldersHungWindowsAndTheFilesCommandsWrite) {
    testing_support::TempDir dir;
    ReplayHost host(ordered_json{
        {"os", "windows"},
        {"directories",
         {{"C:\\Windows\\Minidump", {"a.dmp", "b.DMP"}}, {"C:\\Locked", {{"error", "Access is denied"}}},
          {"C:\\Broken", {{"error", "The device is not ready"}}}}},
        {"hung_windows", {{{"pid", 9}, {"title", "Draft"}, {"process_name", "writer.exe"}}}},
        {"commands",
         {{{"contains", "batteryreport"}, {"stdout", "saved"}, {"writes", {{"after", "/output"}, {"content", "<html>"}}}}}}});
    // The path is given in lower case and still matches, while the listed names keep the case they
    // have in the profile.
    const auto dumps = host.list_directory("c:\\windows\\minidump");
    EXPECT_EQ(dumps.status, DirectoryListing::Status::Listed);
    EXPECT_EQ(dumps.names, (std::vector<std::string>{"a.dmp", "b.DMP"}));
    // The status follows from the recorded error text: one that speaks of denied access becomes
    // AccessDenied, another such as "not ready" becomes Failed.
    EXPECT_EQ(host.list_directory("C:\\Locked").status, DirectoryListing::Status::AccessDenied);
    EXPECT_EQ(host.list_directory("C:\\Broken").status, DirectoryListing::Status::Failed);
    EXPECT_EQ(host.list_directory("C:\\Elsewhere").status, DirectoryListing::Status::NotFound);
    EXPECT_EQ(host.current_drive_root(), std::filesystem::path("C:\\"));
    ASSERT_EQ(host.hung_windows().size(), 1u);
    EXPECT_EQ(host.hung_windows()[0].process_name, "writer.exe");

    // The space in the name forces quotes in the shell line below. The path after "/output" has to
    // be read up to the closing quote and without the quotes, or the file would land under another
    // name.
    const auto report = dir.path() / "my report.html";
    EXPECT_TRUE(host.run(ProcessRequest::shell("powercfg /batteryreport /output \"" + report.string() + "\"")).succeeded());
    EXPECT_EQ(read_file(report).value(), "<html>");
    // Removed so that the next check proves the second run wrote the file again. There the path is
    // an argument of its own and needs no quotes.
    std::filesystem::remove(report);
    EXPECT_TRUE(host.run(ProcessRequest::args({"powercfg", "/batteryreport", "/output", report.string()})).succeeded());
    EXPECT_TRUE(std::filesystem::exists(report));

    ReplayHost failing(ordered_json{{"os", "windows"}, {"hung_windows", {{"error", "EnumWindows failed"}}}});
    // An error entry in place of the window list is thrown, since an empty list would read as "no
    // window hangs".
    EXPECT_THROW(failing.hung_windows(), std::runtime_error);
}

TEST(NativeHostFolders, MissingAndListedFolders) {
    testing_support::TempDir dir;
    write_file_atomic(dir.path() / "x.dmp", "");
    auto host = make_native_host();
    const auto listed = host->list_directory(dir.path());
    EXPECT_EQ(listed.status, DirectoryListing::Status::Listed);
    // The names are bare file names without the folder's path, the same form the replayed listings
    // have.
    EXPECT_EQ(listed.names, std::vector<std::string>{"x.dmp"});
    EXPECT_EQ(host->list_directory(dir.path() / "missing").status, DirectoryListing::Status::NotFound);
}

}  // namespace
}  // namespace pexlo::platform
