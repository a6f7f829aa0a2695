// The result dialogs and their technical details, opened as the flows open them.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ui/diagnosis/result_dialogs.h"
#include "window_fixture.h"

namespace pexlo::ui {
namespace {

// Runs each result flow of a real window with a runner that takes the place of the user: it reads
// the dialog's widgets by object name, then presses their buttons. The fixture's runner stores a
// Shown for each dialog, so the tests first call a show_ method and then compare the records by
// index, in the order the dialogs opened. Two tests install a runner of their own instead, which
// shows the dialog and measures it against a 1360 × 840 screen. The text comes from recorded
// component outputs or from literals with markup and line breaks that the dialogs must keep as
// text.
struct Shown {
    QString title;
    QString heading;
    QString body;            // the view's plain text
    QString html;            // the view's HTML source as set
    bool details_link = false;
    bool details_button = false;
};

// The records pile up across calls on the same window, so a test that makes a second call and
// indexes from 0 clears shown_ first.
class ResultDialogs : public testing::WindowTest {
  protected:
    // Records every dialog; presses its details link or button when asked, which opens the next one.
    VorquilUi& window(bool follow_details = false) {
        auto& w = make_window();
        // The screen the pictures in docs/ are drawn for.
        w.set_dialog_screen_area(QRect(0, 0, 1360, 840));
        // The runner is called after this method has returned, so follow_details is captured by
        // value.
        w.set_dialog_runner([this, follow_details](QDialog& dialog) {
            Shown shown;
            shown.title = dialog.windowTitle();
            if (auto* heading = dialog.findChild<QLabel*>(QStringLiteral("resultHeading"))) shown.heading = heading->text();
            // The three names are the views a result dialog may hold: a listing, a summary or the
            // technical text. A dialog with none of them leaves body and html empty, which a test
            // then sees as a mismatch.
            for (const char* name : {"resultListing", "resultSummary", "technicalView"}) {
                if (auto* view = dialog.findChild<QTextEdit*>(QString::fromLatin1(name))) {
                    shown.body = view->toPlainText();
                    // This is Qt's own rendering of the document back to HTML, so checks on it
                    // have to match the way Qt writes styles, not the markup handed to the view.
                    shown.html = view->toHtml();
                }
            }
            auto* link = dialog.findChild<QLabel*>(QStringLiteral("detailsLink"));
            auto* button = dialog.findChild<QPushButton*>(QStringLiteral("technicalDetailsButton"));
            shown.details_link = link != nullptr;
            shown.details_button = button != nullptr;
            // Stored before anything is pressed: pressing the details link or button opens the
            // next dialog, which enters this runner again. Stored later, the details would come
            // before the dialog they were opened from, and shown_[0] and shown_[1] would swap.
            shown_.push_back(shown);
            // PEXLO_DIALOG_SCREENSHOT=file.png keeps a picture of the first dialog a test opens.
            static bool details_pictured = false;
            // A separate variable pictures the first dialog with a technical view. The static flag
            // is shared by every window of the process, so later tests do not overwrite the file.
            if (const char* picture = std::getenv("PEXLO_DETAILS_SCREENSHOT");
                picture != nullptr && !details_pictured && dialog.findChild<QTextEdit*>(QStringLiteral("technicalView"))) {
                details_pictured = true;
                dialog.show();
                // The wait runs the event loop, so that the dialog is laid out and painted before
                // it is grabbed.
                QTest::qWait(50);
                dialog.grab().save(QString::fromLocal8Bit(picture));
            }
            static bool pictured = false;
            if (const char* picture = std::getenv("PEXLO_DIALOG_SCREENSHOT"); picture != nullptr && !pictured) {
                pictured = true;
                dialog.show();
                QTest::qWait(50);
                dialog.grab().save(QString::fromLocal8Bit(picture));
            }
            // A QLabel has no click(), so the link gets a mouse event at its centre.
            if (follow_details && link != nullptr) QTest::mouseClick(link, Qt::LeftButton);
            if (follow_details && button != nullptr) button->click();
            // Closing comes last, since the details are opened from a dialog that is still up.
            // Every dialog that reaches this runner must have a button with this name.
            dialog.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        });
        return w;
    }
    std::vector<Shown> shown_;
};

// Joins the recorded outputs in the order given: {11, 12} yields option-11.txt followed directly
// by option-12.txt. A file that cannot be opened adds no text and raises no failure here.
std::string component_output(const std::vector<int>& options) {
    std::string text;
    for (const int option : options) {
        std::ifstream in(std::string(PEXLO_SOURCE_DIR) + "/tests/fixtures/component_outputs/win11-notebook-wifi/option-" +
                         std::to_string(option) + ".txt");
        std::stringstream read;
        read << in.rdbuf();
        text += read.str();
    }
    return text;
}

// What the wireless scenario printed on the recorded notebook, ipconfig's lines as they came.
const QString WIRELESS_SUMMARY = QStringLiteral(
    "=== Diagnosing Wireless Connectivity ===\nNetwork Configuration:\nWindows IP Configuration\r\n\r\n\r\n"
    "Wireless LAN adapter Wi-Fi:\r\n\r\n   Connection-specific DNS Suffix  . : \r\n"
    "   IPv4 Address. . . . . . . . . . . : 192.0.2.23\r\n   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n"
    "   Default Gateway . . . . . . . . . : 192.0.2.1\r\n\nInternet connectivity OK.\nResult: No wireless connectivity "
    "problems found. Recommendation: If you experience issues, try reconnecting to WiFi, restart router, or check "
    "adapter settings one by one.");

TEST(ResultTexts, TitleCaseAndScenarioSummaries) {
    EXPECT_EQ(title_case(QStringLiteral("wifi")), QStringLiteral("Wifi"));
    EXPECT_EQ(title_case(QString::fromUtf8("\U0001F4F6 Wireless connectivity problems")),
              QString::fromUtf8("\U0001F4F6 Wireless Connectivity Problems"));
    // A letter after anything that is not a letter is raised and the others are lowered, so the
    // hyphen and the digit both start a new word: "hard-disk DRIVE2x" gives "Hard-Disk Drive2X".
    EXPECT_EQ(title_case(QStringLiteral("hard-disk DRIVE2x")), QStringLiteral("Hard-Disk Drive2X"));

    // The headings become bold with breaks around them, and the rest is escaped: < > and & turn
    // into entities while the quotes stay as they are.
    EXPECT_EQ(scenario_summary_html(QString::fromUtf8("=== Diagnosing Slow System ===\nResult: \"Disk\" <full> & slow\n"
                                                      "Recommendation: Free space")),
              QString::fromUtf8("<br><b>=== Diagnosing Slow System ===</b><br><br><b>\U0001F4CA Result:</b><br> \"Disk\" "
                                "&lt;full&gt; &amp; slow<br><br><b>\U0001F4A1 Recommendation:</b><br> Free space"));
}

// Stands for the technical text. The angle brackets in the SSID matter: a view that took them for
// markup would drop "<5G>", and the comparison with the whole text would fail.
const QString NETSH = QStringLiteral(
    "There is 1 interface on the system:\n\n    Name                   : Wi-Fi\n    Description            : Generic Wi-Fi 6 "
    "Adapter\n    State                  : connected\n    SSID                   : HomeNet <5G>\n    BSSID                  "
    ": 02:00:5e:aa:bb:cc\n    Radio type             : 802.11ax\n    Channel                : 36\n    Signal                 "
    ": 92%\n");

TEST_F(ResultDialogs, SingleComponentShowsTheSummaryAndItsTechnicalDetails) {
    std::ifstream in(std::string(PEXLO_SOURCE_DIR) + "/tests/fixtures/component_outputs/win11-notebook-wifi/option-3.txt");
    std::stringstream output;
    output << in.rdbuf();
    auto& w = window(true);
    w.show_diagnostic_result("wifi", QString::fromStdString(output.str()), NETSH);
    // The summary and the details opened from it. Asserted, because the lines below index both.
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Diagnostic Result - Wifi"));
    EXPECT_EQ(shown_[0].heading, QStringLiteral("Wifi Diagnostic Results"));
    EXPECT_TRUE(shown_[0].body.contains(QStringLiteral("Network Name")));
    EXPECT_TRUE(shown_[0].body.contains(QStringLiteral("HomeNet")));
    EXPECT_TRUE(shown_[0].details_link);
    EXPECT_EQ(shown_[1].title, QStringLiteral("Technical Details - Wifi"));
    EXPECT_EQ(shown_[1].body, NETSH);

    // a device name with markup is text, also in the rendered summary
    shown_.clear();
    // If the name were read as HTML, the tags would be gone from the view's plain text and only
    // "Bold & keys" would be left.
    w.show_diagnostic_result("keyboard", QStringLiteral("\u2713 Keyboard: OK\n   Found 1 working device(s)\n\n   <b>Bold</b> & <i>keys</i>\n"));
    ASSERT_FALSE(shown_.empty());
    EXPECT_TRUE(shown_[0].body.contains(QStringLiteral("<b>Bold</b> & <i>keys</i>"))) << shown_[0].body.toStdString();

    // without technical text the link stays and shows the sentence
    shown_.clear();
    w.show_diagnostic_result("usb", QStringLiteral("Error running diagnostic: boom"));
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].body, QStringLiteral("No technical details available."));
    EXPECT_EQ(w.raw_technical_data(), QStringLiteral("No technical details available."));
}

