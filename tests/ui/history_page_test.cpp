// The Diagnosis History page driven as a user would: cards, open, copy path, show in folder, delete,
// export and clear.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QCursor>
#include <QEnterEvent>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "app/scenarios.h"
#include "diagnostics/components/catalogue.h"
#include "page_fixture.h"
#include "queue_gate.h"
#include "runs/component_jobs.h"
#include "runs/history_record.h"
#include "runs/update_report.h"
#include "ui/history/compare_dialog.h"
#include "ui/history/history_page.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::TempDir;

// Puts a history file and report files on disk, opens the page through the main window, presses
// its real buttons and menu actions, then checks the cards, the message boxes, the targets handed
// to the host and the files left behind. The page learns of a changed history file through a
// reload on the window's history queue, so a test writes the file, triggers the reload and calls
// settle() before it looks at cards. The boxes shown pile up in boxes_ for the whole test, which
// is why its expected counts keep growing, and scripted replies in answers_ must be set before the
// click that asks.
ordered_json entry(const std::string& timestamp, const std::string& scan_type, const ordered_json& report,
                   const std::string& status = "Completed", int file_size = 0) {
    // A null report stands for a diagnosis without a report file. file_size is the size stored in
    // the entry; it is what a card falls back to when the report is not on disk, so 2048 with a
    // missing file reads "Size: 2.0 KB". The ordered JSON type keeps the keys in the order given
    // here.
    return ordered_json{
        {"timestamp", timestamp}, {"scan_type", scan_type}, {"components", ordered_json::array()},
        {"report_file", report},  {"status", status},       {"additional_info", ordered_json::object()},
        {"file_size", file_size}};
}

// Day i before 2025-03-31, as a timestamp: larger i is older.
std::string fmt_day(int i) {
    // The text takes 19 characters and the closing zero, so 32 bytes are enough while the month
    // and day stay within two digits.
    char text[32];
    // Months are treated as 28 days long, so no day number is invalid in February. 0 gives
    // 2025-03-28, 27 gives 2025-03-01, 28 gives 2025-02-28 and 59 gives 2025-01-25. The month
    // reaches 1 at 56 and would become 0 at 84, so callers must stay between 0 and 83. The
    // fixed-width fields make text order equal to time order.
    std::snprintf(text, sizeof text, "2025-%02d-%02dT08:00:00", 3 - i / 28, 28 - i % 28);
    return text;
}

