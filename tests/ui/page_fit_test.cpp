// Every page other than System Diagnosis at the widths a window gets, from a wide screen down to the
// window's least width: the page never scrolls sideways, every button keeps its whole text inside the
// view, nothing is cut off and nothing lies over anything else. With PEXLO_SCREENSHOT_DIR set, each page
// at each width is written there as <page>-<width>.png.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/components/catalogue.h"
#include "device/builder.h"
#include "page_fixture.h"
#include "runs/component_jobs.h"
#include "ui/device/device_page.h"
#include "ui/device/trend_chart.h"
#include "ui/history/history_page.h"
#include "ui/settings/settings_page.h"
#include "ui/support/support_page.h"
#include "ui/update/update_page.h"
#include "ui/window/widgets.h"

namespace pexlo::ui::testing {
namespace page_fit_test {

using nlohmann::ordered_json;

// Takes the device from a recorded file and sets one fact by hand. The fixture's collector returns
// this, so the device page shows the same texts, such as the title the button test looks for, on
// every run.
device::DeviceInfo recorded_notebook() {
    std::ifstream file(std::string(PEXLO_FIXTURES_DIR) + "/device/notebook-two-gpus.json");
    device::DeviceFacts facts;
    facts.usable_memory = 16869380096;
    return device::build_device_info(nlohmann::json::parse(file), false, facts);
}

// The report is JSON and not a string so that an entry can have none: the failed scan in
// write_history passes nullptr, which is stored as null.
ordered_json history_entry(const std::string& timestamp, const std::string& scan_type, const ordered_json& report,
                           const std::string& status = "Completed") {
    return ordered_json{{"timestamp", timestamp},   {"scan_type", scan_type}, {"components", ordered_json::array()},
                        {"report_file", report},    {"status", status},       {"additional_info", ordered_json::object()},
                        {"file_size", 0}};
}

// Where a widget is in another's coordinates.
QRect rect_in(const QWidget* widget, const QWidget* frame) {
    // mapTo needs the frame to be an ancestor of the widget. A QRect's right() is its left plus
    // its width minus one, so a widget 100 px wide at 0 ends at 99.
    return QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size());
}

// The controls and texts a user reads, as laid out and shown.
std::vector<QWidget*> shown_leaves(QWidget* page) {
    std::vector<QWidget*> leaves;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // isVisible is false when any ancestor is hidden, which leaves out other pages' controls,
        // but it stays true for what is merely scrolled out of sight, so the lower part of a long
        // page is checked too.
        if (!widget->isVisible()) continue;
        if (qobject_cast<QPushButton*>(widget) || qobject_cast<QCheckBox*>(widget) ||
            qobject_cast<QComboBox*>(widget) || qobject_cast<QLabel*>(widget))
            leaves.push_back(widget);
    }
    return leaves;
}

// Labels a failure: a button's text, the first 60 characters of a label, or the class name for a
// control without a text of its own, such as a combo box.
std::string name_of(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text().toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text().left(60).toStdString();
    return widget->metaObject()->className();
}

