#include "ui/window/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "history/history.h"
#include "ui/device/device_page.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/page_table.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

namespace main_window {

// The pages' scroll area. Qt's would measure the whole page at its preferred width, one more layout
// of every text on it, only to cap the result at 36 × 24 lines; the window sets its own size.
class PageScrollArea : public QScrollArea {
  public:
    QSize sizeHint() const override {
        const int line = fontMetrics().height();
        return {36 * line, 24 * line};
    }
};

}  // namespace main_window

VorquilUi::VorquilUi(QWidget* parent)
    : QMainWindow(parent), jobs_(new JobRunner(this)) {
    setWindowTitle(page_table().front().window_title());
    resize(1360, 840);
    // Narrower, the sidebar would leave a page too little room to wrap its text and controls into. 760
    // still fits a 1366 × 768 screen at 175 %; the height is the sidebar's, pages scroll.
    setMinimumWidth(760);
    // The page area's colour is the window's own, filled once as the window is painted: the scroll
    // area and the page holder behind each page are see-through rather than filling it again.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(QLatin1String(BG)));
    setPalette(colours);
    setStyleSheet(focus_style());

    history::ensure_reports_directory();

    // Built in place, top down: a widget tree put into a styled window afterwards is styled all over
    // again, every widget of it.
    auto* central = new QWidget;
    setCentralWidget(central);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(create_sidebar());

    auto* scroll = new main_window::PageScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(scroll_area_style());
    // A stop of its own: the arrow keys and Page Up/Down then scroll pages that have no controls
    // further down.
    scroll->setFocusPolicy(Qt::TabFocus);
    scroll->setAccessibleName(QStringLiteral("Page content"));
    content_container_ = new QWidget;
    content_container_->setObjectName(QStringLiteral("contentContainer"));
    content_layout_ = new QVBoxLayout(content_container_);
    content_layout_->setContentsMargins(0, 0, 0, 0);
    content_layout_->setSpacing(0);
    scroll->setWidget(content_container_);
    content_container_->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    row->addWidget(scroll, 1);
    // The focus starts on nothing that shows it: no ring on the first sidebar item at every start; the
    // first Tab goes to that item.
    central->setFocusPolicy(Qt::ClickFocus);
    central->setFocus();

    pages_.resize(page_table().size());
    // Never hidden, the first page is shown with the window: showing it now would lay it out once at a
    // size the window does not have yet, only to lay it out again when the window is shown.
    build_page(0, false);
    if (finish_sidebar_) std::exchange(finish_sidebar_, {})();

    // The question comes up once the window is on screen.
    QTimer::singleShot(800, this, [this] { ask_report_sharing_consent(); });
}

VorquilUi::~VorquilUi() {
    // Normally the process ends before a worker outlives the window; tests and early exits land here.
    for (Page* page : built_pages()) page->stop_child_processes();
    // A thread object may be deleted while an earlier one is being waited for. Its QPointer then
    // turns null and the loop skips it.
    std::vector<QPointer<QThread>> threads;
    for (QThread* thread : running_threads()) threads.emplace_back(thread);
    for (const auto& thread : threads) {
        if (!thread) continue;
        // quit() only ends a thread's event loop, and wait() has no time limit here, so the
        // destructor blocks until the thread's current work returns.
        thread->quit();
        thread->wait();
    }
}

QMessageBox* VorquilUi::create_styled_message_box(QMessageBox::Icon icon, const QString& title,
                                                  const QString& text, QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton default_button) {
    auto* box = new QMessageBox(this);
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->setText(text);
    // NoButton leaves the choice to Qt, which supplies an OK button when a box is shown without
    // any.
    if (buttons != QMessageBox::NoButton) box->setStandardButtons(buttons);
    if (default_button != QMessageBox::NoButton) box->setDefaultButton(default_button);
    box->setStyleSheet(message_box_style());
    mark_secondary_buttons(*box);
    return box;
}

