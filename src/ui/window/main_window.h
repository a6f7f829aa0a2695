// The main window: sidebar, the pages of the page table, the diagnosis lock and the background jobs.
// The pages own their widgets and workers; the window keeps the operations other code calls by name
// and forwards them to the page concerned.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/window_texts.h"
#include "runs/history_record.h"
#include "ui/diagnosis/result_dialogs.h"
#include "ui/support/support_actions.h"
#include "ui/tasks/background_open.h"
#include "ui/tasks/history_queue.h"
#include "ui/tasks/jobs.h"
#include "ui/window/page.h"

class QDialog;
class QFrame;
class QPushButton;
class QThread;
class QVBoxLayout;

namespace pexlo::device {
struct DeviceInfo;
}

namespace pexlo::ui {

class DiagnosisPage;

class VorquilUi : public QMainWindow {
    Q_OBJECT
  public:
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

    // The first-run report-sharing question, asked 800 ms after construction.
    virtual void ask_report_sharing_consent();

    // The widget inside the main scroll area that holds every page.
    QWidget* content_container() const { return content_container_; }
    // The System Diagnosis page, built at construction.
    DiagnosisPage* main_widget() const;
    // The other pages; null until first shown.
    Page* update_widget() const { return built_page(app::SYSTEM_UPDATE_PAGE); }
    Page* device_widget() const { return built_page(app::MY_DEVICE_PAGE); }
    Page* history_widget() const { return built_page(app::DIAGNOSIS_HISTORY_PAGE); }
    Page* support_widget() const { return built_page(app::CUSTOMER_SUPPORT_PAGE); }
    Page* settings_widget() const { return built_page(app::SETTINGS_PAGE); }
    // The built page of type P, or null.
    template <typename P>
    P* page() const {
        for (const QPointer<Page>& built : pages_) {
            if (auto* found = qobject_cast<P*>(built.data())) return found;
        }
        return nullptr;
    }
    // Sidebar item label and its button, in sidebar order.
    const std::vector<std::pair<QString, QPushButton*>>& menu_buttons() const { return menu_buttons_; }

    // --- Support links: the support page and the device page's hero card (SupportActions) ------------
    void open_raise_ticket() { support_.open_raise_ticket(); }
    void open_driver_downloads() { support_.open_driver_downloads(); }
    void open_warranty_details() { support_.open_warranty_details(); }
    // Their look-ups' busy states, for the buttons that start them.
    SupportActions& support_actions() { return support_; }
    // The device page's last collected device, or null before the first collection.
    const device::DeviceInfo* device_info() const;

    // --- Diagnosis: the System Diagnosis page runs them under its single-diagnosis lock -------------
    void run_full_system_scan();
    // Whether a diagnosis holds the lock.
    bool scan_active() const;

    // --- Background jobs ---------------------------------------------------------------------------
    // Runs fn(progress) on a worker thread; on_done and on_progress are called on the interface thread.
    template <typename Fn, typename T = std::invoke_result_t<Fn&, const ProgressFn&>>
    void run_async(Fn fn, std::type_identity_t<std::function<void(JobResult<T>)>> on_done,
                   std::function<void(int, const std::string&)> on_progress = {}) {
        jobs_->run(std::move(fn), std::move(on_done), std::move(on_progress));
    }
    std::vector<QThread*> running_threads() const;
    // Files, folders and addresses opened with the system's handler, each on a worker.
    BackgroundOpener& openings() { return openings_; }

    // --- History --------------------------------------------------------------------------------------
    // Every read and rewrite of the history file goes through it, so none of them runs on the
    // interface thread; recording, deleting, clearing and exporting finish after these calls return.
    HistoryQueue& history_queue() { return *history_queue_; }
    void create_diagnosis_log_entry(
        const std::string& scan_type, const std::vector<std::string>& components = {},
        const std::optional<std::string>& report_file = std::nullopt, const std::string& status = "Completed",
        const nlohmann::ordered_json& additional_info = nlohmann::ordered_json::object());
    // A finished diagnosis run's record (runs/history_record.h).
    void record_run(const runs::RunRecord& record);
    // Asks for a CSV path and writes the history there ("No Data", "Export Complete", "Export Error").
    void export_diagnosis_history();
    // The three-way question, then clears the history (and, for "Everything", the reports) and
    // refreshes the history page.
    void clear_diagnosis_history();

