/*
 * Checks how two scan documents are turned into a list of differences, a list of what could not be
 * compared and a verdict on whether both come from one machine. Most tests copy the notebook
 * document, edit the copy and compare the two, so what is reported can only stem from the edit.
 * single_edits is the shared table: one test applies each of its edits alone, another applies
 * several together. The later tests cover the opposite risk, that missing or unknown data or
 * normal use is reported as a change.
 */
#include "changes/compare.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "changes/changes_fixture.h"

namespace pexlo::changes {
namespace {

using testing::notebook_document;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One row of the table: apply changes the second scan in place, and expected is the one difference
// that must follow. The name labels failures and is also the key by which an edit is looked up.
struct Edit {
    const char* name;
    std::function<void(Json&)> apply;
    Difference expected;
};

// Each edit of the second scan is one real change and must read as exactly one line.
const std::vector<Edit>& single_edits() {
    // Built at the first call and kept until the program ends, so references and iterators into it
    // stay valid in the tests.
    static const std::vector<Edit> edits = {
        {"device removed",
         [](Json& d) { d["inventory"]["devices"].erase(1); },
         {Area::Devices, "removed", "Example HD Camera"}},
        {"device added",
         [](Json& d) {
             d["inventory"]["devices"].push_back({{"name", "Example Fingerprint Reader"}, {"id", "USB\\VID_27C6"}});
         },
         {Area::Devices, "added", "Example Fingerprint Reader"}},
        {"driver updated",
         [](Json& d) { d["inventory"]["drivers"][0]["version"] = "22.190.0.4"; },
         {Area::Drivers, "updated", "Example Wireless AX210: 22.80.0.4 → 22.190.0.4"}},
        {"one of two drivers of a name updated",
         [](Json& d) { d["inventory"]["drivers"][2]["version"] = "10.0.22621.2"; },
         {Area::Drivers, "updated", "Example USB 3.1 Host Controller: 10.0.22621.1 → 10.0.22621.2"}},
        {"one of two drivers of a name removed",
         [](Json& d) { d["inventory"]["drivers"].erase(2); },
         {Area::Drivers, "removed", "Example USB 3.1 Host Controller 10.0.22621.1"}},
        {"program installed",
         [](Json& d) {
             // The publisher is part of the entry but not of the expected line, which shows just
             // name and version.
             d["inventory"]["software"].push_back(
                 {{"name", "Example Photo Editor"}, {"version", "3.2"}, {"publisher", "Example Imaging"}});
         },
         {Area::Software, "added", "Example Photo Editor 3.2"}},
        {"program updated",
         [](Json& d) { d["inventory"]["software"][1]["version"] = "121.0"; },
         {Area::Software, "updated", "Example Browser: 120.0 → 121.0"}},
        {"startup program added",
         [](Json& d) {
             d["inventory"]["startup_programs"].push_back(
                 {{"name", "Updater"}, {"command", "C:\\Tools\\updater.exe"}, {"location", "HKLM Run"}});
         },
         {Area::StartupPrograms, "added", "Updater (C:\\Tools\\updater.exe)"}},
        {"problem device new",
         [](Json& d) {
             // Only the list of problem devices grows. The list of devices stays as it was, so the
             // camera must not also be reported as an added device.
             d["inventory"]["problem_devices"].push_back(
                 {{"name", "Example HD Camera"}, {"id", "USB\\VID_0BDA&PID_58FD\\0001"}, {"problem", "Code 43"}});
         },
         {Area::ProblemDevices, "new", "Example HD Camera: Code 43"}},
        {"10 % more wear",
         [](Json& d) {
             // The two values belong together: 46800 mWh at 10 % wear means a design capacity of
             // 52000 mWh, and 20 % wear leaves 41600. Both fields change, yet they must read as
             // one line for the battery.
             d["inventory"]["battery"]["wear_percent"] = 20;
             d["inventory"]["battery"]["full_capacity_mwh"] = 41600;
         },
         {Area::Battery, "changed", "Battery: wear 10 % → 20 %, full capacity 46800 → 41600 mWh"}},
        {"disk turned Predictive Failure",
         [](Json& d) { d["inventory"]["disks"][0]["health"] = "Predictive Failure"; },
         {Area::Disks, "changed", "Disk 0 (Example NVMe 512GB): health OK → Predictive Failure"}},
        {"disk filled up",
         [](Json& d) { d["inventory"]["disks"][0]["free_bytes"] = 96636764160; },
         {Area::Disks, "changed", "Disk 0 (Example NVMe 512GB): free space 188.0 GB → 90.0 GB"}},
        {"new critical event",
         [](Json& d) {
             // The event's time lies after the older scan was made, which is what makes it new; an
             // older event missing from the first log is treated differently in the churn test
             // below.
             d["inventory"]["critical_events"].push_back({{"time", "2027-01-05T08:00:00Z"},
                                                           {"source", "disk"},
                                                           {"event_id", 7},
                                                           {"message", "A bad block was found."}});
         },
         {Area::CriticalEvents, "new", "2027-01-05T08:00:00Z disk 7: A bad block was found."}},
        {"Wi-Fi ok to warning",
         [](Json& d) { d["checks"][0]["outcome"] = "warning"; },
         {Area::Checks, "changed", "Wi-Fi signal: ok → warning"}},
        {"check no longer possible",
         [](Json& d) {
             // The reason goes into the line in parentheses, so the reader learns why a check that
             // used to be ok has no result now.
             d["checks"][1]["outcome"] = "not_checked";
             d["checks"][1]["reason"] = "smartctl is not installed";
         },
         {Area::Checks, "changed", "Disk health: ok → not checked (smartctl is not installed)"}},
    };
    return edits;
}

TEST(CompareScans, EachEditIsOneDifferenceAndNothingElse) {
    const Json before = notebook_document();
    for (const auto& edit : single_edits()) {
        SCOPED_TRACE(edit.name);
        // Each edit starts from a new copy; otherwise the edits would add up and later rows would
        // show more than one difference.
        Json after = before;
        edit.apply(after);
        const auto comparison = compare_scans(before, after);
        // ElementsAre demands exactly this one element, so a side effect of the edit in another
        // area fails the test as well.
        EXPECT_THAT(comparison.differences, ElementsAre(edit.expected));
        EXPECT_THAT(comparison.not_compared, IsEmpty());
        EXPECT_FALSE(comparison.different_machines);
    }
}

TEST(CompareScans, TheRecordedChangesTogetherAreListedOnceEachInAreaOrder) {
    const Json before = notebook_document();
    Json after = before;
    // The battery edit is applied before the disk edit, but disks are expected before the battery
    // below: the order of the result follows the areas, not the edits.
    for (const auto* name : {"device removed", "driver updated", "program installed", "10 % more wear",
                             "disk turned Predictive Failure", "Wi-Fi ok to warning"}) {
        const auto& edits = single_edits();
        // The result is dereferenced at once, so each name in the list must match the name of an
        // edit in single_edits exactly.
        std::find_if(edits.begin(), edits.end(), [name](const Edit& e) { return std::string(e.name) == name; })
            ->apply(after);
    }
    // A later creation time is normal for a second scan and must not add a line of its own.
    after["created"] = "2027-02-02T03:04:05Z";
    const auto differences = compare_scans(before, after).differences;
    std::vector<Area> areas;
    for (const auto& difference : differences) areas.push_back(difference.area);
    EXPECT_THAT(areas, ElementsAre(Area::Devices, Area::Drivers, Area::Software, Area::Disks, Area::Battery, Area::Checks));
}

// Churn between two scans of an unchanged machine is no change.
TEST(CompareScans, EverydayChurnIsNoDifference) {
    const Json before = notebook_document();
    Json after = before;
    after["created"] = "2027-01-09T03:04:05Z";
    // The recorded free space is 188 GB, so 900 MB less leaves about 187.1 GB. That is below what
    // counts as a change, unlike the fall to 90 GB in the table of edits.
    after["inventory"]["disks"][0]["free_bytes"] = 201863462912.0 - 900.0 * 1024 * 1024;  // 900 MB used
    // Wear moves from 10 to 10.6 %, small enough to be noise in the measurement.
    after["inventory"]["battery"]["wear_percent"] = 10.6;
    // The capacity falls by 200 mWh from 46800, while 1 % of the design capacity of 52000 is 520
    // mWh.
    after["inventory"]["battery"]["full_capacity_mwh"] = 46600;  // within 1 % of the design capacity
    // Only the wording of the check is replaced. Its outcome stays ok, and the outcome is what is
    // compared.
    after["checks"][0]["texts"] = Json::array({"Signal 64 %"});
    // An event from before the older scan that its shorter log did not hold.
    after["inventory"]["critical_events"].push_back(
        {{"time", "2026-12-01T10:00:00Z"}, {"source", "disk"}, {"event_id", 153}, {"message", "A retried read."}});
    // The same entries in another order.
    std::swap(after["inventory"]["software"][0], after["inventory"]["software"][1]);
    EXPECT_THAT(compare_scans(before, after).differences, IsEmpty());
}

TEST(CompareScans, MissingListsAndFieldsAreNamedInsteadOfCompared) {
    const Json current = notebook_document();
    // An earlier report version: another data format, no startup programs, drivers without versions,
    // a battery that was not read and no Wi-Fi check yet.
    Json earlier = current;
    // The versions differ, but the comparison still goes on with what both scans hold; the
    // difference in format only adds a line to what was not compared.
    earlier["schema_version"] = 0;
    earlier["product"]["version"] = "0.9.0";
    // The startup programs are erased and the battery is set to null: a key that is absent and one
    // that is null both have to read as not collected.
    earlier["inventory"].erase("startup_programs");
    earlier["inventory"]["battery"] = nullptr;
    // Every driver loses its version, yet one line for the whole list is expected, not one for
    // each driver.
    for (auto& driver : earlier["inventory"]["drivers"]) driver.erase("version");
    // The first check is the one for the Wi-Fi signal. Without it in the older scan the newer
    // result has nothing to stand against, so it is named and not reported as a change.
    earlier["checks"].erase(0);

    const auto comparison = compare_scans(earlier, current);
    EXPECT_THAT(comparison.differences, IsEmpty());
    // The order is checked too: the data format first, then the lists, the battery and the checks.
    EXPECT_THAT(comparison.not_compared,
                ElementsAre("The scans use data format versions 0 and 1: what only one of them records is not compared",
                            "Drivers: no version recorded in the older scan",
                            "Startup programs: not collected in the older scan",
                            "Battery: not collected in the older scan",
                            "Check \"Wi-Fi signal\": only in the newer scan"));
}

TEST(CompareScans, AListMissingOnEitherSideIsNeverReadAsEverythingRemoved) {
    const Json full = notebook_document();
    // The startup programs are not in this loop because the test above covers them.
    for (const auto* list : {"devices", "drivers", "software", "problem_devices", "disks", "critical_events"}) {
        SCOPED_TRACE(list);
        Json lacking = full;
        lacking["inventory"][list] = nullptr;
        // Both directions matter: a list missing in the newer scan could be read as everything
        // removed, one missing in the older scan as everything added.
        EXPECT_THAT(compare_scans(full, lacking).differences, IsEmpty());
        EXPECT_THAT(compare_scans(lacking, full).differences, IsEmpty());
        EXPECT_EQ(compare_scans(full, lacking).not_compared.size(), 1u);
    }
    // Lists that neither scan holds are gathered into a single line, while a list missing on one
    // side gets a line of its own.
    Json neither = full;
    neither["inventory"]["devices"] = nullptr;
    neither["inventory"]["critical_events"] = nullptr;
    EXPECT_THAT(compare_scans(neither, neither).not_compared,
                ElementsAre("Not collected in either scan: devices, critical events"));
    Json no_inventory = full;
    // A null inventory must count as each of its parts missing, and must not stop the comparison.
    no_inventory["inventory"] = nullptr;
    EXPECT_THAT(compare_scans(no_inventory, full).differences, IsEmpty());
    EXPECT_EQ(compare_scans(no_inventory, full).not_compared.size(), 8u);  // the seven lists and the battery
}

TEST(CompareScans, UnknownValuesOnOneSideAreNoChange) {
    const Json before = notebook_document();
    Json after = before;
    // Null stands for a value that could not be read. Reporting a change from a known value to an
    // unknown one would blame the machine for a failed reading.
    after["inventory"]["drivers"][0]["version"] = nullptr;
    after["inventory"]["disks"][0]["health"] = nullptr;
    after["inventory"]["disks"][0]["free_bytes"] = nullptr;
    after["inventory"]["battery"]["wear_percent"] = nullptr;
    after["inventory"]["battery"]["full_capacity_mwh"] = nullptr;
    EXPECT_THAT(compare_scans(before, after).differences, IsEmpty());
}

TEST(CompareScans, DifferentKindsAreNotCompared) {
    const Json full = notebook_document();
    Json component = full;
    // A component scan holds less than a full scan by design, so comparing the two would list the
    // parts it never looked at. One line naming both kinds is all that may come back.
    component["kind"] = "component";
    const auto comparison = compare_scans(full, component);
    EXPECT_THAT(comparison.differences, IsEmpty());
    EXPECT_THAT(comparison.not_compared,
                ElementsAre("Nothing: the scans are of different kinds (full_scan and component)"));
}

TEST(SameMachine, SerialNumbersDecideAndComputerNamesStandInForThem) {
    struct Case {
        const char* name;
        Json first;
        Json second;
        bool same;
    };
    // The machine that the cases vary. Each case changes as little as it can, so its name tells
    // which field decides.
    const Json base = {{"system", "windows"}, {"computer_name", "PC-1"}, {"serial_number", "S1"}};
    // Returns a copy of base with one field replaced, leaving base as it is for the other cases.
    const auto with = [&base](const char* key, Json value) {
        Json machine = base;
        machine[key] = std::move(value);
        return machine;
    };
    // Two usable serial numbers decide alone, so S1 against S2 differs although both are PC-1.
    // When one is null or a firmware placeholder, the computer names decide: PC-1 against PC-1 is
    // the same machine, PC-1 against PC-7 is not, even with equal placeholder texts. Another
    // system is another machine despite an equal serial number, and two machines without serial
    // number and name are not taken for the same.
    const std::vector<Case> cases = {
        {"identical", base, base, true},
        {"renamed computer, same serial", base, with("computer_name", "PC-2"), true},
        {"other serial, same name", base, with("serial_number", "S2"), false},
        {"no serial on one side, same name", base, with("serial_number", nullptr), true},
        {"no serial on one side, other name",
         with("computer_name", "PC-9"), with("serial_number", nullptr), false},
        {"other system", base, with("system", "linux"), false},
        {"a firmware placeholder is no serial number",
         with("serial_number", "To be filled by O.E.M."),
         Json{{"system", "windows"}, {"computer_name", "PC-1"}, {"serial_number", "Default string"}}, true},
        {"a placeholder on both sides names no machine",
         with("serial_number", "Not set by manufacturer"),
         Json{{"system", "windows"}, {"computer_name", "PC-7"}, {"serial_number", "Not set by manufacturer"}}, false},
        {"no identity at all", Json{{"system", "linux"}}, Json{{"system", "linux"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The documents hold nothing but the machine part, so same_machine has to manage without
        // inventory, checks or kind.
        EXPECT_EQ(same_machine(Json{{"machine", c.first}}, Json{{"machine", c.second}}), c.same);
    }
}

TEST(CompareScans, ScansOfAnotherMachineAreFlagged) {
    const Json mine = notebook_document();
    Json other = mine;
    // Only the serial number changes and the computer name stays equal, so this also shows that
    // compare_scans follows the same rule as same_machine.
    other["machine"]["serial_number"] = "EX-9999-0000";
    EXPECT_TRUE(compare_scans(mine, other).different_machines);
}

}  // namespace
}  // namespace pexlo::changes
