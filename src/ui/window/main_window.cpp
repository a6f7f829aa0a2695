#include "ui/window/main_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "history/history.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

const QString VorquilUi::DEVICE_CARD_STYLE = QStringLiteral(
    "QFrame#deviceCard { background: #ffffff; border: 1px solid #e3e8ef; border-radius: 12px; }");
const QString VorquilUi::DEVICE_SECONDARY_BTN = QStringLiteral(
    "QPushButton { background: #ffffff; color: #0053b3; border: 1px solid #c9d6e8; padding: 8px 14px;"
    " border-radius: 8px; font-weight: 600; font-size: 12px; }"
    "QPushButton:hover { background: #f1f7ff; border-color: #0053b3; }"
    "QPushButton:disabled { color: #9aa5b1; border-color: #e3e8ef; }");
const QString VorquilUi::DEVICE_PRIMARY_BTN = QStringLiteral(
    "QPushButton { background: #0053b3; color: white; border: none; padding: 9px 16px; border-radius: 8px;"
    " font-weight: 600; font-size: 12px; }"
    "QPushButton:hover { background: #003f8a; }");

struct VorquilUi::PageSpec {
    QString label;
    QString title;
    QPointer<QWidget> VorquilUi::*slot;  // nullptr for the System Diagnosis page, built at construction
    QWidget* (VorquilUi::*build)();
    int stretch;
    void (VorquilUi::*on_show)();
};

VorquilUi::VorquilUi(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("VORQUIL - System Diagnosis"));
    resize(1360, 840);
    setStyleSheet(QStringLiteral("QMainWindow { background: %1; }").arg(BG));

    history::ensure_reports_directory();

    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(create_sidebar());

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(scroll_area_style());
    content_container = new QWidget;
    content_container->setObjectName(QStringLiteral("contentContainer"));
    content_container->setStyleSheet(QStringLiteral("QWidget#contentContainer { background: %1; }").arg(BG));
    content_layout_ = new QVBoxLayout(content_container);
    content_layout_->setContentsMargins(0, 0, 0, 0);
    content_layout_->setSpacing(0);
    scroll->setWidget(content_container);
    row->addWidget(scroll, 1);
    setCentralWidget(central);

    main_widget = build_system_diagnosis_page();
    content_layout_->addWidget(main_widget);

    // The question comes up once the window is on screen.
    QTimer::singleShot(800, this, [this] { ask_report_sharing_consent(); });
}

VorquilUi::~VorquilUi() {
    // Normally the process ends before a worker outlives the window; tests and early exits land here.
    if (worker) worker->kill_child();
    std::vector<QPointer<QThread>> threads;
    for (QThread* thread : running_threads()) threads.emplace_back(thread);
    for (const auto& thread : threads) {
        if (!thread) continue;
        thread->quit();
        thread->wait();
    }
    release_scan_worker();
}

QMessageBox* VorquilUi::create_styled_message_box(QMessageBox::Icon icon, const QString& title,
                                                  const QString& text, QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton default_button) {
    auto* box = new QMessageBox(this);
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->setText(text);
    if (buttons != QMessageBox::NoButton) box->setStandardButtons(buttons);
    if (default_button != QMessageBox::NoButton) box->setDefaultButton(default_button);
    box->setStyleSheet(message_box_style());
    mark_secondary_buttons(*box);
    return box;
}

int VorquilUi::exec_message_box(QMessageBox* box) {
    // Buttons added after creation get their look here.
    mark_secondary_buttons(*box);
    const int answer = message_box_runner ? message_box_runner(*box) : box->exec();
    box->deleteLater();
    return answer;
}

void VorquilUi::show_information(const QString& title, const QString& text) {
    exec_message_box(create_styled_message_box(QMessageBox::Information, title, text));
}

void VorquilUi::finish_process(int code) {
    if (end_process) {
        end_process(code);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

// --- Page switching ---------------------------------------------------------------------------------

void VorquilUi::show_page(const PageSpec& page) {
    update_menu_selection(page.label);
    QWidget* target = main_widget;
    if (page.slot != nullptr) {
        QPointer<QWidget>& slot = this->*page.slot;
        if (!slot) {
            QWidget* built = (this->*page.build)();
            content_layout_->addWidget(built, page.stretch);
            built->hide();
            slot = built;
        }
        target = slot;
    }
    for (QWidget* other : {main_widget, update_widget.data(), device_widget.data(), history_widget.data(),
                           support_widget.data(), settings_widget.data()}) {
        if (other != nullptr && other != target) other->hide();
    }
    target->show();
    setWindowTitle(page.title);
    if (page.on_show != nullptr) (this->*page.on_show)();
}

void VorquilUi::show_system_diagnosis() {
    show_page({QStringLiteral("🛠️ System Diagnosis"), QStringLiteral("VORQUIL - System Diagnosis"),
               nullptr, nullptr, 0, nullptr});
}

void VorquilUi::show_system_update() {
    show_page({QStringLiteral("🔄 System Update"), QStringLiteral("VORQUIL - System Update"),
               &VorquilUi::update_widget, &VorquilUi::build_system_update_page, 0, nullptr});
}

void VorquilUi::show_my_vorquil_device() {
    show_page({QStringLiteral("💻 My VORQUIL Device"), QStringLiteral("VORQUIL - My Device"),
               &VorquilUi::device_widget, &VorquilUi::build_device_page, 0,
               &VorquilUi::refresh_device_live_tiles});
}

void VorquilUi::show_diagnosis_history() {
    show_page({QStringLiteral("🗂️ Diagnosis History"), QStringLiteral("VORQUIL - Diagnosis History"),
               &VorquilUi::history_widget, &VorquilUi::build_history_page, 1,
               &VorquilUi::load_diagnosis_history});
}

void VorquilUi::show_customer_support() {
    show_page({QStringLiteral("📞 Customer Support"), QStringLiteral("VORQUIL - Customer Support"),
               &VorquilUi::support_widget, &VorquilUi::build_support_page, 0, nullptr});
}

void VorquilUi::show_settings() {
    show_page({QStringLiteral("⚙️ Settings"), QStringLiteral("VORQUIL - Settings"),
               &VorquilUi::settings_widget, &VorquilUi::build_settings_page, 0, nullptr});
}

void VorquilUi::update_menu_selection(const QString& label) {
    for (const auto& [item_label, button] : menu_buttons) {
        button->setStyleSheet(item_label == label ? menu_item_selected_style() : menu_item_style());
    }
}

}  // namespace pexlo::ui
