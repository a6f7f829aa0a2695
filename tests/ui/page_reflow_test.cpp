// The System Diagnosis page at the widths a window gets, from a wide screen down to the window's least
// width (a 1920 × 1080 screen at 200 % leaves less than 1000 px): the pills and the scenario cards wrap
// onto more rows instead of pushing the page sideways, and the arrow keys follow the rows they are in.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "diagnostics/components/runtime.h"
#include "platform/output.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {
namespace page_reflow_test {

class PageReflow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        platform::OutputCapture quiet;
        components::start_component_diagnostics();
    }

    // The window shown at this width, its layouts settled.
    VorquilUi& shown_at(int width) {
        if (window_ == nullptr) {
            auto& window = make_window();
            window.set_dialog_runner([](QDialog&) {});
            window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        window_->resize(std::max(width, window_->minimumWidth()), 840);
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
        return *window_;
    }

    QScrollArea* page_scroll() {
        return qobject_cast<QScrollArea*>(window_->content_container()->parentWidget()->parentWidget());
    }

    // Where the widget is in the page's viewport.
    QRect in_viewport(const QWidget* widget) {
        const QWidget* viewport = page_scroll()->viewport();
        return QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    }

    std::vector<QPushButton*> pills() {
        std::vector<QPushButton*> out;
        for (const auto& [key, pill] : window_->main_widget()->custom_checkboxes()) out.push_back(pill);
        return out;
    }

    // The items' rows, top to bottom, each left to right, as the layout put them.
    std::vector<std::vector<QWidget*>> rows_of(const std::vector<QWidget*>& items) {
        std::vector<std::vector<QWidget*>> rows;
        int top = -1;
        for (QWidget* item : items) {
            const int y = in_viewport(item).top();
            if (rows.empty() || y > top) {
                rows.emplace_back();
                top = y;
            }
            // Reading order: an item is never above the one before it, nor elsewhere in its row.
            EXPECT_EQ(y, top) << "an item of a row starts where the row starts";
            rows.back().push_back(item);
        }
        return rows;
    }

    static QWidget* focused() { return QApplication::focusWidget(); }
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
};

std::vector<QWidget*> as_widgets(const auto& buttons) { return {buttons.begin(), buttons.end()}; }

// The frames of the cards the Checkup buttons sit in.
std::vector<QWidget*> cards_of(const std::vector<QPushButton*>& buttons) {
    std::vector<QWidget*> cards;
    for (QPushButton* button : buttons) cards.push_back(button->parentWidget());
    return cards;
}

TEST_F(PageReflow, NoSidewaysScrollingAndNothingOverlapsFromAWideWindowDownToTheLeastWidth) {
    struct WidthCase {
        int width;       // 0: the window's least width
        int pill_rows;   // how the fifteen pills wrap; 0: more than three rows, however many
    };
    const WidthCase cases[] = {{1600, 3}, {1280, 3}, {1024, 0}, {900, 0}, {0, 0}};
    for (const WidthCase& test : cases) {
        auto& window = shown_at(test.width);
        SCOPED_TRACE("at " + std::to_string(window.width()) + " px");
        auto& page = *window.main_widget();
        QScrollArea* scroll = page_scroll();
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_LE(window.content_container()->width(), scroll->viewport()->width());
        const int visible = scroll->viewport()->width();

        const auto pill_rows = rows_of(as_widgets(pills()));
        if (test.pill_rows != 0) {
            EXPECT_EQ(pill_rows.size(), static_cast<std::size_t>(test.pill_rows));
        } else {
            EXPECT_GT(pill_rows.size(), 3u) << "fewer pills a row than at full width";
        }
        std::vector<QWidget*> laid_out = as_widgets(pills());
        const auto cards = cards_of(page.scenario_buttons());
        laid_out.insert(laid_out.end(), cards.begin(), cards.end());
        laid_out.push_back(page.scan_all_btn());
        // The tip wraps rather than run out of the panel, and stays clear of the pills and the button.
        laid_out.push_back(page.findChild<QLabel*>(QStringLiteral("tip")));
        for (QWidget* item : laid_out) {
            const QRect rect = in_viewport(item);
            EXPECT_GE(rect.left(), 0) << item->objectName().toStdString();
            EXPECT_LE(rect.right(), visible - 1) << item->objectName().toStdString();
            // A pill keeps its whole text: the column never gets narrower than the widest pill.
            if (auto* pill = qobject_cast<QPushButton*>(item); pill != nullptr && pill != page.scan_all_btn()) {
                EXPECT_GE(pill->width(), pill->sizeHint().width()) << pill->text().toStdString();
            }
        }
        // The rows push what follows them down: no pill under another, none under the buttons below,
        // no card over the next one.
        for (std::size_t i = 0; i < laid_out.size(); ++i) {
            for (std::size_t j = i + 1; j < laid_out.size(); ++j) {
                EXPECT_FALSE(in_viewport(laid_out[i]).intersects(in_viewport(laid_out[j])))
                    << laid_out[i]->objectName().toStdString() << " and "
                    << laid_out[j]->objectName().toStdString();
            }
        }
        const QRect last_card = in_viewport(cards.back());
        EXPECT_LE(last_card.bottom(), in_viewport(window.content_container()).bottom());
    }
}

