// The customized diagnosis panel of the System Diagnosis page: fifteen component pills, the custom scan
// of the selected ones, the scan of all components, and the single-component diagnostic on a
// double-click. The jobs run in-process under the single-diagnosis lock.
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "diagnostics/components/catalogue.h"
#include "platform/output.h"
#include "runs/component_jobs.h"
#include "runs/history_record.h"
#include "runs/reports.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/column_flow.h"
#include "ui/window/emoji.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

namespace {

// Turns the double-click of a pill, and Ctrl+Enter on it, into one call. A double-click reaches the
// pill as a click first (which toggles it); the second press and its release are kept from the pill, so
// they toggle nothing. Ctrl+Enter toggles nothing either.
class PillDoubleClick : public QObject {
  public:
    // The pill is the filter's parent, so Qt deletes the filter together with the pill and pill_
    // stays valid for the filter's whole life.
    PillDoubleClick(QPushButton* pill, std::function<void()> on_double_click, std::function<void()> on_key)
        : QObject(pill),
          pill_(pill),
          on_double_click_(std::move(on_double_click)),
          on_key_(std::move(on_key)) {}

    // Returning true keeps an event from the pill, and false lets it through. Qt sends a
    // double-click as press, release, double-click, release: the first pair passes and toggles the
    // pill, the last two are consumed here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != pill_) return false;
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Set before the callback, so the flag already holds if the callback lets further
            // events be handled and the release arrives during it.
            swallow_release_ = true;
            pill_->setDown(false);
            on_double_click_();
            return true;
        }
        // Only the release that follows a double-click is consumed. The release of an ordinary
        // click must pass, since that is what makes the button emit clicked.
        if (event->type() == QEvent::MouseButtonRelease && swallow_release_) {
            swallow_release_ = false;
            pill_->setDown(false);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Enter on the keypad carries KeypadModifier, which is masked out so that both Enter
            // keys work. The comparison is exact: Ctrl+Shift+Enter does not match and goes on to
            // the pill.
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
                // A held key sends repeats. They are consumed as well, but only the first press
                // makes the call.
                if (!key->isAutoRepeat()) on_key_();
                return true;
            }
        }
        return false;
    }

  private:
    QPushButton* pill_;
    std::function<void()> on_double_click_;
    std::function<void()> on_key_;
    bool swallow_release_ = false;
};

constexpr int PILL_COLUMNS = 6;
constexpr int PILL_PIXELS = 13;  // the pills' text size

// The pills' look, given once to the panel that holds them: fifteen copies of one style sheet would be
// parsed and matched fifteen times.
QString pill_style() {
    // The first arg call takes four strings and fills %1 to %4 in one pass. The number then goes
    // to the lowest marker left, %5, so a new colour marker would need both the numbering and the
    // calls adjusted.
    return QStringLiteral(
               "QPushButton[pill=\"true\"] { background: #ffffff; border: 2px solid #e9ecef; border-radius: 16px;"
               " padding: 6px 12px; font-size: %5px; color: #495057; text-align: center; font-weight: 500; }"
               "QPushButton[pill=\"true\"]:hover { background: #f8f9fa; border-color: %1; }"
               "QPushButton[pill=\"true\"]:checked { background: %1; border-color: %1; color: white; }"
               // A run disables the pills: they must look it, selected or not.
               "QPushButton[pill=\"true\"]:disabled { background: %2; border-color: %2; color: %3; }"
               "QPushButton[pill=\"true\"]:checked:disabled { background: %4; border-color: %4; color: %2; }")
        .arg(QLatin1String(BLUE), QLatin1String(PILL_DISABLED_BG), QLatin1String(PILL_DISABLED_TEXT),
             QLatin1String(PILL_CHECKED_DISABLED_BG))
        .arg(PILL_PIXELS);
}

QString action_button_style(const char* background, const char* hover, const char* disabled) {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: none; padding: 10px 14px;"
               " border-radius: 8px; font-weight: 600; }"
               "QPushButton:hover { background: %2; }"
               "QPushButton:disabled { background: %3; color: #f4f6f8; }")
        .arg(QLatin1String(background), QLatin1String(hover), QLatin1String(disabled));
}

