// The window used with the keyboard alone: the Tab order through every page, the keys of the pills,
// cards and dialogs, the focus shown on every stop, and the names a screen reader announces.
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/runtime.h"
#include "page_fixture.h"
#include "platform/output.h"
#include "runs/component_jobs.h"
#include "ui/device/device_page.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/history/history_page.h"
#include "ui/settings/settings_page.h"
#include "ui/window/widgets.h"

namespace pexlo::ui::testing {
namespace keyboard_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The name given, or else the one the widget's kind makes of its text (on Linux a combo box's is its
// current text: its label is a relation of its own).
QString accessible_name(QWidget* widget) {
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// A name to speak: words, without the symbols that decorate the visible text.
bool speakable(const QString& name) {
    if (name.isEmpty() || !name.front().isLetterOrNumber()) return false;
    const QList<uint> points = name.toUcs4();
    return std::none_of(points.begin(), points.end(), [](uint point) {
        return point == 0xFE0F || QChar::category(char32_t(point)) == QChar::Symbol_Other;
    });
}

QString describe(QWidget* widget) {
    if (widget == nullptr) return QStringLiteral("(nothing)");
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromUtf8(widget->metaObject()->className()), accessible_name(widget));
}

class KeyboardTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        platform::OutputCapture quiet;
        components::start_component_diagnostics();
        DevicePage::collector() = [] {
            device::DeviceInfo info;
            info.summary.model = "Example Book 14";
            info.summary.is_laptop = true;
            info.sections = {{"⚡", "Processor", {{"Model", "Example CPU 8 cores"}}}};
            return info;
        };
    }
    void TearDown() override {
        PageTest::TearDown();
        DevicePage::collector() = {};
    }

    VorquilUi& shown_window() {
        auto& window = make_page_window("windows");
        window.set_dialog_runner([this](QDialog& dialog) { dialogs_.push_back(dialog.windowTitle()); });
        window.main_widget()->set_stress_test_pace({10ms, 1ms, 1ms, 1ms, 1ms, 1ms, 1ms});
        window.resize(1360, 840);
        window.show();
        EXPECT_TRUE(activate(window));
        return window;
    }

    static QWidget* focused() { return QApplication::focusWidget(); }

    // Makes the window active and waits for its focus; the offscreen platform has no window manager
    // that hands the focus back when a dialog or box closes.
    static bool activate(QWidget& top) {
        QApplication::setActiveWindow(&top);
        return QTest::qWaitFor([&] { return top.isAncestorOf(focused()); }, 2000);
    }

    // A key pressed as a person presses it: to whatever has the focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the focus";
        QTest::keyClick(target, key, modifiers);
    }

    // Tab pressed until `reached` has the focus; false after a whole round without it.
    static bool tab_to(QWidget* reached) {
        for (int i = 0; i < 80 && focused() != reached; ++i) press(Qt::Key_Tab);
        return focused() == reached;
    }

    // The stops of a whole Tab round from the focused one, each pictured with and without the focus.
    struct Round {
        std::vector<QWidget*> stops;
        std::vector<QImage> with_focus;
        std::vector<QImage> without_focus;
    };
    static Round tab_round() {
        Round round;
        while (round.stops.size() < 200) {
            QWidget* now = focused();
            if (now == nullptr) {
                ADD_FAILURE() << "nothing has the focus";
                break;
            }
            if (!round.stops.empty() && now == round.stops.front()) break;
            round.stops.push_back(now);
            round.with_focus.push_back(now->grab().toImage());
            press(Qt::Key_Tab);
            round.without_focus.push_back(round.stops.back()->grab().toImage());
        }
        return round;
    }

    // Each stop shows when it has the focus and has a name to speak.
    static void expect_shown_and_named(const Round& round) {
        for (std::size_t i = 0; i < round.stops.size(); ++i) {
            EXPECT_TRUE(speakable(accessible_name(round.stops[i]))) << describe(round.stops[i]).toStdString();
            EXPECT_NE(round.with_focus[i], round.without_focus[i])
                << "the focus does not show on " << describe(round.stops[i]).toStdString();
        }
    }

    QPushButton* pill(DiagnosisPage& diagnosis, const std::string& key) {
        for (const auto& [pill_key, button] : diagnosis.custom_checkboxes()) {
            if (pill_key == key) return button;
        }
        ADD_FAILURE() << "no pill " << key;
        return nullptr;
    }

    nlohmann::ordered_json history_entries() {
        wait_for_history();
        std::ifstream in(data_ / "diagnosis_logs" / "diagnosis_history.json");
        return in ? nlohmann::ordered_json::parse(in) : nlohmann::ordered_json::array();
    }

    std::vector<QString> dialogs_;
};

