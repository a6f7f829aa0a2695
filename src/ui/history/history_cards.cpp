// The history page's cards: one entry each, its look, its keys and its hover state.
#include "ui/history/history_cards.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/history/history_page.h"
#include "ui/window/emoji.h"
#include "ui/window/flow_row.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

using history::HistoryListItem;

namespace history_cards {

// Builds the row shown for one history entry and gives it its behaviour. The page creates a card
// with create_history_card, which connects the buttons and the menu signal back to the page. The
// card itself turns keys into clicks on those buttons, moves the focus among its siblings or emits
// the signal. Object names tie the parts together, since both the style sheet and the key handler
// look widgets up by them. The card keeps its own copy of the item, and card_key turns an item
// into a text by which a rebuilt list recognises a card it can keep.
QString text_of(const std::string& text) {
    return QString::fromStdString(text);
}

// The selectors match object names set in create_history_card and the properties "hovered" and
// "state", so a name changed there loses its look here without any error. %1 serves twice, for the
// hovered border and for the view button. The icon's radius of 25px is half of its 50 by 50 size,
// which makes it a circle.
QString card_style_sheet() {
    return QStringLiteral(
               "QFrame#historyCard { background: white; border-radius: 8px; border: 1px solid #e9ecef; }"
               "QFrame#historyCard[hovered=\"true\"] { border-color: %1; background: #f8f9ff; }"
               "QFrame#historyCard QLabel { border: none; background: transparent; }"
               "QFrame#historyCard QLabel#cardIcon { background: #f1f5f8; border-radius: 25px; }"
               "QLabel#scanType { color: #22272b; }"
               "QLabel#date, QLabel#size { color: #666; font-size: 11px; }"
               "QLabel#status { color: #ffc107; font-size: 11px; font-weight: 600; }"
               "QLabel#status[state=\"completed\"] { color: #28a745; }"
               "QLabel#status[state=\"failed\"] { color: #dc3545; }"
               "QLabel#fileMissing { color: #dc3545; font-size: 10px; font-weight: 600; }"
               "QFrame#historyCard QPushButton { color: white; border: none; padding: 6px 12px; "
               "border-radius: 5px;"
               " font-weight: 600; font-size: 11px; }"
               "QPushButton#viewButton { background: %1; }"
               "QPushButton#viewButton:hover { background: %2; }"
               "QPushButton#viewButton:disabled { background: #9e9e9e; }"
               "QPushButton#deleteButton { background: #dc3545; }"
               "QPushButton#deleteButton:hover { background: #c82333; }"
               "QFrame#historyCard:focus { border: 2px solid %3; }")
        .arg(QLatin1String(BLUE), QLatin1String(BLUE_HOVER), QLatin1String(FOCUS_RING));
}

// The comparison is exact: "completed" in lower case gives "other". The sheet has no rule for that
// state, so such a label keeps the colour of the plain status rule.
const char* status_state(const std::string& status) {
    if (status == "Completed") return "completed";
    if (status == "Failed") return "failed";
    return "other";
}

bool is_html_path(const QString& path) {
    return path.endsWith(QStringLiteral(".html"));  // case-sensitive: ".HTML" goes to the default app
}

// Everything a card shows and does: a card built for an item with the same key can stand for it.
std::string card_key(const HistoryListItem& item) {
    // Ends each field, so that neighbouring texts cannot run together: without it "ab" then "c"
    // and "a" then "bc" would give the same key.
    constexpr char kSeparator = '\x1f';
    std::string key;
    for (const std::string& part : {item.scan_type, item.icon, item.file_size, item.status, item.timestamp,
                                    item.date.date_minute_text(), item.report_file.value_or(std::string())}) {
        key += part;
        key += kSeparator;
    }
    // The loop wrote a missing report path as an empty text; this mark tells it from a path that
    // is present but empty. A report that exists and is openable ends the key in "+11". Once
    // report_exists turns false the ending differs, so the old card with its enabled view button
    // is not taken for the entry.
    key += item.report_file ? '+' : '-';
    key += item.report_exists ? '1' : '0';
    key += item.report_openable ? '1' : '0';
    return key;
}

// The card's icon, of a fixed size: layouts ask for its size hints, which a plain label works out by laying
// its text out. Its emoji is drawn as a picture decoded once, not at every hover's repaint; the text stays
// the emoji for what reads it.
class FixedLabel : public QLabel {
  public:
    FixedLabel(const QString& text, QSize size) : QLabel(text), size_(size) { setFixedSize(size); }
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent* event) override {
        const LeadingEmoji split = split_leading_emoji(text());
        // Only a text that is one emoji and nothing else is drawn as a picture. Other text, or an
        // emoji without a picture, leaves the pixmap null and is painted as an ordinary label.
        const QPixmap picture = split.rest.isEmpty() && !split.emoji.isEmpty()
                                    ? emoji_pixmap(split.emoji, font(), devicePixelRatioF())
                                    : QPixmap();
        if (picture.isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        // QFrame's painting rather than QLabel's, which would draw the emoji as text as well,
        // under the picture.
        QFrame::paintEvent(event);  // the style sheet's round background
        QPainter painter(this);
        // Painter coordinates are device independent, so the picture is measured the same way: 64
        // pixels at a ratio of 2 count as 32, and centred in 50 they start at (50 - 32) / 2 = 9.
        const QSizeF size = picture.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), picture);
    }

  private:
    QSize size_;
};

}  // namespace history_cards