// Gives an empty string when there is no error, so callers test result.error first to tell success
// from failure.
QString error_text(const TaskResult& result) {
    return QString::fromStdString(result.error.value_or(std::string()));
}

}  // namespace

// Builds the panel and fills custom_checkboxes_, custom_scan_btn_ and scan_all_btn_, which the
// other methods use. The pills' handlers reach custom_scan_btn_, which is created further down;
// that works because they run on user input, after the panel is built.
QWidget* DiagnosisPage::make_custom_panel() {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("customPanel"));
    // The object name limits the background to this frame. The pill rules match on a property
    // instead, so they leave the two action buttons alone.
    panel->setStyleSheet(QStringLiteral("QFrame#customPanel { background: %1; border-radius: 0; }").arg(PANEL_BG) +
                         pill_style());
    panel->setMinimumHeight(220);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Customized diagnosis"));
    title->setFont(QFont(UI_FONT, 12, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #22272b;"));
    column->addWidget(title);
    auto* description = new QLabel(QStringLiteral(
        "Select components to scan by clicking on them (they will turn blue when selected). Double-click any "
        "component for an individual scan, or use the buttons below for batch scanning."));
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("color: #475058; font-size: 13px;"));
    column->addWidget(description);

    // Six pills a row beside the sidebar from a 1280 px window (a 2560 × 1440 screen at 200 %, or
    // 1920 × 1080 at 150 %); fewer, on more rows, in a narrower one.
    auto* grid = new ColumnFlowLayout(PILL_COLUMNS, 10, 8);
    // Starts from an empty list, so each key is entered once for the pills made below.
    custom_checkboxes_.clear();
    const auto& pills = components::pills();
    QStringList labels;
    for (const components::Pill& entry : pills) labels.push_back(QString::fromStdString(entry.label));
    // Uses the same pixel size as the style sheet, so the emoji are prepared for the size at which
    // the pills show their text.
    QFont pill_font(QString::fromLatin1(UI_FONT));
    pill_font.setPixelSize(PILL_PIXELS);
    prepare_emoji(labels, pill_font, devicePixelRatioF());
    for (std::size_t i = 0; i < pills.size(); ++i) {
        const components::Pill& entry = pills[i];
        auto* pill = new EmojiButton(QString::fromStdString(entry.label));
        // The key is read by pointer and length, so it needs no terminating null.
        pill->setObjectName(QStringLiteral("componentPill_%1").arg(QString::fromUtf8(entry.key.data(), static_cast<qsizetype>(entry.key.size()))));
        pill->setCheckable(true);
        pill->setCursor(Qt::PointingHandCursor);
        // Focus comes by Tab and not by a mouse click.
        pill->setFocusPolicy(Qt::TabFocus);
        pill->setAccessibleName(spoken_text(pill->text()));
        pill->setAccessibleDescription(
            QStringLiteral("Space or Enter selects it for the scan of the selected components; Ctrl+Enter "
                           "scans it alone."));
        pill->setMinimumHeight(32);
        // The style sheet's selector looks for this property. It is set before the pill joins the
        // panel, because Qt does not restyle a widget by itself when a property changes later.
        pill->setProperty("pill", true);
        // An owned string for the handlers to capture, independent of the loop's entry.
        const std::string key(entry.key);
        // Qt emits clicked after the checked state has changed, so the handler sees the new
        // selection. A setChecked from code does not emit it.
        connect(pill, &QPushButton::clicked, this, [this] { update_custom_scan_button_visibility(); });
        pill->installEventFilter(new PillDoubleClick(
            pill, [this, pill, key] { on_pill_double_click(pill, key); },
            [this, pill, key] {
                // An event filter sees the key before the pill can ignore it as a disabled widget,
                // so the enabled state is tested here.
                if (pill->isEnabled()) run_individual_diagnostic(key);
            }));
        grid->addWidget(pill);
        custom_checkboxes_.emplace_back(key, pill);
        run_.add_trigger(pill);
    }
    column->addLayout(grid);
    std::vector<QWidget*> pill_widgets;
    // Taken from custom_checkboxes_, so the arrow keys follow the panel's order.
    for (const auto& [pill_key, pill] : custom_checkboxes_) pill_widgets.push_back(pill);
    move_focus_with_arrows(panel, pill_widgets);

    auto* tip = new WrappedLabel(
        QStringLiteral("\U0001F4A1 Tip: Click or press Space to select/deselect \u2022 Double-click or press "
                       "Ctrl+Enter for individual scan"));
    tip->setAlignment(Qt::AlignCenter);
    tip->setStyleSheet(QStringLiteral("color: #6c757d; font-size: 11px; font-style: italic; margin-top: 8px;"));
    column->addWidget(tip);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    custom_scan_btn_ = new QPushButton(QStringLiteral("Scan selected components"));
    custom_scan_btn_->setCursor(Qt::PointingHandCursor);
    custom_scan_btn_->setFocusPolicy(Qt::TabFocus);
    custom_scan_btn_->setStyleSheet(action_button_style("#28a745", "#218838", GREEN_DISABLED));
    // No pill is checked yet. update_custom_scan_button_visibility shows the button with the first
    // selection and hides it again with the last.
    custom_scan_btn_->hide();
    connect(custom_scan_btn_, &QPushButton::clicked, this, &DiagnosisPage::run_custom_component_scan);
    run_.add_trigger(custom_scan_btn_);
    buttons->addWidget(custom_scan_btn_);
    buttons->addSpacing(12);
    scan_all_btn_ = new QPushButton(QStringLiteral("Scan all components"));
    scan_all_btn_->setCursor(Qt::PointingHandCursor);
    scan_all_btn_->setFocusPolicy(Qt::TabFocus);
    scan_all_btn_->setStyleSheet(action_button_style(BLUE, BLUE_HOVER, BLUE_DISABLED));
    connect(scan_all_btn_, &QPushButton::clicked, this, &DiagnosisPage::run_comprehensive_scan);
    run_.add_trigger(scan_all_btn_);
    buttons->addWidget(scan_all_btn_);
    column->addLayout(buttons);

    make_shadow(panel, 16, 6, QColor(0, 0, 0, 16));
    return panel;
}

