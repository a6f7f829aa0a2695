/*
 * Checks the reader and evaluator for WMI queries, and the replay host that answers from them. A
 * query text goes through parse, which throws on bad syntax, and then select, which filters a list
 * of JSON instances and picks their properties. The first tests run on one shared device list; the
 * last one goes through ReplayHost, where recorded classes and recorded whole queries both can
 * supply the answer.
 */
#include "platform/replay/wql.h"

#include <gtest/gtest.h>

#include "platform/replay/replay_host.h"

namespace pexlo::platform {
namespace {

using nlohmann::ordered_json;

// The gaps are deliberate test data: one Name is null, one error code is the text "28" instead of
// a number, and the last device has neither PNPClass nor an error code. Changing a row changes the
// expected lists below.
const std::vector<ordered_json> DEVICES = ordered_json::parse(R"([
  {"Name": "HID Keyboard Device", "PNPClass": "Keyboard", "Status": "OK", "ConfigManagerErrorCode": 0},
  {"Name": "Example Precision Touchpad", "PNPClass": "HIDClass", "Status": "OK", "ConfigManagerErrorCode": 0},
  {"Name": "Generic Bluetooth Radio", "PNPClass": "Bluetooth", "Status": "Error", "ConfigManagerErrorCode": 10},
  {"Name": null, "PNPClass": "Unknown", "Status": "Degraded", "ConfigManagerErrorCode": "28"},
  {"Name": "100% Fan_Control", "Status": "OK"}
])").get<std::vector<ordered_json>>();

// Reduces a query result to names, in the order select returns them. A null or absent Name becomes
// "<null>", and the check for a string comes before the lookup, so a missing key is not read from
// the const instance.
std::vector<std::string> names(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& instance : wql::select(wql::parse(text), DEVICES)) {
        found.push_back(instance.value("Name", ordered_json()).is_string() ? instance["Name"].get<std::string>()
                                                                           : "<null>");
    }
    return found;
}

TEST(Wql, WhereClausesPickInstancesAsWmiWould) {
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    // NOT LIKE '%o%' expects nothing: the four real names all contain an "o", and the null name is
    // not picked by the negated form either. In 'hid_keyboard%' the underscore stands for one
    // character, here the space. In the precedence row the Keyboard device qualifies alone;
    // grouping the OR first would demand Status 'Error' of it and leave no result.
    const Case cases[] = {
        {"SELECT * FROM Win32_PnPEntity", {"HID Keyboard Device", "Example Precision Touchpad",
                                           "Generic Bluetooth Radio", "<null>", "100% Fan_Control"}},
        // texts compare without case; null never equals anything
        {"SELECT * FROM Win32_PnPEntity WHERE Status = 'ok'",
         {"HID Keyboard Device", "Example Precision Touchpad", "100% Fan_Control"}},
        {"select * from win32_pnpentity where status <> \"OK\"", {"Generic Bluetooth Radio", "<null>"}},
        {"SELECT * FROM Win32_PnPEntity WHERE Name LIKE '%BLUETOOTH%'", {"Generic Bluetooth Radio"}},
        {"SELECT * FROM Win32_PnPEntity WHERE Name LIKE 'hid_keyboard%'", {"HID Keyboard Device"}},
        {"SELECT * FROM Win32_PnPEntity WHERE Name NOT LIKE '%o%'", {}},
        {"SELECT * FROM Win32_PnPEntity WHERE Name IS NULL", {"<null>"}},
        {"SELECT * FROM Win32_PnPEntity WHERE PNPClass IS NOT NULL AND NOT Status = 'OK'",
         {"Generic Bluetooth Radio", "<null>"}},
        {"SELECT * FROM Win32_PnPEntity WHERE (PNPClass = 'Keyboard' OR PNPClass = 'HIDClass') AND Status = 'OK'",
         {"HID Keyboard Device", "Example Precision Touchpad"}},
        // AND binds tighter than OR
        {"SELECT * FROM Win32_PnPEntity WHERE PNPClass = 'Keyboard' OR PNPClass = 'HIDClass' AND Status = 'Error'",
         {"HID Keyboard Device"}},
        // numbers compare as numbers, also when WMI delivered them as texts
        {"SELECT * FROM Win32_PnPEntity WHERE ConfigManagerErrorCode > 0", {"Generic Bluetooth Radio", "<null>"}},
        {"SELECT * FROM Win32_PnPEntity WHERE ConfigManagerErrorCode = 28", {"<null>"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(c.query), c.expected) << c.query;
}

// The comparison uses the dumped text of an ordered JSON object, so it also fixes the key order,
// which follows the SELECT list. The query asks for "name", yet the key comes back spelled "Name"
// as in the data.
TEST(Wql, SelectedPropertiesOnlyAndAbsentOnesAsNull) {
    const auto selected =
        wql::select(wql::parse("SELECT name, Status, Manufacturer FROM Win32_PnPEntity WHERE Status = 'Error'"),
                    DEVICES);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].dump(), R"({"Name":"Generic Bluetooth Radio","Status":"Error","Manufacturer":null})");
}

