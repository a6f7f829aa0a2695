// The result dialogs and their technical details, opened as the flows open them.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ui/diagnosis/result_dialogs.h"
#include "window_fixture.h"

namespace pexlo::ui {
namespace {

struct Shown {
    QString title;
    QString heading;
    QString body;            // the view's plain text
    QString html;            // the view's HTML source as set
    bool details_link = false;
    bool details_button = false;
};

class ResultDialogs : public testing::WindowTest {
  protected:
    // Records every dialog; presses its details link or button when asked, which opens the next one.
    VorquilUi& window(bool follow_details = false) {
        auto& w = make_window();
        w.set_dialog_runner([this, follow_details](QDialog& dialog) {
            Shown shown;
            shown.title = dialog.windowTitle();
            if (auto* heading = dialog.findChild<QLabel*>(QStringLiteral("resultHeading"))) shown.heading = heading->text();
            for (const char* name : {"resultListing", "resultSummary", "technicalView"}) {
                if (auto* view = dialog.findChild<QTextEdit*>(QString::fromLatin1(name))) {
                    shown.body = view->toPlainText();
                    shown.html = view->toHtml();
                }
            }
            auto* link = dialog.findChild<QLabel*>(QStringLiteral("detailsLink"));
            auto* button = dialog.findChild<QPushButton*>(QStringLiteral("technicalDetailsButton"));
            shown.details_link = link != nullptr;
            shown.details_button = button != nullptr;
            shown_.push_back(shown);
            // PEXLO_DIALOG_SCREENSHOT=file.png keeps a picture of the first dialog a test opens.
            static bool details_pictured = false;
            if (const char* picture = std::getenv("PEXLO_DETAILS_SCREENSHOT");
                picture != nullptr && !details_pictured && dialog.findChild<QTextEdit*>(QStringLiteral("technicalView"))) {
                details_pictured = true;
                dialog.show();
                QTest::qWait(50);
                dialog.grab().save(QString::fromLocal8Bit(picture));
            }
            static bool pictured = false;
            if (const char* picture = std::getenv("PEXLO_DIALOG_SCREENSHOT"); picture != nullptr && !pictured) {
                pictured = true;
                dialog.resize(640, 520);
                dialog.show();
                QTest::qWait(50);
                dialog.grab().save(QString::fromLocal8Bit(picture));
            }
            if (follow_details && link != nullptr) QTest::mouseClick(link, Qt::LeftButton);
            if (follow_details && button != nullptr) button->click();
            dialog.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        });
        return w;
    }
    std::vector<Shown> shown_;
};

TEST(ResultTexts, TitleCaseAndScenarioSummaries) {
    EXPECT_EQ(title_case(QStringLiteral("wifi")), QStringLiteral("Wifi"));
    EXPECT_EQ(title_case(QString::fromUtf8("\U0001F4F6 Wireless connectivity problems")),
              QString::fromUtf8("\U0001F4F6 Wireless Connectivity Problems"));
    EXPECT_EQ(title_case(QStringLiteral("hard-disk DRIVE2x")), QStringLiteral("Hard-Disk Drive2X"));

    EXPECT_EQ(scenario_summary_html(QString::fromUtf8("=== Diagnosing Slow System ===\nResult: \"Disk\" <full> & slow\n"
                                                      "Recommendation: Free space")),
              QString::fromUtf8("<br><b>=== Diagnosing Slow System ===</b><br><br><b>\U0001F4CA Result:</b><br> \"Disk\" "
                                "&lt;full&gt; &amp; slow<br><br><b>\U0001F4A1 Recommendation:</b><br> Free space"));
}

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

TEST_F(ResultDialogs, ListingsOfTheCustomAndTheComprehensiveScan) {
    auto& w = window(true);
    w.show_custom_scan_result(QStringLiteral("Custom Scan"), QStringLiteral("[OK] WiFi: Connected <b>x</b>"), {"wifi", "disk"});
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Custom Scan - Results"));
    EXPECT_EQ(shown_[0].body, QStringLiteral("[OK] WiFi: Connected <b>x</b>"));
    EXPECT_FALSE(shown_[0].details_link);

    shown_.clear();
    w.show_comprehensive_result(QStringLiteral("Scan All Components"), QStringLiteral("all"), QStringLiteral("raw"));
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].title, QStringLiteral("Technical Details - Comprehensive System"));
    EXPECT_EQ(shown_[1].body, QStringLiteral("raw"));
}

TEST_F(ResultDialogs, NotCheckedLinesAreGreyInListingsAndSummaries) {
    auto& w = window();
    const auto listing = QStringLiteral("\U0001F4BE === HDD ===\n\u2298 HDD Drive: Not checked: PowerShell could not be "
                                        "started\n  <b>x</b>\n\u2705 Partition C:\\: Normal");
    w.show_comprehensive_result(QStringLiteral("Scan All Components"), listing, QStringLiteral("raw"));
    w.show_custom_scan_result(QStringLiteral("Custom Scan"), listing, {"disk"});
    ASSERT_EQ(shown_.size(), 2u);
    for (const auto& shown : shown_) {
        EXPECT_EQ(shown.body, listing) << shown.body.toStdString();
        EXPECT_TRUE(shown.html.contains(QStringLiteral("color:#6c757d;\">\u2298 HDD Drive: Not checked"))) << shown.html.toStdString();
        EXPECT_FALSE(shown.html.contains(QStringLiteral("#6c757d;\">\u2705"))) << shown.html.toStdString();
    }
    shown_.clear();
    w.show_diagnostic_result("usb", QStringLiteral("\u2298 USB: Not checked: WMI is not available\n   \u2192 Run as administrator\n"));
    ASSERT_FALSE(shown_.empty());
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
    EXPECT_EQ(shown_[1].title, QString::fromUtf8("Technical Details - \U0001F4F6 Wireless Connectivity Problems"));

    shown_.clear();
    w.show_scenario_result(name, QStringLiteral("x"), QStringLiteral("No technical details available."));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_FALSE(shown_[0].details_button);
}

}  // namespace
}  // namespace pexlo::ui