// The order is that of the panel, not of the clicks: checking the third pill and then the first
// returns the first key before the third.
std::vector<std::string> DiagnosisPage::get_selected_components() const {
    std::vector<std::string> keys;
    for (const auto& [key, pill] : custom_checkboxes_) {
        if (pill->isChecked()) keys.push_back(key);
    }
    return keys;
}

void DiagnosisPage::update_custom_scan_button_visibility() {
    try {
        custom_scan_btn_->setVisible(!get_selected_components().empty());
    } catch (const std::exception& e) {
        platform::say(std::string("Error updating button visibility: ") + e.what());
    }
}

void DiagnosisPage::on_pill_double_click(QPushButton* pill, const std::string& key) {
    // The first click of the double-click has already toggled the pill, so this toggles it back.
    // An unselected pill goes checked, then unchecked, and the selection ends as it began.
    pill->setChecked(!pill->isChecked());
    // setChecked emits no clicked signal, so the button has to be updated by hand.
    update_custom_scan_button_visibility();
    run_individual_diagnostic(key);
}

// Called when a job is started, so the job works from this context and not from the page. Every
// token comes from the one jobs_stop_, so a single stop request reaches all jobs.
runs::JobContext DiagnosisPage::job_context() const {
    return {jobs_stop_.get_token(), stress_pace_, job_observer_};
}

