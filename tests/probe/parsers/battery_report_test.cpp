/*
 * Checks the parser that pulls design capacity, full charge capacity, chemistry and cycle count
 * out of a battery report in HTML. Small builders wrap rows in the report layout, and tables of
 * cases vary one detail at a time. Full charge capacity is found by a cascade: the labelled cell,
 * then the last mWh figures, then the cells near the end, or the design capacity as an assumption,
 * and full_charge_source tells which step answered. The last tests feed oversized numbers and
 * multi-megabyte input.
 */
#include "probe/parsers/battery_report.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/files.h"

namespace pexlo::probe::parsers {
namespace {

// The same saved report serves the exact-figures test and the large-report test, so a change to
// its figures affects both.
std::string fixture() {
    return platform::read_file(std::string(PEXLO_FIXTURES_DIR) + "/battery/battery-report.html").value();
}

// A report in the layout powercfg writes, with the rows the test chooses.
std::string report(const std::string& rows, const std::string& after = "") {
    // The text in "after" lands behind the labelled rows, where the searches that start from the
    // end of the report meet it first.
    return "<html><body><table>" + rows + "</table>" + after + "</body></html>";
}

// The line break before the closing tag matters: figures must be read despite it, while the
// chemistry cases use it to build a cell that does not close right after the name.
std::string row(const std::string& label, const std::string& cell) {
    return "<tr><td><span class=\"label\">" + label + "</span></td><td>" + cell + "\n      </td></tr>";
}

// Values are written in the order given, so the last one is the newest and the first that a
// backward search meets.
std::string history(std::initializer_list<const char*> values) {
    std::string text = "<table>";
    for (const auto* value : values)
        text += "<tr><td class=\"mw\">" + std::string(value) + " mWh\n</td></tr>";
    return text + "</table>";
}

TEST(BatteryReport, ReadsTheInstalledBatteryTable) {
    const auto figures = parse_battery_report(fixture());
    EXPECT_EQ(figures.design_mwh, 50000u);
    EXPECT_EQ(figures.full_charge_mwh, 42500u);
    EXPECT_EQ(figures.full_charge_source, FullChargeSource::DirectCell);
    EXPECT_EQ(figures.chemistry, "Lithium-ion");
    EXPECT_TRUE(figures.mentions_lithium_ion);
    EXPECT_EQ(figures.cycle_count, "1234");
}

TEST(BatteryReport, FullChargeCapacityCascade) {
    struct Case {
        const char* name;
        std::string html;
        std::optional<std::uint64_t> design;
        std::optional<std::uint64_t> full;
        FullChargeSource source;
    };
    const auto design = row("DESIGN CAPACITY", "50,000 mWh");
    // The label is there but its cell holds no figure, which makes the direct step fail and lets
    // the later steps run.
    const auto no_direct = row("FULL CHARGE CAPACITY", "-");
    std::string many_equal;
    // 60 figures are more than the 50 that the backward search looks at, so they push the 41,000
    // out of its reach. They stand in paragraphs, not table cells, and so do not hide it from the
    // cell search.
    for (int i = 0; i < 60; ++i) many_equal += "<p>50,000 mWh</p>";
    // In the "implausible values" case the search goes backwards: 49,950 is within 100 of the
    // design capacity, 60,000 lies above it, 12,000 is too low, and 44,000 is taken. Without a
    // design capacity even a filled full charge cell gives no result. In the last case commas are
    // dropped, so "1,2" reads as 12.
    const std::vector<Case> cases = {
        {"direct cell", report(design + row("FULL CHARGE CAPACITY", "42,500 mWh")), 50000, 42500,
         FullChargeSource::DirectCell},
        {"direct cell with attributes and spaces",
         report(design +
                "<tr><td><span>full charge capacity</span> \n</td>\n<td class=\"x\"> 42500mwh</td></tr>"),
         50000, 42500, FullChargeSource::DirectCell},
        // Newest last: 50000 lies within 100 of the design capacity and is skipped.
        {"backward search", report(design + no_direct, history({"50,000", "41,000", "50,000"})), 50000, 41000,
         FullChargeSource::LastValues},
        {"implausible values are skipped",
         report(design + no_direct, history({"44,000", "12,000", "60,000", "49,950"})), 50000, 44000,
         FullChargeSource::LastValues},
        {"all equal to the design capacity", report(design + no_direct, history({"50,000", "50,050"})), 50000,
         50000, FullChargeSource::AssumedDesign},
        {"a single design figure proves nothing", report(design + no_direct), 50000, std::nullopt,
         FullChargeSource::None},
        // The last 50 figures all equal the design capacity; the cells near the end still hold 41000.
        {"cells at the end",
         report(design + no_direct, "<table><tr><td>41,000 mWh</td></tr></table>" + many_equal), 50000, 41000,
         FullChargeSource::LastCells},
        {"no design capacity", report(row("FULL CHARGE CAPACITY", "42,500 mWh")), std::nullopt, std::nullopt,
         FullChargeSource::None},
        {"no mWh anywhere", report(row("DESIGN CAPACITY", "50 Wh") + row("FULL CHARGE CAPACITY", "42 Wh")),
         std::nullopt, std::nullopt, FullChargeSource::None},
        {"design figure after later text", "DESIGN CAPACITY mWh <b>, 1,2 mWh", 12, std::nullopt,
         FullChargeSource::None},
    };
    // The label is printed instead of the HTML, since one of the reports repeats 60 paragraphs.
    for (const auto& c : cases) {
        const auto figures = parse_battery_report(c.html);
        EXPECT_EQ(figures.design_mwh, c.design) << c.name;
        EXPECT_EQ(figures.full_charge_mwh, c.full) << c.name;
        EXPECT_EQ(figures.full_charge_source, c.source) << c.name;
    }
}

// The two results are independent: chemistry needs a pattern that matches in place, while the
// lithium-ion mention counts the spelling alone. "Cells: Li-ion" therefore gives no chemistry but
// sets the flag. Different spellings are mapped to one name, such as LION and Li-ion to
// "Lithium-ion".
TEST(BatteryReport, ChemistryPatternsInOrder) {
    struct Case {
        std::string html;
        std::optional<std::string> chemistry;
        bool mentions_lithium_ion;
    };
    const std::vector<Case> cases = {
        {report("<tr><td><span class=\"label\">CHEMISTRY</span></td><td>LION</td></tr>"), "Lithium-ion",
         true},
        // A cell that does not close right after the name matches no pattern; the spelling still counts.
        {report(row("CHEMISTRY", "LION")), std::nullopt, true},
        {"<span class=\"chemistry\">Li-ion</span>", "Lithium-ion", true},
        {"<p>Chemistry: LiPo</p>", "Lithium Polymer", false},
        {"<p>Battery chemistry: NiMH cells</p>", "NiMH", false},
        {"<td>LiFePO</td>", "LiFePO", false},
        {report(row("CHEMISTRY", "NiMH")), std::nullopt, false},
        // Tag names are not a chemistry; the next pattern is tried.
        {"<b chemistry>span</b> <td>Chemistry: div</td><td>LIPO</td>", "Lithium Polymer", false},
        {"<p>Cells: Li-ion</p>", std::nullopt, true},
        {"no chemistry here", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto figures = parse_battery_report(c.html);
        EXPECT_EQ(figures.chemistry, c.chemistry) << c.html;
        EXPECT_EQ(figures.mentions_lithium_ion, c.mentions_lithium_ion) << c.html;
    }
}

TEST(BatteryReport, CycleCountCell) {
    // The count is returned as text with commas and leading zeros removed, so "1,234" gives "1234"
    // and "007" gives "7". "0" is a real count, whereas a lone comma has no digit and "12 cycles"
    // is refused as a whole.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"1,234", "1234"},   {"  87 ", "87"}, {"-", std::nullopt}, {"", std::nullopt},
        {",", std::nullopt}, {"0", "0"},      {"007", "7"},        {"12 cycles", std::nullopt},
    };
    for (const auto& [cell, expected] : cases) {
        EXPECT_EQ(parse_battery_report(report(row("CYCLE COUNT", cell))).cycle_count, expected) << cell;
    }
    EXPECT_EQ(parse_battery_report(report(row("DESIGN CAPACITY", "1 mWh"))).cycle_count, std::nullopt);
}

TEST(BatteryReport, HugeFiguresAreClamped) {
    // 400 digits exceed what a 64-bit integer can hold. The result must stop at the ceiling,
    // neither wrapping around nor vanishing.
    const auto figures = parse_battery_report("DESIGN CAPACITY " + std::string(400, '9') + " mWh");
    EXPECT_EQ(figures.design_mwh, BATTERY_FIGURE_CEILING);
}

// Large and hostile reports must neither crash nor stall: every search is a linear scan.
TEST(BatteryReport, LargeAndHostileReports) {
    constexpr std::size_t SIZE = 5 * 1024 * 1024;
    // Repeats whole units until the size is reached, so the text can overshoot by less than one
    // unit. The reservation includes that extra, which avoids reallocation while it grows.
    const auto repeat = [](const std::string& unit) {
        std::string text;
        text.reserve(SIZE + unit.size());
        while (text.size() < SIZE) text += unit;
        return text;
    };
    std::string realistic = fixture();
    const auto body = realistic.find("<h2>Recent usage");
    // The added rows go in before the "Recent usage" heading, leaving the labelled rows as they
    // are. The heading must exist in the fixture, because insert throws on the position find
    // returns for no match.
    realistic.insert(body, repeat("<tr><td class=\"mw\">31,250 mWh\n</td><td>Active</td></tr>"));

    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20250314);
    std::string noise(SIZE, '\0');
    for (auto& c : noise) c = static_cast<char>(random());

