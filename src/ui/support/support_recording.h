// "Record this machine for support" on the Customer Support page: records this machine with its
// identifiers removed in a child (`pexlo --record-profile`: the recording takes over its process's host
// and working folder, which the window's other threads go on using), shows the manifest of the upload, and uploads the profile with
// the interface's server configuration and the same consent rules as reports.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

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

// The step a progress line of the recording child names ("[3/36] Scenario: ..."), as the window shows
// it ("Step 4 of 36: Scenario: ...") with its percentage; nullopt for any other line.
struct RecordingStep {
    int percent = 0;
    std::string text;
};
std::optional<RecordingStep> parse_recording_progress(const std::string& line);

// What a failed recording child said about why: the last line of its error stream (else of its output)
// without the child's own "could not be recorded" preface.
std::string recording_failure_text(const std::string& out, const std::string& err, int exit_code);

class SupportRecording : public QObject {
    Q_OBJECT
  public:
    // The child's full argument vector (program first) that records to the given profile.
    using RecordCommand = std::function<std::vector<std::string>(const std::filesystem::path&)>;
    static constexpr const char* RECORDING_TEXT = "Recording\u2026";
    static constexpr const char* UPLOADING_TEXT = "Uploading\u2026";

    SupportRecording(VorquilUi& window, QPushButton* start, QPushButton* cancel, QLabel* status);

    // The user pressed the button: checks the consent rules, then starts the recording child and waits
    // for it on a worker thread.
    void start();
    // Ends the child's whole process tree; nothing is kept and nothing sent.
    void cancel();

    bool busy() const { return busy_; }
    // Replaces the child (tests: a script that fails); this executable with --record-profile by default.
    void set_record_command(RecordCommand command) { command_ = std::move(command); }

  signals:
    // Emitted on the interface thread when a flow has ended, however it ended.
    void finished();

  private:
    struct Recorded {
        bool ok = false;
        std::string error_text;
        std::filesystem::path path;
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
    RecordCommand command_;
    bool busy_ = false;
    bool holds_lock_ = false;
    // Shared with the worker's run of the child; a stop ends the child's tree.
    std::shared_ptr<std::stop_source> stop_;
};

}  // namespace pexlo::ui
