// The System Diagnosis page: one-click panel, progress display, customized diagnosis panel and the
// seven scenario cards.
#include "ui/diagnosis/diagnosis_page.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/scenarios.h"
#include "ui/window/column_flow.h"
#include "ui/window/emoji.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

constexpr int SCENARIO_CARD_LEAST_WIDTH = 250;
constexpr int SCENARIO_CARD_POINTS = 11;  // the cards' text size

DiagnosisPage::DiagnosisPage(VorquilUi& owner)
    : Page(owner), run_([this] {
          this->owner().show_information(
              QStringLiteral("Scan in Progress"),
              QStringLiteral("Another diagnostic is still running. Please wait for it to finish."));
      }) {
    setObjectName(QStringLiteral("systemDiagnosisPage"));
    QStringList card_labels;
    for (const app::Scenario& card : app::SCENARIOS) card_labels.push_back(QString::fromUtf8(card.card_label));
    prepare_emoji(card_labels, QFont(UI_FONT, SCENARIO_CARD_POINTS), devicePixelRatioF());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 28, 36, 36);
    column->setSpacing(24);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("System Diagnosis"));
    title->setFont(QFont(UI_FONT, 20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #1f2430;"));
    header->addWidget(title);
    header->addStretch();
    column->addLayout(header);

    auto [oneclick_panel, button] = make_panel_with_button(
        QStringLiteral("One-click diagnosis"),
        QStringLiteral(
            "If you are uncertain which component is causing the issue, this is your best solution. "
            "Run a full test to get a full diagnosis report."),
        QStringLiteral("Run Full System Scan"), true);
    oneclick_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    oneclick_btn_ = button;
    connect(oneclick_btn_, &QPushButton::clicked, this, &DiagnosisPage::run_full_system_scan);
    run_.add_trigger(oneclick_btn_);
    // The two panels and the band between them where a run shows its progress: closer together than the
    // page's sections, so that the band kept for a run reads as part of them rather than as a hole.
    auto* runs = new QVBoxLayout;
    runs->setSpacing(12);
    column->addLayout(runs);
    runs->addWidget(oneclick_panel);

    progress_label_ = new QLabel;
    progress_label_->setMinimumHeight(20);
    progress_label_->setStyleSheet(
        QStringLiteral("color: #0053b3; font-size: 15px; font-weight: 700; margin-bottom: 2px;"));
    progress_label_->hide();
    // The text and its bar close together, as one band between the panels.
    auto* progress = new QVBoxLayout;
    progress->setSpacing(6);
    progress->addWidget(progress_label_);

    progress_bar_ = new QProgressBar;
    progress_bar_->setRange(0, 100);
    progress_bar_->setValue(0);
    progress_bar_->setTextVisible(false);
    progress_bar_->setFixedHeight(5);
    progress_bar_->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #bfcfe7; border-radius: 8px;"
                       " background: #eaf3ff; }"
                       "QProgressBar::chunk { background: %1; border-radius: 8px; }")
            .arg(BLUE));
    progress_bar_->hide();
    progress->addWidget(progress_bar_);
    runs->addLayout(progress);
    // Hidden, the two keep their room: a run that shows them then moves no control under the pointer
    // (the Checkup just clicked, the pills) and brings up no scroll bar that narrows the page.
    for (QWidget* shown_during_runs : {static_cast<QWidget*>(progress_label_), static_cast<QWidget*>(progress_bar_)}) {
        QSizePolicy policy = shown_during_runs->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        shown_during_runs->setSizePolicy(policy);
    }
    run_.set_display(progress_label_, progress_bar_);

    runs->addWidget(make_custom_panel());

    auto* section = new QLabel(QStringLiteral("Diagnosis by scenario"));
    section->setFont(QFont(UI_FONT, 14, QFont::Bold));
    section->setStyleSheet(QStringLiteral("color: %1;").arg(BLACK));
    column->addWidget(section);
    column->addWidget(build_scenario_area());
    column->addStretch();
}