// Flattens a menu into its labels with "---" for a separator, so one list comparison covers the
// wording, the order and the grouping of the actions.
QStringList texts_of(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// The colour the widget is drawn with at a point (its own coordinates).
QColor drawn_colour(QWidget* widget, QPoint at) {
    // grab() renders the widget into a pixmap with its style sheet applied, so this reads the
    // painted result and not the colour a palette or style claims.
    return widget->grab().toImage().pixelColor(at);
}

// The custom scan of every pill: the longest title a run writes.
std::string every_pill_scan_name() {
    // The keys come from the catalogue, so the name grows with it and the test of long titles
    // needs no update when a component is added.
    std::vector<std::string> keys;
    for (const auto& pill : components::pills()) keys.emplace_back(pill.key);
    return runs::custom_scan_name(keys);
}

// Compares the whole label, emoji included, and returns null when nothing matches. The comparison
// tests use that null to show that an action is not offered, while other callers trigger the
// result directly and so rely on the action being there.
QAction* action_named(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

// The base class supplies the data folder, the replaying host, the window and the message box
// script. This class adds access to the history file and lookups for cards and their buttons.
class HistoryPageTest : public PageTest {
  protected:
    // Replaces the whole file behind the page's back. An open page keeps its old cards until it is
    // shown again or refreshed.
    void write_history(const ordered_json& entries) const {
        write_file(data_ / "diagnosis_logs" / "diagnosis_history.json", entries.dump(2));
    }
    ordered_json stored_history() const {
        // Reads the file afresh on each call, so a test sees what was really saved and not the
        // page's copy. A missing or malformed file makes parse throw, which fails the test.
        return ordered_json::parse(read(data_ / "diagnosis_logs" / "diagnosis_history.json"));
    }

    // Builds a window for the platform in os_, switches to the page and waits until the queued
    // load has filled it. History and report files that the first list should show must therefore
    // be written before this call.
    HistoryPage& open_page() {
        auto& window = make_page_window(os_);
        window.show();
        window.show_diagnosis_history();
        settle();
        auto* page = window.page<HistoryPage>();
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // Looks the card up by scan type and returns the first match, so a test that uses it needs
    // distinct scan types. Cards can be replaced by a reload, so look them up again afterwards
    // instead of keeping the pointer. A miss is recorded as a failure and gives null.
    HistoryCard* card_of(HistoryPage& page, const std::string& scan_type) const {
        for (HistoryCard* card : page.cards()) {
            if (card->item().scan_type == scan_type) return card;
        }
        ADD_FAILURE() << "no card for " << scan_type;
        return nullptr;
    }

    // Finds the button by its object name, not by its label, because the label of the view button
    // changes with the state of the report.
    static QPushButton* button(HistoryCard* card, const char* name) {
        return card->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Read when open_page() makes the window, so a test that wants another platform must change it
    // before that call.
    std::string os_ = "linux";
};

// No history file is written here, so this also covers a first start, where the file does not
// exist yet.
TEST_F(HistoryPageTest, AnEmptyHistoryShowsThePlaceholderOnly) {
    auto& page = open_page();
    EXPECT_TRUE(page.no_history_label()->isVisible());
    EXPECT_EQ(page.no_history_label()->text(),
              "No diagnostic history found. Run a scan to create your first report.");
    EXPECT_THAT(page.cards(), IsEmpty());
    EXPECT_EQ(page.refresh_history_btn()->text(), "🔄 Refresh");
    EXPECT_EQ(page.export_history_btn()->text(), "📊 Export History");
    EXPECT_EQ(page.clear_history_btn()->text(), "🗑️ Clear All");
}

// Covers six report states: text, HTML, none, missing from disk, outside the data folder, and a
// file type that is no report. The entries are already written newest first, so the expected rows
// line up with the cards by index. The time 08:15:00.250000 is shown as 08:15, without seconds or
// fraction.
TEST_F(HistoryPageTest, CardsShowEachEntryNewestFirstWithTheButtonsItsReportAllows) {
    TempDir elsewhere;
    // This file exists and is readable, so its disabled view button must come from its location
    // and not from a missing file.
    const auto outside = elsewhere.write("notes.txt", "not ours");
    write_file(data_ / "reports" / "PEXLO_Comprehensive_Scan_1.html", "<html>scan</html>");
    write_file(data_ / "reports" / "PEXLO_Custom_1.txt", "custom scan");
    write_file(data_ / "reports" / "tool.sh", "#!/bin/sh\n");
    write_history(ordered_json::array(
        {entry("2024-05-04T09:30:00", "Disk Scan", "reports/PEXLO_Custom_1.txt", "Failed"),
         entry("2024-05-03T08:15:00.250000", "Full System Scan", "reports/PEXLO_Comprehensive_Scan_1.html"),
         entry("2024-05-02T07:00:00", "Fan Scan", nullptr, "Pending"),
         entry("2024-05-01T06:00:00", "Wi-Fi Scan", "reports/gone.html", "Completed", 2048),
         entry("2024-04-30T06:00:00", "Battery Scan", outside.string()),
         entry("2024-04-29T06:00:00", "Usb Scan", "reports/tool.sh")}));

    auto& page = open_page();
    EXPECT_FALSE(page.no_history_label()->isVisible());
    const auto cards = page.cards();
    ASSERT_EQ(cards.size(), 6u);

    // One row holds what a card and its menu show for an entry. The sizes differ on purpose: a
    // report on disk of a few bytes reads "0.0 KB", while an entry with no report and a stored
    // size of 0 reads "0 KB".
    struct Expected {
        QString scan_type, date, status, status_colour, size, view_text;
        bool view_enabled, missing_label;
        QStringList menu;
    };
    const QStringList open_copy_locate_delete_html = {"🌐 Open in Browser",    "---", "📋 Copy File Path",
                                                      "📂 Open File Location", "---", "🗑️ Delete Entry"};
    const QStringList open_copy_locate_delete_text = {"📄 View Report",        "---", "📋 Copy File Path",
                                                      "📂 Open File Location", "---", "🗑️ Delete Entry"};
    const Expected expected[] = {
        {"Disk Scan", "2024-05-04 09:30", "Status: Failed", "#dc3545", "Size: 0.0 KB", "📄 View Report", true,
         false, open_copy_locate_delete_text},
        {"Full System Scan", "2024-05-03 08:15", "Status: Completed", "#28a745", "Size: 0.0 KB",
         "🌐 View in Browser", true, false, open_copy_locate_delete_html},
        {"Fan Scan",
         "2024-05-02 07:00",
         "Status: Pending",
         "#ffc107",
         "Size: 0 KB",
         "📄 No Report",
         false,
         false,
         {"🗑️ Delete Entry"}},
        {"Wi-Fi Scan",
         "2024-05-01 06:00",
         "Status: Completed",
         "#28a745",
         "Size: 2.0 KB",
         "📄 File Missing",
         false,
         true,
         {"🗑️ Delete Entry"}},
        // The viewer would refuse these: outside the data folder, and no report of ours.
        {"Battery Scan",
         "2024-04-30 06:00",
         "Status: Completed",
         "#28a745",
         "Size: 0.0 KB",
         "📄 View Report",
         false,
         false,
         {"📋 Copy File Path", "📂 Open File Location", "---", "🗑️ Delete Entry"}},
        {"Usb Scan",
         "2024-04-29 06:00",
         "Status: Completed",
         "#28a745",
         "Size: 0.0 KB",
         "📄 View Report",
         false,
         false,
         {"📋 Copy File Path", "📂 Open File Location", "---", "🗑️ Delete Entry"}},
    };
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& want = expected[i];
        SCOPED_TRACE(want.scan_type.toStdString());
        HistoryCard* card = cards[i];
        EXPECT_EQ(card->findChild<QLabel*>("scanType")->text(), want.scan_type);
        EXPECT_EQ(card->findChild<QLabel*>("date")->text(), want.date);
        const auto* status = card->findChild<QLabel*>("status");
        EXPECT_EQ(status->text(), want.status);
        // Style sheet colours reach the palette when the widget is polished, so this makes sure of
        // it before the colour is read.
        status->ensurePolished();
        EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(want.status_colour));
        EXPECT_EQ(card->findChild<QLabel*>("size")->text(), want.size);
        EXPECT_EQ(button(card, "viewButton")->text(), want.view_text);
        EXPECT_EQ(button(card, "viewButton")->isEnabled(), want.view_enabled);
        // A report that is there but would not be opened says why.
        EXPECT_EQ(button(card, "viewButton")->toolTip().isEmpty(), want.view_enabled || !card->item().report_exists);
        // The label is created for the missing report alone; the other cards do not have a hidden
        // one, so its mere presence is the check.
        EXPECT_EQ(card->findChild<QLabel*>("fileMissing") != nullptr, want.missing_label);
        EXPECT_EQ(button(card, "deleteButton")->text(), "🗑️ Delete");
        // The menu is made without a parent, so the unique_ptr owns it and frees it at the end of
        // the round.
        std::unique_ptr<QMenu> menu(page.history_context_menu(card->item(), nullptr));
        EXPECT_EQ(texts_of(*menu), want.menu);
    }
}

// HTML goes out as a file URL and other reports as a plain path. In the URL the space becomes %20
// and the # becomes %23, since a bare # would start a fragment and cut the file name short. The
// extension is matched by case: UPPER.HTML is passed on as a plain path like the text report.
TEST_F(HistoryPageTest, OpeningAReportUsesTheBrowserForHtmlAndTheDefaultApplicationOtherwise) {
    write_file(data_ / "reports" / "PEXLO_Scan #1.html", "<html>scan</html>");
    write_file(data_ / "reports" / "custom.txt", "custom");
    write_file(data_ / "reports" / "UPPER.HTML", "<html>upper</html>");
    write_history(
        ordered_json::array({entry("2024-05-03T08:00:00", "Full System Scan", "reports/PEXLO_Scan #1.html"),
                             entry("2024-05-02T08:00:00", "Disk Scan", "reports/custom.txt"),
                             entry("2024-05-01T08:00:00", "Fan Scan", "reports/UPPER.HTML")}));
    auto& page = open_page();
    for (const char* type : {"Full System Scan", "Disk Scan", "Fan Scan"})
        button(card_of(page, type), "viewButton")->click();

    // The expected targets are built from the canonical folder, so they still match when the
    // temporary folder is reached through a symbolic link.
    const auto reports = fs::canonical(data_ / "reports").string();
    EXPECT_THAT(host_->opened(), ElementsAre("file://" + reports + "/PEXLO_Scan%20%231.html",
                                             reports + "/custom.txt", reports + "/UPPER.HTML"));
    EXPECT_THAT(boxes_, IsEmpty());
}

// When the plain path is refused, the page writes an HTML copy of the text and opens that by URL.
// The input holds markup, quotes, an ampersand and the byte 0xFF, which is not valid UTF-8: the
// markup must come out escaped, and the stray byte is left out of the copy.
TEST_F(HistoryPageTest, ATextReportTheDefaultApplicationCannotOpenIsShownAsEscapedHtml) {
    write_file(data_ / "reports" / "custom.txt", "Result: <b>OK</b> & \"fine\"\nline two \xff\n");
    write_history(ordered_json::array({entry("2024-05-02T08:00:00", "Disk Scan", "reports/custom.txt")}));
    auto& page = open_page();
    // Refuses plain paths but accepts file URLs, so the first attempt with custom.txt fails and
    // the attempt with the HTML copy succeeds. opened() therefore holds one target although two
    // were tried.
    host_->refuse = [](const std::string& target) { return !target.starts_with("file://"); };
    const fs::path copies = data_ / "copies";
    fs::create_directories(copies);
    // Sends the copy to an empty folder of the test, so the one file found there later must be the
    // one the page wrote.
    page.html_copy_folder = QString::fromStdString(copies.string());

    button(card_of(page, "Disk Scan"), "viewButton")->click();

    ASSERT_EQ(host_->opened().size(), 1u);
    std::vector<fs::path> written(fs::directory_iterator(copies), fs::directory_iterator{});
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".html");
    EXPECT_EQ(host_->opened()[0], "file://" + fs::canonical(written[0]).string());
    const auto html = read(written[0]);
    EXPECT_THAT(html, HasSubstr("<title>Diagnosis Report - custom.txt</title>"));
    EXPECT_THAT(html, HasSubstr("Result: &lt;b&gt;OK&lt;/b&gt; &amp; &quot;fine&quot;\nline two \n"));
    EXPECT_THAT(html, Not(HasSubstr("<b>OK")));
}

// Calls the viewer directly, because a card for such an entry has its view button disabled and a
// click would not get this far. The four calls are an empty path, a vanished file, a file outside
// the data folder and a script inside the reports folder.
TEST_F(HistoryPageTest, TheViewerRefusesMissingFilesAndFilesThatAreNoReportOfOurs) {
    TempDir elsewhere;
    const auto outside = elsewhere.write("notes.txt", "not ours");
    write_file(data_ / "reports" / "tool.sh", "#!/bin/sh\n");
    auto& window = make_page_window();
    window.show_diagnosis_history();
    auto& page = *window.page<HistoryPage>();

    page.view_diagnosis_report("");
    page.view_diagnosis_report("reports/vanished.html");
    page.view_diagnosis_report(QString::fromStdString(outside.string()));
    page.view_diagnosis_report("reports/tool.sh");

    ASSERT_EQ(boxes_.size(), 4u);
    EXPECT_EQ(boxes_[0].title, "No Report");
    EXPECT_EQ(boxes_[0].text, "No report file is associated with this diagnostic entry.");
    EXPECT_EQ(boxes_[1].title, "File Not Found");
    EXPECT_EQ(boxes_[1].text,
              "The report file 'reports/vanished.html' was not found.\n\nThis may happen if the "
              "file was moved or deleted after the scan was completed.");
    EXPECT_EQ(boxes_[2].title, "Report Not Opened");
    EXPECT_EQ(boxes_[3].title, "Report Not Opened");
    // Checks the attempts and not just the successful openings: the refusal must come before the
    // host is asked at all.
    EXPECT_THAT(host_->attempted, IsEmpty());
}

// The entry stores a relative path, and the clipboard must receive it made absolute against the
// working directory, ready to paste into another program.
TEST_F(HistoryPageTest, CopyPathPutsTheAbsolutePathOnTheClipboard) {
    write_file(data_ / "reports" / "scan.html", "<html/>");
    write_history(
        ordered_json::array({entry("2024-05-03T08:00:00", "Full System Scan", "reports/scan.html")}));
    auto& page = open_page();
    std::unique_ptr<QMenu> menu(
        page.history_context_menu(card_of(page, "Full System Scan")->item(), nullptr));
    action_named(*menu, "📋 Copy File Path")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              (fs::current_path() / "reports" / "scan.html").string());
}

