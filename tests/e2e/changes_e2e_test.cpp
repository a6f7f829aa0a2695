// Two full scans of a recorded machine by the built engine, the second after the machine changed: the
// second report's Changes tab lists each change once and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/host.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::TempDir;

// Runs the engine twice in one temporary folder and reads the comparison out of the second HTML
// report. The scan helper spots the new report by comparing folder listings, the panel helper cuts
// the changes tab out of its HTML, and the regex helper turns each table row into one line of
// text. The order matters: the first report must be entered in the history file before the second
// scan starts, because the first scan, with no history, has to say there is nothing to compare.
class ChangesSinceTheLastScan : public testing::Test {
  protected:
    // One full scan of the machine the profile records; returns the new report, relative to the folder.
    std::string full_scan(const fs::path& profile) {
        // The listing is taken before the run, so that the new report is found as the one name
        // absent from it.
        const auto before = reports();
        auto request = platform::ProcessRequest::args({PEXLO_EXECUTABLE, "--scan-engine"});
        request.working_directory = work_.path();
        request.timeout = 600s;
        request.decoding = platform::Decoding::Utf8;
        request.environment = {{"PEXLO_OPEN_REPORT", "0"}, {"PEXLO_MACHINE_PROFILE", profile.string()},
                               {"PATH", platform::host().env("PATH").value_or("/usr/bin:/bin")}};
        const auto run = platform::host().run(request);
        // A gtest ASSERT cannot be used in a function that returns a value, so a failed run is
        // noted here and the search for a report still goes on.
        EXPECT_EQ(run.exit_code, 0) << run.err;
        for (const auto& report : reports())
            if (std::find(before.begin(), before.end(), report) == before.end()) return report;
        ADD_FAILURE() << "no new report";
        return {};
    }

    std::vector<std::string> reports() const {
        std::vector<std::string> found;
        // Before the first scan there is no reports folder, and a directory_iterator on a missing
        // folder would throw.
        if (!fs::is_directory(work_ / "reports")) return found;
        for (const auto& entry : fs::directory_iterator(work_ / "reports"))
            if (entry.path().extension() == ".html") found.push_back("reports/" + entry.path().filename().string());
        return found;
    }

    // What the window records after a scan.
    void record(const std::string& report) const {
        // The explicit array() keeps the outer list an array with one entry; the inner list of
        // name and value pairs becomes that entry's object.
        const ordered_json history = ordered_json::array(
            {{{"timestamp", "2027-01-02T04:00:00"}, {"scan_type", "Full System Scan"}, {"report_file", report}}});
        fs::create_directories(work_ / "diagnosis_logs");
        platform::write_file_atomic(work_ / "diagnosis_logs" / "diagnosis_history.json", history.dump(2));
    }

    std::string changes_panel(const std::string& report) const {
        const std::string html = platform::read_file(work_ / report).value_or("");
        // The cut runs from the changes div up to the system div, so it depends on the system tab
        // coming directly after the changes tab in the page.
        const auto begin = html.find("<div id=\"changes\"");
        const auto end = html.find("<div id=\"system\"");
        if (begin == std::string::npos || end == std::string::npos) return {};
        return html.substr(begin, end - begin);
    }

    static std::vector<std::string> listed_changes(const std::string& panel) {
        // Each of the three cells must be plain text: [^<]* stops at the first tag, so a row with
        // markup inside a cell is not matched. Only the second cell may carry attributes.
        static const std::regex row("<tr class=\"change\"><td>([^<]*)</td><td[^>]*>([^<]*)</td><td>([^<]*)</td></tr>");
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(panel.begin(), panel.end(), row); it != std::sregex_iterator(); ++it)
            found.push_back((*it)[1].str() + " | " + (*it)[2].str() + " | " + (*it)[3].str());
        return found;
    }

    TempDir work_;
};

TEST_F(ChangesSinceTheLastScan, TheSecondFullScanListsWhatChangedOnTheRecordedMachine) {
    const fs::path recorded = std::string(PEXLO_FIXTURES_DIR) + "/machines/win11-notebook.json";
    const std::string first = full_scan(recorded);
    EXPECT_THAT(changes_panel(first), HasSubstr("nothing to compare yet"));
    record(first);

    // The same notebook a while later: a driver updated, a program installed, the disk failing.
    std::ifstream in(recorded);
    auto profile = ordered_json::parse(in);
    // On a mutable JSON value operator[] creates a key that is absent. That is how the PhotoEdit
    // entry below comes into being as a newly installed program.
    profile["wmi"]["root\\cimv2"]["Win32_PnPSignedDriver"][0]["DriverVersion"] = "23.60.0.4";
    profile["registry"]["HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PhotoEdit"] = {
        {"values", {{"DisplayName", "Example Photo Editor"}, {"DisplayVersion", "2.1"}, {"Publisher", "Example Imaging"}}}};
    for (auto& command : profile["commands"]) {
        // This is a reference into the profile, so the assignment below edits it in place. get_ref
        // throws if a command's stdout is not a string.
        auto& stdout_text = command["stdout"].get_ref<std::string&>();
        // Searching the dumped JSON finds the name whether "contains" is a single string or a
        // list.
        if (command["contains"].dump().find("Get-PhysicalDisk") != std::string::npos)
            stdout_text = std::regex_replace(stdout_text, std::regex("\"Healthy\""), "\"Predictive Failure\"");
    }
    const auto changed = work_.write("changed-notebook.json", profile.dump());
    const std::string second = full_scan(changed);

    const std::string panel = changes_panel(second);
    // ElementsAre wants exactly these rows in this order, so an extra row fails too. The three
    // edits give four rows, because the failing disk also turns the Storage Health check from ok
    // to warning.
    EXPECT_THAT(listed_changes(panel),
                ElementsAre("Drivers | updated | Imagined Wi-Fi 7 BE200: 23.30.0.6 → 23.60.0.4",
                            "Software | added | Example Photo Editor 2.1",
                            "Disks | changed | C:\\ (Example SSD): health Healthy → Predictive Failure",
                            "Checks | changed | Storage Health: ok → warning"));
    // The engine collects no device list: never read as every device removed, but said.
    EXPECT_THAT(panel, testing::Not(HasSubstr("<td>Devices</td>")));
    EXPECT_THAT(panel, HasSubstr("<li>Not collected in either scan: devices, startup programs, problem devices, "
                                 "battery, critical events</li>"));
    EXPECT_THAT(panel, HasSubstr("<svg"));
}

}  // namespace
}  // namespace pexlo
