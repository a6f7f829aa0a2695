#include "ui/support/support_recording.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <utility>

#include "app/paths.h"
#include "app/settings.h"
#include "app/engine_protocol.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/text.h"
#include "runs/engine_environment.h"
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

QString shown_path(const std::filesystem::path& path) {
    return qtext(platform::path_to_utf8(path));
}

constexpr const char* RECORD_OPTION = "--record-profile";
// A whole recording of a slow machine takes minutes; a child that hangs is ended after this.
constexpr auto RECORD_TIME_LIMIT = std::chrono::minutes(45);

std::vector<std::string> record_command(const std::filesystem::path& profile) {
    return {platform::path_to_utf8(std::filesystem::absolute(platform::host().executable_path())), RECORD_OPTION,
            platform::path_to_utf8(profile)};
}

// The engine's environment, except that the recording itself never sends or opens anything: the window
// sends the profile once the user has seen what goes out.
std::vector<std::pair<std::string, std::string>> record_environment() {
    auto environment = runs::engine_environment();
    for (auto& [name, value] : environment) {
        if (name == app::AUTO_UPLOAD_VARIABLE || name == app::OPEN_REPORT_VARIABLE) value = "0";
    }
    return environment;
}

// The profile and what the child left beside it (its half-written temporary file).
void remove_recording(const std::filesystem::path& profile) {
    std::error_code ignored;
    const auto name = platform::path_to_utf8(profile.filename());
    for (const auto& entry : std::filesystem::directory_iterator(profile.parent_path(), ignored)) {
        if (platform::path_to_utf8(entry.path().filename()).starts_with(name))
            std::filesystem::remove(entry.path(), ignored);
    }
}

std::string last_line(const std::string& text) {
    const auto trimmed = platform::trim(text);
    const auto line_start = trimmed.find_last_of("\r\n");
    return line_start == std::string::npos ? trimmed : platform::trim(trimmed.substr(line_start + 1));
}

}  // namespace support_recording

using support_recording::qtext;
using support_recording::shown_path;

std::filesystem::path support_profile_path() {
    // Absolute: the recording child works in a folder of its own.
    return std::filesystem::absolute(app::app_data_dir() / "recordings" /
                                     ("PEXLO_Machine_Profile_" + runs::report_name_stamp() + ".json"));
}

std::optional<RecordingStep> parse_recording_progress(const std::string& line) {
    static const std::regex progress_line(R"(^\[([0-9]+)/([0-9]+)\] (.+)$)");
    std::smatch match;
    const auto trimmed = platform::trim(line);
    if (!std::regex_match(trimmed, match, progress_line)) return std::nullopt;
    const long long done = std::stoll(match[1].str().substr(0, 9));
    const long long total = std::stoll(match[2].str().substr(0, 9));
    if (total <= 0 || done > total) return std::nullopt;
    return RecordingStep{static_cast<int>(100 * done / total),
                         "Step " + std::to_string(std::min(done + 1, total)) + " of " + std::to_string(total) +
                             ": " + match[3].str()};
}

std::string recording_failure_text(const std::string& out, const std::string& err, int exit_code) {
    auto text = support_recording::last_line(err);
    // A progress line says where the child was, not why it failed.
    if (text.empty() && !parse_recording_progress(support_recording::last_line(out)))
        text = support_recording::last_line(out);
    constexpr std::string_view preface = "The machine could not be recorded: ";
    if (text.starts_with(preface)) text = text.substr(preface.size());
    if (text.empty()) {
        return exit_code >= 0 ? "the recording ended with code " + std::to_string(exit_code)
                              : "the recording stopped unexpectedly";
    }
    return text;
}

upload::ui_copy::PreparedUpload prepare_profile_upload(const std::filesystem::path& profile) {
    upload::ui_copy::Sharing sharing;
    sharing.remove_identifiers = true;
    sharing.file_is_redacted = true;
    sharing.content_type = "application/json";
    return upload::ui_copy::prepare_upload(profile, PROFILE_SCAN_TYPE, upload::Json::object(),
                                           upload::ui_copy::get_server_config(), sharing);
}