// On Linux the containing folder is opened, while on Windows explorer is started with the file
// selected. Both halves use the same history file and the same boxes_, so the box of the second
// half has index 1.
TEST_F(HistoryPageTest, ShowInFolderOpensTheFoldersFileManagerOrSelectsTheFileInExplorer) {
    write_file(data_ / "reports" / "scan.html", "<html/>");
    write_history(
        ordered_json::array({entry("2024-05-03T08:00:00", "Full System Scan", "reports/scan.html")}));
    {
        auto& page = open_page();
        std::unique_ptr<QMenu> menu(
            page.history_context_menu(card_of(page, "Full System Scan")->item(), nullptr));
        action_named(*menu, "📂 Open File Location")->trigger();
        EXPECT_THAT(host_->opened(), ElementsAre((fs::current_path() / "reports").string()));
        page.open_file_location("reports/vanished.html");
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].title, "File Not Found");
        EXPECT_EQ(boxes_[0].text, "The file 'reports/vanished.html' was not found.");
    }
    // The first window must go before the second is built. The reference to its page lives in the
    // block above, so it cannot be used after this line.
    window_.reset();
    os_ = "windows";
    auto& page = open_page();
    // Called directly with the stored relative path; the argument passed to explorer must
    // nevertheless be absolute.
    page.open_file_location("reports/scan.html");
    // The replay host has no explorer: the start fails and the user is told.
    const auto runs = host_->runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_THAT(runs[0].argv,
                ElementsAre("explorer", "/select,", (fs::current_path() / "reports" / "scan.html").string()));
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].title, "Error");
    EXPECT_THAT(boxes_[1].text.toStdString(), HasSubstr("Could not open file location: "));
}