    // Most of these repeat the start of a match that never completes. "chemistry " fits 524,288
    // times into 5 MiB, so a search that ran to the end of the text from every label would take
    // quadratic time.
    const std::vector<std::pair<const char*, std::string>> reports = {
        {"5 MB realistic", realistic},
        {"no mWh at all", repeat("<tr><td>DESIGN CAPACITY</td><td>50,000</td></tr>")},
        {"one long number", "DESIGN CAPACITY " + repeat("1,") + " mWh"},
        {"labels without cells", repeat("full charge capacity</span></td><td")},
        {"open tags", "DESIGN CAPACITY 1 mWh" + repeat("<td<td<td 1")},
        {"chemistry without colon", repeat("chemistry ")},
        {"chemistry before one far colon", repeat("chemistry") + ":" + std::string(SIZE, ' ') + "x"},
        {"white space", "DESIGN CAPACITY" + std::string(SIZE, ' ') + "mWh"},
        {"mWh only", repeat("mWh")},
        {"li cells", repeat(">lilililili")},
        {"cycle count labels", repeat("cycle count </span> </td> <td")},
        {"random bytes", noise},
    };
    for (const auto& [name, html] : reports) {
        const auto figures = parse_battery_report(html);
        // The name is turned into a std::string so that the characters are compared, not the
        // pointers. The other reports have no expected figures; they just have to return.
        if (std::string(name) == "5 MB realistic") {
            EXPECT_EQ(figures.full_charge_mwh, 42500u);
            EXPECT_EQ(figures.cycle_count, "1234");
        }
        SUCCEED() << name;
    }
}

}  // namespace
}  // namespace pexlo::probe::parsers
