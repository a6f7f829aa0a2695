// "Record this machine for support" on the Customer Support page: records this machine with its
// identifiers removed on a worker thread, shows the manifest of the upload, and uploads the profile with
// the interface's server configuration and the same consent rules as reports.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "record/record.h"
#include "upload/ui_copy.h"

class QLabel;
class QPushButton;

namespace pexlo::ui {

class VorquilUi;

// The scan type a recorded profile is uploaded and logged under.
inline constexpr const char* PROFILE_SCAN_TYPE = "machine_profile";

// Where a recording for support is kept: the data folder's recordings folder, named by its time.
std::filesystem::path support_profile_path();

// The upload of a recorded profile: sent as it is (it was recorded with its identifiers removed), with
// metadata that names no identifier either.
upload::ui_copy::PreparedUpload prepare_profile_upload(const std::filesystem::path& profile);

class SupportRecording : public QObject {
    Q_OBJECT
  public:
    using Recorder = std::function<record::RecordResult(const std::filesystem::path&,
                                                        const record::RecordProgressCallback&)>;
    static constexpr const char* RECORDING_TEXT = "Recording\u2026";
    static constexpr const char* UPLOADING_TEXT = "Uploading\u2026";

    SupportRecording(VorquilUi& window, QPushButton* start, QPushButton* cancel, QLabel* status);

    // The user pressed the button: checks the consent rules, then records on a worker thread.
    void start();
    // Stops the recording before its next step; nothing is kept and nothing sent.
    void cancel();

    bool busy() const { return busy_; }
    // Replaces the recording itself (tests: a recorder that fails); the real one by default.
    void set_recorder(Recorder recorder) { recorder_ = std::move(recorder); }

  signals:
    // Emitted on the interface thread when a flow has ended, however it ended.
    void finished();

  private:
    struct Recorded {
        record::RecordResult result;
        bool cancelled = false;
        std::optional<upload::ui_copy::PreparedUpload> upload;
    };

    // False, after telling the user why, when the configuration or the user's answer forbids uploads.
    bool sharing_allowed();
    void set_busy(bool busy, const QString& text = {});
    void on_recorded(Recorded recorded);
    void upload(upload::ui_copy::PreparedUpload prepared, std::filesystem::path profile);
    void finish(const QString& status);

    VorquilUi& window_;
    QPointer<QPushButton> start_;
    QPointer<QPushButton> cancel_;
    QPointer<QLabel> status_;
    QString idle_text_;
    Recorder recorder_;
    bool busy_ = false;
    bool holds_lock_ = false;
    std::shared_ptr<std::atomic<bool>> cancel_requested_;
};

}  // namespace pexlo::ui
