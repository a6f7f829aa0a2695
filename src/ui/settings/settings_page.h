// The Settings page: the three preferences, the reports folder, reset, the application's update check
// and the About card. The first-run report-sharing question is the window's (settings_page.cpp).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/window/page.h"
#include "update_check/update_check.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QThread;
class QVBoxLayout;

Q_DECLARE_METATYPE(pexlo::update_check::UpdateCheckResult)

namespace pexlo::ui {

// Fetches and judges the update feed on its own thread; emits finished exactly once.
class UpdateCheckWorker : public QObject {
    Q_OBJECT
  public:
    explicit UpdateCheckWorker(update_check::FeedRequest request);
    void run();

  signals:
    void finished(const pexlo::update_check::UpdateCheckResult& result);

  private:
    update_check::FeedRequest request_;
};

// Loads the settings, sets one key and saves at once; the error text when the save failed (the file
// then keeps its old value).
std::optional<QString> save_setting(const std::string& key, const nlohmann::ordered_json& value);
// The same; a failed save shows the warning "Settings" and returns false.
bool set_setting(VorquilUi& window, const std::string& key, const nlohmann::ordered_json& value);

// True when the process runs elevated; false on any failure.
bool is_running_as_admin();

// The About card's rows: label and value.
std::vector<std::pair<QString, QString>> get_software_info();

// The history sizes the selector offers.
inline constexpr int HISTORY_LIMIT_CHOICES[] = {50, 100, 250, 500};

class SettingsPage : public Page {
    Q_OBJECT
  public:
    explicit SettingsPage(VorquilUi& owner);

    QCheckBox* share_reports_check() const { return share_reports_check_; }
    QCheckBox* remove_identifiers_check() const { return remove_identifiers_check_; }
    QCheckBox* open_report_check() const { return open_report_check_; }
    QComboBox* history_limit_combo() const { return history_limit_combo_; }
    // The lines under the controls that tell a failed save; hidden while the last save worked.
    QLabel* share_reports_error() const { return share_reports_error_; }
    QLabel* remove_identifiers_error() const { return remove_identifiers_error_; }
    QLabel* open_report_error() const { return open_report_error_; }
    QLabel* history_limit_error() const { return history_limit_error_; }
    QPushButton* reset_defaults_btn() const { return reset_defaults_btn_; }
    QPushButton* open_reports_folder_btn() const { return open_reports_folder_btn_; }
    QLabel* reports_folder_label() const { return reports_folder_label_; }
    QLabel* update_status_label() const { return update_status_label_; }
    QPushButton* check_updates_btn() const { return check_updates_btn_; }
    QThread* update_check_thread() const { return update_check_thread_; }
    UpdateCheckWorker* update_check_worker() const { return update_check_worker_; }

    // Starts one update check; ignored while one runs.
    void check_for_updates();
    void show_update_result(const update_check::UpdateCheckResult& result);
    // Asks, then saves the defaults with share_reports false.
    void reset_to_defaults();
    // Sets the sharing box without saving (the consent question has saved already).
    void set_share_reports_checked(bool checked);

    // Where the update check asks; the maker's feed unless a test points it elsewhere.
    update_check::FeedRequest feed_request;

  private:
    std::pair<QFrame*, QVBoxLayout*> settings_card(const QString& title, const QString& description = {});
    // A check box that saves its key on every change; after a failed save it shows the stored value and
    // its error line says why.
    struct Toggle {
        QWidget* row;
        QCheckBox* check;
        QLabel* error;
    };
    Toggle settings_toggle(const QString& text, const QString& detail, const std::string& key);
    QFrame* privacy_card();
    QFrame* updates_card();
    QFrame* about_card();
    void show_history_limit(const nlohmann::ordered_json& value);

    QCheckBox* share_reports_check_ = nullptr;
    QCheckBox* remove_identifiers_check_ = nullptr;
    QCheckBox* open_report_check_ = nullptr;
    QComboBox* history_limit_combo_ = nullptr;
    QLabel* share_reports_error_ = nullptr;
    QLabel* remove_identifiers_error_ = nullptr;
    QLabel* open_report_error_ = nullptr;
    QLabel* history_limit_error_ = nullptr;
    QPushButton* reset_defaults_btn_ = nullptr;
    QPushButton* open_reports_folder_btn_ = nullptr;
    QLabel* reports_folder_label_ = nullptr;
    QLabel* update_status_label_ = nullptr;
    QPushButton* check_updates_btn_ = nullptr;
    QPointer<QThread> update_check_thread_;
    QPointer<UpdateCheckWorker> update_check_worker_;
};

}  // namespace pexlo::ui