void DiagnosisPage::run_custom_component_scan() {
    const auto keys = get_selected_components();
    // The button is hidden while nothing is selected; this covers calls that come another way.
    if (keys.empty()) {
        owner().show_information(QStringLiteral("No Components Selected"),
                                 QStringLiteral("Please select one or more components to scan by clicking on them."));
        return;
    }
    start_scan_task(
        [keys, context = job_context()](const ProgressFn& progress) { return runs::custom_scan_job(keys, progress, context); },
        [this, keys](const TaskResult& result) { on_custom_scan_done(result, keys); },
        QStringLiteral("Starting custom scan for %1 component(s)...").arg(keys.size()));
}

void DiagnosisPage::on_custom_scan_done(const TaskResult& result, const std::vector<std::string>& keys) {
    // Recorded before the error check, so a failed scan gets its record too.
    owner().record_run(runs::custom_scan_record(keys, result));
    if (result.error) {
        owner().exec_message_box(owner().create_styled_message_box(
            QMessageBox::Critical, QStringLiteral("Scan Error"),
            QStringLiteral("Error running custom component scan: ") + error_text(result)));
        return;
    }
    const auto output = QString::fromStdString(result.output);
    owner().show_custom_scan_result(
        QStringLiteral("Custom Component Scan"),
        output.trimmed().isEmpty() ? QStringLiteral("Custom component scan completed but no output was generated.")
                                   : output,
        keys);
}

// Ignores the selection and passes no keys. As with the other jobs, start_scan_task drops the
// request if the run cannot begin.
void DiagnosisPage::run_comprehensive_scan() {
    start_scan_task([context = job_context()](const ProgressFn& progress) {
                                return runs::comprehensive_scan_job(progress, context);
                            },
                            [this](const TaskResult& result) { on_comprehensive_scan_done(result); },
                            QStringLiteral("Starting comprehensive hardware scan..."));
}

void DiagnosisPage::on_comprehensive_scan_done(const TaskResult& result) {
    const auto title = QStringLiteral("Comprehensive Hardware Scan");
    owner().record_run(runs::comprehensive_scan_record(result));
    if (result.error) {
        // Unlike the custom scan, an error here goes to the result view, as both the main text and
        // the technical details.
        owner().show_comprehensive_result(title, QStringLiteral("Error running comprehensive scan: ") + error_text(result),
                                          QStringLiteral("Error details: ") + error_text(result));
        return;
    }
    const auto output = QString::fromStdString(result.output);
    owner().show_comprehensive_result(
        title, output.trimmed().isEmpty() ? QStringLiteral("Comprehensive scan completed successfully.") : output,
        QString::fromStdString(result.technical.value_or(std::string())));
}

void DiagnosisPage::run_individual_diagnostic(const std::string& key) {
    // A key without options starts nothing. The test comes before start_scan_task, so the lock and
    // the progress display stay untouched.
    if (runs::component_options(key).empty()) return;
    const auto context = job_context();
    start_scan_task(
        [key, context](const ProgressFn& progress) { return runs::individual_diagnostic_job(key, progress, context); },
        [this, key](const TaskResult& result) { on_individual_diagnostic_done(result, key); },
        QStringLiteral("Running %1 diagnostic...").arg(QString::fromStdString(runs::title_case(key))));
}

void DiagnosisPage::on_individual_diagnostic_done(const TaskResult& result, const std::string& key) {
    // Failed and empty runs are recorded as well, since this comes before either is sorted out.
    owner().record_run(runs::component_record(key, result));
    if (result.error) {
        owner().show_diagnostic_result(key, QStringLiteral("Error running diagnostic: ") + error_text(result),
                                       QStringLiteral("Error details: ") + error_text(result));
        return;
    }
    const auto output = QString::fromStdString(result.output);
    if (!output.trimmed().isEmpty()) {
        // Missing technical details become an empty string here, whereas a run without output
        // shows a fixed sentence in their place.
        owner().show_diagnostic_result(key, output, QString::fromStdString(result.technical.value_or(std::string())));
    } else {
        owner().show_diagnostic_result(key, QStringLiteral("Diagnostic completed but no output was generated."),
                                       QStringLiteral("No technical details available."));
    }
}

}  // namespace pexlo::ui