// The history entry goes in all four cases, but the report file goes just for scan.html. The
// others are a file elsewhere, a link inside the reports folder that points elsewhere, and a file
// in the data folder beside the reports folder. For the link, both the link and its target must
// stay.
TEST_F(HistoryPageTest, DeletingAnEntryRemovesItsReportOnlyInsideTheReportsFolder) {
    TempDir elsewhere;
    const auto outside = elsewhere.write("precious.html", "keep me");
    fs::create_directories(data_ / "reports");
    fs::create_symlink(outside, data_ / "reports" / "link.html");
    write_file(data_ / "reports" / "scan.html", "<html/>");
    write_file(data_ / "mine.html", "data folder, not reports");
    write_history(ordered_json::array({entry("2024-05-04T08:00:00", "Full System Scan", "reports/scan.html"),
                                       entry("2024-05-03T08:00:00", "Disk Scan", outside.string()),
                                       entry("2024-05-02T08:00:00", "Fan Scan", "reports/link.html"),
                                       entry("2024-05-01T08:00:00", "USB Scan", "mine.html")}));
    auto& page = open_page();

    // A deletion takes two answers, one for the question and one for the notice that follows. Four
    // deletions make eight boxes: even indexes hold the questions, odd ones the notices.
    answers_ = {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Ok,
                QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Ok};
    for (const char* type : {"Full System Scan", "Disk Scan", "Fan Scan", "USB Scan"}) {
        button(card_of(page, type), "deleteButton")->click();
        // The deletion reloads the list, so wait for it before the next card is looked up; a card
        // found earlier could be gone.
        settle();
    }

    ASSERT_EQ(boxes_.size(), 8u);
    EXPECT_EQ(boxes_[0].title, "Delete Report");
    EXPECT_EQ(boxes_[0].text,
              "Delete 'scan.html'?\n\nThis removes the history entry and its report file.\nThis "
              "action cannot be undone.");
    EXPECT_EQ(boxes_[1].text, "'scan.html' and its history entry have been deleted.");
    // The notice names the entry alone when the file was kept, so the user is not told of a file
    // deletion that did not happen.
    EXPECT_EQ(boxes_[3].text, "The history entry for 'precious.html' has been deleted.");
    EXPECT_EQ(boxes_[5].text, "The history entry for 'link.html' has been deleted.");
    EXPECT_EQ(boxes_[7].text, "The history entry for 'mine.html' has been deleted.");
    EXPECT_FALSE(fs::exists(data_ / "reports" / "scan.html"));
    EXPECT_EQ(read(outside), "keep me");
    EXPECT_TRUE(fs::is_symlink(data_ / "reports" / "link.html"));
    EXPECT_TRUE(fs::exists(data_ / "mine.html"));
    EXPECT_EQ(stored_history(), ordered_json::array());
    EXPECT_THAT(page.cards(), IsEmpty());
    EXPECT_TRUE(page.no_history_label()->isVisible());
}

// Holding the queue makes the order visible. The record and the refresh are both requested while
// it is blocked, nothing may reach the disk yet, and after it opens the refresh must find the
// record. A refresh that overtook the record would show an empty page.
TEST_F(HistoryPageTest, RecordsAndRefreshesRunOffTheInterfaceThreadInTheOrderAsked) {
    auto& window = make_page_window();
    window.show();
    QueueGate gate;
    // Must come before the record is requested, otherwise the worker could write the file before
    // the check below.
    gate.hold(window.history_queue());
    window.create_diagnosis_log_entry("Disk Scan", {"disk"});
    window.show_diagnosis_history();  // its refresh waits behind the record
    EXPECT_FALSE(fs::exists(data_ / "diagnosis_logs" / "diagnosis_history.json"))
        << "the record returned before the history was written";
    gate.open();
    settle();
    auto* page = window.page<HistoryPage>();
    ASSERT_EQ(page->cards().size(), 1u);
    EXPECT_EQ(page->cards()[0]->item().scan_type, "Disk Scan");
}

// Uses the entry without a report, whose question names the scan type instead of a file and does
// not mention a report file. The second entry and its report show that nothing else is touched
// either.
TEST_F(HistoryPageTest, AnsweringNoToTheDeleteQuestionChangesNothing) {
    write_file(data_ / "reports" / "scan.html", "<html/>");
    write_history(
        ordered_json::array({entry("2024-05-04T08:00:00", "Fan Scan", nullptr),
                             entry("2024-05-03T08:00:00", "Full System Scan", "reports/scan.html")}));
    auto& page = open_page();
    const auto before = stored_history();
    answers_ = {QMessageBox::No};
    std::unique_ptr<QMenu> menu(page.history_context_menu(card_of(page, "Fan Scan")->item(), nullptr));
    action_named(*menu, "🗑️ Delete Entry")->trigger();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Delete 'Fan Scan'?\n\nThis removes the history entry.\nThis action cannot be undone.");
    EXPECT_EQ(stored_history(), before);
    EXPECT_TRUE(fs::exists(data_ / "reports" / "scan.html"));
    EXPECT_EQ(page.cards().size(), 2u);
}

// Goes through four exports in turn: no history, a cancelled chooser, a good path and a path in a
// folder that does not exist. The first must stop before the user is asked for a path.
TEST_F(HistoryPageTest, ExportWritesTheCsvWhereTheUserChoseAndSaysSo) {
    auto& window = make_page_window();
    QStringList asked;
    // Captured by reference, so setting it later changes what the chooser returns. Left empty it
    // means the user cancelled, which must add no message box.
    QString chosen;
    window.set_save_path_chooser([&](const QString& title, const QString& proposed, const QString& filter) {
        asked << title << proposed << filter;
        return chosen;
    });

    window.export_diagnosis_history();  // nothing recorded yet
    settle();
    EXPECT_THAT(asked, IsEmpty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "No Data");
    EXPECT_EQ(boxes_[0].text, "No diagnosis history found to export.");

    write_history(ordered_json::array({entry("2024-05-03T08:00:00", "Fan Scan", nullptr)}));
    window.export_diagnosis_history();  // cancelled
    settle();
    // One call of the chooser appends three strings, so a size of 3 also shows that the empty
    // export above did not ask.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], "Export Diagnosis History");
    EXPECT_THAT(asked[1].toStdString(),
                ::testing::MatchesRegex(".*diagnosis_history_[0-9]{8}_[0-9]{6}\\.csv"));
    EXPECT_EQ(asked[2], "CSV Files (*.csv);;All Files (*)");
    EXPECT_EQ(boxes_.size(), 1u);

    chosen = QString::fromStdString((data_ / "out.csv").string());
    window.show_diagnosis_history();
    window.page<HistoryPage>()->export_history_btn()->click();
    settle();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].title, "Export Complete");
    EXPECT_EQ(boxes_[1].text, "Diagnosis history exported to:\n" + chosen);
    // The file starts with the three bytes of the UTF-8 byte order mark and ends its lines with CR
    // LF. An entry without a report leaves the report column empty but keeps its commas, so the
    // columns stay aligned.
    EXPECT_EQ(read(data_ / "out.csv"),
              "\xEF\xBB\xBF"
              "Date,Time,Scan Type,Status,File Size,Report File,Report Exists\r\n"
              "2024-05-03,08:00:00,Fan Scan,Completed,0 KB,,No\r\n");

    chosen = QString::fromStdString((data_ / "no-such-folder" / "out.csv").string());
    window.export_diagnosis_history();
    settle();
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[2].title, "Export Error");
    EXPECT_THAT(boxes_[2].text.toStdString(), HasSubstr("Error exporting diagnosis history: "));
}