void VorquilUi::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (enter && modifiers == Qt::NoModifier && !event->isAutoRepeat() && button != nullptr &&
        button->window() == this && button->isEnabled()) {
        button->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// A box can be run once only. deleteLater() postpones the deletion until control is back in the
// event loop, so a caller may still ask the box which button was clicked right after this returns.
int VorquilUi::exec_message_box(QMessageBox* box) {
    // Buttons added after creation get their look here.
    mark_secondary_buttons(*box);
    const int answer = message_box_runner_ ? message_box_runner_(*box) : box->exec();
    box->deleteLater();
    return answer;
}

void VorquilUi::show_information(const QString& title, const QString& text) {
    exec_message_box(create_styled_message_box(QMessageBox::Information, title, text));
}

void VorquilUi::finish_process(int code) {
    // Runs recorded before the close are written before the process ends.
    history_queue_->wait_until_done();
    if (end_process_) {
        end_process_(code);
        return;
    }
    // std::_Exit() runs no destructors or exit handlers and need not flush C streams, so buffered
    // output is written out first.
    std::fflush(nullptr);
    std::_Exit(code);
}

// --- Pages ------------------------------------------------------------------------------------------

std::size_t VorquilUi::row_of(const app::PageTexts& texts) const {
    const auto& rows = page_table();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].texts.name == texts.name) return row;
    }
    // An unknown name falls back to the first row, so callers can index pages_ without a check of
    // their own.
    return 0;
}

Page* VorquilUi::built_page(const app::PageTexts& texts) const {
    return pages_[row_of(texts)].data();
}

// Depends on the diagnosis page being row 0 of the table; with another type there the cast gives
// null.
DiagnosisPage* VorquilUi::main_widget() const {
    return qobject_cast<DiagnosisPage*>(pages_[0].data());
}

std::vector<Page*> VorquilUi::built_pages() const {
    std::vector<Page*> built;
    for (const QPointer<Page>& page : pages_) {
        if (page) built.push_back(page.data());
    }
    return built;
}

Page* VorquilUi::build_page(std::size_t row, bool hidden) {
    const PageRow& page_row = page_table()[row];
    Page* page = page_row.make(*this);
    if (hidden) page->hide();
    content_layout_->addWidget(page, page_row.stretch);
    pages_[row] = page;
    return page;
}

void VorquilUi::show_page(std::size_t row) {
    update_menu_selection(page_table()[row].label());
    Page* target = pages_[row] ? pages_[row].data() : build_page(row);
    // A page built just above is already in its slot, so the list contains the target too and it
    // has to be left out. Hiding the others first keeps two pages from sharing the column.
    for (Page* other : built_pages()) {
        if (other != target) other->hide();
    }
    target->show();
    setWindowTitle(page_table()[row].window_title());
    // Runs on every switch, including a click on the item of the page already showing.
    target->on_shown();
}

void VorquilUi::show_system_diagnosis() {
    show_page(app::SYSTEM_DIAGNOSIS_PAGE);
}
void VorquilUi::show_system_update() {
    show_page(app::SYSTEM_UPDATE_PAGE);
}
void VorquilUi::show_my_vorquil_device() {
    show_page(app::MY_DEVICE_PAGE);
}
void VorquilUi::show_diagnosis_history() {
    show_page(app::DIAGNOSIS_HISTORY_PAGE);
}
void VorquilUi::show_customer_support() {
    show_page(app::CUSTOMER_SUPPORT_PAGE);
}
void VorquilUi::show_settings() {
    show_page(app::SETTINGS_PAGE);
}

void VorquilUi::update_menu_selection(const QString& label) {
    for (const auto& [item_label, button] : menu_buttons_) {
        set_menu_item_selected(*button, item_label == label);
    }
}

const device::DeviceInfo* VorquilUi::device_info() const {
    // Looks among the built pages only, so asking never builds the device page; the answer is null
    // until that page has been opened.
    const auto* device = page<DevicePage>();
    return device ? device->device_info() : nullptr;
}

void VorquilUi::run_full_system_scan() {
    main_widget()->run_full_system_scan();
}

bool VorquilUi::scan_active() const {
    return main_widget()->diagnosis_run().active();
}

}  // namespace pexlo::ui
