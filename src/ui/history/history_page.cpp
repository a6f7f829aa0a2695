// The Diagnosis History page.
#include "ui/history/history_page.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>

#include "changes/stored_scans.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"
#include "runs/reports.h"
#include "ui/history/compare_dialog.h"
#include "ui/history/history_cards.h"
#include "ui/window/emoji.h"
#include "ui/window/flow_row.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

namespace fs = std::filesystem;
using history::HistoryListItem;
using platform::say;

namespace {

// Shows the stored diagnosis entries as cards and lets the user open, locate, compare and delete
// them. Slow work leaves the interface thread: history reads, deletions and comparisons go to the
// owner's history queue, system handlers to its openings, and the results come back to callbacks
// here. A refresh replaces the item list, keeps cards whose key still matches and builds further
// ones in batches as the user scrolls. The item list, the count of items built and the spare cards
// belong together and change in show_history_items and load_more_cards. A deletion notes where the
// focus should go before starting its refresh.
QString from_utf8(const std::string& text) {
    return QString::fromStdString(text);
}

std::string to_utf8(const QString& text) {
    return text.toStdString();
}

fs::path path_of(const QString& text) {
    return platform::path_from_utf8(to_utf8(text));
}

// The path is tidied as text alone, without following links on the disk: "a/../b.html" seen from
// /data becomes "/data/b.html". When it cannot be made absolute it comes back as given, so the
// result may still be relative.
QString absolute_text(const QString& path) {
    std::error_code ec;
    const auto absolute = fs::absolute(path_of(path), ec);
    return from_utf8(platform::path_to_utf8(ec ? path_of(path) : absolute.lexically_normal()));
}

// The browser's address of a local file. Characters such as '#' or '%' in a folder name are encoded, so
// that the browser opens this very file.
QString file_url(const QString& absolute_path) {
    QString path = absolute_path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // For a path "/data/a#b/r.html" the address carries "/data/a%23b/r.html"; left plain, the '#'
    // would start the fragment and cut the path short.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QString header_button_style(const char* background, const char* hover) {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: none; padding: 8px 16px; border-radius: "
               "6px; font-weight: 600; font-size: 12px; }"
               "QPushButton:hover { background: %2; }")
        .arg(QLatin1String(background), QLatin1String(hover));
}

// The report's scan data is stored beside it (one look at the disk).
bool has_scan_data(const HistoryListItem& item) {
    // The entry's own flags are asked first, so that the disk is touched only for a report that
    // existed at the last refresh, and the path is dereferenced only when there is one. An error
    // from the disk counts as no data, not as an exception.
    if (!item.has_report_path() || !item.report_exists) return false;
    std::error_code ec;
    return fs::is_regular_file(platform::path_from_utf8(changes::data_path_of(*item.report_file)), ec);
}

}  // namespace

void show_notice(VorquilUi& window, const history::Notice& notice) {
    // The fallback: a notice that is neither a warning nor critical is shown as information.
    QMessageBox::Icon icon = QMessageBox::Information;
    if (notice.kind == history::Notice::Kind::Warning) icon = QMessageBox::Warning;
    if (notice.kind == history::Notice::Kind::Critical) icon = QMessageBox::Critical;
    window.exec_message_box(
        window.create_styled_message_box(icon, from_utf8(notice.title), from_utf8(notice.text)));
}

