/*
 * Checks that the component catalogue, the table behind the console menu, the window's pills and
 * the scan of all components, is complete and in order. Some tests feed rows to
 * catalogue_problems: the real ones must give no problem, and copies with one part spoiled must
 * give a matching one. Others follow the lookups from pill or menu entry to options and rows, and
 * compare the visible labels with fixed lists. A new component therefore needs these lists changed
 * as well.
 */
#include "diagnostics/components/catalogue.h"

#include <gtest/gtest.h>

#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/components/summaries.h"
#include "diagnostics/technical/technical.h"
#include "support/replay.h"

namespace pexlo::components {
namespace {

// Looks for a fragment in the whole list, because one bad row may report several problems: option
// 15 appended after 19 is both the scan-all number and out of order.
bool mentions(const std::vector<std::string>& problems, const std::string& part) {
    for (const auto& problem : problems) {
        if (problem.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST(Catalogue, EveryRowResolves) {
    EXPECT_EQ(catalogue_problems(catalogue()), std::vector<std::string>{});
}

// A component added with one of its parts missing: the same check that passes the real rows finds it.
TEST(Catalogue, ARowMissingAPartIsFound) {
    // The base row is a whole copy of the Wi-Fi row with its own number and key. Option 20 follows
    // the last real option, 19, so the order is right until a case changes it.
    Component added = *find_component("3");
    added.option = "20";
    added.key = "fingerprint";
    struct Case {
        const char* name;
        Component row;
        const char* problem;
    };
    // The change is made on a copy of the base row, so the cases do not affect one another.
    auto without = [&](auto change) {
        Component row = added;
        change(row);
        return row;
    };
    const Case cases[] = {
        {"no summary", without([](Component& r) { r.summary = nullptr; }), "a pill without a summary"},
        {"no technical details", without([](Component& r) { r.technical = nullptr; }),
         "a pill without technical details"},
        {"no check", without([](Component& r) { r.check = nullptr; }), "no check"},
        {"no quick check", without([](Component& r) { r.quick_check = nullptr; }), "no quick check"},
        {"no key", without([](Component& r) { r.key = ""; }), "no key"},
        {"the scan-all number", without([](Component& r) { r.option = SCAN_ALL_OPTION; }),
         "the menu's scan of all components"},
        {"out of order", without([](Component& r) { r.option = "8"; }), "not in ascending order"},
        {"a second option of a pill, told apart", without([](Component& r) {
             // Options may share a pill, as 5 and 6 do, but then key and pill label have to agree.
             // This row takes option 3's key with another label.
             r.key = "wifi";
             r.pill = "Wi-Fi 2";
         }),
         "differ from option \"3\""},
    };
    for (const auto& c : cases) {
        // The row under test goes after the real ones, because order and shared pills are judged
        // against the rest of the table: 8 after 19 is out of order.
        std::vector<Component> rows(catalogue().begin(), catalogue().end());
        rows.push_back(c.row);
        const auto problems = catalogue_problems(rows);
        EXPECT_TRUE(mentions(problems, c.problem)) << c.name;
    }
}

TEST(Catalogue, OnlyTheGpuIsScannedWithoutAPill) {
    // A row without a pill needs no summary or technical details; a new one must say why here.
    std::set<std::string_view> without_pill;
    for (const auto& row : catalogue()) {
        if (row.pill.empty()) without_pill.insert(row.option);
    }
    EXPECT_EQ(without_pill, (std::set<std::string_view>{"19"}));
}

TEST(Catalogue, EveryPillResolvesToItsOptionsSummaryAndTechnicalDetails) {
    // WMI missing: each collector ends at its first source, which keeps the run short.
    testing_support::ReplayGuard machine(
        nlohmann::ordered_json{{"os", "windows"},
                               {"wmi", {{"available", false}}},
                               {"commands", nlohmann::ordered_json::array()},
                               {"registry", nlohmann::ordered_json::object()}});
    // The text for a key without a row serves as the baseline. A pill that gives the same text has
    // no summary wired to it, which a check for non-empty text would miss.
    const auto unknown_summary = format_diagnostic_output("no-such-key", "");
    for (const auto& pill : pills()) {
        // With no options the loop below would run zero times and prove nothing.
        ASSERT_FALSE(pill.options.empty()) << pill.key;
        EXPECT_EQ(pill_options(pill.key), pill.options) << pill.key;
        for (const auto& option : pill.options) {
            const auto* row = find_component(option);
            ASSERT_NE(row, nullptr) << option;
            EXPECT_EQ(row->key, pill.key) << option;
        }
        const auto* row = find_component_by_key(pill.key);
        ASSERT_NE(row, nullptr) << pill.key;
        EXPECT_NE(row->summary, nullptr) << pill.key;
        EXPECT_NE(row->technical, nullptr) << pill.key;
        EXPECT_NE(format_diagnostic_output(pill.key, ""), unknown_summary) << pill.key;
        EXPECT_NE(technical::get_raw_technical_details(std::string(pill.key)), technical::NOT_IMPLEMENTED)
            << pill.key;
    }
    // "gpu" is not a pill's key, so it has neither options nor technical details to show.
    EXPECT_TRUE(pill_options("gpu").empty());
    EXPECT_EQ(technical::get_raw_technical_details("gpu"), technical::NOT_IMPLEMENTED);
}

// The panel as the window shows it: its labels, keys and options in panel order.
TEST(Catalogue, ThePanelsPills) {
    // Two pills cover two options: the disk pill has 5 and 6, the touchpad pill 11 and 12. Option
    // 15, the scan of all components, and option 19, which has no pill, do not appear.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"\U0001F50C Adapter", {"1"}},
        {"\U0001F9E0 Memory", {"2"}},
        {"\U0001F4F6 Wi-Fi", {"3"}},
        {"\U0001F7E6 Bluetooth", {"4"}},
        {"\U0001F4BE HDD/SSD disk", {"5", "6"}},
        {"\U0001F50B Battery", {"7"}},
        {"\U0001F300 Fan", {"8"}},
        {"\U0001F5A5\uFE0F System check", {"9"}},
        {"\u2328\uFE0F Keyboard", {"10"}},
        {"\U0001F5B1\uFE0F Mouse/Touchpad", {"11", "12"}},
        {"\U0001F5A5\uFE0F Display", {"13"}},
        {"\U0001F50C USB", {"14"}},
        {"\U0001F310 Network Adapter", {"16"}},
        {"\U0001F50A Audio Device", {"17"}},
        {"\U0001F4F9 Webcam", {"18"}},
    };
    const std::vector<std::string_view> keys = {"hardware", "performance", "wifi",    "bluetooth", "disk",
                                                "battery",  "fan",         "system",  "keyboard",  "touchpad",
                                                "display",  "usb",         "network", "audio",     "webcam"};
    // The loop indexes pills() by the expected length, so a different size has to stop the test
    // first.
    ASSERT_EQ(pills().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(pills()[i].label, expected[i].first) << i;
        EXPECT_EQ(pills()[i].key, keys[i]) << i;
        EXPECT_EQ(pills()[i].options, expected[i].second) << i;
    }
}

TEST(Catalogue, EveryMenuEntryResolvesToAnOptionInOrder) {
    const auto& entries = menu_entries();
    ASSERT_EQ(entries.size(), catalogue().size() + 2);
    EXPECT_EQ(entries.back(), "0. Exit");
    int previous = 0;
    // The last entry is left out, because the 0 of "0. Exit" would break the rising order checked
    // below.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        const auto& entry = entries[i];
        const auto dot = entry.find(". ");
        ASSERT_NE(dot, std::string::npos) << entry;
        const auto option = std::string_view(entry).substr(0, dot);
        const auto label = std::string_view(entry).substr(dot + 2);
        // from_chars leaves this at 0 when the text does not start with a number, and 0 then fails
        // the comparison, so its error code need not be read. The comparison is strict, so a
        // repeated number fails too.
        int number = 0;
        std::from_chars(option.data(), option.data() + option.size(), number);
        EXPECT_GT(number, previous) << entry;
        previous = number;
        // Option 15 is in the menu but has no catalogue row, so it has to be handled before the
        // lookup, where a null result ends the test.
        if (option == SCAN_ALL_OPTION) {
            EXPECT_EQ(label, SCAN_ALL_LABEL);
            continue;
        }
        const auto* row = find_component(option);
        ASSERT_NE(row, nullptr) << entry;
        EXPECT_EQ(label, row->menu_label) << entry;
    }
    // The menu as the console has always printed it.
    EXPECT_EQ(entries, (std::vector<std::string>{"1. Power Adapter",
                                                 "2. Memory (RAM)",
                                                 "3. WiFi",
                                                 "4. Bluetooth",
                                                 "5. HDD",
                                                 "6. SSD",
                                                 "7. Battery",
                                                 "8. Temperature & Cooling",
                                                 "9. System Info",
                                                 "10. Keyboard",
                                                 "11. Touchpad",
                                                 "12. Mouse",
                                                 "13. Display",
                                                 "14. USB",
                                                 "15. Scan All Components",
                                                 "16. Network Adapter (Ethernet)",
                                                 "17. Audio System",
                                                 "18. Webcam/Camera",
                                                 "19. GPU (Graphics)",
                                                 "0. Exit"}));
}

// The window's scan of all components reads every row in order: its option, name and icon.
TEST(Catalogue, TheWindowsScanOfAllComponents) {
    // Joining the rows lets one comparison cover order, icons and names. The numbers go from 14 to
    // 16, and the names are the window's own: "Wi-Fi" here, "WiFi" in the menu.
    std::string listed;
    for (const auto& row : catalogue()) {
        listed +=
            std::string(row.option) + " " + std::string(row.icon) + " " + std::string(row.window_name) + "\n";
    }
    EXPECT_EQ(
        listed,
        "1 \U0001F50C Power Adapter\n2 \U0001F9E0 Memory (RAM)\n3 \U0001F4F6 Wi-Fi\n4 \U0001F7E6 Bluetooth\n"
        "5 \U0001F4BE HDD\n6 \U0001F4BE SSD\n7 \U0001F50B Battery\n8 \U0001F300 Temperature & Cooling\n"
        "9 \U0001F5A5\uFE0F System Info\n10 \u2328\uFE0F Keyboard\n11 \U0001F5B1\uFE0F Touchpad\n"
        "12 \U0001F5B1\uFE0F Mouse\n13 \U0001F5A5\uFE0F Display\n14 \U0001F50C USB\n16 \U0001F310 Network "
        "Adapter\n"
        "17 \U0001F50A Audio System\n18 \U0001F4F9 Webcam/Camera\n19 \U0001F3AE GPU (Graphics)\n");
}

}  // namespace
}  // namespace pexlo::components