class PageFit : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        // Replaced before any window is made, so the device page gets the recorded notebook. The
        // collector is shared by the whole process, which is why TearDown has to put it back.
        DevicePage::collector() = [] { return recorded_notebook(); };
        // Figures for the live tiles.
        profile_extras_ = {
            {"metrics",
             {{"cpu_percent", {{"default", 12.0}}},
              {"virtual_memory",
               {{"total", 17179869184}, {"available", 4294967296}, {"used", 12884901888}, {"free", 4294967296},
                {"percent", 75.0}}},
              {"disk_usage",
               {{"C:\\", {{"total", 536870912000}, {"used", 1}, {"free", 128849018880}, {"percent", 76.0}}}}},
              {"sensors_battery", {{"percent", 80.0}, {"power_plugged", true}, {"seconds_left", "unlimited"}}},
              {"boot_time", 1000000000}}}};
    }
    // A few diagnoses, the newest a custom scan of every component: the longest title a run writes.
    void write_history() const {
        // The name of a custom scan is built from the keys of all pills, so it grows with the
        // catalogue and the history card is tested with the longest title there can be.
        std::vector<std::string> keys;
        for (const auto& pill : components::pills()) keys.emplace_back(pill.key);
        write_file(data_ / "reports" / "custom.html", "<html/>");
        write_file(data_ / "reports" / "full.html", "<html/>");
        write_file(data_ / "reports" / "battery.txt", "battery");
        // Two full scans with their data: the device page draws its trend charts.
        std::ifstream in(std::string(PEXLO_FIXTURES_DIR) + "/scan_documents/notebook.json", std::ios::binary);
        const auto document = nlohmann::json::parse(in);
        for (const auto& [name, wear] : {std::pair{"feb", 14}, std::pair{"jan", 10}}) {
            // A fresh copy for each scan, so the changes made for one do not carry over into the
            // other.
            auto scan = document;
            // The name is a plain character pointer here; making it a std::string compares the
            // characters and not the addresses. Each date equals the timestamp of that scan's
            // history entry below.
            scan["created"] = std::string(name) == "feb" ? "2025-02-01T00:00:00Z" : "2025-01-01T00:00:00Z";
            scan["inventory"]["battery"]["wear_percent"] = wear;
            // The data lies beside the report under the same base name, feb.json next to feb.html;
            // the history entry names only the HTML file.
            write_file(data_ / "reports" / (std::string(name) + ".json"), scan.dump());
            write_file(data_ / "reports" / (std::string(name) + ".html"), "<html/>");
        }
        // Newest first, and mixed on purpose: finished scans, a failed one with no report, a text
        // report, and one naming gone.html, which is never written, so that cards in different
        // states are laid out together.
        write_file(data_ / "diagnosis_logs" / "diagnosis_history.json",
                   ordered_json::array({history_entry("2025-03-06T08:12:00", runs::custom_scan_name(keys),
                                                      "reports/custom.html"),
                                        history_entry("2025-03-05T10:15:00", "Full System Scan", "reports/full.html"),
                                        history_entry("2025-03-04T16:22:00", "Wifi Scan", nullptr, "Failed"),
                                        history_entry("2025-03-02T14:40:00", "Battery Scan", "reports/battery.txt"),
                                        history_entry("2025-03-01T11:00:00", "System Update Scan",
                                                      "reports/gone.html"),
                                        history_entry("2025-02-01T00:00:00", "Full System Scan", "reports/feb.html"),
                                        history_entry("2025-01-01T00:00:00", "Full System Scan", "reports/jan.html")})
                       .dump());
    }

    void TearDown() override {
        PageTest::TearDown();
        DevicePage::collector() = {};
    }

    // A scroll area keeps its widget inside a viewport, so the area is two parents up from the
    // container. If that nesting changes, the cast gives null.
    QScrollArea* page_scroll(VorquilUi& window) {
        return qobject_cast<QScrollArea*>(window.content_container()->parentWidget()->parentWidget());
    }

    void settle_at(VorquilUi& window, int width) {
        // The width is raised to the window's minimum when less is asked for, so the real width
        // can differ from the one passed in; the trace in the page test therefore prints
        // window.width().
        window.resize(std::max(width, window.minimumWidth()), 840);
        // One pass of layout can cause another, for instance when wrapped text changes a height,
        // so events are processed several times with a short wait between before anything is
        // measured.
        for (int round = 0; round < 3; ++round) {
            settle();
            QTest::qWait(10);
        }
    }

    // Everything the page shows fits the view at the window's present width.
    void expect_fits(VorquilUi& window, QWidget* page) {
        QScrollArea* scroll = page_scroll(window);
        QWidget* viewport = scroll->viewport();
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        // Compared as well as the scroll bar, because a bar that is switched off would stay hidden
        // even with a page that is too wide.
        EXPECT_LE(window.content_container()->width(), viewport->width());

        const auto leaves = shown_leaves(page);
        for (QWidget* leaf : leaves) {
            SCOPED_TRACE(name_of(leaf));
            // Inside the page's view, and inside the list it scrolls in, if any.
            for (QWidget* frame = leaf->parentWidget(); frame != nullptr; frame = frame->parentWidget()) {
                // The walk does not stop at the first scroll area: a leaf in an inner list has to
                // fit that list's view and the page's view as well.
                auto* area = qobject_cast<QScrollArea*>(frame);
                if (area == nullptr) continue;
                const QRect at = rect_in(leaf, area->viewport());
                EXPECT_GE(at.left(), 0);
                // Only the sides are checked, since a page may scroll down. In a viewport 700 px
                // wide the last column is 699, so a leaf ending at 699 passes and one ending at
                // 700 fails.
                EXPECT_LE(at.right(), area->viewport()->width() - 1);
            }
            if (auto* button = qobject_cast<QPushButton*>(leaf)) {
                EXPECT_GE(button->width(), button->sizeHint().width()) << "the whole text";
            } else if (auto* elided = dynamic_cast<ElidedLabel*>(leaf)) {
                // This label may shorten its text, but then the tool tip has to hold all of it.
                // The branch comes before the one for plain labels, whose width check is meant for
                // texts that are not shortened.
                if (elided->elided()) {
                    EXPECT_EQ(elided->toolTip(), elided->full_text());
                }
            } else if (auto* label = qobject_cast<QLabel*>(leaf); label != nullptr && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << "the whole text";
                EXPECT_GE(label->height(), label->sizeHint().height()) << "the whole text";
            } else {
                // What remains is check boxes, combo boxes and wrapping labels. They may be
                // narrower than their size hint, so only the minimum is asked for here.
                EXPECT_GE(leaf->width(), leaf->minimumSizeHint().width());
            }
            // A text that wraps gets the height of all its lines.
            if (leaf->hasHeightForWidth()) {
                // The height needed grows as the width shrinks, so it is asked for at the width
                // the leaf has now; a fixed hint would miss lines added by wrapping.
                EXPECT_GE(leaf->height(), leaf->heightForWidth(leaf->width())) << "every line";
            }
        }
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            for (std::size_t j = i + 1; j < leaves.size(); ++j) {
                // A label or button inside another control overlaps it by design, so only pairs
                // where neither holds the other are compared.
                if (leaves[i]->isAncestorOf(leaves[j]) || leaves[j]->isAncestorOf(leaves[i])) continue;
                // Both rectangles are in the same viewport's coordinates. Touching is allowed: one
                // that ends at 99 and one that starts at 100 do not intersect.
                EXPECT_FALSE(rect_in(leaves[i], viewport).intersects(rect_in(leaves[j], viewport)))
                    << name_of(leaves[i]) << " and " << name_of(leaves[j]);
            }
        }
    }
};

