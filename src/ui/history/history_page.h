// The Diagnosis History page: one card per recorded diagnosis (newest first), the report viewer, the
// card's context menu and the deletion of one entry. The list, export, clearing and the reports-folder
// guard are the history store's (src/history/).
#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/history.h"
#include "ui/window/page.h"

class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace pexlo::ui {

// Shows the store's answer (information, warning or critical box) and waits until it is closed.
void show_notice(VorquilUi& window, const history::Notice& notice);

// One card; it keeps its item for its actions and opens the context menu on a right-click. It is one
// keyboard stop: Enter or Space opens the report (as View does), Delete deletes the entry, the menu key
// or Shift+F10 opens the context menu, and the arrow keys, Home and End move to the other cards.
class HistoryCard : public QFrame {
    Q_OBJECT
  public:
    explicit HistoryCard(history::HistoryListItem item, QWidget* parent = nullptr);
    const history::HistoryListItem& item() const { return item_; }

    // The hover look (the "hovered" property the style sheet reads).
    bool hovered() const { return property("hovered").toBool(); }
    void set_hovered(bool hovered);
    // Hovered exactly when the cursor is over the card (after its context menu closed).
    void update_hover_from_cursor();

  signals:
    void context_menu_requested(const QPoint& global_position);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    history::HistoryListItem item_;
};

class HistoryPage : public Page {
    Q_OBJECT
  public:
    explicit HistoryPage(VorquilUi& owner);

    void on_shown() override { load_diagnosis_history(); }

    // Cleans duplicates and lists the history on the window's history thread, then rebuilds
    // the cards from that list: the first CARDS_PER_BATCH at once, the others as the user scrolls (a long
    // history would otherwise take seconds to show). A refresh started later wins over an earlier one.
    void load_diagnosis_history();
    // True from the start of a refresh until its cards are built.
    bool refreshing() const { return refreshing_ > 0; }
    // Rebuilds the cards from a listing of the store; the cards of entries the last rebuild showed alike
    // are kept, the others built anew.
    void show_history_items(std::vector<history::HistoryListItem> items);
    // Builds the next batch of cards; nothing when all are built.
    void load_more_cards();
    static constexpr std::size_t CARDS_PER_BATCH = 10;
    // The items of the last rebuild, newest first, and how many of them have a card.
    const std::vector<history::HistoryListItem>& items() const { return items_; }
    HistoryCard* create_history_card(const history::HistoryListItem& item);
    // The card's context menu, not yet shown (the caller pops it up or, in tests, triggers its actions).
    QMenu* history_context_menu(const history::HistoryListItem& item, QWidget* parent);
    void show_history_context_menu(HistoryCard* card, const history::HistoryListItem& item,
                                   const QPoint& global_position);

    void view_diagnosis_report(const QString& path);
    void open_text_as_html_in_browser(const QString& path);
    void copy_to_clipboard(const QString& text);
    void open_file_location(const QString& path);
    void delete_diagnosis_report(const history::HistoryListItem& item);

    // The entries whose report has its scan data stored beside it, newest first.
    std::vector<history::HistoryListItem> comparison_candidates() const;
    // Lets the user choose two entries of one kind (the given one first) and compares them.
    void open_compare_dialog(const history::HistoryListItem* preselect = nullptr);
    // Builds the comparison page on the history thread and opens it in the browser.
    void compare_entries(const history::HistoryListItem& first, const history::HistoryListItem& second);
    // Runs a dialog of the page and returns its result; exec() unless a test replaces it.
    std::function<int(QDialog&)> dialog_runner;

    QVBoxLayout* history_container_layout() const { return history_container_layout_; }
    QLabel* no_history_label() const { return no_history_label_; }
    QPushButton* refresh_history_btn() const { return refresh_history_btn_; }
    QPushButton* export_history_btn() const { return export_history_btn_; }
    QPushButton* compare_history_btn() const { return compare_history_btn_; }
    QPushButton* clear_history_btn() const { return clear_history_btn_; }
    // The cards built so far, in list order.
    std::vector<HistoryCard*> cards() const;

    // Where the text-as-HTML copies of text reports and the comparison pages go; the system's temporary
    // folder when empty.
    QString html_copy_folder;

  private:
    std::uint64_t refresh_generation_ = 0;
    int refreshing_ = 0;
    std::vector<history::HistoryListItem> items_;
    std::size_t built_ = 0;
    // During a rebuild, the cards of the last one not yet reused, by what they show.
    std::unordered_multimap<std::string, QPointer<HistoryCard>> spare_cards_;
    QWidget* list_ = nullptr;
    QLabel* no_history_label_ = nullptr;
    QVBoxLayout* history_container_layout_ = nullptr;
    QPushButton* refresh_history_btn_ = nullptr;
    QPushButton* export_history_btn_ = nullptr;
    QPushButton* compare_history_btn_ = nullptr;
    QPushButton* clear_history_btn_ = nullptr;
};

}  // namespace pexlo::ui