// Runs the three choices in one window. Cancel shows one box and the other two show a question and
// a notice, so the count goes 1, 3, 5.
TEST_F(HistoryPageTest, ClearAsksThreeWaysAndDoesWhatWasChosen) {
    TempDir elsewhere;
    const auto outside = elsewhere.write("precious.html", "keep me");
    write_file(data_ / "reports" / "scan.html", "<html/>");
    write_file(data_ / "reports" / "custom.txt", "text");
    const auto history =
        ordered_json::array({entry("2024-05-04T08:00:00", "Full System Scan", "reports/scan.html"),
                             entry("2024-05-03T08:00:00", "Disk Scan", outside.string())});
    write_history(history);
    auto& page = open_page();

    answers_ = {QStringLiteral("Cancel")};
    page.clear_history_btn()->click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Clear All History");
    EXPECT_EQ(boxes_[0].text,
              "What would you like to clear?\n\n• History Only: Remove history entries but keep "
              "report files\n• Everything: Remove history entries AND delete all report "
              "files\n\nThis action cannot be undone.");
    EXPECT_EQ(stored_history(), history);

    answers_ = {QStringLiteral("History Only"), QMessageBox::Ok};
    page.clear_history_btn()->click();
    settle();
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[2].title, "Success");
    EXPECT_EQ(boxes_[2].text, "All diagnosis history has been cleared. Report files have been preserved.");
    EXPECT_EQ(stored_history(), ordered_json::array());
    EXPECT_TRUE(fs::exists(data_ / "reports" / "scan.html"));
    EXPECT_THAT(page.cards(), IsEmpty());

    // History Only has emptied the file, so it is filled again for the last choice. The page is
    // not refreshed first, so clearing has to work from the disk and not from the cards.
    write_history(history);
    answers_ = {QStringLiteral("Everything"), QMessageBox::Ok};
    page.clear_history_btn()->click();
    settle();
    ASSERT_EQ(boxes_.size(), 5u);
    // The count of 2 is scan.html and custom.txt. custom.txt is named by no entry, so the reports
    // folder itself is emptied, whereas precious.html is named by an entry but lies outside and
    // stays.
    EXPECT_EQ(boxes_[4].text, "All diagnosis history cleared and 2 report files deleted.");
    EXPECT_FALSE(fs::exists(data_ / "reports" / "scan.html"));
    EXPECT_FALSE(fs::exists(data_ / "reports" / "custom.txt"));
    EXPECT_EQ(read(outside), "keep me");
    EXPECT_TRUE(page.no_history_label()->isVisible());
}

TEST_F(HistoryPageTest, TheClearQuestionDrawsEverythingRedAndHistoryOnlyBlue) {
    auto& window = make_page_window();
    std::map<QString, QColor> colours;
    // Replaces the scripted answers with a runner that shows the real box and samples its buttons,
    // because colours can be read from a box that is laid out and styled.
    window.set_message_box_runner([&](QMessageBox& box) {
        box.show();  // laid out, as the user sees it
        for (QAbstractButton* choice : box.buttons()) {
            // Left of the text, inside the rounded corners and the 4 px margin.
            colours[choice->text()] = drawn_colour(choice, {10, choice->height() / 2});
        }
        box.hide();
        // Answers as Cancel, so the question has no effect beyond the colours collected.
        return static_cast<int>(QMessageBox::Cancel);
    });
    window.clear_diagnosis_history();
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours["Everything"], QColor("#dc3545"));
    EXPECT_EQ(colours["History Only"], QColor(BLUE));
    EXPECT_EQ(colours["Cancel"], QColor("#6c757d"));
}

// Builds the records with the functions the runs themselves use, so a producer that changes its
// scan type without the icon lookup following makes this fail.
TEST_F(HistoryPageTest, EachProducersScanTypeGetsItsIcon) {
    // Recorded as the runs record them, with what each should show beside it.
    std::vector<std::pair<std::string, std::string>> expected;
    // Stores a run and notes its icon in one step, so the two lists cannot drift apart. The scan
    // type is taken from the finished record, not written out again.
    const auto record = [&](const runs::RunRecord& made, std::string_view icon) {
        runs::record_run(made);
        expected.emplace_back(made.scan_type, std::string(icon));
    };
    for (const auto& pill : components::pills())
        record(runs::component_record(std::string(pill.key), {}), components::find_component_by_key(pill.key)->icon);
    record(runs::custom_scan_record({"disk", "wifi"}, {}), "\u2699\uFE0F");
    record(runs::custom_scan_record({"battery"}, {}), "\u2699\uFE0F");
    record(runs::comprehensive_scan_record({}), "\U0001F527");
    runs::ScanRunResult full_scan;
    full_scan.success = true;
    record(runs::full_scan_record(full_scan), "\U0001F50D");
    for (const auto& scenario : app::SCENARIOS) {
        runs::ScenarioRunResult result;
        result.scenario_type = std::string(scenario.key);
        result.scenario_name = std::string(scenario.name);
        record(runs::scenario_record(result), scenario.icon);
    }
    record(runs::update_scan_record({}, std::nullopt), "\U0001F504");

    auto& page = open_page();
    while (page.cards().size() < page.items().size()) page.load_more_cards();
    // Equal counts show that no record was merged as a duplicate. The page builds cards in
    // batches, so the remaining batches are loaded first.
    ASSERT_EQ(page.cards().size(), expected.size());
    for (const auto& [scan_type, icon] : expected) {
        SCOPED_TRACE(scan_type);
        HistoryCard* card = card_of(page, scan_type);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->findChild<QLabel*>("cardIcon")->text().toStdString(), icon);
    }
}

