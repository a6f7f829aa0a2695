/*
 * Lets the user pick two different scans of the same kind. The constructor offers in the first box
 * only scans whose kind occurs more than once; fill_second lists the possible partners in the
 * second box, again after each change of the first. Row for row, first_choices_ and
 * second_choices_ hold indices into candidates_, which first and second turn back into pointers to
 * the items.
 */
#include "ui/history/compare_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>


namespace pexlo::ui {

namespace compare_dialog_detail {

QString entry_text(const history::HistoryListItem& item) {
    return QString::fromStdString(item.scan_type + "  —  " + item.date.date_minute_text());
}

}  // namespace compare_dialog_detail

std::string comparison_kind(const history::HistoryListItem& item) {
    return history::canonical_scan_type(item.scan_type);
}

CompareDialog::CompareDialog(std::vector<history::HistoryListItem> candidates,
                             const history::HistoryListItem* preselect, QWidget* parent)
    : QDialog(parent), candidates_(std::move(candidates)) {
    using compare_dialog_detail::entry_text;
    setWindowTitle(QStringLiteral("Compare Two Scans"));
    setMinimumWidth(520);

    std::map<std::string, int> per_kind;
    // Kinds A, A and B give the counts 2 and 1, so the first box offers rows 0 and 1 and leaves
    // out B, which has no partner.
    for (const auto& item : candidates_) ++per_kind[comparison_kind(item)];
    for (std::size_t i = 0; i < candidates_.size(); ++i)
        if (per_kind[comparison_kind(candidates_[i])] > 1) first_choices_.push_back(i);

    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Choose two scans of the same kind. The comparison lists what changed "
                                            "from the older to the newer one and opens in your browser."));
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto* form = new QFormLayout;
    first_box_ = new QComboBox;
    second_box_ = new QComboBox;
    form->addRow(QStringLiteral("Scan:"), first_box_);
    form->addRow(QStringLiteral("Compare with:"), second_box_);
    column->addLayout(form);

    auto* buttons = new QDialogButtonBox;
    compare_button_ = buttons->addButton(QStringLiteral("Compare"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    int selected = 0;
    for (std::size_t i = 0; i < first_choices_.size(); ++i) {
        const auto& item = candidates_[first_choices_[i]];
        first_box_->addItem(entry_text(item));
        // Compared by value, as preselect need not point into candidates_. Without a match the
        // first row stays selected.
        if (preselect != nullptr && item.timestamp == preselect->timestamp && item.report_file == preselect->report_file)
            selected = static_cast<int>(i);
    }
    first_box_->setCurrentIndex(first_choices_.empty() ? -1 : selected);
    // Connected after the box is filled, so that adding items does not trigger fill_second; the
    // direct call below fills the second box once.
    connect(first_box_, &QComboBox::currentIndexChanged, this, [this] { fill_second(); });
    fill_second();
}

void CompareDialog::fill_second() {
    using compare_dialog_detail::entry_text;
    second_box_->clear();
    second_choices_.clear();
    const auto* chosen = first();
    if (chosen != nullptr) {
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            const auto& item = candidates_[i];
            // Compares addresses, so only the chosen item itself is left out, not another one with
            // equal contents.
            if (&item == chosen || comparison_kind(item) != comparison_kind(*chosen)) continue;
            second_choices_.push_back(i);
            second_box_->addItem(entry_text(item));
        }
    }
    // The entry after the chosen one (the scan before it) is the likely wish.
    second_box_->setCurrentIndex(second_choices_.empty() ? -1 : 0);
    for (std::size_t i = 0; i < second_choices_.size(); ++i) {
        // Both pointers lie in candidates_, so the greater one stands later in the list. With
        // three scans of one kind and the middle one chosen, the rows are 0 and 2, and 2 is
        // selected; with the last one chosen, row 0 stays.
        if (chosen != nullptr && &candidates_[second_choices_[i]] > chosen) {
            second_box_->setCurrentIndex(static_cast<int>(i));
            break;
        }
    }
    compare_button_->setEnabled(!second_choices_.empty());
}

const history::HistoryListItem* CompareDialog::first() const {
    const int index = first_box_->currentIndex();
    // An index of -1 means that nothing is selected. The pointer returned otherwise refers into
    // candidates_ and must not outlive the dialog.
    if (index < 0 || static_cast<std::size_t>(index) >= first_choices_.size()) return nullptr;
    return &candidates_[first_choices_[static_cast<std::size_t>(index)]];
}

const history::HistoryListItem* CompareDialog::second() const {
    const int index = second_box_->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= second_choices_.size()) return nullptr;
    return &candidates_[second_choices_[static_cast<std::size_t>(index)]];
}

}  // namespace pexlo::ui