HistoryPage::HistoryPage(VorquilUi& owner) : Page(owner) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 28, 20, 36);
    column->setSpacing(24);

    // The buttons go under the title, on as many lines as they need, when the window is narrow.
    auto* header = new FlowRowLayout(32, 10);
    auto* title = new QLabel(QStringLiteral("Diagnosis History"));
    title->setFont(QFont(UI_FONT, 20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #1f2430;"));
    header->set_lead(title, FlowRowLayout::Beside::AtEnd);
    refresh_history_btn_ = new EmojiButton(QStringLiteral("🔄 Refresh"));
    refresh_history_btn_->setStyleSheet(header_button_style(BLUE, BLUE_HOVER));
    compare_history_btn_ = new EmojiButton(QStringLiteral("⇄ Compare Scans"));
    compare_history_btn_->setStyleSheet(header_button_style("#6f42c1", "#5a32a3"));
    export_history_btn_ = new EmojiButton(QStringLiteral("📊 Export History"));
    export_history_btn_->setStyleSheet(header_button_style("#28a745", "#218838"));
    clear_history_btn_ = new EmojiButton(QStringLiteral("🗑️ Clear All"));
    clear_history_btn_->setStyleSheet(header_button_style("#dc3545", "#c82333"));
    refresh_history_btn_->setAccessibleName(QStringLiteral("Refresh history"));
    compare_history_btn_->setAccessibleName(QStringLiteral("Compare two scans"));
    export_history_btn_->setAccessibleName(QStringLiteral("Export history"));
    clear_history_btn_->setAccessibleName(QStringLiteral("Clear all history"));
    for (QPushButton* button : {refresh_history_btn_, compare_history_btn_, export_history_btn_, clear_history_btn_}) {
        button->setCursor(Qt::PointingHandCursor);
        // A mouse click on a header button does not take the keyboard focus away from a card.
        button->setFocusPolicy(Qt::TabFocus);
        header->addWidget(button);
    }
    connect(refresh_history_btn_, &QPushButton::clicked, this, [this] { load_diagnosis_history(); });
    connect(compare_history_btn_, &QPushButton::clicked, this, [this] { open_compare_dialog(); });
    // The constructor's parameter hides the member function owner(), hence the explicit this->
    // here and below.
    connect(export_history_btn_, &QPushButton::clicked, this,
            [this] { this->owner().export_diagnosis_history(); });
    connect(clear_history_btn_, &QPushButton::clicked, this,
            [this] { this->owner().clear_diagnosis_history(); });
    column->addLayout(header);

    auto* description =
        new QLabel(QStringLiteral("View and manage your previous diagnostic scans and reports."));
    description->setStyleSheet(QStringLiteral("color: #666; font-size: 13px;"));
    column->addWidget(description);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards take the keyboard focus and the list scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; border: none; }"
        "QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { width: 8px; background: #f3f6f8; border-radius: 4px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #c2e0ff; min-height: 24px; border-radius: 4px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; width: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("historyList"));
    // One style sheet for every card: a sheet per widget would be parsed and applied once per widget,
    // which makes a list of 500 cards take seconds.
    list->setStyleSheet(history_cards::card_style_sheet());
    list_ = list;
    history_container_layout_ = new QVBoxLayout(list);
    history_container_layout_->setContentsMargins(0, 0, 0, 0);
    history_container_layout_->setSpacing(16);
    no_history_label_ =
        new QLabel(QStringLiteral("No diagnostic history found. Run a scan to create your first report."));
    no_history_label_->setAlignment(Qt::AlignCenter);
    no_history_label_->setWordWrap(true);
    no_history_label_->setStyleSheet(QStringLiteral(
        "QLabel { color: #666; font-size: 14px; font-style: italic; padding: 40px; background: white;"
        " border-radius: 8px; border: 2px dashed #e0e0e0; }"));
    // The label stays the first entry of this layout for good: rebuilds skip it and only show or
    // hide it. Cards follow it, and a stretch closes the list.
    history_container_layout_->addWidget(no_history_label_);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    // More cards are built as the user scrolls towards the end of those built so far.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Starts 400 pixels before the end: with a maximum of 2000, from 1600 on. A new batch
        // makes the range longer, so the next one waits until the user nears the new end. With a
        // maximum below 400, each change of value counts. Once everything is built the call
        // returns at once.
        const auto* bar = qobject_cast<QScrollBar*>(sender());
        if (bar != nullptr && value >= bar->maximum() - 400) load_more_cards();
    });
}

// Walks the layout, so the order is that on the screen and an index here is a card's position in
// the list. The label and the stretch are skipped by the cast. Items whose cards are not built yet
// are missing.
std::vector<HistoryCard*> HistoryPage::cards() const {
    std::vector<HistoryCard*> found;
    for (int i = 0; i < history_container_layout_->count(); ++i) {
        if (auto* card = qobject_cast<HistoryCard*>(history_container_layout_->itemAt(i)->widget()))
            found.push_back(card);
    }
    return found;
}