// An open menu takes the mouse, so the card may get no leave event when the cursor ends up
// elsewhere. The hover look must therefore be settled when the menu closes, from where the cursor
// is then.
TEST_F(HistoryPageTest, ACardsHoverLookEndsWhenItsMenuClosesElsewhere) {
    write_history(ordered_json::array({entry("2024-05-04T08:00:00", "Fan Scan", nullptr),
                                       entry("2024-05-03T08:00:00", "Disk Scan", nullptr)}));
    auto& page = open_page();
    HistoryCard* card = card_of(page, "Fan Scan");
    ASSERT_NE(card, nullptr);
    // Six pixels below the top edge, in the middle: a spot showing the card's background, which is
    // what the hover look changes.
    const QPoint inside(card->width() / 2, 6);
    const QColor resting = drawn_colour(card, inside);

    const QPoint on_card = card->mapToGlobal(QPoint(card->width() / 2, card->height() / 2));
    // Both steps are needed: the event switches the hover look on, and the cursor position is what
    // counts later, when the menu closes.
    QCursor::setPos(on_card);
    QEnterEvent enter(QPointF(card->width() / 2.0, card->height() / 2.0), QPointF(on_card), QPointF(on_card));
    QCoreApplication::sendEvent(card, &enter);
    ASSERT_TRUE(card->hovered());
    EXPECT_NE(drawn_colour(card, inside), resting);

    // The order matters. Closing over the card leaves it hovered, which is the state the second
    // round starts from; the other way round the second round would begin with a resting card.
    for (const bool cursor_stays : {true, false}) {
        SCOPED_TRACE(cursor_stays ? "closed over the card" : "closed elsewhere");
        page.show_history_context_menu(card, card->item(), on_card);
        auto* menu = card->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        // The menu has the mouse now; the cursor goes where the user clicks to close it.
        if (!cursor_stays) QCursor::setPos(window_->mapToGlobal(QPoint(5, 5)));
        menu->close();
        settle();
        // The flag and the painted colour are checked separately, since the flag could change
        // without a repaint.
        EXPECT_EQ(card->hovered(), cursor_stays);
        EXPECT_EQ(drawn_colour(card, inside) == resting, !cursor_stays);
    }
}

// Leaving the page and coming back must reload just as the refresh button does, because the file
// can change while another page is shown.
TEST_F(HistoryPageTest, EverySwitchToThePageAndRefreshReloadTheList) {
    auto& page = open_page();
    EXPECT_THAT(page.cards(), IsEmpty());
    write_history(ordered_json::array({entry("2024-05-03T08:00:00", "Fan Scan", nullptr)}));
    window_->show_system_diagnosis();
    window_->show_diagnosis_history();
    settle();
    EXPECT_EQ(page.cards().size(), 1u);

    // The first two entries differ by half a second, 08:00:00 and 08:00:00.5, and count as the
    // same second.
    write_history(ordered_json::array({entry("2024-05-04T08:00:00", "USB Scan", nullptr),
                                       entry("2024-05-04T08:00:00.5", "USB Scan", nullptr),
                                       entry("2024-05-03T08:00:00", "Fan Scan", nullptr)}));
    page.refresh_history_btn()->click();
    settle();
    // The duplicate (same type, same second, no report) is cleaned before the list is built.
    ASSERT_EQ(page.cards().size(), 2u);
    // The clean-up is saved too: the file went from three entries to two.
    EXPECT_EQ(stored_history().size(), 2u);
}

// Keeping an unchanged card means keeping the same object, so pointers are compared. A QPointer
// turns null when its object is destroyed, which lets the test ask about an old card without
// touching freed memory.
TEST_F(HistoryPageTest, ARefreshKeepsTheCardsOfUnchangedEntriesAndRebuildsTheOthers) {
    write_file(data_ / "reports" / "kept.html", "<html/>");
    write_file(data_ / "reports" / "changing.html", "<html/>");
    const auto kept = entry("2024-05-02T08:00:00", "Fan Scan", "reports/kept.html");
    const auto changing = entry("2024-05-01T08:00:00", "Disk Scan", "reports/changing.html");
    write_history(ordered_json::array({kept, changing}));
    auto& page = open_page();
    const QPointer<HistoryCard> kept_card = card_of(page, "Fan Scan");

    // changed_entry makes the change on disk where there is one and returns the entry to store. It
    // runs twice in a round, so it must be repeatable: writing the same file again or removing an
    // absent one does no harm.
    struct Change {
        const char* what;
        std::function<ordered_json()> changed_entry;
        QString status, size, view_text;
    };
    const Change changes[] = {
        {"status", [&] { return entry("2024-05-01T08:00:00", "Disk Scan", "reports/changing.html", "Failed"); },
         "Status: Failed", "Size: 0.0 KB", "🌐 View in Browser"},
        {"size",
         [&] {
             // 4096 bytes divided by 1024 give the expected 4.0 KB. The entry itself is back to
             // its first form here, so the size comes from the file and not from the history.
             write_file(data_ / "reports" / "changing.html", std::string(4096, 'x'));
             return changing;
         },
         "Status: Completed", "Size: 4.0 KB", "🌐 View in Browser"},
        {"report deleted",
         [&] {
             // With the file gone the card falls back to the stored size, which is 0 in this
             // entry, hence "0 KB" without a decimal.
             fs::remove(data_ / "reports" / "changing.html");
             return changing;
         },
         "Status: Completed", "Size: 0 KB", "📄 File Missing"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The card left by the previous round, so a change is measured against that and not
        // against the first state.
        const QPointer<HistoryCard> before = card_of(page, "Disk Scan");
        write_history(ordered_json::array({entry("2024-05-03T08:00:00", "USB Scan", nullptr), kept,
                                           change.changed_entry()}));
        page.refresh_history_btn()->click();
        settle();
        const auto cards = page.cards();
        ASSERT_EQ(cards.size(), 3u);
        EXPECT_EQ(cards[0]->item().scan_type, "USB Scan") << "a new entry on top";
        EXPECT_EQ(cards[1], kept_card.data()) << "the unchanged entry keeps its card";
        EXPECT_TRUE(before.isNull()) << "the changed entry's old card is gone";
        HistoryCard* rebuilt = cards[2];
        EXPECT_EQ(rebuilt->findChild<QLabel*>(QStringLiteral("status"))->text(), change.status);
        EXPECT_EQ(rebuilt->findChild<QLabel*>(QStringLiteral("size"))->text(), change.size);
        EXPECT_EQ(button(rebuilt, "viewButton")->text(), change.view_text);
        // The next round starts from the two entries again.
        write_history(ordered_json::array({kept, change.changed_entry()}));
        // Takes the USB entry away again, so it is new once more in the next round. The kept card
        // has to survive this refresh as well.
        page.refresh_history_btn()->click();
        settle();
    }
    EXPECT_EQ(card_of(page, "Fan Scan"), kept_card.data());
}

// The page holds all 60 entries at once but builds cards in batches, which keeps a long history
// quick to open. The window has a fixed size so that the first batch does not depend on the
// display.
TEST_F(HistoryPageTest, ALongHistoryShowsItsFirstCardsAtOnceAndTheOthersWhenScrolledTo) {
    auto list = ordered_json::array();
    for (int i = 0; i < 60; ++i)
        list.push_back(entry(fmt_day(i), "Fan Scan", "reports/scan_" + std::to_string(i) + ".html"));
    write_history(list);
    auto& window = make_page_window();
    window.resize(1360, 840);
    window.show();
    window.show_diagnosis_history();
    settle();
    auto& page = *window.page<HistoryPage>();
    ASSERT_EQ(page.items().size(), 60u);
    EXPECT_EQ(page.cards().size(), HistoryPage::CARDS_PER_BATCH);
    EXPECT_EQ(page.cards().front()->item().timestamp, fmt_day(0)) << "newest first";

    auto* bar = page.findChild<QScrollArea*>()->verticalScrollBar();
    // Scrolling to the end asks for the next batch, and the new cards then make the range longer.
    // The wait lets the layout catch up so that the maximum moves; twenty rounds bound the loop if
    // no more cards arrive.
    for (int round = 0; round < 20 && page.cards().size() < 60; ++round) {
        QTest::qWait(20);
        bar->setValue(bar->maximum());
    }
    const auto cards = page.cards();
    ASSERT_EQ(cards.size(), 60u);
    for (std::size_t i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i]->item().timestamp, fmt_day(static_cast<int>(i)));
    QVBoxLayout* layout = page.history_container_layout();
    // New cards must go in before the stretch. Appended after it, they would be pushed away from
    // the earlier ones by the empty space.
    EXPECT_NE(layout->itemAt(layout->count() - 1)->spacerItem(), nullptr) << "the closing stretch stays last";
}

