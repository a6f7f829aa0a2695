// Choosing two history entries of one kind to compare: the first list offers every entry with stored
// scan data whose kind has another such entry, the second the other entries of the first one's kind.
#pragma once

#include <QDialog>
#include <vector>

#include "history/history.h"

class QComboBox;
class QPushButton;

namespace pexlo::ui {

class CompareDialog : public QDialog {
    Q_OBJECT
  public:
    // candidates: the entries with stored data, newest first; preselect picks the first entry when it is
    // one of them.
    CompareDialog(std::vector<history::HistoryListItem> candidates, const history::HistoryListItem* preselect,
                  QWidget* parent = nullptr);

    // True when two entries of one kind can be chosen at all.
    bool has_choice() const { return !first_choices_.empty(); }
    const history::HistoryListItem* first() const;
    const history::HistoryListItem* second() const;

    QComboBox* first_box() const { return first_box_; }
    QComboBox* second_box() const { return second_box_; }
    QPushButton* compare_button() const { return compare_button_; }

  private:
    void fill_second();

    std::vector<history::HistoryListItem> candidates_;
    std::vector<std::size_t> first_choices_;   // indexes into candidates_
    std::vector<std::size_t> second_choices_;
    QComboBox* first_box_ = nullptr;
    QComboBox* second_box_ = nullptr;
    QPushButton* compare_button_ = nullptr;
};

// The kind two entries must share to be compared.
std::string comparison_kind(const history::HistoryListItem& item);

}  // namespace pexlo::ui
