// The System Update page.
#include "ui/update/update_page.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include "platform/host.h"
#include "runs/update_report.h"
#include "ui/window/flow_row.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

// One scanner shared by all pages, returned by reference so that a caller can replace it. It is
// empty until assigned, and each scan hands its current value to the new worker, so a change
// affects the next scan and not a running one.
UpdateScanWorker::Scanner& UpdatePage::scanner() {
    static UpdateScanWorker::Scanner scan;
    return scan;
}

// Builds the whole page once: title, scanner panel, progress label and bar, and the results frame.
// The last three start hidden and are shown and hidden by the scan methods. The platform is read
// first because it decides the texts and what the second button does.
UpdatePage::UpdatePage(VorquilUi& owner)
    : Page(owner), on_linux_(platform::host().os() == platform::OsKind::Linux) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 28, 36, 36);
    column->setSpacing(24);

    auto* title = new QLabel(QStringLiteral("System Update"));
    title->setFont(QFont(UI_FONT, 20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #1f2430;"));
    column->addWidget(title);

    auto [panel, button] = make_panel_with_button(
        QStringLiteral("System Update Scanner"),
        on_linux_
            ? QStringLiteral("Scan your system for available updates: the packages apt can upgrade, security "
                             "updates first, Flatpak and Snap applications, and a restart that installed "
                             "updates wait for. Keep your system secure and up-to-date.")
            : QStringLiteral(
                  "Scan your system for available updates including drivers, software, and Windows "
                  "updates. Keep your system secure and up-to-date with the latest patches and "
                  "improvements."),
        QStringLiteral("Scan for Updates"), true, 100, 300);
    update_scan_btn_ = button;
    // False asks for a scan without the online search; the button under the results is the one
    // that asks for it.
    connect(update_scan_btn_, &QPushButton::clicked, this, [this] { run_update_scan_inline(false); });
    column->addWidget(panel);

    update_progress_label_ = new QLabel;
    update_progress_label_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(BLUE));
    update_progress_label_->hide();
    column->addWidget(update_progress_label_);

    update_scan_progress_bar_ = new QProgressBar;
    update_scan_progress_bar_->setRange(0, 100);
    update_scan_progress_bar_->setValue(0);
    update_scan_progress_bar_->setTextVisible(false);
    update_scan_progress_bar_->setFixedHeight(5);
    update_scan_progress_bar_->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #bfcfe7; border-radius: 8px; background: #eaf3ff; }"
                       "QProgressBar::chunk { background: %1; border-radius: 8px; }")
            .arg(BLUE));
    update_scan_progress_bar_->hide();
    column->addWidget(update_scan_progress_bar_);

    update_results_frame_ = new QFrame;
    // The style sheet selects this name, so the white background applies to the frame alone and is
    // not inherited by the widgets inside it.
    update_results_frame_->setObjectName(QStringLiteral("updateResultsFrame"));
    update_results_frame_->setStyleSheet(
        QStringLiteral("QFrame#updateResultsFrame { background: white; border-radius: 8px; }"));
    make_shadow(update_results_frame_, 16, 6, QColor(0, 0, 0, 20));
    auto* results = new QVBoxLayout(update_results_frame_);
    results->setContentsMargins(20, 18, 20, 18);
    // The frame grows with the view, and no further than the view does.
    results->setSizeConstraint(QLayout::SetMinAndMaxSize);
    auto* heading = new QLabel(QStringLiteral("📋 Update Scan Results"));
    heading->setFont(QFont(UI_FONT, 14, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(BLUE));
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    results->addWidget(heading);

    update_results_area_ = new QTextEdit;
    update_results_area_->setReadOnly(true);
    // On focus the border grows from 1 to 2 pixels and the padding shrinks from 15 to 14, so both
    // add up to 16 and the text does not move.
    update_results_area_->setStyleSheet(
        QStringLiteral("QTextEdit { background: #f8f9fa; border: 1px solid #e9ecef; border-radius: 8px; "
                       "padding: 15px; font-size: 12px; color: #212529; }"
                       "QTextEdit:focus { border: 2px solid %1; padding: 14px; }")
            .arg(QLatin1String(BLUE)));
    update_results_area_->setAccessibleName(QStringLiteral("Update scan results"));
    update_results_area_->setMinimumHeight(350);
    update_results_area_->setMaximumHeight(600);
    results->addWidget(update_results_area_, 1);

    // The button goes under the hint when the window is too narrow for both on a line.
    auto* row = new FlowRowLayout(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing), 10);
    auto* hint = update_hint_label_ = new QLabel(
        on_linux_
            ? QStringLiteral("The results come from the package lists apt last downloaded. Refreshing them "
                             "runs apt-get update, which needs administrator (root) rights.")
            : QStringLiteral(
                  "Windows Update results come from Windows' own last check. Search online for the "
                  "very latest (can take a few minutes)."));
    hint->setWordWrap(true);
    hint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(MUTED));
    row->set_lead(hint, FlowRowLayout::Beside::AtEnd, 260);
    update_online_btn_ = new QPushButton(on_linux_ ? QStringLiteral("Refresh Package Lists")
                                                   : QStringLiteral("Search Windows Update Online"));
    update_online_btn_->setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, but a mouse click does not move the focus to it.
    update_online_btn_->setFocusPolicy(Qt::TabFocus);
    update_online_btn_->setStyleSheet(device_secondary_button_style());
    if (on_linux_)
        update_online_btn_->setToolTip(
            QStringLiteral("Runs apt-get update; needs administrator (root) rights"));
    // On Linux the click goes through refresh_package_lists(), which checks for root before it
    // starts the same online scan.
    connect(update_online_btn_, &QPushButton::clicked, this, [this] {
        if (on_linux_) {
            refresh_package_lists();
        } else {
            run_update_scan_inline(true);
        }
    });
    row->addWidget(update_online_btn_);
    results->addLayout(row);
    update_results_frame_->hide();
    // The results take the room there is, up to the view's greatest height.
    column->addWidget(update_results_frame_, 1);
    // Has stretch 0 against the frame's 1, so a visible results frame gets the spare height first.
    // While the frame is hidden, this takes the space and keeps the panel at the top.
    column->addStretch();
}