    // --- Result dialogs (ResultDialogs; modal, they return when closed) -----------------------------
    void show_custom_scan_result(const QString& title, const QString& output, const std::vector<std::string>& keys) {
        dialogs_.show_custom_scan_result(title, output, keys);
    }
    void show_comprehensive_result(const QString& title, const QString& output,
                                   const std::optional<QString>& technical = std::nullopt) {
        dialogs_.show_comprehensive_result(title, output, technical);
    }
    void show_diagnostic_result(const std::string& component, const QString& output,
                                const std::optional<QString>& technical = std::nullopt) {
        dialogs_.show_diagnostic_result(component, output, technical);
    }
    void show_scenario_result(const QString& name, const QString& output,
                              const std::optional<QString>& technical = std::nullopt) {
        dialogs_.show_scenario_result(name, output, technical);
    }
    // The technical text of the result dialog opened last.
    const QString& raw_technical_data() const { return dialogs_.raw_technical_data(); }

    // --- Seams for tests and for a build without a desktop shell -------------------------------------
    // Runs a result or details dialog; exec() when empty.
    void set_dialog_runner(ResultDialogs::Runner runner) { dialogs_.set_runner(std::move(runner)); }
    const ResultDialogs::Runner& dialog_runner() const { return dialogs_.runner(); }
    // The screen area the result dialogs size themselves to; the window's screen when unset.
    void set_dialog_screen_area(const QRect& area) { dialogs_.set_screen_area(area); }
    // Runs a message box; exec() when empty.
    void set_message_box_runner(std::function<int(QMessageBox&)> runner) { message_box_runner_ = std::move(runner); }
    // Ends the process at once; std::_Exit after flushing when empty.
    void set_end_process(std::function<void(int)> end) { end_process_ = std::move(end); }
    // Opens an address in the browser; the host's default handler when empty.
    void set_url_opener(SupportActions::UrlOpener opener) { support_.set_url_opener(std::move(opener)); }
    // Asks for a file to save (title, proposed path, filter); QFileDialog when empty. Empty: cancelled.
    using SavePathChooser = std::function<QString(const QString&, const QString&, const QString&)>;
    void set_save_path_chooser(SavePathChooser chooser) { save_path_chooser_ = std::move(chooser); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter or Return on a focused button that did not take it (outside a dialog only default buttons
    // do) presses the button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::size_t row_of(const app::PageTexts& texts) const;
    Page* built_page(const app::PageTexts& texts) const;
    // Builds the page of the row and adds it to the content area, hidden unless `hidden` is false.
    Page* build_page(std::size_t row, bool hidden = true);
    void show_page(std::size_t row);
    void show_page(const app::PageTexts& texts) { show_page(row_of(texts)); }
    std::vector<Page*> built_pages() const;
    void finish_process(int code);

    QWidget* content_container_ = nullptr;
    QVBoxLayout* content_layout_ = nullptr;
    std::vector<QPointer<Page>> pages_;  // by page-table row; null until built
    std::vector<std::pair<QString, QPushButton*>> menu_buttons_;
    std::function<void()> finish_sidebar_;  // puts in what create_sidebar had decoded on a worker
    JobRunner* jobs_ = nullptr;
    BackgroundOpener openings_{*jobs_};
    std::unique_ptr<HistoryQueue> history_queue_ = std::make_unique<HistoryQueue>();
    ResultDialogs dialogs_{*this};
    SupportActions support_{*this};
    std::function<int(QMessageBox&)> message_box_runner_;
    std::function<void(int)> end_process_;
    SavePathChooser save_path_chooser_;
};

}  // namespace pexlo::ui
