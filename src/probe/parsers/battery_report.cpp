/*
 * Extracts capacities, chemistry and cycle count from the report's HTML by plain text search,
 * without building a document tree. ReportScanner searches a lower-case copy and cuts results out
 * of the original text at the same positions, so spelling survives. run reads the design capacity
 * first, because the fallback search for the full charge capacity judges every figure against it.
 * The small expect and skip helpers pass a position along and report a mismatch as npos, which
 * lets the row readers chain them.
 */
#include "probe/parsers/battery_report.h"

#include <array>
#include <cmath>

#include "probe/text.h"

namespace pexlo::probe::parsers {
namespace {

constexpr std::size_t LAST_VALUES = 50;
constexpr std::size_t LAST_CELLS = 20;
constexpr std::size_t TAIL_CHARACTERS = 15000;

bool is_number_char(char c) {
    return is_ascii_digit(c) || c == ',';
}

// Digits with commas between them, commas dropped; clamped at the ceiling.
std::uint64_t read_number(std::string_view digits_and_commas) {
    std::uint64_t value = 0;
    for (const char c : digits_and_commas) {
        if (c == ',') continue;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit also rules out overflow: value is below the ceiling of 10^15
        // before each step, so the next result stays below 10^16, well inside 64 bits.
        if (value >= BATTERY_FIGURE_CEILING) return BATTERY_FIGURE_CEILING;
    }
    return value;
}

// Keeps the last N values pushed, oldest first.
template <std::size_t N>
class LastValues {
  public:
    void push(std::uint64_t value) {
        values_[next_] = value;
        // next_ is the slot to overwrite next, which is the oldest one once the buffer is full.
        // With N = 50, the 51st value goes into slot 0 and next_ becomes 1; newest(0) then reads
        // slot (1 + 50 - 1) % 50 = 0.
        next_ = (next_ + 1) % N;
        if (size_ < N) ++size_;
    }
    std::size_t size() const { return size_; }
    // i = 0 is the newest.
    std::uint64_t newest(std::size_t i) const { return values_[(next_ + N - 1 - i) % N]; }

  private:
    std::array<std::uint64_t, N> values_{};
    std::size_t next_ = 0;
    std::size_t size_ = 0;
};

class ReportScanner {
  public:
    // view_ points into lower_, so lower_ must stay declared before it to be built first. Offsets
    // found in view_ are applied to text_, so lower has to keep every byte at its position.
    explicit ReportScanner(std::string_view html) : text_(html), lower_(lower(html)), view_(lower_) {}

    BatteryReportFigures run() {
        BatteryReportFigures figures;
        figures.design_mwh = design_capacity();
        // The full charge capacity is reported only together with a design capacity. A direct cell
        // is taken as it stands, without the plausibility test the fallback search applies.
        if (const auto direct = direct_full_charge(); direct && figures.design_mwh) {
            figures.full_charge_mwh = direct;
            figures.full_charge_source = FullChargeSource::DirectCell;
        } else if (figures.design_mwh && !direct) {
            search_full_charge(*figures.design_mwh, figures);
        }
        figures.chemistry = chemistry();
        figures.mentions_lithium_ion =
            text_.find("LION") != std::string_view::npos || text_.find("Li-ion") != std::string_view::npos;
        figures.cycle_count = cycle_count();
        return figures;
    }

  private:
    struct Number {
        std::size_t begin = 0;
        std::uint64_t value = 0;
    };

    std::size_t skip_spaces(std::size_t pos) const {
        while (pos < view_.size() && is_space(view_[pos])) ++pos;
        return pos;
    }

    // pos after "literal" when it stands at pos, else npos.
    std::size_t expect(std::size_t pos, std::string_view literal) const {
        // npos has to be tested first, because compare throws when the position lies beyond the
        // end of the text.
        if (pos == std::string_view::npos || view_.compare(pos, literal.size(), literal) != 0)
            return std::string_view::npos;
        return pos + literal.size();
    }