// How a summary dialog came up: its size, how far its summary scrolls, and whether the text after the
// recommendations' heading lies inside the summary's view.
struct Fitted {
    QSize size;
    // The scroll bar's maximum: 0 when the whole summary fits, more when part of it is hidden.
    int scroll_range = -1;
    bool recommendations_in_view = false;
};

TEST_F(ResultDialogs, TheResultAndTheRecommendationsShowWithoutScrollingOnA1360x840Screen) {
    auto& w = make_window();
    const QRect screen(0, 0, 1360, 840);
    w.set_dialog_screen_area(screen);
    std::vector<Fitted> fitted;
    std::vector<int> colon_columns;
    w.set_dialog_runner([&](QDialog& dialog) {
        // The size and the scroll range are only final once the dialog is shown and its events
        // have run.
        dialog.show();
        QTest::qWait(20);
        auto* summary = dialog.findChild<QTextEdit*>(QStringLiteral("resultSummary"));
        // A failed assertion leaves only this lambda. The dialog then adds no entry, and the count
        // checked after the calls fails the test.
        ASSERT_NE(summary, nullptr);
        Fitted seen{dialog.size(), summary->verticalScrollBar()->maximum(), false};
        QTextDocument* document = summary->document();
        const QTextCursor heading = document->find(QStringLiteral("Recommendation"));
        // Without the heading the flag stays false and the test fails, so each text used here has
        // to produce a recommendation.
        if (!heading.isNull()) {
            // The heading, and the end of the advice beneath it: the summary's last line.
            QTextCursor end(document);
            end.movePosition(QTextCursor::End);
            const QRect viewport = summary->viewport()->rect();
            // cursorRect gives viewport coordinates, so both rectangles can be compared with the
            // viewport directly. Each must lie wholly inside it.
            seen.recommendations_in_view =
                viewport.contains(summary->cursorRect(heading)) && viewport.contains(summary->cursorRect(end));
        }
        // ipconfig's colons, where the view draws them.
        for (const char* name : {"IPv4 Address", "Subnet Mask", "Default Gateway"}) {
            const QTextCursor at = document->find(QString::fromLatin1(name));
            if (at.isNull()) continue;
            QTextCursor colon(document);
            // The search goes on from the end of the label just found, so it stops at the colon
            // behind that label's row of dots.
            colon.setPosition(document->find(QStringLiteral(":"), at).selectionStart());
            colon_columns.push_back(summary->cursorRect(colon).x());
        }
        fitted.push_back(seen);
        dialog.accept();
    });

    struct Case {
        const char* what;
        std::string key;
        std::vector<int> options;
    };
    // The longest summaries of the recorded notebook among them.
    const Case components[] = {{"wifi", "wifi", {3}}, {"touchpad", "touchpad", {11, 12}},
                               {"display", "display", {13}}, {"webcam", "webcam", {18}}};
    // Four dialogs open here and two more below, in the order of names, which labels the
    // measurements by position.
    for (const auto& one : components)
        w.show_diagnostic_result(one.key, QString::fromStdString(component_output(one.options)), QStringLiteral("raw"));
    w.show_scenario_result(QString::fromUtf8("\U0001F4F6 Wireless connectivity problems"), WIRELESS_SUMMARY,
                           QStringLiteral("details"));
    w.show_scenario_result(QString::fromUtf8("\U0001F4BB Blue screen error"),
                           QStringLiteral("=== Diagnosing Blue Screen Error ===\nResult: - Found 2 minidump file(s).\n"
                                          "- 3 unexpected shutdown(s) in the last 7 days.\n- Memory usage: 45.2%.\n"
                                          "Recommendation: - Analyze minidump files for error codes and drivers "
                                          "involved.\n- Check for hardware issues and update drivers."),
                           QStringLiteral("details"));

    const char* names[] = {"wifi", "touchpad", "display", "webcam", "wireless scenario", "blue screen scenario"};
    ASSERT_EQ(fitted.size(), std::size(names));
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(fitted[i].scroll_range, 0) << "the summary scrolls";
        EXPECT_TRUE(fitted[i].recommendations_in_view);
        EXPECT_LE(fitted[i].size.width(), screen.width());
        EXPECT_LE(fitted[i].size.height(), screen.height());
        EXPECT_GE(fitted[i].size.width(), 600);
    }
    // The columns of ipconfig's lines line up: their spaces were kept, in a fixed-width font.
    ASSERT_EQ(colon_columns.size(), 3u);
    EXPECT_EQ(colon_columns[0], colon_columns[1]);
    EXPECT_EQ(colon_columns[1], colon_columns[2]);
}