// --- Tab order, visible focus and names, page by page ---------------------------------------------------

struct PageCase {
    const char* page;
    void (VorquilUi::*show)();
    // Names that must be among the page's stops (a card's name begins so).
    std::vector<QString> names;
};

const std::vector<PageCase>& page_cases() {
    static const std::vector<PageCase> cases = {
        {"diagnosis",
         &VorquilUi::show_system_diagnosis,
         {"Run Full System Scan", "HDD/SSD disk", "Wi-Fi", "Scan all components",
          "Checkup: Blue screen error", "Checkup: Wireless connectivity problems"}},
        {"update", &VorquilUi::show_system_update, {"Scan for Updates"}},
        {"device",
         &VorquilUi::show_my_vorquil_device,
         {"Refresh device details", "Driver Downloads", "Warranty Details", "Copy Device Info"}},
        {"history",
         &VorquilUi::show_diagnosis_history,
         {"Refresh history", "Export history", "Clear all history", "Full System Scan, "}},
        {"support",
         &VorquilUi::show_customer_support,
         {"Raise Ticket", "Download Drivers", "Check Warranty"}},
        {"settings",
         &VorquilUi::show_settings,
         {"Share diagnostic reports with VORQUIL support", "Diagnosis history entries kept",
          "Check for Updates"}},
    };
    return cases;
}

// Whether b comes after a as a page is read: further right on the same line, or further down. A stop
// inside another (a control of a card) follows it.
bool reads_after(QWidget* a, QWidget* b) {
    const QWidget* top = a->window();
    const QRect first(a->mapTo(top, QPoint(0, 0)), a->size());
    const QRect second(b->mapTo(top, QPoint(0, 0)), b->size());
    if (a->isAncestorOf(b)) return true;
    const int overlap = std::min(first.bottom(), second.bottom()) - std::max(first.top(), second.top());
    const bool same_line = overlap > std::min(first.height(), second.height()) / 2;
    return same_line ? second.left() > first.left() : second.center().y() > first.center().y();
}