// The page as a user sees it with a few diagnoses, the newest a custom scan of every component: its
// title is shortened and every card keeps View and Delete in sight. With PEXLO_HISTORY_SCREENSHOT set,
// the picture is written there (docs/history-page.png is made this way).
TEST_F(HistoryPageTest, RendersTheCardsAt1360x840WithTheButtonsOfALongTitleInSight) {
    // Also used below as the key to find the card, which works because the card's item keeps the
    // full name while its label shows the shortened one.
    const std::string long_title = every_pill_scan_name();
    // The content is filler; just the length matters, so that the cards show believable sizes such
    // as 41 KB. The battery report is left out on purpose: its card shows a missing file with the
    // stored 9830 bytes, about 9.6 KB.
    write_file(data_ / "reports" / "custom_component_scan_20250306_081200_114.html", std::string(41 * 1024, 'x'));
    write_file(data_ / "reports" / "PEXLO_Comprehensive_Scan_20250305_101500.html",
               std::string(183 * 1024, 'x'));
    write_file(data_ / "reports" / "scenario_slow_boot_20250303_090500_020.html", std::string(24 * 1024, 'x'));
    write_file(data_ / "reports" / "update_scan_20250301_110000_300.html", std::string(12 * 1024, 'x'));
    write_history(ordered_json::array(
        {entry("2025-03-06T08:12:00", long_title, "reports/custom_component_scan_20250306_081200_114.html"),
         entry("2025-03-05T10:15:00.412000", "Full System Scan",
               "reports/PEXLO_Comprehensive_Scan_20250305_101500.html"),
         entry("2025-03-04T16:22:00", "Wifi Scan", nullptr, "Failed"),
         entry("2025-03-03T09:05:00", std::string(app::find_scenario("slow_boot")->name),
               "reports/scenario_slow_boot_20250303_090500_020.html"),
         entry("2025-03-02T14:40:00", "Battery Scan", "reports/component_battery_20250302_144000_512.html",
               "Completed", 9830),
         entry("2025-03-01T11:00:00", "System Update Scan", "reports/update_scan_20250301_110000_300.html")}));
    // Has to be set before the window is made, as the window is built from this profile.
    profile_extras_ = {{"executable", QCoreApplication::applicationFilePath().toStdString()}};  // the logo
    auto& window = make_page_window();
    window.resize(1360, 840);
    window.show();
    window.show_diagnosis_history();
    settle();
    QTest::qWait(50);
    // Taken before the checks, so the picture shows the page as it first appears.
    const QPixmap shot = window.grab();
    auto& page = *window.page<HistoryPage>();
    ASSERT_EQ(page.cards().size(), 6u);

    QWidget* viewport = page.findChild<QScrollArea*>()->viewport();
    const QRect visible = viewport->rect();
    for (HistoryCard* card : page.cards()) {
        SCOPED_TRACE(card->item().scan_type);
        for (const char* name : {"viewButton", "deleteButton"}) {
            QPushButton* pressed = button(card, name);
            // The button's place is converted to viewport coordinates, because a position inside
            // its own card would not show whether the button is scrolled or pushed out of sight.
            const QRect at(pressed->mapTo(viewport, QPoint(0, 0)), pressed->size());
            EXPECT_GE(at.left(), visible.left()) << name;
            EXPECT_LE(at.right(), visible.right()) << name;
        }
        EXPECT_LE(card->width(), visible.width());
    }
    // The window shows the whole page: no card pushed it wider than the window.
    EXPECT_LE(page.width(), window.content_container()->width());
    // The label is found as a QLabel and cast to reach elided(), so the card must create its title
    // as an ElidedLabel. A shortened title ends with the ellipsis U+2026 and carries the full name
    // in its tool tip; a title that fits has no tool tip.
    const auto* title = static_cast<ElidedLabel*>(card_of(page, long_title)->findChild<QLabel*>("scanType"));
    EXPECT_TRUE(title->elided());
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    EXPECT_EQ(title->toolTip().toStdString(), long_title);
    const auto* short_title =
        static_cast<ElidedLabel*>(card_of(page, "Full System Scan")->findChild<QLabel*>("scanType"));
    EXPECT_FALSE(short_title->elided());
    EXPECT_TRUE(short_title->toolTip().isEmpty());
    if (const char* target = std::getenv("PEXLO_HISTORY_SCREENSHOT")) {
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(target), "PNG"));
    }
}

