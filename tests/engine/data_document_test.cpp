/*
 * Checks the JSON data document that engine_document builds from raw scan data, where display
 * texts become typed values, outcomes and nulls. sample_scan supplies one shared scan, and the
 * tests compare the built model with literal expectations, with the text from
 * write_engine_document and with the copy embedded in the HTML report. Model, written text and
 * embedded copy must agree, so a change to one path has to show in the others.
 */
#include "engine/data_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/report/report.h"

namespace pexlo::engine {
namespace {

using probe::CheckOutcome;

TEST(EngineDocument, StatusWordsGiveOutcomes) {
    // The entry with spaces and a small c shows that case and surrounding spaces do not matter,
    // and the ones with a colon are judged by the words before it.
    const struct {
        const char* status;
        CheckOutcome outcome;
    } cases[] = {
        {"Passed", CheckOutcome::Ok},
        {"Enabled", CheckOutcome::Ok},
        {" connected ", CheckOutcome::Ok},
        {"Info", CheckOutcome::Ok},
        {"Disabled", CheckOutcome::Error},
        {"Error", CheckOutcome::Error},
        {"Error: access denied", CheckOutcome::Error},
        {"Warning", CheckOutcome::Warning},
        {"Unknown", CheckOutcome::Warning},
        {"No Internet", CheckOutcome::Warning},
        // A probe that did not run is never healthy and never a fault.
        {"Not checked: firewalld is not installed", CheckOutcome::NotChecked},
        {"Skipped: the system metrics facility is not available", CheckOutcome::NotChecked},
        {"N/A", CheckOutcome::NotChecked},
        {"", CheckOutcome::NotChecked},
    };
    for (const auto& c : cases) EXPECT_EQ(engine_outcome(c.status), c.outcome) << c.status;
}

// A small scan with every shape the document reads, and the placeholders it must turn into null.
ScanData sample_scan() {
    ScanData data = make_empty_scan_data();
    data["system"] = {{"computer_name", "ADA-NB-0042"}, {"manufacturer", "VORQUIL"}, {"model", "N/A"},
                      {"serial_number", ""}, {"os_version", "Windows 11 Pro"}, {"total_memory", "16.0 GB"}};
    data["performance"] = {{"cpu_usage", "12.5%"}, {"memory_usage", "7.5 GB / 15.6 GB"}};
    data["network"] = {{"wifi_status", {{"status", "Connected"}, {"ssid", "Imagined-5G"}, {"adapters", Json::array()}}},
                       {"internet_connectivity", {{"status", "No Internet"}, {"details", "Cannot reach external servers"}}}};
    data["security"] = {{"antivirus", {{"status", "Enabled"}, {"details", "Imagined AV"}}},
                        {"firewall", {{"status", "Not checked: the firewall could not be read"}, {"details", "N/A"}}}};
    // One disk is a mounted volume with a usage figure, the other has no mount or usage and is
    // named so that it matches the Storage Health entry further down.
    data["hardware"] = {{"ram", "16 GB"},
                        {"disks", {{{"device", "C:\\"}, {"mount", "C:\\"}, {"size", "100 GB"}, {"usage", "40.0% Full"}},
                                   {{"device", "Disk 1"}, {"size", "954 GB"}, {"usage", "N/A"}}}},
                        {"battery_design_capacity", "50.0 Wh"},
                        {"battery_full_charge_capacity", "45.0 Wh"}};
    data["drivers"] = {{{"name", "Imagined Wi-Fi </script>"}, {"driver_version", "23.30"}, {"manufacturer", "N/A"}},
                       {{"name", "Generic volume"}, {"driver_version", 10}, {"signed", true}}};
    // The bytes E2 80 A8 are U+2028, a line separator that older JavaScript did not allow inside a
    // string literal. The bare string after the record checks that an element which is not an
    // object does not break the document.
    data["software"] = {{{"name", "Tools \xE2\x80\xA8 & <x64>"}, {"version", "1.0"}, {"publisher", "Example"}}, "not a record"};
    data["processes"] = {{{"name", "a.exe"}}, {{"name", "b.exe"}}};
    data["hardware_diagnostics"] = {{"Storage Health - Disk 1",
                                     {{"result", "Warning"}, {"temperature", "N/A"},
                                      {"details", "Example HDD (HDD, SATA bus): HealthStatus=Warning, OperationalStatus=Degraded"}}},
                                    {"CPU Stress Test", {{"result", "Skipped"}, {"temperature", "N/A"},
                                                         {"details", "Skipped: the system metrics facility is not available"}}}};
    data["advice"] = {{"critical", {{{"title", "Disk health"}, {"desc", "Back up now."}}}}, {"okay", Json::array()}};
    data["inventory_lists"] = {
        {"startup_programs", {{{"name", "Imagined Tray"}, {"command", "/usr/bin/imagined-tray"}, {"location", nullptr}}}},
        {"problem_devices", nullptr}};
    return data;
}

TEST(EngineDocument, ReadsIdentityValuesChecksInventoryAndAdvice) {
    const Json document = to_json(engine_document(sample_scan(), "full", {}));
    EXPECT_EQ(document["kind"], "full_scan");
    EXPECT_EQ(document["title"], "Full System Scan");
    EXPECT_EQ(document["machine"]["computer_name"], "ADA-NB-0042");
    EXPECT_TRUE(document["machine"]["model"].is_null());
    EXPECT_TRUE(document["machine"]["serial_number"].is_null());

    // 12.5% is split into the number 12.5 and its unit; a value without a unit has null there, and
    // a nested entry gets a dotted name. Processes are reduced to their count.
    EXPECT_THAT(document["values"], testing::Contains(Json{{"section", "performance"}, {"name", "cpu_usage"}, {"value", 12.5}, {"unit", "%"}}));
    EXPECT_THAT(document["values"], testing::Contains(Json{{"section", "network"}, {"name", "wifi_status.ssid"}, {"value", "Imagined-5G"}, {"unit", nullptr}}));
    EXPECT_THAT(document["values"], testing::Contains(Json{{"section", "processes"}, {"name", "count"}, {"value", 2}, {"unit", nullptr}}));

    const auto check = [&document](std::string_view id) {
        for (const auto& c : document["checks"])
            if (c["id"] == id) return c;
        // An id that is not found gives null, and indexing this temporary null yields null again,
        // so the expectation fails with a readable difference instead of throwing.
        return Json();
    };
    EXPECT_EQ(check("antivirus")["outcome"], "ok");
    EXPECT_EQ(check("firewall")["outcome"], "not_checked");
    EXPECT_EQ(check("firewall")["reason"], "the firewall could not be read");
    EXPECT_EQ(check("internet_connectivity")["outcome"], "warning");
    // The id is made from the test name Storage Health - Disk 1: lower case, with the run of
    // space, hyphen and space turned into one underscore.
    EXPECT_EQ(check("storage_health_disk_1")["outcome"], "warning");
    EXPECT_EQ(check("cpu_stress_test")["reason"], "the system metrics facility is not available");

    const Json& inventory = document["inventory"];
    // 100 GB is 100 times 1024 cubed, or 107374182400 bytes, and 40.0% full leaves 60% of that,
    // 64424509440, as free.
    EXPECT_EQ(inventory["disks"][0], (Json{{"name", "C:\\"}, {"model", nullptr}, {"health", nullptr},
                                           {"size_bytes", 107374182400ULL}, {"free_bytes", 64424509440ULL}}));
    // The record of Disk 1 has no model or health; they come from its Storage Health diagnostic,
    // the model being the details text before the first parenthesis.
    EXPECT_EQ(inventory["disks"][1]["health"], "Warning");
    EXPECT_EQ(inventory["disks"][1]["model"], "Example HDD");
    EXPECT_TRUE(inventory["disks"][1]["free_bytes"].is_null());
    // 50.0 Wh is 50000 mWh, and a full charge of 45.0 Wh has lost 5 of 50, which is 10% wear.
    EXPECT_EQ(inventory["battery"], (Json{{"design_capacity_mwh", 50000.0}, {"full_capacity_mwh", 45000.0}, {"wear_percent", 10.0}}));
    EXPECT_EQ(inventory["drivers"][0], (Json{{"name", "Imagined Wi-Fi </script>"}, {"version", "23.30"}, {"provider", nullptr}}));
    EXPECT_EQ(inventory["drivers"][1]["version"], "10");  // a text of the list, written as text
    EXPECT_EQ(inventory["startup_programs"], Json::array({{{"name", "Imagined Tray"}, {"command", "/usr/bin/imagined-tray"},
                                                           {"location", nullptr}}}));
    // What the engine did not collect is null, not an empty list.
    for (const char* list : {"devices", "problem_devices", "critical_events"})
        EXPECT_TRUE(inventory[list].is_null()) << list;

    // The empty okay group adds no entry, and the severity is the name of the group the advice
    // stood in.
    EXPECT_EQ(document["advice"], Json::array({{{"title", "Disk health"}, {"text", "Back up now."}, {"severity", "critical"}}}));
}

TEST(EngineDocument, ListsOfComponentsThatDidNotRunAreNull) {
    // Hardware is not in this list, so disks and battery are null even though sample_scan holds
    // data for both.
    const std::vector<std::string> ran = {"system", "network"};
    const Json document = to_json(engine_document(sample_scan(), "custom", {}, &ran));
    EXPECT_EQ(document["kind"], "component");
    for (const char* list : {"drivers", "software", "disks", "battery"})
        EXPECT_TRUE(document["inventory"][list].is_null()) << list;
}

TEST(EngineDocument, WrittenTextIsTheModelsDocumentAndScriptSafe) {
    const ScanData data = sample_scan();
    const std::vector<std::string> ran = {"system", "drivers"};
    // The cast gives both entries one type; a bare nullptr next to a pointer would leave the
    // loop's list without a deduced type.
    for (const auto* components : {static_cast<const std::vector<std::string>*>(nullptr), &ran}) {
        Json model = to_json(engine_document(data, "full", "Title", components));
        const std::string text = write_engine_document(data, "full", "Title", components);
        Json written = Json::parse(text);
        // The two documents are built at different moments, so the time stamp is removed from both
        // before comparing.
        written.erase("created");
        model.erase("created");
        EXPECT_EQ(written, model);
        // A raw < could end the surrounding script element early, as the closing script tag in the
        // driver name would. The equality above shows that the escapes still parse back to the
        // same text.
        EXPECT_EQ(text.find('<'), std::string::npos);
        EXPECT_EQ(text.find("\xE2\x80\xA8"), std::string::npos);
    }
    // The report's own pass writes the same document.
    EngineReport report = generate_engine_report(data, "full", nullptr, "Title");
    Json embedded = Json::parse(report.data_document());
    embedded.erase("created");
    Json model = to_json(engine_document(data, "full", "Title"));
    model.erase("created");
    EXPECT_EQ(embedded, model);
    EXPECT_THAT(report.html, testing::HasSubstr("<script type=\"application/json\" id=\"pexlo-data\">" + std::string(report.data_document()) +
                                                "</script>"));
}

}  // namespace
}  // namespace pexlo::engine