    // A td start tag at pos ("<td" up to the next ">"); the position after it, else npos.
    std::size_t expect_td_tag(std::size_t pos) const {
        pos = expect(pos, "<td");
        if (pos == std::string_view::npos) return pos;
        const auto close = view_.find('>', pos);
        return close == std::string_view::npos ? close : close + 1;
    }

    // A number starting with a digit at pos: the position after its digits and commas.
    std::size_t expect_number(std::size_t pos, Number& number) const {
        if (pos == std::string_view::npos || pos >= view_.size() || !is_ascii_digit(view_[pos])) {
            return std::string_view::npos;
        }
        auto end = pos;
        while (end < view_.size() && is_number_char(view_[end])) ++end;
        // number is written only on success; after a mismatch it keeps its earlier value.
        number = {pos, read_number(view_.substr(pos, end - pos))};
        return end;
    }

    // The number written before the "mwh" at mwh_pos (white space allowed in between).
    std::optional<Number> number_before(std::size_t mwh_pos) const {
        // Walks backwards from the unit: over white space, then over digits and commas, then
        // forward again past leading commas. For ",45,000 mWh" the number begins at the 4 and
        // reads 45000.
        auto pos = mwh_pos;
        while (pos > 0 && is_space(view_[pos - 1])) --pos;
        const auto run_end = pos;
        while (pos > 0 && is_number_char(view_[pos - 1])) --pos;
        while (pos < run_end && view_[pos] == ',') ++pos;
        // Reached when no digit or comma stood before the unit, or commas alone.
        if (pos == run_end) return std::nullopt;
        return Number{pos, read_number(view_.substr(pos, run_end - pos))};
    }

    // Takes the first figure with a unit after the first label, whatever markup lies between them:
    // "DESIGN CAPACITY</span></td><td>45,000 mWh" gives 45000.
    std::optional<std::uint64_t> design_capacity() const {
        const auto label = view_.find("design capacity");
        if (label == std::string_view::npos) return std::nullopt;
        const auto from = label + std::string_view("design capacity").size();
        for (auto mwh = view_.find("mwh", from); mwh != std::string_view::npos;
             mwh = view_.find("mwh", mwh + 3)) {
            if (const auto number = number_before(mwh); number && number->begin >= from) return number->value;
        }
        return std::nullopt;
    }

    std::optional<std::uint64_t> direct_full_charge() const {
        constexpr std::string_view label = "full charge capacity";
        // The label may also occur in headings or prose, so each occurrence is tried until one is
        // followed by the exact cell layout.
        for (auto at = view_.find(label); at != std::string_view::npos; at = view_.find(label, at + 1)) {
            auto pos = expect(skip_spaces(at + label.size()), "</span>");
            if (pos != std::string_view::npos) pos = expect(skip_spaces(pos), "</td>");
            if (pos != std::string_view::npos) pos = expect_td_tag(skip_spaces(pos));
            Number number;
            if (pos != std::string_view::npos) pos = expect_number(skip_spaces(pos), number);
            if (pos != std::string_view::npos) pos = expect(skip_spaces(pos), "mwh");
            if (pos != std::string_view::npos) return number.value;
        }
        return std::nullopt;
    }

    // Accepts roughly 30% to 110% of the design capacity, except figures within 100 of it, which
    // count as the design capacity itself. For a design of 50000, 42000 passes, while 12000, 60000
    // and 49950 do not.
    static bool plausible_full_charge(std::uint64_t value, std::uint64_t design) {
        const auto v = static_cast<double>(value);
        const auto d = static_cast<double>(design);
        // Subtracts the smaller from the larger, as an unsigned difference below zero would wrap
        // to a huge number.
        const auto distance = value > design ? value - design : design - value;
        return 0.3 * d <= v && v <= 1.1 * d && distance > 100;
    }

    // Goes from newest to oldest, so the plausible figure nearest the end of the report wins.
    template <std::size_t N>
    static std::optional<std::uint64_t> newest_plausible(const LastValues<N>& values, std::uint64_t design) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (plausible_full_charge(values.newest(i), design)) return values.newest(i);
        }
        return std::nullopt;
    }