TEST_F(PageFit, EveryPageFitsFromAWideWindowDownToTheLeastWidth) {
    struct PageCase {
        const char* name;
        // Pointers to members let the table be built once and used on a new window for each
        // system.
        void (VorquilUi::*show)();
        std::function<QWidget*(VorquilUi&)> page;
    };
    // The empty history has to stay last: it deletes the history file that the first entry needs
    // for its cards.
    const PageCase pages[] = {
        {"history", &VorquilUi::show_diagnosis_history, [](VorquilUi& w) { return w.page<HistoryPage>(); }},
        {"device", &VorquilUi::show_my_vorquil_device, [](VorquilUi& w) { return w.page<DevicePage>(); }},
        {"update", &VorquilUi::show_system_update, [](VorquilUi& w) { return w.page<UpdatePage>(); }},
        {"support", &VorquilUi::show_customer_support, [](VorquilUi& w) { return w.page<SupportPage>(); }},
        {"settings", &VorquilUi::show_settings, [](VorquilUi& w) { return w.page<SettingsPage>(); }},
        // Its note in place of the cards.
        {"empty-history", &VorquilUi::show_diagnosis_history, [](VorquilUi& w) { return w.page<HistoryPage>(); }}};
    const int widths[] = {1600, 1360, 1024, 900, 760};
    // Empty when the variable is not set, and then no pictures are written.
    const QString shots = qEnvironmentVariable("PEXLO_SCREENSHOT_DIR");
    for (const std::string os : {"linux", "windows"}) {
        // Written again for each system, because the empty-history case of the pass before has
        // removed the file.
        write_history();
        if (os == "windows") {
            // Where Windows keeps the settings: a path whose backslashes give no place to wrap at.
            const auto local = data_ / R"(C:\Users\Someone\AppData\Local)";
            write_file(local / "VORQUIL" / "PEXLO" / "settings.json", R"({"share_reports": false})");
            // Set before make_page_window, so the window starts with this environment. Linux runs
            // first and so never gets it.
            profile_extras_["env"] = {{"LOCALAPPDATA", local.string()}};
        }
        auto& window = make_page_window(os);
        // A runner that does nothing keeps a dialog from opening and waiting for an answer nobody
        // gives.
        window.set_dialog_runner([](QDialog&) {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const PageCase& page_case : pages) {
            (window.*page_case.show)();
            settle();
            if (std::string(page_case.name) == "empty-history") {
                // The page is already on show with its cards when the file goes; loading again has
                // to clear them, and the assertion makes sure that the empty state is what gets
                // measured.
                std::filesystem::remove(data_ / "diagnosis_logs" / "diagnosis_history.json");
                window.page<HistoryPage>()->load_diagnosis_history();
                settle();
                ASSERT_TRUE(window.page<HistoryPage>()->cards().empty());
            }
            if (std::string(page_case.name) == "device") {
                // The device arrives some time after the page is shown, and the charts are waited
                // for separately. Measuring sooner would check a page without its tiles and
                // charts.
                ASSERT_TRUE(QTest::qWaitFor([&] { return window.device_info() != nullptr; }, 5000));
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return !window.page<DevicePage>()->findChildren<TrendChartWidget*>().isEmpty(); }, 5000));
            }
            // The controls a run shows: the update scan's results with the hint and button under them, the
            // recording's Cancel beside its button and its status.
            if (auto* results = page_case.page(window)->findChild<QFrame*>("updateResultsFrame")) results->show();
            // The page may not exist yet or may be hidden behind another one; its controls are
            // changed only while it is the one on show.
            if (auto* support = window.page<SupportPage>(); support != nullptr && support->isVisible()) {
                support->record_cancel_btn->show();
                // A long sentence set by hand, so the status has to wrap in a narrow window
                // without a recording being run.
                support->record_status_label->setText(
                    QStringLiteral("Recording: running the checks of every component, the slowest last (about a minute)…"));
                support->record_status_label->show();
            }
            // One window is narrowed step by step, so each layout is reached from a wider one, as
            // when a user drags the edge.
            for (const int width : widths) {
                settle_at(window, width);
                SCOPED_TRACE(os + " " + page_case.name + " at " + std::to_string(window.width()) + " px");
                QWidget* page = page_case.page(window);
                ASSERT_NE(page, nullptr);
                expect_fits(window, page);
                if (!shots.isEmpty()) {
                    // The window as seen, and the whole page, down to what is scrolled out of sight.
                    const QString name = QStringLiteral("%1/%2-%3-%4")
                                             .arg(shots, QString::fromStdString(os), QLatin1String(page_case.name))
                                             .arg(width);
                    // The number is the width asked for, not the one reached:
                    // linux-history-1600.png is the window and linux-history-1600-page.png the
                    // whole page.
                    window.grab().save(name + QStringLiteral(".png"));
                    page->grab().save(name + QStringLiteral("-page.png"));
                }
            }
        }
        // Destroyed here so that the next system starts with a new window and not with pages
        // already filled.
        window_.reset();
    }
}