TEST_F(KeyboardTest, TabGoesFromTheSidebarThroughEveryControlOfThePageInReadingOrderShowingAndNamingEach) {
    write_file(data_ / "reports" / "PEXLO_Comprehensive_Scan_20250305_101500.html", "<html></html>");
    auto& window = shown_window();
    window.create_diagnosis_log_entry("Full System Scan", {},
                                      "reports/PEXLO_Comprehensive_Scan_20250305_101500.html");
    window.create_diagnosis_log_entry("Battery Scan", {"battery"});
    wait_for_history();
    std::vector<QWidget*> sidebar;
    for (const auto& [label, item] : window.menu_buttons()) sidebar.push_back(item);
    auto* content = window.content_container()->parentWidget()->parentWidget();  // viewport, then the area
    ASSERT_NE(qobject_cast<QScrollArea*>(content), nullptr);

    for (const PageCase& test : page_cases()) {
        SCOPED_TRACE(test.page);
        (window.*test.show)();
        settle();
        QTest::qWait(20);
        // Each page is the one widget of the content that is shown.
        QWidget* page = nullptr;
        for (auto* child : window.content_container()->findChildren<Page*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) page = child;
        ASSERT_NE(page, nullptr);
        // The device page builds its controls once its worker has read the machine: under load later
        // than the pause above.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto controls = page->findChildren<QWidget*>();
                return std::any_of(controls.begin(), controls.end(), [](const QWidget* control) {
                    return (control->focusPolicy() & Qt::TabFocus) && control->isVisible() && control->isEnabled();
                });
            },
            5000));
        settle();

        // A whole round from the first sidebar item, with a picture of each stop with and without the focus.
        sidebar.front()->setFocus(Qt::TabFocusReason);
        const auto [stops, with_focus, without_focus] = tab_round();
        ASSERT_GT(stops.size(), sidebar.size() + 1);

        std::vector<QWidget*> expected_start = sidebar;
        expected_start.push_back(content);
        EXPECT_TRUE(std::equal(expected_start.begin(), expected_start.end(), stops.begin()))
            << "the sidebar, then the page: " << describe(stops[0]).toStdString() << ", "
            << describe(stops[6]).toStdString();
        const std::vector<QWidget*> on_page(
            stops.begin() + static_cast<std::ptrdiff_t>(expected_start.size()), stops.end());
        for (std::size_t i = 0; i < on_page.size(); ++i) {
            EXPECT_TRUE(page->isAncestorOf(on_page[i]))
                << describe(on_page[i]).toStdString() << " is not on the page";
            if (i > 0) {
                EXPECT_TRUE(reads_after(on_page[i - 1], on_page[i]))
                    << describe(on_page[i]).toStdString() << " comes after "
                    << describe(on_page[i - 1]).toStdString();
            }
        }
        // Nothing the keyboard could use is left out of the round.
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if ((control->focusPolicy() & Qt::TabFocus) && control->isVisible() && control->isEnabled()) {
                EXPECT_NE(std::find(stops.begin(), stops.end(), control), stops.end())
                    << describe(control).toStdString() << " is never reached";
            }
        }
        expect_shown_and_named({stops, with_focus, without_focus});
        QStringList names;
        for (QWidget* stop : stops) names << accessible_name(stop);
        for (const QString& name : test.names) {
            EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                    [&](const QString& found) { return found.startsWith(name); }))
                << name.toStdString() << " in " << names.join(QStringLiteral(" | ")).toStdString();
        }
        for (const PageCase& other : page_cases())
            EXPECT_TRUE(names.contains(
                accessible_name(sidebar[static_cast<std::size_t>(&other - page_cases().data())])));
    }
    EXPECT_EQ(accessible_name(sidebar[0]), QStringLiteral("System Diagnosis"));
    EXPECT_EQ(accessible_name(window.findChild<QLabel*>(QStringLiteral("logoLabel"))),
              QStringLiteral("VORQUIL logo"));
}

// --- The diagnosis page -------------------------------------------------------------------------------

TEST_F(KeyboardTest, TwoPillsSelectedAndTheCustomScanRunByKeyboardAlone) {
    auto& window = shown_window();
    auto& diagnosis = *window.main_widget();
    ASSERT_TRUE(tab_to(pill(diagnosis, "hardware")));

    // Right twice along the first row, Space; Down to the row below, Enter.
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_EQ(focused(), pill(diagnosis, "wifi"));
    press(Qt::Key_Space);
    press(Qt::Key_Down);
    ASSERT_EQ(focused(), pill(diagnosis, "keyboard"));
    press(Qt::Key_Return);
    EXPECT_EQ(diagnosis.get_selected_components(), (std::vector<std::string>{"wifi", "keyboard"}));
    // PEXLO_FOCUS_SCREENSHOT=file.png keeps a picture of the page with the focus on a selected pill.
    if (const char* picture = std::getenv("PEXLO_FOCUS_SCREENSHOT")) {
        QTest::qWait(20);
        ASSERT_TRUE(window.grab().save(QString::fromLocal8Bit(picture), "PNG"));
    }
    // At the top row Up goes nowhere; Enter again deselects, and Space selects once more.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    ASSERT_EQ(focused(), pill(diagnosis, "wifi"));
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(diagnosis.get_selected_components(), std::vector<std::string>{"keyboard"});
    press(Qt::Key_Space);
    EXPECT_FALSE(window.scan_active()) << "selecting runs nothing";

    ASSERT_TRUE(diagnosis.custom_scan_btn()->isVisible());
    ASSERT_TRUE(tab_to(diagnosis.custom_scan_btn()));
    press(Qt::Key_Return);
    EXPECT_TRUE(window.scan_active());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.scan_active(); }, 60000));
    EXPECT_EQ(dialogs_, std::vector<QString>{QStringLiteral("Custom Component Scan - Results")});
    EXPECT_EQ(focused(), diagnosis.custom_scan_btn()) << "the focus is back where the scan was started";
    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "Custom Component Scan (Wifi, Keyboard)");
    EXPECT_EQ(entries[0]["components"], nlohmann::ordered_json::array({"wifi", "keyboard"}));

    // Ctrl+Enter on a pill checks that component alone and leaves the selection as it was.
    focus_in_sight(pill(diagnosis, "usb"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.scan_active(); }, 60000));
    EXPECT_EQ(dialogs_.back(), QStringLiteral("Diagnostic Result - Usb"));
    EXPECT_EQ(diagnosis.get_selected_components(), (std::vector<std::string>{"wifi", "keyboard"}));

    // The scenario cards' buttons form a grid of three; Enter starts the checkup under the focus.
    ASSERT_TRUE(tab_to(diagnosis.scenario_buttons()[0]));
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), diagnosis.scenario_buttons()[4]);
}