    void search_full_charge(std::uint64_t design, BatteryReportFigures& figures) const {
        LastValues<LAST_VALUES> last;
        // Counts over the whole report, not just over the figures that last still holds.
        std::size_t near_design = 0;
        for (auto mwh = view_.find("mwh"); mwh != std::string_view::npos; mwh = view_.find("mwh", mwh + 3)) {
            const auto number = number_before(mwh);
            if (!number) continue;
            last.push(number->value);
            const auto distance = number->value > design ? number->value - design : design - number->value;
            if (distance <= 100) ++near_design;
        }
        // The order runs from the widest evidence to the weakest: any recent figure, then table
        // cells near the end, then the assumption that the battery still holds its design
        // capacity.
        if (const auto found = newest_plausible(last, design)) {
            figures.full_charge_mwh = found;
            figures.full_charge_source = FullChargeSource::LastValues;
            return;
        }
        if (const auto found = newest_plausible(last_cells(), design)) {
            figures.full_charge_mwh = found;
            figures.full_charge_source = FullChargeSource::LastCells;
            return;
        }
        // The design figure itself is counted, so one further figure close to it is enough.
        if (near_design >= 2) {
            figures.full_charge_mwh = design;
            figures.full_charge_source = FullChargeSource::AssumedDesign;
        }
    }

    // Start of the last TAIL_CHARACTERS characters (UTF-8 continuation bytes do not count).
    std::size_t tail_start() const {
        // Steps back one character per round: the inner loop passes over bytes of the form
        // 10xxxxxx until it stands on the byte that begins the character. A shorter report gives
        // 0, the whole text.
        std::size_t pos = view_.size();
        std::size_t characters = 0;
        while (pos > 0 && characters < TAIL_CHARACTERS) {
            --pos;
            while (pos > 0 && (static_cast<unsigned char>(view_[pos]) & 0xC0U) == 0x80U) --pos;
            ++characters;
        }
        return pos;
    }

    // Cells "<td...>N mWh</td>" in the tail, in order.
    LastValues<LAST_CELLS> last_cells() const {
        LastValues<LAST_CELLS> cells;
        std::size_t close = 0;  // the next ">" at or after the current "<td", cached so the scan stays linear
        for (auto at = view_.find("<td", tail_start()); at != std::string_view::npos;) {
            if (close != std::string_view::npos && close < at + 3) close = view_.find('>', at + 3);
            // Without another ">" no later cell can be complete either, so the scan ends.
            if (close == std::string_view::npos) break;
            Number number;
            // The digits must follow the tag directly; white space is allowed only between number
            // and unit.
            auto pos = expect_number(close + 1, number);
            if (pos != std::string_view::npos) pos = expect(skip_spaces(pos), "mwh</td>");
            if (pos != std::string_view::npos) {
                cells.push(number.value);
                // Continues behind the matched cell, whereas a failed match moves on just one
                // character to look for the next tag.
                at = view_.find("<td", pos);
            } else {
                at = view_.find("<td", at + 1);
            }
        }
        return cells;
    }

    // An empty text or a bare tag name is markup picked up by accident, and rejecting it lets
    // chemistry try its next candidate.
    static bool counts_as_chemistry(std::string_view text) {
        return !text.empty() && !iequals(text, "span") && !iequals(text, "td") && !iequals(text, "div");
    }

    static std::string normalise_chemistry(std::string_view text) {
        if (iequals(text, "lion") || iequals(text, "li-ion")) return "Lithium-ion";
        if (iequals(text, "lipo")) return "Lithium Polymer";
        return std::string(text);
    }

    // "chemistry" ... ">" text up to the next "<".
    std::optional<std::string_view> chemistry_after_tag() const {
        const auto at = view_.find("chemistry");
        if (at == std::string_view::npos) return std::nullopt;
        // The first ">" may close the label's own tag. In "CHEMISTRY</span></td><td>LION</td>" the
        // text between "</span>" and "</td>" is empty, so this candidate is rejected and a later
        // one has to find the value.
        const auto close = view_.find('>', at + 9);
        if (close == std::string_view::npos) return std::nullopt;
        const auto end = view_.find('<', close + 1);
        return trim_view(text_.substr(
            close + 1, end == std::string_view::npos ? std::string_view::npos : end - close - 1));
    }