void HistoryPage::load_diagnosis_history() {
    // Numbers the request, so that only the latest one's answer is shown. If requests 4 and 5 are
    // both under way, the answer to 4 finds the counter at 5 and is dropped.
    const auto generation = ++refresh_generation_;
    ++refreshing_;
    using Items = std::vector<HistoryListItem>;
    owner().history_queue().post<Items>([] { return history::refresh_diagnosis_history(); }, this,
                                        [this, generation](Items items) {
                                            // Counted down before the check for a newer request:
                                            // an answer that is dropped has arrived all the same,
                                            // and the count would otherwise never return to where
                                            // it was.
                                            --refreshing_;
                                            // A newer refresh follows.
                                            if (generation != refresh_generation_) return;
                                            show_history_items(std::move(items));
                                        });
}


void HistoryPage::show_history_items(std::vector<history::HistoryListItem> items) {
    // A refresh mostly lists what the last one did: its cards are kept for the items they show, so that
    // the interface thread builds, lays out and polishes only the cards of new entries.
    spare_cards_.clear();
    // Must come before the loop below, because cards() reads the very layout that it empties.
    for (HistoryCard* card : cards()) spare_cards_.emplace(history_cards::card_key(card->item()), card);
    // Runs backwards, since taking an entry out moves the later ones down by one and a forward
    // loop would skip some.
    for (int i = history_container_layout_->count() - 1; i >= 0; --i) {
        QLayoutItem* entry = history_container_layout_->itemAt(i);
        if (entry->widget() == no_history_label_) continue;
        // Deletes the layout's entry and not the widget: a card stays a child of the list, to be
        // picked up again through spare_cards_. The old stretch goes for good.
        delete history_container_layout_->takeAt(i);
    }

    items_ = std::move(items);
    built_ = 0;
    no_history_label_->setVisible(items_.empty());
    // The stretch has to be in place before load_more_cards(), which inserts in front of the
    // layout's last entry. It also keeps a short list at the top.
    history_container_layout_->addStretch();
    load_more_cards();

    // The cards left over go later: the rebuild may run from a click on one of their own buttons.
    for (auto& [key, card] : spare_cards_) {
        if (!card) continue;
        // Hidden at once, because deleteLater() acts only when control is back in the event loop.
        // Until then the card would still be visible without a place in the layout.
        card->hide();
        card->deleteLater();
    }
    // Only the batch built above could draw on the spares. Batches added later by scrolling find
    // none and create their cards.
    spare_cards_.clear();
    // The wish is emptied as it is read, so that it serves one rebuild and a later refresh does
    // not move the focus again.
    if (const auto wanted = std::exchange(focus_after_rebuild_, std::nullopt)) restore_focus(*wanted);
}

// The keys come in order of preference, so the outer loop runs over them: the first key found
// among the cards wins, wherever its card stands in the list. When none is found the old position
// decides, and an empty list leaves the focus to the page itself.
void HistoryPage::restore_focus(const FocusAfterRebuild& wanted) {
    const auto shown = cards();
    for (const std::string& key : wanted.keys) {
        for (HistoryCard* card : shown) {
            if (history_cards::card_key(card->item()) == key) return focus_in_sight(card);
        }
    }
    // The position is limited to the cards there are: index 4 with three cards gives card 2. The
    // check for an empty list comes first because size() - 1 on an unsigned zero would wrap to a
    // huge number.
    if (!shown.empty()) return focus_in_sight(shown[std::min(wanted.index, shown.size() - 1)]);
    setFocus(Qt::OtherFocusReason);
}