QFrame* DiagnosisPage::build_scenario_area() {
    auto* area = new QFrame;
    area->setObjectName(QStringLiteral("scenarioArea"));
    // The cards' look once for all of them (the Checkup buttons are the area's only buttons): a copy per
    // card would be parsed and matched once per card.
    area->setStyleSheet(
        QStringLiteral("QFrame#scenarioArea { background: %1; border-radius: 0; }"
                       "QFrame#scenarioCard { background: %2; border-radius: 0; }"
                       "QFrame#scenarioCard QLabel { color: #2b3137; }")
            .arg(LIGHT_ACCENT, PANEL_BG) +
        primary_button_style(8, 14));
    // Three cards a row where they fit; a card narrower than this would wrap its text to many lines.
    auto* grid = new ColumnFlowLayout(3, 16, 16, SCENARIO_CARD_LEAST_WIDTH, area);
    grid->setContentsMargins(18, 18, 18, 18);
    scenario_buttons_.clear();
    const auto& cards = app::SCENARIOS;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const app::Scenario& card = cards[i];
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("scenarioCard"));
        frame->setMinimumHeight(84);
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(18, 12, 18, 12);
        // Wrapped rather than pushing three cards a row past a narrow window.
        LeadingEmoji text = split_leading_emoji(QString::fromUtf8(card.card_label));
        const QFont font(UI_FONT, SCENARIO_CARD_POINTS);
        if (QLabel* emoji = emoji_label(text.emoji, font, devicePixelRatioF())) {
            row->addWidget(emoji);
            row->addSpacing(4);
        } else {
            text.rest = QString::fromUtf8(card.card_label);
        }
        auto* label = new WrappedLabel(text.rest);
        label->setFont(font);
        row->addWidget(label);
        row->addStretch();
        auto* checkup = new QPushButton(QStringLiteral("Checkup"));
        checkup->setCursor(Qt::PointingHandCursor);
        checkup->setFocusPolicy(Qt::TabFocus);
        // The scenario's whole name: the card's text may be cut short.
        checkup->setAccessibleName(QStringLiteral("Checkup: ") + spoken_text(QString::fromUtf8(card.name)));
        const std::string key(card.key);
        const QString name = QString::fromUtf8(card.name);
        connect(checkup, &QPushButton::clicked, this,
                [this, key, name] { run_scenario_diagnostic(key, name); });
        row->addWidget(checkup);
        make_shadow(frame, 14, 6, QColor(0, 0, 0, 5));
        grid->addWidget(frame);
        scenario_buttons_.push_back(checkup);
        run_.add_trigger(checkup);
    }
    move_focus_with_arrows(area, std::vector<QWidget*>(scenario_buttons_.begin(), scenario_buttons_.end()));
    return area;
}

// The message matters only when showing; hiding ignores it.
void DiagnosisPage::show_diagnostic_progress(bool show, const QString& message) {
    if (show) {
        run_.show_progress(message);
    } else {
        run_.hide_progress();
    }
}

// Common path of the component jobs: take the lock, run fn in the background, forward its progress
// to the display, release the lock, then deliver the record.
void DiagnosisPage::start_scan_task(Job<TaskResult> fn, std::function<void(const TaskResult&)> on_done,
                                    const QString& message) {
    // When the lock is refused, fn is not run and on_done is not called, so callers must not
    // prepare anything that relies on on_done to undo it.
    if (!run_.begin(message)) return;
    owner().run_async(
        std::move(fn),
        [this, on_done](JobResult<TaskResult> result) {
            // Released before on_done, since the handler may open result windows; holding the lock
            // until it returned would refuse new scans for that long.
            run_.end();
            // An empty on_done is allowed; the result is then dropped, but the lock has still been
            // released.
            if (on_done) on_done(as_record(std::move(result)));
        },
        [this](int value, const std::string& step) { run_.update_progress(value, QString::fromStdString(step)); });
}

}  // namespace pexlo::ui