// Starts one scan on a new thread and returns at once. Progress and results come back through
// signals, and the page is ready for another scan after _cleanup_update_worker() has run.
void UpdatePage::run_update_scan_inline(bool online) {
    // The pointer is set until the thread has finished, which is slightly later than the results
    // arrive and the buttons are enabled again. A click in between does nothing.
    if (update_worker_thread_) return;
    update_scan_progress_bar_->setValue(0);
    update_scan_progress_bar_->show();
    update_progress_label_->setText(QStringLiteral("Starting update scan..."));
    update_progress_label_->show();
    update_scan_btn_->setEnabled(false);
    update_online_btn_->setEnabled(false);
    // Results of the previous scan are taken away, so they cannot be mistaken for those of the
    // running one.
    update_results_frame_->hide();

    auto* thread = new QThread;
    // Created without a parent, because Qt cannot move an object that has one to another thread.
    auto* worker = new UpdateScanWorker(online, scanner());
    worker->moveToThread(thread);
    update_worker_thread_ = thread;
    // Taken before the thread starts. stop_child_processes() uses this control and so never
    // touches the worker, which belongs to the other thread and is deleted there.
    running_scan_ = worker->control();
    // The worker already lives on the new thread, so run() executes there and not on the interface
    // thread.
    connect(thread, &QThread::started, worker, &UpdateScanWorker::run);
    // The page lives on the interface thread, so this slot and the progress slot are queued to it
    // and may change widgets.
    connect(worker, &UpdateScanWorker::finished, this, &UpdatePage::on_update_scan_finished_inline);
    connect(worker, &UpdateScanWorker::progress_updated, this, &UpdatePage::update_scan_progress_inline);
    // Ends the thread's event loop, which would otherwise keep running after the scan. It is
    // connected after the page's own slot, so the results are handled before the thread is told to
    // quit.
    connect(worker, &UpdateScanWorker::finished, thread, &QThread::quit);
    // The worker lives on the scan thread: deleted there as the thread ends.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // Runs on the interface thread, where the page's pointers are read and written.
    connect(thread, &QThread::finished, this, &UpdatePage::_cleanup_update_worker);
    // Closing the window while the scan runs asks first, as for a diagnosis.
    track_thread(thread, OnClose::Ask);
    thread->start();
}

void UpdatePage::refresh_package_lists() {
    // Without root, apt-get update cannot write the lists: say so instead of starting it.
    if (!platform::host().is_user_admin()) {
        owner().exec_message_box(owner().create_styled_message_box(
            QMessageBox::Information, QStringLiteral("Root Rights Needed"),
            QStringLiteral(
                "Refreshing the package lists runs apt-get update, which needs administrator (root) "
                "rights.\n\nRun sudo apt update in a terminal, then scan again."),
            QMessageBox::Ok));
        return;
    }
    run_update_scan_inline(true);
}

// The percentage must lie in the bar's range of 0 to 100; QProgressBar ignores a value outside it,
// though the message is still shown.
void UpdatePage::update_scan_progress_inline(int percent, const QString& message) {
    update_scan_progress_bar_->setValue(percent);
    update_progress_label_->setText(message);
}

// Restores the controls, shows the results as HTML and records the run. The thread is still set at
// this point; _cleanup_update_worker() clears it when the thread has ended.
void UpdatePage::on_update_scan_finished_inline(const update::UpdateScanResults& results, const QString& report_file) {
    update_scan_btn_->setEnabled(true);
    update_online_btn_->setEnabled(true);
    update_scan_progress_bar_->hide();
    update_progress_label_->hide();
    update_results_area_->setHtml(QString::fromStdString(update::format_update_results(results)));
    update_results_frame_->show();
    // An empty report path means there is no report file, and is recorded as no value instead of
    // an empty path.
    owner().record_run(runs::update_scan_record(
        results, report_file.isEmpty() ? std::nullopt : std::optional<std::string>(report_file.toStdString())));
}

// Resetting the pointer is what lets run_update_scan_inline() start again. The thread object is
// deleted later from the event loop, not while its own finished signal is being handled, and the
// control is dropped because there is no scan left to stop.
void UpdatePage::_cleanup_update_worker() {
    if (update_worker_thread_) update_worker_thread_->deleteLater();
    update_worker_thread_ = nullptr;
    running_scan_.reset();
}

// Does nothing when no scan is running, since the control is held only from the start of a scan
// until its cleanup.
void UpdatePage::stop_child_processes() {
    // The process ends right after this; give the scan a moment to kill the child it runs.
    if (running_scan_) running_scan_->stop_and_wait(std::chrono::seconds(3));
}

}  // namespace pexlo::ui