TEST_F(ResultDialogs, ASummaryLongerThanTheScreenScrollsInADialogThatStaysOnIt) {
    auto& w = make_window();
    const QRect screen(0, 0, 1360, 840);
    w.set_dialog_screen_area(screen);
    QSize size;
    // Together with the invalid default size, this start value makes the checks fail if no dialog
    // comes up.
    int scroll_range = 0;
    w.set_dialog_runner([&](QDialog& dialog) {
        dialog.show();
        QTest::qWait(20);
        size = dialog.size();
        scroll_range = dialog.findChild<QTextEdit*>(QStringLiteral("resultSummary"))->verticalScrollBar()->maximum();
        dialog.accept();
    });
    QString output = QStringLiteral("=== Diagnosing Slow System ===\nResult:");
    for (int i = 0; i < 120; ++i) output += QStringLiteral("\n- finding %1").arg(i);
    w.show_scenario_result(QStringLiteral("Slow system"), output, {});
    EXPECT_LE(size.height(), screen.height());
    // With 120 findings the dialog must use the room it has: higher than 420 px, yet no higher
    // than 840.
    EXPECT_GT(size.height(), screen.height() / 2);
    EXPECT_GT(scroll_range, 0);
}

TEST_F(ResultDialogs, ListingsOfTheCustomAndTheComprehensiveScan) {
    auto& w = window(true);
    w.show_custom_scan_result(QStringLiteral("Custom Scan"), QStringLiteral("[OK] WiFi: Connected <b>x</b>"), {"wifi", "disk"});
    // One dialog although details are followed: the custom scan offers neither a link nor a button
    // to press.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Custom Scan - Results"));
    EXPECT_EQ(shown_[0].body, QStringLiteral("[OK] WiFi: Connected <b>x</b>"));
    EXPECT_FALSE(shown_[0].details_link);

    shown_.clear();
    w.show_comprehensive_result(QStringLiteral("Scan All Components"), QStringLiteral("all"), QStringLiteral("raw"));
    ASSERT_EQ(shown_.size(), 2u);
    // The details are titled with a fixed wording, not with the scan name passed in.
    EXPECT_EQ(shown_[1].title, QStringLiteral("Technical Details - Comprehensive System"));
    EXPECT_EQ(shown_[1].body, QStringLiteral("raw"));
}

