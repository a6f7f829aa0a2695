/*
 * Records this machine into a JSON file on a worker thread, asks whether to send it, and sends it
 * on a second worker job. start() checks consent and takes the diagnosis lock, its job hands a
 * Recorded to on_recorded() on the interface thread, and that either ends the flow or calls
 * upload(). Each ending of a started flow goes through finish(), which clears busy_ and emits
 * finished(). The worker shares only the cancel flag with the interface thread; the widgets and
 * the other members are touched on the interface thread alone.
 */
#include "ui/support/support_recording.h"

#include <QLabel>
#include <QPushButton>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/paths.h"
#include "app/settings.h"
#include "platform/files.h"
#include "runs/reports.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/main_window.h"
#include "upload/manifest.h"
#include "upload/texts.h"

namespace pexlo::ui {

namespace support_recording {

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

// Goes through UTF-8 because qtext() decodes its input as UTF-8, so a folder name with accents is
// shown correctly.
QString shown_path(const std::filesystem::path& path) {
    return qtext(platform::path_to_utf8(path));
}

// Thrown from the progress callback to end a recording between two steps.
class Cancelled : public std::runtime_error {
  public:
    Cancelled() : std::runtime_error("cancelled by the user") {}
};

// The default recorder. Redaction is fixed here, and prepare_profile_upload() relies on it when it
// declares the file redacted; a recorder set in its place has to keep that promise.
record::RecordResult record_for_support(const std::filesystem::path& path,
                                        const record::RecordProgressCallback& progress) {
    return record::record_machine_profile(path, {.redact = true}, progress);
}

}  // namespace support_recording

using support_recording::qtext;
using support_recording::shown_path;

std::filesystem::path support_profile_path() {
    // Absolute: the recording works in a folder of its own while it runs.
    return std::filesystem::absolute(app::app_data_dir() / "recordings" /
                                     ("PEXLO_Machine_Profile_" + runs::report_name_stamp() + ".json"));
}

// Runs on the worker thread as the last part of a successful recording, so the question to the
// user can show the manifest without delay. The server configuration is read at that moment.
upload::ui_copy::PreparedUpload prepare_profile_upload(const std::filesystem::path& profile) {
    upload::ui_copy::Sharing sharing;
    sharing.remove_identifiers = true;
    sharing.file_is_redacted = true;
    sharing.content_type = "application/json";
    return upload::ui_copy::prepare_upload(profile, PROFILE_SCAN_TYPE, upload::Json::object(),
                                           upload::ui_copy::get_server_config(), sharing);
}

// The three widgets must exist here, since they are used at once. Later they are reached through
// QPointer, which turns null when a widget is deleted, hence the checks elsewhere. The button's
// present text is kept as the one set_busy() restores.
SupportRecording::SupportRecording(VorquilUi& window, QPushButton* start, QPushButton* cancel, QLabel* status)
    : QObject(&window),
      window_(window),
      start_(start),
      cancel_(cancel),
      status_(status),
      idle_text_(start->text()),
      recorder_(&support_recording::record_for_support) {
    cancel_->hide();
    status_->hide();
    connect(start_, &QPushButton::clicked, this, &SupportRecording::start);
    connect(cancel_, &QPushButton::clicked, this, &SupportRecording::cancel);
}

// Two gates in order: the installation's auto_upload setting, then the user's own answer. A
// missing auto_upload counts as off, and the user is then not asked for a consent that could have
// no effect.
bool SupportRecording::sharing_allowed() {
    const auto config = upload::ui_copy::get_server_config();
    const auto auto_upload = config.find("auto_upload");
    if (auto_upload == config.end() || !upload::truthy(*auto_upload)) {
        window_.show_information(QStringLiteral("Record This Machine"),
                                 QStringLiteral("This installation does not send anything to VORQUIL support, so a "
                                                "recording cannot be shared from here."));
        return false;
    }
    // Not asked yet: the same question as for reports.
    if (app::load_settings()["share_reports"].is_null()) window_.ask_report_sharing_consent();
    // Asked after the consent question, so an answer given a moment ago already counts.
    if (upload::ui_copy::uploads_allowed()) return true;
    window_.show_information(
        QStringLiteral("Record This Machine"),
        QStringLiteral("Sharing with VORQUIL support is turned off. Turn on \"Share diagnostic reports with VORQUIL "
                       "support\" in Settings to send a recording."));
    return false;
}

// The text matters only while busy; with busy false the idle text comes back. Calling it again
// while busy just changes the text, as upload() does.
void SupportRecording::set_busy(bool busy, const QString& text) {
    busy_ = busy;
    if (start_) {
        start_->setEnabled(!busy);
        start_->setText(busy ? text : idle_text_);
        start_->setCursor(busy ? Qt::BusyCursor : Qt::PointingHandCursor);
    }
}

void SupportRecording::start() {
    if (busy_ || !sharing_allowed()) return;
    // The recording answers every check from this machine and works in a folder of its own: no
    // diagnosis may run beside it.
    auto& run = window_.main_widget()->diagnosis_run();
    // A refused lock returns before anything has changed, so there is nothing to undo and
    // finished() is not emitted.
    if (!run.begin(QStringLiteral("Recording this machine for support..."), DiagnosisRun::Progress::Busy)) return;
    holds_lock_ = true;
    set_busy(true, QString::fromUtf8(RECORDING_TEXT));
    // A new flag for each recording, so an earlier cancel cannot end this one. It is shared
    // because the worker reads it while cancel() writes it.
    cancel_requested_ = std::make_shared<std::atomic<bool>>(false);
    if (cancel_) {
        cancel_->setEnabled(true);
        cancel_->show();
    }
    if (status_) {
        status_->setText(QStringLiteral("Starting the recording..."));
        status_->show();
    }

    const auto path = support_profile_path();
    // The job captures copies and not this, so the worker never reads members that the interface
    // thread may change.
    window_.run_async(
        [recorder = recorder_, path, cancel = cancel_requested_](const ProgressFn& report) {
            Recorded recorded;
            std::error_code ignored;
            // The error_code form reports a failure without throwing, so the recorder still runs
            // and the outcome is taken from its result.
            std::filesystem::create_directories(path.parent_path(), ignored);
            try {
                recorded.result = recorder(path, [&](const record::RecordProgress& step) {
                    // Throwing is how the callback stops the recorder: the exception unwinds
                    // through it to the catch below. A cancel therefore takes effect at the next
                    // progress report, not in the middle of a step.
                    if (cancel->load()) throw support_recording::Cancelled();
                    // With 3 of 12 steps done this gives 25 percent and "Step 4 of 12". A total of
                    // zero gives 0 instead of a division by zero.
                    const int percent = step.total > 0 ? 100 * step.done / step.total : 0;
                    report(percent, "Step " + std::to_string(step.done + 1) + " of " +
                                        std::to_string(step.total) + ": " + step.step);
                });
            } catch (const support_recording::Cancelled&) {
                recorded.cancelled = true;
            }
            // A cancel between the last step and the end ends the recording too.
            recorded.cancelled = recorded.cancelled || cancel->load();
            if (recorded.cancelled) {
                // A file that was never written is no error here.
                std::filesystem::remove(path, ignored);
                return recorded;
            }
            // Set only for a successful recording that was not cancelled; on_recorded()
            // dereferences it after ruling out both other cases.
            if (recorded.result.ok) recorded.upload = prepare_profile_upload(recorded.result.path);
            return recorded;
        },
        [this](JobResult<Recorded> result) {
            // Anything thrown except Cancelled arrives here as text. It is wrapped in a Recorded
            // so that on_recorded() releases the lock and ends the flow for this case too.
            if (result.error) {
                Recorded failed;
                failed.result.error_text = *result.error;
                on_recorded(std::move(failed));
                return;
            }
            on_recorded(std::move(*result.value));
        },
        [this](int, const std::string& message) {
            // The busy_ check keeps a late progress message from overwriting the final status.
            if (status_ && busy_) status_->setText(qtext(message));
        });
}

// Only sets the flag; the flow stays busy until the worker notices it and on_recorded() runs.
void SupportRecording::cancel() {
    if (!busy_ || !cancel_requested_) return;
    cancel_requested_->store(true);
    if (cancel_) cancel_->setEnabled(false);
    if (status_) status_->setText(QStringLiteral("Cancelling after the current step..."));
}

void SupportRecording::on_recorded(Recorded recorded) {
    // Released before any message box opens, so diagnoses can run again while the user reads.
    // busy_ stays true until finish(), which still blocks a second recording.
    if (holds_lock_) {
        window_.main_widget()->diagnosis_run().end();
        holds_lock_ = false;
    }
    if (cancel_) cancel_->hide();
    if (recorded.cancelled) {
        finish(QStringLiteral("The recording was cancelled. Nothing was kept and nothing was sent."));
        return;
    }
    if (!recorded.result.ok) {
        // Some failures of a recording say "the recording failed: ..." themselves.
        auto reason = qtext(recorded.result.error_text);
        // "the recording failed: disk full" becomes "disk full", as the message box has its own
        // introduction. The prefix is plain ASCII, so its 22 bytes are also 22 QString characters.
        if (reason.startsWith(QStringLiteral("the recording failed: ")))
            reason = reason.mid(static_cast<int>(std::string_view("the recording failed: ").size()));
        window_.exec_message_box(window_.create_styled_message_box(
            QMessageBox::Warning, QStringLiteral("Recording Failed"),
            QStringLiteral("This machine could not be recorded: %1").arg(reason)));
        finish(QStringLiteral("The recording failed; nothing was sent."));
        return;
    }

    const auto& prepared = *recorded.upload;
    QString manifest;
    if (upload::goes_out(prepared.payload, prepared.config)) {
        for (const auto& line : upload::manifest_lines(upload::manifest_of(prepared.payload)))
            manifest += qtext(line) + QLatin1Char('\n');
    } else {
        manifest = QStringLiteral("Nothing can be sent: the FTP settings lack a host, user name or password.\n");
    }
    // Both texts go into one arg() call, which fills the places in a single pass; with chained
    // calls a "%2" inside the path would be replaced too.
    auto* question = window_.create_styled_message_box(
        QMessageBox::Question, QStringLiteral("Send the Recording?"),
        QStringLiteral("This machine was recorded with its identifiers removed and saved as %1.\n\n%2\nSend it to "
                       "VORQUIL support?")
            .arg(shown_path(recorded.result.path), manifest),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    question->button(QMessageBox::Yes)->setText(QStringLiteral("Upload"));
    question->button(QMessageBox::No)->setText(QStringLiteral("Keep It Here"));
    // Escape counts as No, so dismissing the question sends nothing.
    question->setEscapeButton(QMessageBox::No);
    if (window_.exec_message_box(question) != QMessageBox::Yes) {
        finish(QStringLiteral("Nothing was sent. The recording is kept at %1.").arg(shown_path(recorded.result.path)));
        return;
    }
    // Read afresh: the answer may have changed while the machine was recorded.
    if (!upload::ui_copy::uploads_allowed()) {
        window_.show_information(QStringLiteral("Record This Machine"),
                                 QStringLiteral("Sharing with VORQUIL support is turned off, so nothing was sent."));
        finish(QStringLiteral("Nothing was sent. The recording is kept at %1.").arg(shown_path(recorded.result.path)));
        return;
    }
    // Calls the member function, not the namespace of the same name. The prepared upload is
    // copied, because recorded is gone once this method returns while the sending goes on.
    upload(prepared, recorded.result.path);
}

void SupportRecording::upload(upload::ui_copy::PreparedUpload prepared, std::filesystem::path profile) {
    set_busy(true, QString::fromUtf8(UPLOADING_TEXT));
    if (status_) status_->setText(QStringLiteral("Sending the recording to VORQUIL support..."));
    window_.run_async(
        [prepared = std::move(prepared), profile](const ProgressFn&) {
            return upload::ui_copy::send_upload(prepared, profile, PROFILE_SCAN_TYPE);
        },
        [this, profile](JobResult<upload::UploadResult> result) {
            // Covers both failures: a job that threw has only result.error, and a send that was
            // turned down has a value with its own error text.
            const auto error = result.error ? *result.error : result.value->error;
            if (result.value && result.value->success) {
                window_.show_information(QStringLiteral("Recording Sent"),
                                         QStringLiteral("The recording was sent to VORQUIL support.\n\nUpload ID: %1")
                                             .arg(qtext(result.value->upload_id)));
                finish(QStringLiteral("Sent to VORQUIL support (upload ID %1).").arg(qtext(result.value->upload_id)));
                return;
            }
            window_.exec_message_box(window_.create_styled_message_box(
                QMessageBox::Warning, QStringLiteral("Upload Failed"),
                QStringLiteral("The recording could not be sent: %1\n\nIt is kept at %2.")
                    .arg(qtext(error), shown_path(profile))));
            finish(QStringLiteral("The upload failed. The recording is kept at %1.").arg(shown_path(profile)));
        });
}

// busy_ is cleared before the signal, so a slot connected to finished() may start the next
// recording.
void SupportRecording::finish(const QString& status) {
    set_busy(false);
    if (status_) {
        status_->setText(status);
        status_->show();
    }
    emit finished();
}

}  // namespace pexlo::ui
