/*
 * Covers the saved scan document from its parts to the whole: ids for checks, typed values from
 * collected texts, JSON fit for embedding in a page, and writing and reading back. The last two
 * tests share sample_document, which deliberately mixes filled, empty and uncollected fields.
 */
#include "probe/scan_document.h"

#include <gtest/gtest.h>

namespace pexlo::probe {
namespace {

TEST(ScanDocument, CheckIdsAreStableSnakeCase) {
    const struct {
        const char* title;
        const char* id;
    } cases[] = {
        {"Wi-Fi signal", "wi_fi_signal"},
        {"  CPU Temperature (°C)  ", "cpu_temperature_c"},
        {"Disk 0: Example SSD", "disk_0_example_ssd"},
        {"---", "check"},
        {"", "check"},
    };
    // Each run of other characters becomes one underscore and none stay at the ends, so "Wi-Fi
    // signal" gives wi_fi_signal. The degree sign is dropped like punctuation, and a title with
    // nothing left falls back to "check".
    for (const auto& c : cases) EXPECT_EQ(check_id(c.title), c.id) << c.title;
}

TEST(ScanDocument, RepeatedCheckIdsAreNumbered) {
    std::vector<DocumentCheck> checks(4);
    for (auto& check : checks) check.id = "disk";
    checks[2].id = "disk_2";  // taken already by its own check: the third "disk" moves on
    make_check_ids_unique(checks);
    std::vector<std::string> ids;
    for (const auto& check : checks) ids.push_back(check.id);
    // Earlier checks win. The second "disk" takes disk_2, so the check that had this id becomes
    // disk_2_2, and the last one finds disk_2 taken and gets disk_3.
    EXPECT_EQ(ids, (std::vector<std::string>{"disk", "disk_2", "disk_2_2", "disk_3"}));
}

TEST(ScanDocument, CollectedTextsKeepTheirTypeAndSplitOffUnits) {
    const struct {
        Json collected;
        Json value;
        OptionalText unit;
    } cases[] = {
        {"12.5%", 12.5, "%"},
        {"16 GB", 16, "GB"},
        {"45 °C", 45, "°C"},
        {"-3 dBm", -3, "dBm"},
        // Texts that only look like measurements stay texts.
        {"7.5 GB / 15.6 GB", "7.5 GB / 15.6 GB", std::nullopt},
        {"007", "007", std::nullopt},
        {"12B", "12B", std::nullopt},
        {"Windows 11 Pro", "Windows 11 Pro", std::nullopt},
        {"Unknown", "Unknown", std::nullopt},
        // The collectors' placeholders are absent values.
        {"N/A", nullptr, std::nullopt},
        {"  ", nullptr, std::nullopt},
        {nullptr, nullptr, std::nullopt},
        // Numbers and booleans stay as collected; lists and records are no single value.
        {42, 42, std::nullopt},
        {true, true, std::nullopt},
        {Json::array({1, 2}), nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = collected_value("hardware", "x", c.collected);
        EXPECT_EQ(v.value, c.value) << c.collected.dump();
        // The type is compared separately because the JSON library treats 16 and 16.0 as equal.
        // "16 GB" has to become an integer, while "12.5%" becomes a floating-point number.
        EXPECT_EQ(v.value.type(), c.value.type()) << c.collected.dump();
        EXPECT_EQ(v.unit, c.unit) << c.collected.dump();
    }
}

TEST(ScanDocument, ScriptSafeTextCannotEndTheScriptElement) {
    const std::string text = Json{{"name", "</script><!-- & \u2028\u2029 >"}}.dump();
    const std::string safe = script_safe_json(text);
    // The two separators are valid inside JSON but were line ends in older JavaScript, so they
    // must be escaped like the markup characters.
    for (const char* part : {"<", ">", "&", "\u2028", "\u2029"}) EXPECT_EQ(safe.find(part), std::string::npos) << part;
    // Escaping may change the spelling only: parsed again, the text has to give the same data.
    EXPECT_EQ(Json::parse(safe), Json::parse(text));
}

// The inventory's devices are left unset and its critical events are set to an empty list, so the
// tests can tell "not collected" from "nothing found".
ScanDocument sample_document() {
    ScanDocument d;
    d.kind = DocumentKind::Scenario;
    d.created = "2027-01-02T03:04:05Z";
    d.title = "Slow Boot";
    d.machine = {"windows", "ADA-NB-0042", "VORQUIL", std::nullopt, "VQBB-4711-0815", "Windows 11 Pro"};
    d.values = {collected_value("performance", "CPU usage", "12.5%")};
    DocumentInventory inventory;
    inventory.disks = std::vector<InventoryDisk>{{"Disk 0", "Example SSD", "Healthy", 512'000'000'000ULL, std::nullopt}};
    inventory.battery = InventoryBattery{50'000, 45'000, 10};
    inventory.critical_events = std::vector<InventoryCriticalEvent>{};
    d.inventory = inventory;
    // The second check did not run and carries a reason instead of findings, the opposite of the
    // first.
    d.checks = {{"startup_programs", "Startup programs", CheckOutcome::Warning, std::nullopt, {"12 programs start"}},
                {"boot_time", "Boot time", CheckOutcome::NotChecked, "the event log refused access", {}}};
    d.advice = {{"Reduce startup programs", "Disable what you do not need.", "recommended"}};
    return d;
}

TEST(ScanDocument, WrittenDocumentsReadBackAsWritten) {
    const ScanDocument d = sample_document();
    const Json written = Json::parse(write_scan_document(d));
    EXPECT_EQ(written["schema_version"], SCAN_DOCUMENT_VERSION);
    EXPECT_EQ(written["kind"], "scenario");
    EXPECT_EQ(written["product"]["name"], "VORQUIL PEXLO");
    EXPECT_TRUE(written["machine"]["model"].is_null());
    // Not collected is null; collected and empty is [].
    EXPECT_TRUE(written["inventory"]["devices"].is_null());
    EXPECT_EQ(written["inventory"]["critical_events"], Json::array());
    EXPECT_TRUE(written["inventory"]["disks"][0]["free_bytes"].is_null());
    EXPECT_EQ(written["checks"][1]["outcome"], "not_checked");

    const auto read = read_scan_document(written);
    ASSERT_TRUE(read);
    // Comparing the JSON of both sides covers each written field at once, including the difference
    // between null and an empty list.
    EXPECT_EQ(to_json(*read), written);
}

TEST(ScanDocument, ReadingToleratesMissingFieldsAndRefusesNonDocuments) {
    Json older = to_json(sample_document());
    // The fields are erased, not set to null, as in a document that never had them.
    older["inventory"].erase("disks");
    older["checks"][0].erase("outcome");
    older.erase("values");
    const auto read = read_scan_document(older);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->inventory->disks);
    EXPECT_TRUE(read->inventory->battery);
    // A check without an outcome must not count as passed, so it reads as not checked. The missing
    // disks likewise leave the battery beside them intact.
    EXPECT_EQ(read->checks[0].outcome, CheckOutcome::NotChecked);
    EXPECT_TRUE(read->values.empty());

    // An array, an object with nothing but a kind, and null are all refused, each with an
    // explanation. The error argument is optional, and the calls above leave it out.
    for (const Json& bad : {Json::array(), Json{{"kind", "report"}}, Json(nullptr)}) {
        std::string error;
        EXPECT_FALSE(read_scan_document(bad, &error)) << bad.dump();
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace pexlo::probe