void HistoryPage::load_more_cards() {
    if (built_ >= items_.size()) return;
    // Cuts the last batch short: if a batch were 50, then 480 built of 500 items would give an end
    // of 500, not 530.
    const auto end = std::min(items_.size(), built_ + CARDS_PER_BATCH);
    std::vector<HistoryCard*> batch;
    bool any_new = false;
    for (auto index = built_; index < end; ++index) {
        // A spare is erased as soon as it is used, so that two entries with equal keys cannot end
        // up with the same card. The second one gets another spare or a new card.
        const auto spare = spare_cards_.find(history_cards::card_key(items_[index]));
        if (spare != spare_cards_.end() && spare->second) {
            batch.push_back(spare->second.data());
            spare_cards_.erase(spare);
        } else {
            batch.push_back(create_history_card(items_[index]));
            any_new = true;
        }
    }
    // New cards are built while the list is hidden, so that they are laid out and polished once, not once
    // per added card.
    const bool shown = list_->isVisible();
    // Hiding the list takes the keyboard focus from the card that has it; it goes back afterwards.
    QWidget* const now = QApplication::focusWidget();
    // Remembered only when the focus is inside the list, as hiding the list does not touch a focus
    // elsewhere. The guarded pointer turns null if that widget is destroyed in the meantime.
    const QPointer<QWidget> focused = list_->isAncestorOf(now) ? now : nullptr;
    // A batch made up of kept cards alone needs no hiding, which spares the list the flicker and
    // the focus its detour.
    if (any_new) list_->hide();
    // This is the index of the stretch, which moves on with each insertion. With the label, 20
    // cards and the stretch the count is 22, so the first new card goes in at 21. It relies on the
    // stretch being the last entry.
    int position = history_container_layout_->count() - 1;  // before the closing stretch
    for (HistoryCard* card : batch) history_container_layout_->insertWidget(position++, card);
    built_ = end;
    if (any_new && shown) list_->show();
    if (any_new && shown && focused) focused->setFocus(Qt::OtherFocusReason);
}

// Builds the menu from the entry's flags. A report that exists but is not openable still offers
// its path and its folder, only not the viewer; deleting is offered for each entry. The actions
// capture copies, so they do not depend on the item passed in. The caller shows the menu and
// decides how long it lives.
QMenu* HistoryPage::history_context_menu(const HistoryListItem& item, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setStyleSheet(QStringLiteral(
        "QMenu { background: white; border: 1px solid #ddd; border-radius: 6px; padding: 4px; }"
        "QMenu::item { padding: 8px 16px; border-radius: 4px; color: #1f2430; }"
        "QMenu::item:selected { background: #f1f5f8; }"));
    if (item.has_report_path() && item.report_exists) {
        const QString report = from_utf8(*item.report_file);
        if (item.report_openable) {
            menu->addAction(
                history_cards::is_html_path(report) ? QStringLiteral("🌐 Open in Browser") : QStringLiteral("📄 View Report"),
                this, [this, report] { view_diagnosis_report(report); });
            menu->addSeparator();
        }
        menu->addAction(QStringLiteral("📋 Copy File Path"), this,
                        [this, report] { copy_to_clipboard(absolute_text(report)); });
        menu->addAction(QStringLiteral("📂 Open File Location"), this,
                        [this, report] { open_file_location(report); });
        // Looks at the disk when the menu is built, so the action follows what is stored at that
        // moment and not at the last refresh.
        if (has_scan_data(item))
            menu->addAction(QStringLiteral("⇄ Compare with Another Scan…"), this,
                            [this, item] { open_compare_dialog(&item); });
        menu->addSeparator();
    }
    menu->addAction(QStringLiteral("🗑️ Delete Entry"), this,
                    [this, item] { delete_diagnosis_report(item); });
    return menu;
}

void HistoryPage::show_history_context_menu(HistoryCard* card, const HistoryListItem& item,
                                            const QPoint& global_position) {
    QMenu* menu = history_context_menu(item, card);
    // The menu is shown without waiting for it, so nobody is left here to delete it: closing it
    // does. As a child of the card it also goes when the card goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu takes the mouse: the card gets no leave event for the time it was open, so its hover
    // look is decided again from where the cursor is once the menu is gone.
    card->set_hovered(true);
    const QPointer<HistoryCard> guarded(card);
    // aboutToHide comes while the menu is still up, so the check waits for the next turn of the
    // event loop. The card may be deleted by then, for instance by a refresh, hence the guarded
    // pointer.
    connect(menu, &QMenu::aboutToHide, card, [guarded] {
        QTimer::singleShot(0, guarded.data(), [guarded] {
            if (guarded) guarded->update_hover_from_cursor();
        });
    });
    // popup() returns at once, unlike exec(); what was chosen arrives through the actions' own
    // connections.
    menu->popup(global_position);
}