// A scan data document of the recorded notebook at a time, with the Wi-Fi driver at a version.
std::string notebook_scan(const char* created, const char* wifi_driver, const char* kind = "full_scan") {
    // Starts from one recorded document and changes three values, so two scans made here differ
    // just in time, kind and driver version. The Wi-Fi driver must stay the first one in the
    // fixture's list, since it is addressed by index 0.
    std::ifstream in(std::string(PEXLO_FIXTURES_DIR) + "/scan_documents/notebook.json", std::ios::binary);
    auto document = ordered_json::parse(in);
    document["created"] = created;
    document["kind"] = kind;
    document["inventory"]["drivers"][0]["version"] = wifi_driver;
    return document.dump();
}

// A scan has data when a .json file with the report's name lies beside it, as feb.json does for
// feb.html. Of four entries two remain: disk.json is of the kind "component" and has no partner,
// and old.html has no data file.
TEST_F(HistoryPageTest, CompareOffersEntriesOfOneKindWithDataAndOpensTheirComparisonInTheBrowser) {
    write_file(data_ / "reports" / "feb.html", "<html/>");
    write_file(data_ / "reports" / "feb.json", notebook_scan("2027-02-01T10:00:00Z", "22.190.0.4"));
    write_file(data_ / "reports" / "disk.html", "<html/>");
    write_file(data_ / "reports" / "disk.json", notebook_scan("2027-01-20T10:00:00Z", "1", "component"));
    write_file(data_ / "reports" / "jan.html", "<html/>");
    write_file(data_ / "reports" / "jan.json", notebook_scan("2027-01-02T10:00:00Z", "22.80.0.4"));
    write_file(data_ / "reports" / "old.html", "<html/>");  // from before data files
    write_history(ordered_json::array({entry("2027-02-01T10:00:00", "Full System Scan", "reports/feb.html"),
                                       entry("2027-01-20T10:00:00", "Disk Scan", "reports/disk.html"),
                                       entry("2027-01-02T10:00:00", "Full System Scan", "reports/jan.html"),
                                       entry("2026-12-01T10:00:00", "Full System Scan", "reports/old.html")}));
    auto& page = open_page();
    const fs::path copies = data_ / "copies";
    fs::create_directories(copies);
    page.html_copy_folder = QString::fromStdString(copies.string());

    QStringList offered_first, offered_second;
    // Stands in for running the dialog: it notes what both boxes offer and accepts without
    // choosing, so the comparison below is that of the preselected pair. It must be set before the
    // button is clicked.
    page.dialog_runner = [&](QDialog& shown) {
        auto& dialog = static_cast<CompareDialog&>(shown);
        for (int i = 0; i < dialog.first_box()->count(); ++i) offered_first << dialog.first_box()->itemText(i);
        for (int i = 0; i < dialog.second_box()->count(); ++i) offered_second << dialog.second_box()->itemText(i);
        return static_cast<int>(QDialog::Accepted);
    };
    page.compare_history_btn()->click();
    settle();

    // The only disk scan with data has nothing of its kind to be compared with; the old scan has no data.
    ASSERT_EQ(offered_first.size(), 2);
    EXPECT_TRUE(offered_first[0].startsWith("Full System Scan")) << offered_first[0].toStdString();
    // The second box holds one entry because the scan picked in the first is not offered against
    // itself.
    EXPECT_EQ(offered_second.size(), 1);
    EXPECT_THAT(boxes_, IsEmpty());
    std::vector<fs::path> written(fs::directory_iterator(copies), fs::directory_iterator{});
    ASSERT_EQ(written.size(), 1u);
    EXPECT_THAT(host_->opened(), ElementsAre("file://" + fs::canonical(written[0]).string()));
    const auto html = read(written[0]);
    EXPECT_THAT(html, HasSubstr("Changes since 2027-01-02 10:00 UTC"));
    EXPECT_THAT(html, HasSubstr("Example Wireless AX210: 22.80.0.4 → 22.190.0.4"));
    EXPECT_THAT(html, HasSubstr("<svg"));
}

// One of the two scans has a data file, and a comparison needs two, so a message takes the place
// of the dialog. The second half then gives the other scan a data file that is not valid JSON.
TEST_F(HistoryPageTest, CompareSaysWhenThereIsNothingToCompareOrTheDataCannotBeRead) {
    write_file(data_ / "reports" / "scan.html", "<html/>");
    write_file(data_ / "reports" / "scan.json", notebook_scan("2027-02-01T10:00:00Z", "1"));
    write_file(data_ / "reports" / "old.html", "<html/>");
    write_history(ordered_json::array({entry("2027-02-01T10:00:00", "Full System Scan", "reports/scan.html"),
                                       entry("2027-01-02T10:00:00", "Full System Scan", "reports/old.html")}));
    auto& page = open_page();
    // Fails the test if it is called at all; the return value is there just to satisfy the
    // signature.
    page.dialog_runner = [](QDialog&) {
        ADD_FAILURE() << "no dialog without two scans to choose";
        return static_cast<int>(QDialog::Rejected);
    };
    page.compare_history_btn()->click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Nothing to Compare");

    // Only a card with data offers the comparison.
    std::unique_ptr<QMenu> with_data(page.history_context_menu(page.items()[0], nullptr));
    std::unique_ptr<QMenu> without(page.history_context_menu(page.items()[1], nullptr));
    EXPECT_NE(action_named(*with_data, "⇄ Compare with Another Scan…"), nullptr);
    EXPECT_EQ(action_named(*without, "⇄ Compare with Another Scan…"), nullptr);

    write_file(data_ / "reports" / "old.json", "{ broken");
    // Called directly with the items loaded earlier, skipping the choice, so the broken file is
    // met when the comparison reads it. The message has to name that file, and nothing may be
    // opened.
    page.compare_entries(page.items()[0], page.items()[1]);
    settle();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].title, "Comparison Not Shown");
    EXPECT_THAT(boxes_[1].text.toStdString(), HasSubstr("old.json cannot be read"));
    EXPECT_THAT(host_->opened(), IsEmpty());
}

}  // namespace
}  // namespace pexlo::ui::testing