using namespace history_cards;

// --- Card ---------------------------------------------------------------------------------------------

HistoryCard::HistoryCard(HistoryListItem item, QWidget* parent) : QFrame(parent), item_(std::move(item)) {
    // Tab reaches the card, while a mouse click on it leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // The three texts go in with one arg() call: with chained calls a "%2" inside a scan name
    // would be replaced by the next text.
    setAccessibleName(QStringLiteral("%1, %2, status %3")
                          .arg(text_of(item_.scan_type), text_of(item_.date.date_minute_text()),
                               text_of(item_.status)));
    setAccessibleDescription(
        QStringLiteral("Enter opens the report, Delete deletes the entry, the menu key "
                       "shows more actions."));
}

void HistoryCard::keyPressEvent(QKeyEvent* event) {
    // Keys of the number pad carry KeypadModifier. Left in, it would make the pad's Enter fail the
    // comparisons with NoModifier below.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Keys go through the button's own click, so they take the same route as the mouse and do
    // nothing where the button is disabled, as for a missing report.
    const auto press = [this](const char* name) {
        auto* button = findChild<QPushButton*>(QLatin1String(name));
        if (button != nullptr && button->isEnabled()) button->click();
    };
    // Finds the neighbours in the parent's layout, where the cast skips entries that are not
    // cards, such as the label and the stretch. The index is clamped and does not wrap: with three
    // cards, Down on the last gives clamp(3, 0, 2) = 2. With to_end only the sign of step counts.
    // Cards not built yet are not reached.
    const auto move_to = [this](int step, bool to_end) {
        auto* list = parentWidget() != nullptr ? parentWidget()->layout() : nullptr;
        if (list == nullptr) return;
        std::vector<HistoryCard*> cards;
        for (int i = 0; i < list->count(); ++i) {
            if (auto* card = qobject_cast<HistoryCard*>(list->itemAt(i)->widget())) cards.push_back(card);
        }
        const auto at = std::find(cards.begin(), cards.end(), this);
        if (at == cards.end()) return;
        auto index = at - cards.begin();
        index = to_end ? (step < 0 ? 0 : std::ssize(cards) - 1)
                       : std::clamp<std::ptrdiff_t>(index + step, 0, std::ssize(cards) - 1);
        focus_in_sight(cards[static_cast<std::size_t>(index)]);
    };
    const int key = event->key();
    if (modifiers == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // A key held down repeats; only its first press opens the report. The repeats are still
        // accepted below and go no further.
        if (!event->isAutoRepeat()) press("viewButton");
    } else if (modifiers == Qt::NoModifier && key == Qt::Key_Delete) {
        press("deleteButton");
    } else if ((modifiers == Qt::NoModifier && key == Qt::Key_Menu) ||
               (modifiers == Qt::ShiftModifier && key == Qt::Key_F10)) {
        // There is no mouse position to use here, so the menu opens at the middle of the card.
        emit context_menu_requested(mapToGlobal(rect().center()));
    } else if (modifiers == Qt::NoModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        move_to(key == Qt::Key_Up ? -1 : 1, false);
    } else if (modifiers == Qt::NoModifier && (key == Qt::Key_Home || key == Qt::Key_End)) {
        move_to(key == Qt::Key_Home ? -1 : 1, true);
    } else {
        // Returns before accept(), so that a key the card has no use for, such as Page Down, can
        // travel on to the parents.
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

void HistoryCard::contextMenuEvent(QContextMenuEvent* event) {
    emit context_menu_requested(event->globalPos());
    event->accept();
}

void HistoryCard::set_hovered(bool hovered) {
    // Polishing again is costly, so nothing happens unless the state changes. A property never set
    // reads as false, so a new card counts as not hovered.
    if (property("hovered").toBool() == hovered) return;
    setProperty("hovered", hovered);
    // The style sheet reads the property at polish time.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

// Asks where the cursor is instead of waiting for an enter or leave event, for moments when none
// arrives, as after a menu has closed. A hidden card is never hovered.
void HistoryCard::update_hover_from_cursor() {
    set_hovered(isVisible() && rect().contains(mapFromGlobal(QCursor::pos())));
}

void HistoryCard::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    set_hovered(true);
}

void HistoryCard::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    set_hovered(false);
}

// --- Page ---------------------------------------------------------------------------------------------

HistoryCard* HistoryPage::create_history_card(const HistoryListItem& item) {
    // Made without a parent: the caller has to insert it into the list's layout, which adopts it.
    auto* card = new HistoryCard(item);
    card->setObjectName(QStringLiteral("historyCard"));
    // Taller only when a narrow window wraps its texts.
    card->setMinimumHeight(100);
    make_shadow(card, 8, 3, QColor(0, 0, 0, 15), 8);

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 15, 20, 15);
    row->setSpacing(15);

    auto* icon = new FixedLabel(text_of(item.icon), QSize(50, 50));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFont(QFont(UI_FONT, 24));
    icon->setObjectName(QStringLiteral("cardIcon"));
    row->addWidget(icon);

    auto* text = new QVBoxLayout;
    text->setSpacing(5);
    // A custom scan of many components has a long name: shortened, it leaves the buttons their room.
    // In a narrow window the date goes under the title rather than leave it a few letters.
    auto* first = new FlowRowLayout(5, 3);
    auto* type = new ElidedLabel(text_of(item.scan_type));
    type->setObjectName(QStringLiteral("scanType"));
    type->setFont(QFont(UI_FONT, 12, QFont::Bold));
    auto* date = new QLabel(text_of(item.date.date_minute_text()));
    date->setObjectName(QStringLiteral("date"));
    // Held at the width of its text, so that the title is the one to be shortened.
    date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    first->set_lead(type, FlowRowLayout::Beside::AfterLead, 160);
    first->addWidget(date);
    text->addLayout(first);

    auto* second = new FlowRowLayout(5, 3);
    auto* status = new QLabel(QStringLiteral("Status: %1").arg(text_of(item.status)));
    status->setObjectName(QStringLiteral("status"));
    status->setProperty("state", QLatin1String(status_state(item.status)));
    auto* size = new QLabel(QStringLiteral("Size: %1").arg(text_of(item.file_size)));
    size->setObjectName(QStringLiteral("size"));
    second->addWidget(status);
    second->addWidget(size);
    // Only for an entry that names a report. One without a path says "No Report" on its button
    // instead.
    if (item.has_report_path() && !item.report_exists) {
        auto* missing = new QLabel(QStringLiteral("📄❌ File Missing"));
        missing->setObjectName(QStringLiteral("fileMissing"));
        second->addWidget(missing);
    }
    text->addLayout(second);
    row->addLayout(text, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    auto* view = new EmojiButton(QString());
    view->setObjectName(QStringLiteral("viewButton"));
    const QString report = text_of(item.report_file.value_or(""));
    // The view button is enabled in one case alone: a path is recorded, the file exists and it is
    // openable. Each other case keeps the button, disabled, with a text or tooltip that tells why.
    if (item.has_report_path() && item.report_exists) {
        view->setText(is_html_path(report) ? QStringLiteral("🌐 View in Browser")
                                           : QStringLiteral("📄 View Report"));
        if (item.report_openable) {
            view->setCursor(Qt::PointingHandCursor);
            // The path is captured by value, because the connection outlives the item reference
            // passed in.
            connect(view, &QPushButton::clicked, this, [this, report] { view_diagnosis_report(report); });
        } else {
            // The viewer would refuse it: say why instead of offering the click.
            view->setEnabled(false);
            view->setToolTip(QStringLiteral("Only HTML and text reports inside the VORQUIL PEXLO data folder "
                                            "are opened."));
        }
    } else {
        view->setText(item.has_report_path() ? QStringLiteral("📄 File Missing")
                                             : QStringLiteral("📄 No Report"));
        view->setEnabled(false);
    }
    auto* remove = new EmojiButton(QStringLiteral("🗑️ Delete"));
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setCursor(Qt::PointingHandCursor);
    // Holds a copy of the whole item for the same reason. The page asks for confirmation before it
    // deletes.
    connect(remove, &QPushButton::clicked, this, [this, item] { delete_diagnosis_report(item); });
    // Read only now that a branch above has set the text, which started out empty.
    view->setAccessibleName(spoken_text(view->text()));
    remove->setAccessibleName(QStringLiteral("Delete entry"));
    for (QPushButton* button : {view, remove}) {
        // One width for every card's buttons, so that they line up down the list.
        button->setMinimumWidth(150);
        // The card is the keyboard stop, with a key for each of them.
        button->setFocusPolicy(Qt::NoFocus);
    }
    buttons->addWidget(view);
    buttons->addWidget(remove);
    row->addLayout(buttons);

    // The item is read from the card when the signal comes. The raw pointer is valid then, since
    // the card itself is the sender.
    connect(card, &HistoryCard::context_menu_requested, this,
            [this, card](const QPoint& at) { show_history_context_menu(card, card->item(), at); });
    return card;
}

}  // namespace pexlo::ui