// --- Viewer -------------------------------------------------------------------------------------------

// The system's handlers are asked on a worker (BackgroundOpener): these run there.
namespace history_viewer {

// A text report as an HTML page in the browser; the text itself with the default application when that
// fails.
void open_text_as_html_in_browser(const QString& path, const QString& copy_folder) {
    auto& host = platform::host();
    try {
        const auto bytes = platform::read_file(path_of(path));
        // Failures inside this block are thrown, so that they all end in the one handler below,
        // which logs them and turns to the default application.
        if (!bytes) throw std::runtime_error("cannot read " + to_utf8(path));
        QString text = QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()));
        text.remove(QChar::ReplacementCharacter);  // undecodable bytes are dropped
        const std::string name = platform::path_to_utf8(path_of(path).filename());
        // File name and text are escaped, so that a "<" in a report is shown and not read as
        // markup. The pre-wrap style keeps the report's line breaks and spacing.
        const std::string page = runs::html_document(
            {.title = "Diagnosis Report - " + name,
             .body = "<div class=\"header\"><h1>📊 Diagnosis Report</h1><div>File: " + probe::escape_html(name) +
                     "</div></div>\n<div class=\"content\">" + probe::escape_html(text.toStdString()) + "</div>\n",
             .style_sheet =
                 "body { background: #1e1e1e; color: #d4d4d4; font-family: Consolas, Monaco, 'Courier New', "
                 "monospace; padding: 20px; line-height: 1.4; margin: 0; }\n"
                 ".header { background: #007ACC; color: white; padding: 15px 20px; border-radius: 5px; "
                 "margin-bottom: 20px; }\n"
                 ".header h1 { margin: 0 0 5px 0; font-size: 20px; }\n"
                 ".content { background: #2d2d30; border: 1px solid #3e3e42; padding: 15px; border-radius: 5px; "
                 "white-space: pre-wrap; word-wrap: break-word; }\n"});

        // Qt replaces the X's with characters that make the name unique, so copies do not
        // overwrite each other. The ending stays .html, by which the system picks the browser.
        QTemporaryFile copy(copy_folder + QStringLiteral("/pexlo_report_XXXXXX.html"));
        copy.setAutoRemove(false);  // the browser reads it after we are done
        if (!copy.open()) throw std::runtime_error("cannot create a temporary file in " + to_utf8(copy_folder));
        const auto size = static_cast<qint64>(page.size());
        // Writing is buffered, so a full disk may show only when flushing; both the count and the
        // flush are checked before the browser is asked.
        if (copy.write(page.data(), size) != size || !copy.flush())
            throw std::runtime_error("cannot write " + to_utf8(copy.fileName()));
        copy.close();
        if (!host.open_with_default_handler(to_utf8(file_url(copy.fileName()))))
            throw std::runtime_error("no browser could be started");
        say("Converted text report to HTML and opened in browser: " + to_utf8(path));
    } catch (const std::exception& e) {
        say(std::string("Error converting text to HTML: ") + e.what());
        host.open_with_default_handler(to_utf8(absolute_text(path)));
    }
}

// Opens a report the viewer accepted; throws when nothing could show it.
void open_report(const QString& path, const QString& copy_folder) {
    auto& host = platform::host();
    const QString absolute = absolute_text(path);
    // An HTML report goes to the handler first as a file address, then as a plain path. Other
    // reports start with the plain path and fall back to a page made from their text. A name
    // ending in ".HTML" takes the second way, as the check is case-sensitive.
    if (history_cards::is_html_path(path)) {
        if (host.open_with_default_handler(to_utf8(file_url(absolute)))) {
            say("Opening HTML report in browser: " + to_utf8(path));
            return;
        }
        say("Could not open in browser (no browser could be started), opening with default application");
        if (!host.open_with_default_handler(to_utf8(absolute)))
            throw std::runtime_error("no application could be started for " + to_utf8(path));
        return;
    }
    if (host.open_with_default_handler(to_utf8(absolute))) {
        say("Opening text report with default application: " + to_utf8(path));
        return;
    }
    say("Could not open with default application (no application could be started), opening in browser "
        "as HTML");
    open_text_as_html_in_browser(path, copy_folder);
}

