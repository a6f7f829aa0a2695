// The window's history operations delegate to the history store.
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QStandardPaths>

#include "history/history.h"
#include "platform/files.h"
#include "ui/history/history_page.h"
#include "ui/window/main_window.h"

namespace pexlo::ui {

// The job captures copies of the arguments, not the references, because the caller's objects may
// be gone when the history thread gets to it.
void VorquilUi::create_diagnosis_log_entry(const std::string& scan_type,
                                           const std::vector<std::string>& components,
                                           const std::optional<std::string>& report_file,
                                           const std::string& status,
                                           const nlohmann::ordered_json& additional_info) {
    // The store prints its own failures; a run that cannot be recorded changes nothing on screen.
    history_queue_->post([=] {
        history::create_diagnosis_log_entry(scan_type, components, report_file, status, additional_info);
    });
}

void VorquilUi::record_run(const runs::RunRecord& record) {
    history_queue_->post([record] { runs::record_run(record); });
}

// Works in three steps: the history thread reads the list, the interface thread asks for a file,
// and the history thread writes it. The queue stays free while the dialog is open; a run recorded
// in that time is not in the exported file, which holds the list as first read.
void VorquilUi::export_diagnosis_history() {
    using Items = std::vector<history::HistoryListItem>;
    // Passing the window as context drops the completion if the window is destroyed first, so the
    // captured this is not used after its end.
    history_queue_->post<Items>([] { return history::get_diagnosis_history(); }, this, [this](Items items) {
        const auto chosen = history::choose_export_file(
            items, [this](const std::string& proposed_name) -> std::optional<std::filesystem::path> {
                const QString title =
                    QString::fromUtf8(history::EXPORT_DIALOG_TITLE.data(),
                                      static_cast<qsizetype>(history::EXPORT_DIALOG_TITLE.size()));
                const QString filter =
                    QString::fromUtf8(history::EXPORT_FILE_FILTER.data(),
                                      static_cast<qsizetype>(history::EXPORT_FILE_FILTER.size()));
                // Proposed in the user's documents, not in the program's data folder.
                const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
                const QString name = QString::fromStdString(proposed_name);
                // A missing documents folder leaves the bare name, and the dialog then picks the
                // folder. Otherwise "a.csv" is proposed as the full path of "a.csv" inside that
                // folder.
                const QString proposed = documents.isEmpty() || !QDir(documents).exists()
                                             ? name
                                             : QDir(documents).filePath(name);
                const QString path = save_path_chooser_
                                         ? save_path_chooser_(title, proposed, filter)
                                         : QFileDialog::getSaveFileName(this, title, proposed, filter);
                // The file dialog returns an empty path when the user cancels.
                if (path.isEmpty()) return std::nullopt;
                return platform::path_from_utf8(path.toStdString());
            });
        if (chosen.outcome != history::ExportResult::Outcome::Exported) {
            // An export that stops here may have nothing to tell the user, so the notice is
            // optional.
            if (const auto notice = chosen.notice()) show_notice(*this, *notice);
            return;
        }
        history_queue_->post<history::ExportResult>(
            [items = std::move(items), file = chosen.file] { return history::write_history_csv(items, file); },
            this, [this](history::ExportResult written) {
                if (const auto notice = written.notice()) show_notice(*this, *notice);
            });
    });
}

// Asks on the interface thread and clears on the history thread. Jobs posted earlier run first, so
// a run still waiting to be recorded is written before the clearing, not after it.
void VorquilUi::clear_diagnosis_history() {
    const auto text = [](std::string_view view) {
        return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
    };
    auto* box = create_styled_message_box(QMessageBox::Question, text(history::CLEAR_QUESTION_TITLE),
                                          text(history::CLEAR_QUESTION_TEXT));
    QPushButton* history_only =
        box->addButton(text(history::CLEAR_HISTORY_ONLY_BUTTON), QMessageBox::AcceptRole);
    QPushButton* everything =
        box->addButton(text(history::CLEAR_EVERYTHING_BUTTON), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(text(history::CLEAR_CANCEL_BUTTON), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    // Together with the default button, this makes both Enter and Escape leave the history alone.
    box->setEscapeButton(cancel);
    exec_message_box(box);  // the box is deleted later, so its answer can still be read
    const QAbstractButton* pressed = box->clickedButton();
    // Tests for the two clearing buttons rather than for cancel, so that a box closed with no
    // button pressed, which yields null, also clears nothing.
    if (pressed != history_only && pressed != everything) return;

    const auto choice =
        pressed == everything ? history::ClearChoice::Everything : history::ClearChoice::HistoryOnly;
    history_queue_->post<history::ClearResult>(
        [choice] { return history::clear_diagnosis_history(choice); }, this,
        [this](history::ClearResult result) {
            show_notice(*this, result.notice());
            if (!result.error) {
                // Reloads only after a successful clearing; on an error the notice is shown and
                // the page keeps its list.
                if (auto* history = page<HistoryPage>()) history->load_diagnosis_history();
            }
        });
}

}  // namespace pexlo::ui