TEST_F(ResultDialogs, NotCheckedLinesAreGreyInListingsAndSummaries) {
    // Details are not followed here, so each call adds exactly one record.
    auto& w = window();
    const auto listing = QStringLiteral("\U0001F4BE === HDD ===\n\u2298 HDD Drive: Not checked: PowerShell could not be "
                                        "started\n  <b>x</b>\n\u2705 Partition C:\\: Normal");
    w.show_comprehensive_result(QStringLiteral("Scan All Components"), listing, QStringLiteral("raw"));
    w.show_custom_scan_result(QStringLiteral("Custom Scan"), listing, {"disk"});
    ASSERT_EQ(shown_.size(), 2u);
    for (const auto& shown : shown_) {
        EXPECT_EQ(shown.body, listing) << shown.body.toStdString();
        // The colour must sit directly before the sign that starts the line; the next check makes
        // sure that the normal line is not grey as well.
        EXPECT_TRUE(shown.html.contains(QStringLiteral("color:#6c757d;\">\u2298 HDD Drive: Not checked"))) << shown.html.toStdString();
        EXPECT_FALSE(shown.html.contains(QStringLiteral("#6c757d;\">\u2705"))) << shown.html.toStdString();
    }
    shown_.clear();
    w.show_diagnostic_result("usb", QStringLiteral("\u2298 USB: Not checked: WMI is not available\n   \u2192 Run as administrator\n"));
    ASSERT_FALSE(shown_.empty());
    // The summary moves the sign behind the component's name: "⊘ USB: Not checked" is shown as
    // "USB: ⊘ Not checked".
    EXPECT_TRUE(shown_[0].body.contains(QStringLiteral("USB: \u2298 Not checked: WMI is not available"))) << shown_[0].body.toStdString();
    EXPECT_TRUE(shown_[0].html.contains(QStringLiteral("#6c757d"))) << shown_[0].html.toStdString();
    EXPECT_FALSE(shown_[0].body.contains(QStringLiteral("Working"))) << shown_[0].body.toStdString();
}

TEST_F(ResultDialogs, ScenarioDialogOffersDetailsOnlyWhenThereAreSome) {
    auto& w = window(true);
    const auto name = QString::fromUtf8("\U0001F4F6 Wireless connectivity problems");
    w.show_scenario_result(name, QStringLiteral("=== Diagnosing Wireless ===\nResult: <weak> & \"slow\""),
                           QStringLiteral("details file"));
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Diagnostic Result - ") + name);
    EXPECT_EQ(shown_[0].heading, name + QStringLiteral(" Diagnostic Results"));
    EXPECT_TRUE(shown_[0].body.contains(QStringLiteral("<weak> & \"slow\"")));
    EXPECT_TRUE(shown_[0].details_button);
    // Only the details title is put in title case; the first dialog keeps the name as it was
    // passed.
    EXPECT_EQ(shown_[1].title, QString::fromUtf8("Technical Details - \U0001F4F6 Wireless Connectivity Problems"));

    shown_.clear();
    // This exact sentence counts as having no details, although the text is not empty, so no
    // button is offered and no second dialog follows.
    w.show_scenario_result(name, QStringLiteral("x"), QStringLiteral("No technical details available."));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_FALSE(shown_[0].details_button);
}

}  // namespace
}  // namespace pexlo::ui