SupportRecording::SupportRecording(VorquilUi& window, QPushButton* start, QPushButton* cancel, QLabel* status)
    : QObject(&window),
      window_(window),
      start_(start),
      cancel_(cancel),
      status_(status),
      idle_text_(start->text()),
      command_(&support_recording::record_command) {
    cancel_->hide();
    status_->hide();
    connect(start_, &QPushButton::clicked, this, &SupportRecording::start);
    connect(cancel_, &QPushButton::clicked, this, &SupportRecording::cancel);
}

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
    if (upload::ui_copy::uploads_allowed()) return true;
    window_.show_information(
        QStringLiteral("Record This Machine"),
        QStringLiteral("Sharing with VORQUIL support is turned off. Turn on \"Share diagnostic reports with VORQUIL "
                       "support\" in Settings to send a recording."));
    return false;
}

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
    // The recording child runs every check on this machine: no diagnosis may run beside it.
    auto& run = window_.main_widget()->diagnosis_run();
    if (!run.begin(QStringLiteral("Recording this machine for support..."), DiagnosisRun::Progress::Busy)) return;
    holds_lock_ = true;
    set_busy(true, QString::fromUtf8(RECORDING_TEXT));
    if (cancel_) {
        cancel_->setEnabled(true);
        cancel_->show();
    }
    if (status_) {
        status_->setText(QStringLiteral("Starting the recording..."));
        status_->show();
    }

    const auto path = support_profile_path();
    stop_ = std::make_shared<std::stop_source>();
    window_.run_async(
        [command = command_, path, stop = stop_](const ProgressFn& report) {
            Recorded recorded;
            std::error_code ignored;
            std::filesystem::create_directories(path.parent_path(), ignored);
            auto request = platform::ProcessRequest::args(command(path));
            request.environment = support_recording::record_environment();
            request.decoding = platform::Decoding::Utf8;
            request.errors = platform::DecodeErrors::Replace;
            request.timeout = support_recording::RECORD_TIME_LIMIT;
            request.stop = stop->get_token();
            // Pieces of output may split a line: only whole lines are read.
            std::string pending;
            request.on_output = [&](std::string_view piece) {
                pending.append(piece);
                std::size_t end = 0;
                while ((end = pending.find('\n')) != std::string::npos) {
                    if (const auto step = parse_recording_progress(pending.substr(0, end)))
                        report(step->percent, step->text);
                    pending.erase(0, end + 1);
                }
            };
            const auto child = platform::host().run(request);
            recorded.cancelled = stop->stop_requested();
            if (recorded.cancelled) {
                support_recording::remove_recording(path);
                return recorded;
            }
            switch (child.status) {
                case platform::ProcessStatus::StartFailed:
                    recorded.error_text = "the recording could not start: " + child.error_text;
                    return recorded;
                case platform::ProcessStatus::TimedOut:
                    support_recording::remove_recording(path);
                    recorded.error_text = "the recording did not finish in time and was stopped";
                    return recorded;
                default:
                    break;
            }
            const int exit_code =
                child.status == platform::ProcessStatus::Exited && child.exit_code >= 0 ? child.exit_code : -1;
            if (exit_code != 0 || !std::filesystem::is_regular_file(path, ignored)) {
                support_recording::remove_recording(path);
                recorded.error_text = exit_code != 0 ? recording_failure_text(child.out, child.err, exit_code)
                                                     : "the recording ended without writing the profile";
                return recorded;
            }
            recorded.ok = true;
            recorded.path = path;
            recorded.upload = prepare_profile_upload(path);
            return recorded;
        },
        [this](JobResult<Recorded> result) {
            if (result.error) {
                Recorded failed;
                failed.error_text = *result.error;
                on_recorded(std::move(failed));
                return;
            }
            on_recorded(std::move(*result.value));
        },
        [this](int, const std::string& message) {
            if (status_ && busy_ && !(stop_ && stop_->stop_requested())) status_->setText(qtext(message));
        });
}

void SupportRecording::cancel() {
    if (!busy_ || !stop_) return;
    stop_->request_stop();
    if (cancel_) cancel_->setEnabled(false);
    if (status_) status_->setText(QStringLiteral("Cancelling the recording..."));
}

void SupportRecording::on_recorded(Recorded recorded) {
    if (holds_lock_) {
        window_.main_widget()->diagnosis_run().end();
        holds_lock_ = false;
    }
    if (cancel_) cancel_->hide();
    if (recorded.cancelled) {
        finish(QStringLiteral("The recording was cancelled. Nothing was kept and nothing was sent."));
        return;
    }
    if (!recorded.ok) {
        // Some failures of a recording say "the recording failed: ..." themselves.
        auto reason = qtext(recorded.error_text);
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
    auto* question = window_.create_styled_message_box(
        QMessageBox::Question, QStringLiteral("Send the Recording?"),
        QStringLiteral("This machine was recorded with its identifiers removed and saved as %1.\n\n%2\nSend it to "
                       "VORQUIL support?")
            .arg(shown_path(recorded.path), manifest),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    question->button(QMessageBox::Yes)->setText(QStringLiteral("Upload"));
    question->button(QMessageBox::No)->setText(QStringLiteral("Keep It Here"));
    question->setEscapeButton(QMessageBox::No);
    if (window_.exec_message_box(question) != QMessageBox::Yes) {
        finish(QStringLiteral("Nothing was sent. The recording is kept at %1.").arg(shown_path(recorded.path)));
        return;
    }
    // Read afresh: the answer may have changed while the machine was recorded.
    if (!upload::ui_copy::uploads_allowed()) {
        window_.show_information(QStringLiteral("Record This Machine"),
                                 QStringLiteral("Sharing with VORQUIL support is turned off, so nothing was sent."));
        finish(QStringLiteral("Nothing was sent. The recording is kept at %1.").arg(shown_path(recorded.path)));
        return;
    }
    upload(prepared, recorded.path);
}

void SupportRecording::upload(upload::ui_copy::PreparedUpload prepared, std::filesystem::path profile) {
    set_busy(true, QString::fromUtf8(UPLOADING_TEXT));
    if (status_) status_->setText(QStringLiteral("Sending the recording to VORQUIL support..."));
    window_.run_async(
        [prepared = std::move(prepared), profile](const ProgressFn&) {
            return upload::ui_copy::send_upload(prepared, profile, PROFILE_SCAN_TYPE);
        },
        [this, profile](JobResult<upload::UploadResult> result) {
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

void SupportRecording::finish(const QString& status) {
    set_busy(false);
    if (status_) {
        status_->setText(status);
        status_->show();
    }
    emit finished();
}

}  // namespace pexlo::ui