    // "chemistry" ... ":" white space and a run of letters.
    std::optional<std::string_view> chemistry_after_colon() const {
        // Several mentions can precede the same colon; remembering it avoids reading the same
        // letters again.
        std::size_t checked_colon = std::string_view::npos;
        for (auto at = view_.find("chemistry"); at != std::string_view::npos;
             at = view_.find("chemistry", at + 1)) {
            const auto colon = view_.find(':', at + 9);
            if (colon == std::string_view::npos) return std::nullopt;
            if (colon == checked_colon) continue;  // same colon, same verdict
            checked_colon = colon;
            const auto begin = skip_spaces(colon + 1);
            auto end = begin;
            while (end < view_.size() && is_ascii_letter(view_[end])) ++end;
            if (end > begin) return text_.substr(begin, end - begin);
        }
        return std::nullopt;
    }

    // ">Li" followed by letters up to "<", without the brackets.
    std::optional<std::string_view> chemistry_li_cell() const {
        for (auto at = view_.find(">li"); at != std::string_view::npos; at = view_.find(">li", at + 1)) {
            auto end = at + 3;
            while (end < view_.size() && is_ascii_letter(view_[end])) ++end;
            // Letters must run right up to the "<": ">LiP<" gives "LiP", but ">Li-ion<" does not
            // match because of the hyphen.
            if (end > at + 3 && end < view_.size() && view_[end] == '<')
                return text_.substr(at + 1, end - at - 1);
        }
        return std::nullopt;
    }

    std::optional<std::string_view> chemistry_lion_cell() const {
        const auto at = view_.find(">lion<");
        if (at == std::string_view::npos) return std::nullopt;
        return text_.substr(at + 1, 4);
    }

    std::optional<std::string> chemistry() const {
        // All four searches run before the choice is made; their order in the array is their
        // priority.
        const std::array candidates = {chemistry_after_tag(), chemistry_after_colon(), chemistry_li_cell(),
                                       chemistry_lion_cell()};
        for (const auto& candidate : candidates) {
            if (candidate && counts_as_chemistry(*candidate)) return normalise_chemistry(*candidate);
        }
        return std::nullopt;
    }

    std::optional<std::string> cycle_count() const {
        constexpr std::string_view label = "cycle count";
        for (auto at = view_.find(label); at != std::string_view::npos; at = view_.find(label, at + 1)) {
            auto pos = expect(skip_spaces(at + label.size()), "</span>");
            if (pos != std::string_view::npos) pos = expect(skip_spaces(pos), "</td>");
            if (pos != std::string_view::npos) pos = expect_td_tag(skip_spaces(pos));
            // A label without the cell layout is passed over, but once a cell is found, its
            // content decides the result and no later label is tried.
            if (pos == std::string_view::npos) continue;
            const auto end = view_.find('<', pos);
            const auto cell = trim_view(
                text_.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
            std::string digits;
            for (const char c : cell) {
                if (c == ',') continue;
                if (!is_ascii_digit(c)) return std::nullopt;
                // Drops leading zeros: "1,024" gives "1024" and "007" gives "7". The digits stay
                // text, so a long run cannot overflow.
                if (!digits.empty() || c != '0') digits.push_back(c);
            }
            // Tells a cell with no digits, which has no count, from one holding only zeros, which
            // gives "0".
            if (cell.find_first_not_of(',') == std::string_view::npos) return std::nullopt;
            return digits.empty() ? std::string("0") : digits;
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::string lower_;
    std::string_view view_;
};

}  // namespace

BatteryReportFigures parse_battery_report(std::string_view html) {
    // The scanner lives for this call only; the figures own their strings, so html need not
    // outlive it.
    return ReportScanner(html).run();
}

}  // namespace pexlo::probe::parsers