// The wide layouts stay as they were: the buttons on their title's line, or beside their text, while there
// is room; under them, from the left, when there is not.
TEST_F(PageFit, ButtonsStayBesideTheirTextWhileThereIsRoomAndGoUnderItWhenNot) {
    struct Group {
        const char* name;
        void (VorquilUi::*show)();
        // The text the buttons go with, and the buttons.
        std::function<std::pair<QWidget*, std::vector<QPushButton*>>(VorquilUi&)> find;
    };
    // Matches the whole text exactly and gives null when there is none, which the wait below uses
    // to tell that a page is not filled yet.
    const auto label_with = [](QWidget* page, const QString& text) -> QWidget* {
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->text() == text) return label;
        return nullptr;
    };
    const auto button_with = [](QWidget* page, const QString& text) -> QPushButton* {
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    };
    const Group groups[] = {
        {"history header", &VorquilUi::show_diagnosis_history,
         [&](VorquilUi& w) {
             auto* page = w.page<HistoryPage>();
             return std::pair{label_with(page, "Diagnosis History"),
                              std::vector{page->refresh_history_btn(), page->compare_history_btn(),
                                          page->export_history_btn(), page->clear_history_btn()}};
         }},
        {"device hero", &VorquilUi::show_my_vorquil_device,
         [&](VorquilUi& w) {
             auto* page = w.page<DevicePage>();
             // This title comes from the recorded notebook, so it can be found only once the
             // device has been shown.
             return std::pair{label_with(page, "PX15 Gen 2"),
                              std::vector{button_with(page, "Driver Downloads"), button_with(page, "Warranty Details"),
                                          button_with(page, "Copy Device Info")}};
         }},
        {"support panel", &VorquilUi::show_customer_support,
         [&](VorquilUi& w) {
             auto* page = w.page<SupportPage>();
             return std::pair{label_with(page, "🎫 Raise a Support Ticket"), std::vector{page->raise_ticket_btn}};
         }},
    };
    auto& window = make_page_window("windows");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Group& group : groups) {
        (window.*group.show)();
        settle();
        // Waits for the text alone; the buttons are checked for null one by one further down.
        ASSERT_TRUE(QTest::qWaitFor([&] { return group.find(window).first != nullptr; }, 5000)) << group.name;
        // Two widths with room and one without. Where between 1360 and 760 the buttons move is
        // left open, so the layout may change that point without failing here.
        for (const int width : {1600, 1360, 760}) {
            settle_at(window, width);
            SCOPED_TRACE(std::string(group.name) + " at " + std::to_string(width) + " px");
            // Looked up again at each width, so no pointer is kept across a resize.
            const auto [text, buttons] = group.find(window);
            QWidget* frame = window.content_container();
            const QRect text_at = rect_in(text, frame);
            for (QPushButton* button : buttons) {
                ASSERT_NE(button, nullptr);
                const QRect at = rect_in(button, frame);
                if (width >= 1360) {
                    EXPECT_GT(at.left(), text_at.right()) << button->text().toStdString() << ": right of the text";
                    // Right of the text is not enough, as the button could be far below. With the
                    // text ending at 100, its top has to be above 160, which leaves room for a
                    // title and button of different heights.
                    EXPECT_LT(at.top(), text_at.bottom() + 60) << button->text().toStdString() << ": by the text";
                } else {
                    EXPECT_GT(at.top(), text_at.bottom()) << button->text().toStdString() << ": under the text";
                }
            }
            if (width < 1360) {
                // Only the first button has to start at the text's left edge, with one pixel
                // allowed for rounding; the others may follow it on the same line.
                EXPECT_LE(rect_in(buttons.front(), frame).left(), text_at.left() + 1) << "from the left";
            }
        }
    }
}