TEST_F(KeyboardTest, EnterOnASidebarItemOpensItsPageAndTheArrowsWalkTheSidebar) {
    auto& window = shown_window();
    const auto& items = window.menu_buttons();
    // At the start no control wears the focus ring; the first Tab puts it on the first item.
    EXPECT_EQ(qobject_cast<QAbstractButton*>(focused()), nullptr) << describe(focused()).toStdString();
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), items[0].second);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(focused(), items[3].second);
    press(Qt::Key_Return);
    settle();
    ASSERT_NE(window.history_widget(), nullptr);
    EXPECT_TRUE(window.history_widget()->isVisible());
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), items[2].second);
    press(Qt::Key_Space);
    EXPECT_TRUE(window.device_widget() != nullptr && window.device_widget()->isVisible());
}

// --- Settings ---------------------------------------------------------------------------------------------

TEST_F(KeyboardTest, TheDownloadLinkOfAnUpdateIsReachedAndOpenedByKeyboard) {
    auto& window = shown_window();
    window.show_settings();
    auto& page = *window.page<SettingsPage>();
    update_check::UpdateCheckResult result;
    result.update_available = true;
    result.latest = "1.1.0";
    result.download_url = "https://www.vorquil.com/download";
    page.show_update_result(result);
    ASSERT_TRUE(tab_to(page.update_status_label()));
    const QImage focused_link = page.update_status_label()->grab().toImage();
    press(Qt::Key_Tab);
    EXPECT_NE(focused_link, page.update_status_label()->grab().toImage()) << "the focus shows on the link";
    ASSERT_TRUE(tab_to(page.update_status_label()));
    press(Qt::Key_Return);
    wait_for_openings();
    EXPECT_EQ(host_->attempted(), std::vector<std::string>{"https://www.vorquil.com/download"});

    // Up to date: no link, and the line is no stop.
    result = {};
    page.show_update_result(result);
    EXPECT_FALSE(page.update_status_label()->focusPolicy() & Qt::TabFocus);
}

// --- History cards --------------------------------------------------------------------------------------

