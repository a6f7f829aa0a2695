// Files, folders and addresses opened with the system's handler from every page: the handler is asked
// on a worker, so the window keeps answering while it takes its time, a second click meanwhile opens
// nothing more, and a handler that fails still brings its box.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/constants.h"
#include "page_fixture.h"
#include "ui/history/history_page.h"
#include "ui/settings/settings_page.h"

namespace pexlo::ui::testing {
namespace opening_test {

namespace fs = std::filesystem;

// One way a page opens something, paired with what the page shows when the handler fails. Both
// tests run through the same table, so a new way to open something needs one entry here to get
// both checks.
struct OpeningCase {
    const char* name;
    // Must be safe to call several times on one window: the first test calls it twice in a row and
    // once more after the release.
    std::function<void(VorquilUi&)> open;
    // The box a failed opening brings; none when the page shows nothing for it.
    QString failure_title;
    // A function, so the text is built when it is compared. It is left empty where the title is
    // empty, and calling an empty std::function throws, so the title has to be tested first.
    std::function<QString()> failure_text;
};

// Gives null unless the page holds exactly one card, so a wrong history ends in the caller's
// assertion and not in a bad index.
HistoryCard* only_card(VorquilUi& window) {
    window.show_diagnosis_history();
    auto* page = window.page<HistoryPage>();
    return page != nullptr && page->cards().size() == 1 ? page->cards()[0] : nullptr;
}

SettingsPage& settings(VorquilUi& window) {
    window.show_settings();
    return *window.page<SettingsPage>();
}

std::vector<OpeningCase> opening_cases() {
    // Reads the current directory at each call. The failure text captures it by value, because
    // this local is gone once the table has been returned.
    const auto reports = [] { return QString::fromStdString((fs::current_path() / "reports").string()); };
    return {
        {"the history card's View button",
         [](VorquilUi& window) {
             HistoryCard* card = only_card(window);
             // ASSERT returns from this lambda only, not from the test; the counts checked
             // afterwards then fail as well.
             ASSERT_NE(card, nullptr);
             card->findChild<QPushButton*>(QStringLiteral("viewButton"))->click();
         },
         QStringLiteral("Error"),
         [] {
             // The path stands here as the history entry has it, relative, while the file location
             // case below names the absolute folder.
             return QStringLiteral(
                 "Error opening report: no application could be started for reports/scan.html");
         }},
        {"the history card's file location",
         [](VorquilUi& window) {
             window.show_diagnosis_history();
             window.page<HistoryPage>()->open_file_location(QStringLiteral("reports/scan.html"));
         },
         QStringLiteral("Error"),
         [reports] {
             return QStringLiteral("Could not open file location: no file manager could be started for ") +
                    reports();
         }},
        {"the settings' reports folder",
         [](VorquilUi& window) { settings(window).open_reports_folder_btn()->click(); },
         {},
         {}},
        {"the settings' download link",
         [](VorquilUi& window) {
             // Emitting the label's own signal stands in for a click on the link, with no need to
             // find where the link is drawn.
             emit settings(window).update_status_label()->linkActivated(
                 QStringLiteral("https://www.vorquil.com/download"));
         },
         {},
         {}},
        {"the support ticket page", [](VorquilUi& window) { window.open_raise_ticket(); },
         QStringLiteral("Open Support Ticket"),
         [] {
             return QStringLiteral(
                        "Please visit: %1\n\n(Could not automatically open browser: the default browser "
                        "could not be started)")
                 .arg(QString::fromUtf8(app::SUPPORT_URL.data(),
                                        static_cast<qsizetype>(app::SUPPORT_URL.size())));
         }},
    };
}

class OpeningTest : public PageTest {
  protected:
    VorquilUi& window_with_a_report() {
        write_file(data_ / "reports" / "scan.html", "<html></html>");
        // Exactly one entry, as only_card accepts no other number. The file_size of 13 is the
        // length of the HTML written above: 6 characters for the opening tag and 7 for the closing
        // one.
        write_file(data_ / "diagnosis_logs" / "diagnosis_history.json",
                   nlohmann::ordered_json::array({{{"timestamp", "2025-03-05T10:15:00"},
                                                   {"scan_type", "Full System Scan"},
                                                   {"components", nlohmann::ordered_json::array()},
                                                   {"report_file", "reports/scan.html"},
                                                   {"status", "Completed"},
                                                   {"additional_info", nlohmann::ordered_json::object()},
                                                   {"file_size", 13}}})
                       .dump());
        auto& window = make_page_window();
        window.show();
        window.show_diagnosis_history();
        settle();
        return window;
    }
};

TEST_F(OpeningTest, TheWindowKeepsAnsweringWhileTheHandlerTakesItsTimeAndASecondClickOpensNothingMore) {
    for (const auto& opening : opening_cases()) {
        SCOPED_TRACE(opening.name);
        auto& window = window_with_a_report();
        // Held before the first click, so that the request is still pending when the second click
        // comes.
        host_->hold();
        opening.open(window);
        opening.open(window);
        // Both clicks came back while the handler holds its caller: it was asked elsewhere.
        ASSERT_TRUE(QTest::qWaitFor([&] { return host_->waiting() == 1; }, 3000))
            << "the interface thread waited for the handler";
        // A zero timer fires only when the interface thread gets back to its event loop. Recording
        // waiting() at that moment proves that the loop ran while the handler was still held, not
        // after it had ended.
        bool answered_while_held = false;
        QTimer::singleShot(0, &window, [&] { answered_while_held = host_->waiting() == 1; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered_while_held; }, 3000));
        EXPECT_EQ(host_->attempted().size(), 1u) << "the second click started another opening";
        EXPECT_TRUE(boxes_.empty());

        host_->release();
        wait_for_openings();
        EXPECT_EQ(host_->opened().size(), 1u);
        EXPECT_TRUE(boxes_.empty());
        // Once the first has ended, the same target opens again.
        opening.open(window);
        wait_for_openings();
        // Two are the first click and this last one; the click made during the hold was dropped,
        // not queued for later.
        EXPECT_EQ(host_->opened().size(), 2u);
        window_.reset();
    }
}

TEST_F(OpeningTest, AHandlerThatFailsBringsThePagesBoxOnceTheWorkerHasAnswered) {
    for (const auto& opening : opening_cases()) {
        SCOPED_TRACE(opening.name);
        auto& window = window_with_a_report();
        // Refuses whatever target it is given, so one setting fails every case in the table.
        host_->refuse = [](const std::string&) { return true; };
        // Drops boxes left by the previous case, so that the count below belongs to this opening.
        boxes_.clear();
        opening.open(window);
        wait_for_openings();
        if (opening.failure_title.isEmpty()) {
            EXPECT_TRUE(boxes_.empty());
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].title, opening.failure_title);
            EXPECT_EQ(boxes_[0].text, opening.failure_text());
        }
        EXPECT_TRUE(host_->opened().empty());
        window_.reset();
    }
}

}  // namespace opening_test
}  // namespace pexlo::ui::testing