// Left and Right go in reading order across the ends of the rows; Up and Down to the nearest pill in the
// row above or below, however many the width lets into a row.
TEST_F(PageReflow, TheArrowKeysFollowTheRowsTheLayoutMade) {
    for (const int width : {1600, 900}) {
        auto& window = shown_at(width);
        SCOPED_TRACE("at " + std::to_string(window.width()) + " px");
        const auto items = as_widgets(pills());
        const auto rows = rows_of(items);
        ASSERT_GE(rows.size(), 3u);
        const std::size_t columns = rows[0].size();
        ASSERT_GE(columns, 2u);

        rows[0][columns - 1]->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Right);
        EXPECT_EQ(focused(), rows[1][0]) << "Right from the end of a row goes on to the next";
        press(Qt::Key_Left);
        EXPECT_EQ(focused(), rows[0][columns - 1]);
        press(Qt::Key_Down);
        EXPECT_EQ(focused(), rows[1][columns - 1]) << "Down keeps the column";
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        EXPECT_EQ(focused(), rows[0][columns - 1]) << "Up at the top row stays";

        // Down from past the end of a short last row (six a row leave three): its nearest pill, the last.
        if (rows.back().size() == columns) continue;
        const auto& above_last = rows[rows.size() - 2];
        above_last.back()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Down);
        EXPECT_EQ(focused(), rows.back().back());
        press(Qt::Key_Down);
        EXPECT_EQ(focused(), rows.back().back()) << "Down at the bottom row stays";
        press(Qt::Key_Up);
        EXPECT_EQ(focused(), above_last[rows.back().size() - 1]) << "Up goes to the pill right above";
    }

    // The Checkup buttons likewise, in their own rows.
    auto& page = *shown_at(900).main_widget();
    const auto card_rows = rows_of(cards_of(page.scenario_buttons()));
    ASSERT_GE(card_rows.size(), 2u);
    const auto checkup_in = [](QWidget* card) { return card->findChild<QPushButton*>(); };
    checkup_in(card_rows[0][0])->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), checkup_in(card_rows[1][0]));
}

// The progress text and bar that a run shows come up in room kept for them: the control just clicked stays
// under the pointer, and no scroll bar comes up to narrow the page.
TEST_F(PageReflow, StartingARunMovesNoControl) {
    for (const QSize size : {QSize(1600, 1000), QSize(1360, 840)}) {
        auto& window = shown_at(size.width());
        window.resize(size);
        QApplication::processEvents();
        SCOPED_TRACE("at " + std::to_string(size.width()) + " × " + std::to_string(size.height()));
        auto& page = *window.main_widget();
        std::vector<QWidget*> controls = as_widgets(pills());
        const auto checkups = as_widgets(page.scenario_buttons());
        controls.insert(controls.end(), checkups.begin(), checkups.end());
        controls.push_back(page.oneclick_btn());
        controls.push_back(page.scan_all_btn());
        std::vector<QRect> before;
        for (QWidget* control : controls) before.push_back(in_viewport(control));
        const bool scroll_bar = page_scroll()->verticalScrollBar()->isVisible();

        page.show_diagnostic_progress(true, QStringLiteral("Running Slow system diagnostic... this may take a minute"));
        QApplication::processEvents();
        EXPECT_TRUE(page.progress_label()->isVisible());
        EXPECT_EQ(page_scroll()->verticalScrollBar()->isVisible(), scroll_bar);
        for (std::size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ(in_viewport(controls[i]), before[i]) << controls[i]->objectName().toStdString();
        page.show_diagnostic_progress(false);
        QApplication::processEvents();
    }
}

}  // namespace page_reflow_test
}  // namespace pexlo::ui::testing