// Shows the folder of a file: selected in Explorer on Windows, the folder with the default handler
// elsewhere. Throws when that could not be started.
void open_location(const QString& absolute) {
    auto& host = platform::host();
    if (host.os() == platform::OsKind::Windows) {
        // The path is its own argument: nothing in it can change what runs.
        auto request = platform::ProcessRequest::args({"explorer", "/select,", to_utf8(absolute)});
        // Limits how long the worker waits. Of the ways a run can end, only StartFailed is treated
        // as an error below.
        request.timeout = std::chrono::seconds(15);
        const auto run = host.run(request);
        // explorer answers 1 even when it did what was asked; only a failed start counts.
        if (run.status == platform::ProcessStatus::StartFailed) throw std::runtime_error(run.error_text);
    } else {
        // The file itself is not handed over, since the default handler would open it instead of
        // showing where it lies.
        const auto folder = platform::path_to_utf8(path_of(absolute).parent_path());
        if (!host.open_with_default_handler(folder))
            throw std::runtime_error("no file manager could be started for " + folder);
    }
    say("Opened file location: " + to_utf8(absolute));
}

void show_open_failure(VorquilUi& window, const std::string& what) {
    window.exec_message_box(window.create_styled_message_box(
        QMessageBox::Critical, QStringLiteral("Error"),
        QStringLiteral("Error opening report: %1").arg(QString::fromStdString(what))));
}

}  // namespace history_viewer

// Checks the path in the order of what the user should be told: no path, no file, not openable.
// The checks are made afresh on each call, since the file may have changed after the card was
// built. Only then is the opening handed to a worker, and its failure comes back as a text to
// show.
void HistoryPage::view_diagnosis_report(const QString& path) {
    VorquilUi& window = owner();
    try {
        if (path.isEmpty()) {
            window.exec_message_box(window.create_styled_message_box(
                QMessageBox::Warning, QStringLiteral("No Report"),
                QStringLiteral("No report file is associated with this diagnostic entry.")));
            return;
        }
        std::error_code ec;
        // With an error code the check does not throw: a path that cannot be examined is reported
        // as not found.
        if (!fs::exists(path_of(path), ec)) {
            window.exec_message_box(window.create_styled_message_box(
                QMessageBox::Warning, QStringLiteral("File Not Found"),
                QStringLiteral(
                    "The report file '%1' was not found.\n\nThis may happen if the file was moved or "
                    "deleted after the scan was completed.")
                    .arg(path)));
            return;
        }
        // An edited history must not make the viewer start a program or open a file elsewhere.
        if (!history::is_openable_report(to_utf8(path))) {
            window.exec_message_box(window.create_styled_message_box(
                QMessageBox::Warning, QStringLiteral("Report Not Opened"),
                QStringLiteral("The file '%1' is not an HTML or text report inside the VORQUIL PEXLO data "
                               "folder, so it is not opened.")
                    .arg(path)));
            return;
        }
        // Settled here and captured by value, so that the worker does not read the page's member
        // from another thread. A folder set on the page takes the place of the system's temporary
        // one.
        const QString copy_folder = html_copy_folder.isEmpty() ? QDir::tempPath() : html_copy_folder;
        window.openings().start(
            to_utf8(absolute_text(path)),
            [path, copy_folder]() -> std::optional<std::string> {
                history_viewer::open_report(path, copy_folder);
                return std::nullopt;
            },
            this,
            [this](const std::optional<std::string>& failure) {
                if (failure) history_viewer::show_open_failure(owner(), *failure);
            });
    } catch (const std::exception& e) {
        // Catches what fails before the worker has started; a failure of the opening itself
        // reaches the callback above.
        history_viewer::show_open_failure(window, e.what());
    }
}