TEST_F(KeyboardTest, AHistoryCardOpensItsReportOnEnterAndSpaceAndAsksBeforeDeleteAndMovesWithTheArrows) {
    write_file(data_ / "reports" / "PEXLO_Comprehensive_Scan_20250305_101500.html", "<html></html>");
    auto& window = shown_window();
    window.create_diagnosis_log_entry("Full System Scan", {},
                                      "reports/PEXLO_Comprehensive_Scan_20250305_101500.html");
    window.create_diagnosis_log_entry("Battery Scan", {"battery"});
    wait_for_history();
    window.show_diagnosis_history();
    settle();
    auto& page = *window.page<HistoryPage>();
    const auto cards = page.cards();
    ASSERT_EQ(cards.size(), 2u);
    HistoryCard* battery = cards[0];
    HistoryCard* full = cards[1];
    ASSERT_TRUE(tab_to(battery));
    if (const char* picture = std::getenv("PEXLO_FOCUS_SCREENSHOT")) {
        QTest::qWait(20);
        ASSERT_TRUE(
            window.grab().save(QString::fromLocal8Bit(picture).replace(".png", "-history.png"), "PNG"));
    }

    // Without a report Enter does nothing; Down moves to the older card, where Enter and Space open it.
    press(Qt::Key_Return);
    wait_for_openings();
    EXPECT_TRUE(host_->attempted().empty());
    press(Qt::Key_Down);
    ASSERT_EQ(focused(), full);
    press(Qt::Key_Return);
    wait_for_openings();
    press(Qt::Key_Space);
    wait_for_openings();
    ASSERT_EQ(host_->attempted().size(), 2u);
    EXPECT_NE(host_->attempted()[0].find("PEXLO_Comprehensive_Scan_20250305_101500.html"), std::string::npos);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), full) << "the last card stays";
    press(Qt::Key_Home);
    EXPECT_EQ(focused(), battery);
    press(Qt::Key_End);
    EXPECT_EQ(focused(), full);

    // Delete asks first; "No" keeps the entry.
    answers_ = {QMessageBox::No};
    press(Qt::Key_Delete);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("Delete Report"));
    settle();
    EXPECT_EQ(history_entries().size(), 2u);

    // The menu key opens the card's menu; Escape closes it.
    press(Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().isEmpty());
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
}

TEST_F(KeyboardTest, AfterACardIsDeletedByKeyboardTheFocusGoesToTheNextCardElseThePreviousElseThePage) {
    auto& window = shown_window();
    for (const char* scan : {"Battery Scan", "Disk Scan", "Fan Scan"}) window.create_diagnosis_log_entry(scan);
    wait_for_history();
    window.show_diagnosis_history();
    settle();
    auto& page = *window.page<HistoryPage>();
    const auto card_of = [&](const std::string& scan) -> HistoryCard* {
        for (HistoryCard* card : page.cards()) {
            if (card->item().scan_type == scan) return card;
        }
        return nullptr;
    };
    // Newest first: Fan, Disk, Battery. Empty: the page itself.
    const struct {
        const char* deleted;
        const char* focused_after;
    } steps[] = {{"Disk Scan", "Battery Scan"}, {"Battery Scan", "Fan Scan"}, {"Fan Scan", ""}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.deleted);
        ASSERT_TRUE(tab_to(card_of(step.deleted)));
        answers_ = {QMessageBox::Yes};
        press(Qt::Key_Delete);
        settle();
        ASSERT_EQ(card_of(step.deleted), nullptr) << "the entry is gone";
        if (*step.focused_after != '\0') {
            EXPECT_EQ(focused(), card_of(step.focused_after)) << describe(focused()).toStdString();
        } else {
            EXPECT_EQ(focused(), &page) << describe(focused()).toStdString();
        }
    }
}

// --- Message boxes
// ------------------------------------------------------------------------------------------

TEST_F(KeyboardTest, EscapeAnswersEveryQuestionWithItsSafeChoice) {
    auto& window = shown_window();
    window.create_diagnosis_log_entry("Battery Scan", {"battery"});
    wait_for_history();
    std::vector<QString> closed;
    window.set_message_box_runner([&](QMessageBox& box) {
        box.show();
        EXPECT_TRUE(activate(box)) << describe(focused()).toStdString();
        press(Qt::Key_Escape);
        EXPECT_FALSE(box.isVisible()) << box.windowTitle().toStdString();
        closed.push_back(
            box.windowTitle() + QStringLiteral(": ") +
            (box.clickedButton() != nullptr ? box.clickedButton()->text() : QStringLiteral("(none)")));
        return static_cast<int>(box.standardButton(box.clickedButton()));
    });
    window.show_diagnosis_history();
    settle();
    auto* page = window.page<HistoryPage>();
    ASSERT_TRUE(tab_to(page->clear_history_btn()));
    press(Qt::Key_Return);
    settle();
    ASSERT_TRUE(activate(window));
    ASSERT_TRUE(tab_to(page->cards().at(0)));
    press(Qt::Key_Delete);
    settle();
    ASSERT_TRUE(activate(window));
    window.show_information(QStringLiteral("Scan in Progress"),
                            QStringLiteral("Another diagnostic is still running."));

    ASSERT_EQ(closed.size(), 3u);
    EXPECT_TRUE(closed[0].endsWith(QStringLiteral(": Cancel"))) << closed[0].toStdString();
    EXPECT_EQ(closed[1], QStringLiteral("Delete Report: &No"));
    EXPECT_EQ(closed[2], QStringLiteral("Scan in Progress: OK"));
    EXPECT_EQ(history_entries().size(), 1u) << "nothing was cleared or deleted";
}

