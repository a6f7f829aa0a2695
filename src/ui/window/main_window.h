// The main window: sidebar, page switching, the System Diagnosis page, the diagnosis lock and the
// background-task machinery. Every page and diagnosis flow adds its operations to this one class.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/tasks/background_task.h"
#include "ui/tasks/scan_worker.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class QVBoxLayout;

namespace pexlo::ui {

class VorquilUi : public QMainWindow {
    Q_OBJECT
  public:
    // Card styles of the update, device and settings pages.
    static const QString DEVICE_CARD_STYLE;
    static const QString DEVICE_SECONDARY_BTN;
    static const QString DEVICE_PRIMARY_BTN;

    explicit VorquilUi(QWidget* parent = nullptr);
    ~VorquilUi() override;

    // --- Helpers every page uses -------------------------------------------------------------------
    // A message box owned by the window, not yet shown; run it with exec_message_box().
    QMessageBox* create_styled_message_box(
        QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::NoButton,
        QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    // Runs the box modally, deletes it afterwards and returns the pressed standard button.
    int exec_message_box(QMessageBox* box);
    // Shows an information box and waits until it is closed.
    void show_information(const QString& title, const QString& text);

    // --- Sidebar and pages ---------------------------------------------------------------------------
    QFrame* create_sidebar();
    void show_system_diagnosis();
    void show_system_update();
    void show_my_vorquil_device();
    void show_diagnosis_history();
    void show_customer_support();
    void show_settings();
    void update_menu_selection(const QString& label);

    // Page builders: each returns the page widget; switching adds it to the content and hides it.
    QWidget* build_system_update_page();
    QWidget* build_device_page();
    QWidget* build_history_page();
    QWidget* build_support_page();
    QWidget* build_settings_page();
    // Work a page does every time it is shown.
    void refresh_device_live_tiles();
    void load_diagnosis_history();

    // The first-run report-sharing question, asked 800 ms after construction.
    virtual void ask_report_sharing_consent();

    // --- System Diagnosis page ---------------------------------------------------------------------
    QWidget* make_custom_panel();
    void run_scenario_diagnostic(const std::string& key, const QString& name);

    // --- Background tasks and the single-diagnosis lock -------------------------------------------
    void run_async(JobFn fn, std::function<void(const std::any&)> on_done,
                   std::function<void(int, const std::string&)> on_progress = {});
    void start_scan_task(JobFn fn, std::function<void(const TaskResult&)> on_done, const QString& message);
    void set_scan_controls_enabled(bool enabled);
    bool scan_is_active();
    void show_diagnostic_progress(bool show = true, const QString& message = {});
    void update_diagnostic_progress(int value, const QString& message = {});
    std::vector<QThread*> running_threads() const;

    // --- Full system scan ----------------------------------------------------------------------------
    void run_full_system_scan();
    void update_progress_bar();
    void on_scan_finished(const ScanRunResult& result);
    void log_scan_completion(const std::string& scan_type, const std::vector<std::string>& components = {},
                             const std::optional<std::string>& scenario = std::nullopt,
                             const std::optional<std::string>& report_file = std::nullopt);

    // --- History --------------------------------------------------------------------------------------
    void create_diagnosis_log_entry(
        const std::string& scan_type, const std::vector<std::string>& components = {},
        const std::optional<std::string>& report_file = std::nullopt, const std::string& status = "Completed",
        const nlohmann::ordered_json& additional_info = nlohmann::ordered_json::object());

    // --- Window state other parts read and write ---------------------------------------------------
    QWidget* content_container = nullptr;
    QWidget* main_widget = nullptr;
    QPointer<QWidget> update_widget, device_widget, history_widget, support_widget, settings_widget;
    std::vector<std::pair<QString, QPushButton*>> menu_buttons;  // in sidebar order
    QPushButton* oneclick_btn = nullptr;
    QLabel* progress_label = nullptr;
    QProgressBar* progress_bar = nullptr;
    std::vector<QPushButton*> scenario_buttons;
    // Triggers of the customized diagnosis panel; empty until that panel provides them.
    QPointer<QPushButton> custom_scan_btn, scan_all_btn;
    std::vector<std::pair<std::string, QPushButton*>> custom_checkboxes;

    bool scan_active = false;
    QPointer<ScanWorker> worker;
    QPointer<QThread> worker_thread;
    QPointer<QTimer> progress_timer;
    // Threads of the other flows; the close rules count them while they run.
    QPointer<QThread> scenario_thread, update_worker_thread, device_worker_thread, update_check_thread;

    // --- Seams for tests and for a build without a desktop shell -------------------------------------
    // Runs a message box; exec() when empty.
    std::function<int(QMessageBox&)> message_box_runner;
    // Ends the process at once; std::_Exit after flushing when empty.
    std::function<void(int)> end_process;
    // The engine's command line; app::scan_engine_command when empty.
    EngineCommandFn engine_command;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct PageSpec;
    void show_page(const PageSpec& page);
    QWidget* build_system_diagnosis_page();
    QFrame* build_scenario_area();
    void finish_process(int code);
    void release_scan_worker();

    QVBoxLayout* content_layout_ = nullptr;
    std::set<std::pair<QThread*, BackgroundTask*>> async_jobs_;
};

}  // namespace pexlo::ui