void HistoryPage::copy_to_clipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        say("Error copying to clipboard: no clipboard is available");
        return;
    }
    clipboard->setText(text);
    say("Copied to clipboard: " + to_utf8(text));
}

void HistoryPage::open_file_location(const QString& path) {
    VorquilUi& window = owner();
    std::error_code ec;
    if (!fs::exists(path_of(path), ec)) {
        window.exec_message_box(
            window.create_styled_message_box(QMessageBox::Warning, QStringLiteral("File Not Found"),
                                             QStringLiteral("The file '%1' was not found.").arg(path)));
        return;
    }
    const QString absolute = absolute_text(path);
    // The prefix keeps this key apart from that of viewing the same file, which is the bare
    // absolute path.
    window.openings().start(
        "location:" + to_utf8(absolute),
        [absolute]() -> std::optional<std::string> {
            history_viewer::open_location(absolute);
            return std::nullopt;
        },
        this,
        [this](const std::optional<std::string>& failure) {
            if (!failure) return;
            VorquilUi& owner_window = owner();
            owner_window.exec_message_box(owner_window.create_styled_message_box(
                QMessageBox::Critical, QStringLiteral("Error"),
                QStringLiteral("Could not open file location: %1").arg(QString::fromStdString(*failure))));
        });
}

void HistoryPage::delete_diagnosis_report(const HistoryListItem& item) {
    VorquilUi& window = owner();
    const QString label = from_utf8(history::delete_label(item));
    const QString what = item.has_report_path() ? QStringLiteral("the history entry and its report file")
                                                : QStringLiteral("the history entry");
    // No is the default button, so pressing Enter straight away deletes nothing.
    auto* question = window.create_styled_message_box(
        QMessageBox::Question, QStringLiteral("Delete Report"),
        QStringLiteral("Delete '%1'?\n\nThis removes %2.\nThis action cannot be undone.").arg(label, what),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Deleted from its focused card: once the list is rebuilt the neighbouring card (the next, else the
    // previous) takes the focus, rather than nothing.
    std::optional<FocusAfterRebuild> focus_after;
    // Read before the question is shown, because the message box takes the focus and the card
    // could no longer be found by it.
    const QWidget* focused = QApplication::focusWidget();
    const auto shown = cards();
    for (std::size_t i = 0; focused != nullptr && i < shown.size(); ++i) {
        // The focus may be on the card or on something inside it; both count as this card.
        if (shown[i] != focused && !shown[i]->isAncestorOf(focused)) continue;
        // The focused card is not the one being deleted, as when the mouse deletes another entry.
        // Nothing is noted then, and the rebuild does not move the focus by a wish from here.
        if (history_cards::card_key(shown[i]->item()) != history_cards::card_key(item)) break;
        // The card itself first: a deletion that failed leaves it where it was.
        FocusAfterRebuild wanted{.keys = {history_cards::card_key(item)}, .index = i};
        // For card 2 of five the keys are those of cards 2, 3 and 1, in this order, with index 2.
        // At either end of the list the missing neighbour is left out.
        if (i + 1 < shown.size()) wanted.keys.push_back(history_cards::card_key(shown[i + 1]->item()));
        if (i > 0) wanted.keys.push_back(history_cards::card_key(shown[i - 1]->item()));
        focus_after = std::move(wanted);
        break;
    }
    // Anything but Yes, closing the box included, leaves the entry alone. The focus noted above is
    // a local value and is dropped with it.
    if (window.exec_message_box(question) != QMessageBox::Yes) return;

    window.history_queue().post<history::DeleteResult>(
        [item] { return history::delete_diagnosis_entry(item); }, this,
        [this, label = to_utf8(label), focus_after](history::DeleteResult result) {
            show_notice(owner(), result.notice(label));
            // Set before the refresh is asked for, since the rebuild that follows reads it. The
            // refresh runs whatever the result was, so the list shows what is really stored.
            if (focus_after) focus_after_rebuild_ = focus_after;
            load_diagnosis_history();
        });
}

// --- Comparison ---------------------------------------------------------------------------------------

std::vector<HistoryListItem> HistoryPage::comparison_candidates() const {
    // Goes through all items and not just those with cards, so entries further down the list can
    // be compared without scrolling there. Their order is kept. The disk is looked at once for
    // each entry whose report exists.
    std::vector<HistoryListItem> found;
    for (const auto& item : items_)
        if (has_scan_data(item)) found.push_back(item);
    return found;
}

void HistoryPage::open_compare_dialog(const HistoryListItem* preselect) {
    VorquilUi& window = owner();
    // The candidates are collected anew for each dialog. The header button passes no preselected
    // entry, the context menu passes its own.
    CompareDialog dialog(comparison_candidates(), preselect, this);
    if (!dialog.has_choice()) {
        window.exec_message_box(window.create_styled_message_box(
            QMessageBox::Information, QStringLiteral("Nothing to Compare"),
            QStringLiteral("Comparing needs two scans of the same kind whose scan data is stored beside their "
                           "reports. Every scan from now on stores it.")));
        return;
    }
    // A dialog_runner, when set, is given the dialog in place of exec(), and its answer is treated
    // the same way.
    const int answer = dialog_runner ? dialog_runner(dialog) : dialog.exec();
    // An accepted dialog may still lack a choice, so both pointers are checked before they are
    // dereferenced.
    if (answer != QDialog::Accepted || dialog.first() == nullptr || dialog.second() == nullptr) return;
    compare_entries(*dialog.first(), *dialog.second());
}

void HistoryPage::compare_entries(const HistoryListItem& first, const HistoryListItem& second) {
    // The paths are copied here, so the queued work holds nothing of the dialog, which is gone
    // when open_compare_dialog() returns.
    const std::string first_report = first.report_file.value_or("");
    const std::string second_report = second.report_file.value_or("");
    owner().history_queue().post<changes::StoredComparison>(
        [first_report, second_report] { return changes::compare_stored_reports(second_report, first_report); }, this,
        [this, key = "comparison:" + first_report + "|" + second_report](changes::StoredComparison result) {
            // Captures only the page, so a copy can go into the callback below and serve both
            // stages: a comparison that gave no page and a page that could not be opened.
            const auto show_failure = [this](const std::string& why) {
                VorquilUi& window = owner();
                window.exec_message_box(window.create_styled_message_box(
                    QMessageBox::Warning, QStringLiteral("Comparison Not Shown"),
                    QStringLiteral("The scans could not be compared: %1").arg(QString::fromStdString(why))));
            };
            // An empty page is the sign of a failed comparison; the reason is then in
            // result.error.
            if (result.page.empty()) return show_failure(result.error);
            const QString folder = html_copy_folder.isEmpty() ? QDir::tempPath() : html_copy_folder;
            // Written and opened on a worker, as every opening with the system's handler.
            owner().openings().start(
                key,
                [folder, page = std::move(result.page)]() -> std::optional<std::string> {
                    QTemporaryFile copy(folder + QStringLiteral("/pexlo_comparison_XXXXXX.html"));
                    copy.setAutoRemove(false);  // the browser reads it after we are done
                    // Here failures are returned as text, which the callback shows; nullopt stands
                    // for success.
                    if (!copy.open()) return "cannot create a file in " + to_utf8(folder);
                    const auto size = static_cast<qint64>(page.size());
                    if (copy.write(page.data(), size) != size || !copy.flush())
                        return "cannot write " + to_utf8(copy.fileName());
                    copy.close();
                    // The file's address is passed, not its path, so that a '#' or '%' in the
                    // folder's name does not mislead the browser.
                    if (!platform::host().open_with_default_handler(to_utf8(file_url(copy.fileName()))))
                        return std::string("no browser could be started");
                    say("Opened the scan comparison in the browser: " + to_utf8(copy.fileName()));
                    return std::nullopt;
                },
                this,
                [show_failure](const std::optional<std::string>& failure) {
                    if (failure) show_failure(*failure);
                });
        });
}

}  // namespace pexlo::ui