TEST_F(KeyboardTest, TabAndTheArrowsReachTheCardsBeyondTheFirstBatch) {
    auto& window = shown_window();
    const std::size_t count = HistoryPage::CARDS_PER_BATCH * 2 + 5;
    // Names of their own: entries alike within a second are cleaned as duplicates.
    for (std::size_t i = 0; i < count; ++i) window.create_diagnosis_log_entry("Scan " + std::to_string(i));
    wait_for_history();
    window.show_diagnosis_history();
    settle();
    auto& page = *window.page<HistoryPage>();
    ASSERT_EQ(page.cards().size(), HistoryPage::CARDS_PER_BATCH);
    ASSERT_TRUE(tab_to(page.cards().front()));
    // Down through the whole list: the batches come as the focus nears the end of those built.
    for (std::size_t i = 1; i < count; ++i) {
        press(Qt::Key_Down);
        settle();
    }
    ASSERT_EQ(page.cards().size(), count);
    EXPECT_EQ(focused(), page.cards().back());
    // Tab from the first card visits every card in list order.
    ASSERT_TRUE(tab_to(page.cards().front()));
    for (std::size_t i = 1; i < count; ++i) {
        press(Qt::Key_Tab);
        ASSERT_EQ(focused(), page.cards()[i]) << i;
    }
}

// --- Result dialogs ---------------------------------------------------------------------------------------

struct DialogCase {
    const char* name;
    std::function<void(VorquilUi&)> open;
    // The dialogs closed, in order: a details dialog opened from the result by keyboard closes first.
    std::vector<QString> closed;
};

TEST_F(KeyboardTest, EscapeClosesEveryResultDialogAndTheDetailsOpenedFromItByKeyboard) {
    const QString technical = QStringLiteral("raw probe output");
    const std::vector<DialogCase> cases = {
        {"custom scan",
         [](VorquilUi& w) {
             w.show_custom_scan_result(QStringLiteral("Custom Component Scan"), QStringLiteral("USB: OK"),
                                       {"usb"});
         },
         {QStringLiteral("Custom Component Scan - Results")}},
        {"comprehensive",
         [&](VorquilUi& w) {
             w.show_comprehensive_result(QStringLiteral("Comprehensive Hardware Scan"),
                                         QStringLiteral("All good"), technical);
         },
         {QStringLiteral("Technical Details - Comprehensive System"),
          QStringLiteral("Comprehensive Hardware Scan - Results")}},
        {"component",
         [&](VorquilUi& w) {
             w.show_diagnostic_result("battery", QStringLiteral("Battery: Healthy"), technical);
         },
         {QStringLiteral("Technical Details - Battery"), QStringLiteral("Diagnostic Result - Battery")}},
        {"scenario",
         [&](VorquilUi& w) {
             w.show_scenario_result(QStringLiteral("Slow boot time"), QStringLiteral("Result: fine"),
                                    technical);
         },
         {QStringLiteral("Technical Details - Slow Boot Time"),
          QStringLiteral("Diagnostic Result - Slow boot time")}},
    };
    auto& window = shown_window();
    std::vector<QString> closed;
    window.set_dialog_runner([&](QDialog& dialog) {
        dialog.show();
        ASSERT_TRUE(activate(dialog)) << describe(focused()).toStdString();
        // The summary or listing first, the way to the details, Close: each shows the focus.
        const Round round = tab_round();
        expect_shown_and_named(round);
        EXPECT_EQ(round.stops.back(), dialog.findChild<QPushButton*>(QStringLiteral("closeButton")));
        // Where there is a way to the details, the keyboard takes it first.
        QWidget* details = dialog.findChild<QLabel*>(QStringLiteral("detailsLink"));
        if (details == nullptr)
            details = dialog.findChild<QPushButton*>(QStringLiteral("technicalDetailsButton"));
        if (details != nullptr) {
            ASSERT_TRUE(tab_to(details)) << dialog.windowTitle().toStdString();
            press(Qt::Key_Return);
            ASSERT_TRUE(activate(dialog));
        }
        press(Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible()) << dialog.windowTitle().toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        closed.push_back(dialog.windowTitle());
    });
    for (const DialogCase& test : cases) {
        SCOPED_TRACE(test.name);
        closed.clear();
        test.open(window);
        EXPECT_EQ(closed, test.closed);
    }
}

}  // namespace keyboard_test
}  // namespace pexlo::ui::testing