// A check box whose text wraps in a narrow window is still one control: a click on its second line ticks
// it, and a wide window has it on one line.
TEST_F(PageFit, ACheckBoxWrapsItsTextAndTakesClicksOnEveryLine) {
    auto& window = make_page_window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.show_settings();
    settle_at(window, 760);
    QCheckBox* share = window.page<SettingsPage>()->share_reports_check();
    // The size hint is taken as the height of a single line, and the last check holds the wide
    // layout to the same value.
    const int one_line = share->sizeHint().height();
    // Half a line of text more than one line is enough to prove a wrap: with a hint of 20 and a
    // font height of 16, the box has to be taller than 28. Without a second line the click below
    // would prove nothing.
    ASSERT_GT(share->height(), one_line + share->fontMetrics().height() / 2) << "wrapped at 760 px";
    ASSERT_FALSE(share->isChecked());
    // Four pixels above the bottom edge is in the last line, and a third of the way across is over
    // the text, away from the tick mark at the start.
    QTest::mouseClick(share, Qt::LeftButton, {}, QPoint(share->width() / 3, share->height() - 4));
    EXPECT_TRUE(share->isChecked());

    // The same window made wide again: the height has to shrink back, not keep the room it took
    // for the wrapped text.
    settle_at(window, 1360);
    EXPECT_EQ(share->height(), one_line) << "one line at 1360 px";
}

}  // namespace page_fit_test
}  // namespace pexlo::ui::testing