// Each text breaks the grammar at a different place, among them a missing property list, a missing
// FROM, an unfinished condition, an open quote or parenthesis, an unknown operator and a leftover
// word at the end.
TEST(Wql, QueriesItCannotReadAreRefused) {
    for (const char* bad : {"", "SELECT FROM X", "SELECT * X", "SELECT * FROM X WHERE", "SELECT * FROM X WHERE A =",
                            "SELECT * FROM X WHERE A = 'open", "SELECT * FROM X WHERE (A = 1",
                            "SELECT * FROM X WHERE A ! 1", "SELECT * FROM X trailing"}) {
        EXPECT_THROW(wql::parse(bad), wql::QueryError) << bad;
    }
}

TEST(Wql, TheReplayHostAnswersFromRecordedClassesAndExactQueriesWin) {
    // The raw string needs its own delimiter because "WAN Miniport (IP)" contains the characters
    // that would end a plain one. The doubled backslashes stay doubled in the raw string and
    // become single when the JSON is parsed, which matches the namespace passed to wmi_query.
    ReplayHost host(ordered_json::parse(R"json({
      "os": "windows",
      "wmi": {
        "root\\cimv2": {
          "Win32_NetworkAdapter": [
            {"Name": "Example GbE", "PhysicalAdapter": true},
            {"Name": "WAN Miniport (IP)", "PhysicalAdapter": false}
          ]
        },
        "queries": {"SELECT * FROM Win32_NetworkAdapter WHERE PhysicalAdapter = FALSE": [{"Name": "recorded"}]}
      }})json"));
    // This query is not recorded word for word, so the host has to filter the recorded class. The
    // class name is found although its case differs.
    const auto physical = host.wmi_query("root\\cimv2", "SELECT * FROM win32_networkadapter WHERE PhysicalAdapter = TRUE");
    ASSERT_TRUE(physical.ok());
    ASSERT_EQ(physical.instances.size(), 1u);
    EXPECT_EQ(physical.instances[0]["Name"], "Example GbE");

    // Filtering the class would give "WAN Miniport (IP)". Getting "recorded" instead shows that
    // the exact query text is looked up first.
    const auto recorded = host.wmi_query("root\\cimv2", "SELECT * FROM Win32_NetworkAdapter WHERE PhysicalAdapter = FALSE");
    ASSERT_EQ(recorded.instances.size(), 1u);
    EXPECT_EQ(recorded.instances[0]["Name"], "recorded");

    // A query that cannot be read and a class that was not recorded must stay distinguishable by
    // their error codes.
    EXPECT_EQ(host.wmi_query("root\\cimv2", "SELECT * FROM Win32_NetworkAdapter WHERE").error, "0x80041017");
    EXPECT_EQ(host.wmi_query("root\\cimv2", "SELECT * FROM Win32_USBHub").error, "0x80041010");
}

}  // namespace
}  // namespace pexlo::platform