namespace pexlo::ui::testing {
namespace keyboard_test {

// --- Every page laid out without clipped text ------------------------------------------------------------

// Texts of the page's shown labels and buttons that do not fit the room they were given.
QStringList clipped_texts(QWidget* root) {
    QStringList clipped;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || dynamic_cast<ElidedLabel*>(label) != nullptr)
            continue;
        const QRect room = label->contentsRect();
        if (label->wordWrap() || Qt::mightBeRichText(label->text())) {
            if (label->heightForWidth(label->width()) > label->height() + 1) clipped << label->text();
        } else if (label->fontMetrics().horizontalAdvance(label->text()) > room.width() + 1) {
            clipped << label->text();
        }
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        const QSize wanted = button->sizeHint();
        if (wanted.width() > button->width() + 1 || wanted.height() > button->height() + 1)
            clipped << button->text();
    }
    return clipped;
}

// Each page at 1360 × 840 and at 1280 × 720 (a 2560 × 1440 screen at 200 %, 1920 × 1080 at 150 %): no text
// cut short and nothing pushed past the right edge. Run with QT_SCALE_FACTOR=2 for the text measured as it is
// drawn there; with PEXLO_PAGES_SCREENSHOT_DIR set, each page is written there at both sizes.
TEST_F(KeyboardTest, EveryPageShowsItsTextsWhole) {
    write_file(data_ / "reports" / "PEXLO_Comprehensive_Scan_20250305_101500.html", "<html></html>");
    auto& window = shown_window();
    std::vector<std::string> every_key;
    for (const auto& pill : components::pills()) every_key.emplace_back(pill.key);
    window.create_diagnosis_log_entry(runs::custom_scan_name(every_key), every_key);
    window.create_diagnosis_log_entry("Full System Scan", {},
                                      "reports/PEXLO_Comprehensive_Scan_20250305_101500.html");
    wait_for_history();
    const QString dir = qEnvironmentVariable("PEXLO_PAGES_SCREENSHOT_DIR");
    for (const QSize size : {QSize(1360, 840), QSize(1280, 720)}) {
        window.resize(size);
        for (const PageCase& test : page_cases()) {
            SCOPED_TRACE(std::string(test.page) + " at " + std::to_string(size.width()));
            (window.*test.show)();
            settle();
            QTest::qWait(20);
            EXPECT_EQ(clipped_texts(window.centralWidget()), QStringList());
            // Nothing is pushed past the right edge either.
            const QWidget* viewport = window.content_container()->parentWidget();
            EXPECT_LE(window.content_container()->minimumSizeHint().width(), viewport->width());
            if (!dir.isEmpty())
                window.grab().save(
                    QStringLiteral("%1/%2-%3.png").arg(dir, QLatin1String(test.page)).arg(size.width()));
        }
    }
}

}  // namespace keyboard_test
}  // namespace pexlo::ui::testing
