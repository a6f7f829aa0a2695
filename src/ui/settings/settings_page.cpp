// The Settings page and the first-run report-sharing question.
#include "ui/settings/settings_page.h"

#include <fmt/core.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QSysInfo>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "app/constants.h"
#include "app/paths.h"
#include "app/settings.h"
#include "history/history.h"
#include "platform/files.h"
#include "platform/host.h"
#include "probe/system_version.h"
#include "redact/redactor.h"
#include "ui/window/flow_row.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"
#include "upload/preview.h"
#include "upload/texts.h"
#include "upload/ui_copy.h"

namespace pexlo::ui {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Passes the length explicitly because a string_view need not end in a null byte.
QString text_of(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// %2 appears twice, so a ticked box gets the same colour for its fill and its border.
QString checkbox_style() {
    return QStringLiteral(
               "QCheckBox { color: %1; font-size: 13px; font-weight: 600; spacing: 10px; }"
               "QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid #c9d6e8; border-radius: "
               "4px;"
               " background: white; }"
               "QCheckBox::indicator:checked { background: %2; border-color: %2; }")
        .arg(QLatin1String(BLACK), QLatin1String(BLUE));
}

}  // namespace

namespace settings_ticks {

// A check box whose filled box also carries a white tick: blue alone reads as a coloured square, not as
// "on". Its text wraps onto more lines, as a label's, where the window is too narrow for it on one.
class TickedCheckBox : public QCheckBox {
  public:
    explicit TickedCheckBox(const QString& text) : QCheckBox(text) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize minimumSizeHint() const override {
        int longest_word = 0;
        for (const QString& word : text().split(QLatin1Char(' ')))
            longest_word = std::max(longest_word, fontMetrics().horizontalAdvance(word));
        return {around_text() + longest_word, QCheckBox::sizeHint().height()};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QSize one_line = QCheckBox::sizeHint();
        if (width >= one_line.width()) return one_line.height();
        return one_line.height() - fontMetrics().height() + wrapped_text(width).height();
    }

  protected:
    bool hitButton(const QPoint& at) const override { return rect().contains(at); }

    void paintEvent(QPaintEvent* event) override {
        QStyleOptionButton option;
        initStyleOption(&option);
        const int one_line = QCheckBox::sizeHint().height();
        if (width() >= QCheckBox::sizeHint().width()) {
            QCheckBox::paintEvent(event);
        } else {
            // The box by the first line, the text beside it, wrapped.
            option.rect.setHeight(one_line);
            const QRect text_at = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
            option.text.clear();
            QPainter painter(this);
            style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(text_at.left(), (one_line - fontMetrics().height()) / 2,
                                   width() - around_text(), height()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
        }
        if (!isChecked()) return;
        const QRectF box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::white, std::max(2.0, box.width() / 8.0));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.27, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.69);
        tick.lineTo(box.left() + box.width() * 0.75, box.top() + box.height() * 0.34);
        painter.drawPath(tick);
    }

  private:
    // The box, the gap after it and the padding: everything of the width that is not the text.
    int around_text() const { return QCheckBox::sizeHint().width() - fontMetrics().horizontalAdvance(text()); }
    QRect wrapped_text(int width) const {
        return fontMetrics().boundingRect(QRect(0, 0, std::max(width - around_text(), 1), QWIDGETSIZE_MAX),
                                          Qt::AlignLeft | Qt::TextWordWrap, text());
    }
};

}  // namespace settings_ticks

namespace {

// The line under a control that says its last change was not saved; hidden until then.
QLabel* save_error_label() {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("saveError"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #b42318; font-size: 12px; font-weight: 600;"));
    label->hide();
    return label;
}

void show_save_error(QLabel* label, const std::optional<QString>& failure) {
    if (!failure) {
        label->hide();
        return;
    }
    label->setText(QStringLiteral("⚠ Not saved: %1. The setting shown is the one stored.").arg(*failure));
    label->show();
}

// The label has no parent yet. It gets one, and with it an owner, when the caller adds it to a
// card's layout.
QLabel* muted_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(MUTED)));
    return label;
}

// The index of the selector entry for a stored history_limit: missing, null or 0 count as 100; anything
// that is not one of the offered values shows 100 as well.
int history_limit_index(const ordered_json& value) {
    std::size_t cap = 100;
    try {
        // history_cap turns the stored JSON into a number. If it throws on a value it can't read,
        // the catch falls back to 100, so a damaged setting can't stop the page from being built.
        cap = history::history_cap(value);
    } catch (const std::exception&) {
        cap = 100;
    }
    // The fallback is a position, not a value: entry 1 of HISTORY_LIMIT_CHOICES has to stay the
    // 100 entry. Whoever reorders or extends that list must adjust this number too.
    int index = 1;
    for (int i = 0; i < static_cast<int>(std::size(HISTORY_LIMIT_CHOICES)); ++i) {
        if (static_cast<std::size_t>(HISTORY_LIMIT_CHOICES[i]) == cap) index = i;
    }
    return index;
}

// The text holds HTML, so the label that shows it must be in rich-text mode, as updates_card sets
// it. show_update_result later replaces it.
QString initial_update_status() {
    return QStringLiteral("You have VORQUIL PEXLO version <b>%1</b>.").arg(text_of(app::APP_VERSION));
}

// Takes the date from the executable's last-modified time, not from compile time, so anything that
// rewrites that timestamp changes the date shown. A missing file, an invalid time or an exception
// gives "Unknown".
QString build_date() {
    try {
        const QFileInfo executable(
            QString::fromStdString(platform::path_to_utf8(platform::host().executable_path())));
        const QDateTime modified = executable.lastModified();
        if (!executable.exists() || !modified.isValid()) return QStringLiteral("Unknown");
        // The English locale is fixed so that the month name matches the rest of the interface on
        // any system language, for example "March 05, 2024".
        return QLocale(QLocale::English).toString(modified.date(), QStringLiteral("MMMM dd, yyyy"));
    } catch (const std::exception&) {
        return QStringLiteral("Unknown");
    }
}

// Prefers the environment variable and falls back to Qt's own name for the CPU when it is unset or
// empty. The two can spell the same architecture differently, such as AMD64 and x86_64.
QString machine_type() {
    if (const auto architecture = platform::host().env("PROCESSOR_ARCHITECTURE");
        architecture && !architecture->empty())
        return QString::fromStdString(*architecture);
    return QSysInfo::currentCpuArchitecture();
}

}  // namespace

// --- Update check worker ------------------------------------------------------------------------------

UpdateCheckWorker::UpdateCheckWorker(update_check::FeedRequest request) : request_(std::move(request)) {}

// Runs on the thread that SettingsPage::check_for_updates starts. An exception becomes
// result.error instead of leaving the thread, and finished is emitted after success and failure
// alike. That signal is what re-enables the button and ends the thread, so a return that skips it
// would leave the check hanging.
void UpdateCheckWorker::run() {
    update_check::UpdateCheckResult result;
    try {
        result = update_check::check_for_updates(request_);
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    emit finished(result);
}

// --- Shared operations --------------------------------------------------------------------------------

std::optional<QString> save_setting(const std::string& key, const ordered_json& value) {
    try {
        auto settings = app::load_settings();
        settings[key] = value;
        app::save_settings(settings);
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

void show_save_failure(VorquilUi& window, const QString& error) {
    window.exec_message_box(window.create_styled_message_box(QMessageBox::Warning, QStringLiteral("Settings"),
                                                             QStringLiteral("Could not save settings: %1").arg(error)));
}

bool set_setting(VorquilUi& window, const std::string& key, const ordered_json& value) {
    const auto failure = save_setting(key, value);
    if (failure) show_save_failure(window, *failure);
    return !failure;
}

// Any failure counts as not being administrator. The About card calls this while the page is being
// constructed, so an escaping exception would prevent the page from opening.
bool is_running_as_admin() {
    try {
        return platform::host().is_user_admin();
    } catch (...) {
        return false;
    }
}

// Returns label and value pairs in the order in which about_card shows them, one grid row per
// pair.
std::vector<std::pair<QString, QString>> get_software_info() {
    const bool on_windows = platform::host().os() == platform::OsKind::Windows;
    // The Qt version is that of the library loaded at run time, while the other two are fixed at
    // compile time. fmt packs its version into one number: 100201 gives 100201 / 10000 = 10,
    // 100201 / 100 % 100 = 2 and 100201 % 100 = 1, shown as 10.2.1.
    const QString runtime = QStringLiteral("Qt %1 / nlohmann-json %2.%3.%4 / fmt %5.%6.%7")
                                .arg(QString::fromLatin1(qVersion()))
                                .arg(NLOHMANN_JSON_VERSION_MAJOR)
                                .arg(NLOHMANN_JSON_VERSION_MINOR)
                                .arg(NLOHMANN_JSON_VERSION_PATCH)
                                .arg(FMT_VERSION / 10000)
                                .arg(FMT_VERSION / 100 % 100)
                                .arg(FMT_VERSION % 100);
    return {
        {QStringLiteral("Application"), text_of(app::APP_NAME)},
        {QStringLiteral("Version"), text_of(app::APP_VERSION)},
        {QStringLiteral("Build date"), build_date()},
        {QStringLiteral("Running as administrator"),
         is_running_as_admin()
             ? QStringLiteral("Yes")
             : QStringLiteral("No - some checks (battery health, event logs) show limited data")},
        {QStringLiteral("Runtime"), runtime},
        {on_windows ? QStringLiteral("Windows") : QStringLiteral("Operating system"),
         QString::fromStdString(probe::windows_version_string()) + QStringLiteral(" · ") + machine_type()},
        {QStringLiteral("Settings file"),
         QString::fromStdString(platform::path_to_utf8(app::settings_file()))},
    };
}

// --- Page ---------------------------------------------------------------------------------------------

SettingsPage::SettingsPage(VorquilUi& owner)
    : Page(owner), feed_request(update_check::default_feed_request()) {
    // The update result travels from the worker thread to this page in a queued signal, and Qt
    // needs the type registered to store a copy of it until delivery.
    qRegisterMetaType<update_check::UpdateCheckResult>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 28, 36, 36);
    column->setSpacing(20);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Settings"));
    title->setFont(QFont(UI_FONT, 20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #1f2430;"));
    auto* subtitle = new QLabel(QStringLiteral("Preferences, privacy and application information"));
    subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(QLatin1String(MUTED)));
    heading->addWidget(title);
    heading->addWidget(subtitle);
    column->addLayout(heading);

    column->addWidget(privacy_card());
    column->addWidget(updates_card());
    column->addWidget(about_card());
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    column->addStretch();
}

// Builds the common frame and returns it with its inner layout, to which the caller adds its own
// rows below the heading. An empty description adds no label, so it leaves no gap.
std::pair<QFrame*, QVBoxLayout*> SettingsPage::settings_card(const QString& title,
                                                             const QString& description) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("deviceCard"));
    card->setStyleSheet(device_card_style());
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    auto* heading = new QLabel(title);
    heading->setFont(QFont(UI_FONT, 12, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(BLACK)));
    layout->addWidget(heading);
    if (!description.isEmpty()) layout->addWidget(muted_label(description));
    return {card, layout};
}

SettingsPage::Toggle SettingsPage::settings_toggle(const QString& text, const QString& detail,
                                                  const std::string& key) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* check = new settings_ticks::TickedCheckBox(text);
    check->setStyleSheet(checkbox_style());
    check->setCursor(Qt::PointingHandCursor);
    check->setFocusPolicy(Qt::TabFocus);
    const auto settings = app::load_settings();
    const auto stored = settings.find(key);
    check->setChecked(stored != settings.end() && upload::truthy(*stored));
    auto* error = save_error_label();
    error->setContentsMargins(30, 0, 0, 0);
    connect(check, &QCheckBox::toggled, this, [this, key, check, error](bool checked) {
        const auto failure = save_setting(key, checked);
        if (failure) {
            // The box shows what is stored, not what the click asked for.
            const QSignalBlocker quiet(check);
            check->setChecked(upload::truthy(app::load_settings()[key]));
        }
        show_save_error(error, failure);
        if (failure) show_save_failure(owner(), *failure);
    });
    layout->addWidget(check);
    if (!detail.isEmpty()) {
        auto* line = muted_label(detail);
        line->setContentsMargins(30, 0, 0, 0);
        layout->addWidget(line);
    }
    layout->addWidget(error);
    return {row, check, error};
}

namespace settings_page_texts {

// The kinds of identifiers the redaction removes, from its one table: "serial numbers, UUIDs, ...".
QString removed_kinds() {
    QStringList kinds;
    for (const auto& row : redact::identifier_kinds()) {
        auto label = QString::fromUtf8(row.label.data(), static_cast<qsizetype>(row.label.size()));
        // A sentence's word, unless the label starts with an abbreviation ("UUIDs", "MAC addresses").
        if (label.size() > 1 && label[1].isLower()) label[0] = label[0].toLower();
        kinds << label;
    }
    return kinds.join(QStringLiteral(", "));
}

}  // namespace settings_page_texts

QFrame* SettingsPage::privacy_card() {
    auto [card, layout] = settings_card(QStringLiteral("🔒  Privacy & Reports"));

    auto [share_row, share, share_error] = settings_toggle(
        QStringLiteral("Share diagnostic reports with VORQUIL support"),
        QStringLiteral(
            "When on, reports from your scans are uploaded to VORQUIL so our support team can review "
            "them. Reports include the device model, serial number, hardware details, installed "
            "software and running processes. When off, reports stay on this PC only."),
        "share_reports");
    share_reports_check_ = share;
    share_reports_error_ = share_error;
    layout->addWidget(share_row);

    auto [redact_row, redact, redact_error] = settings_toggle(
        QStringLiteral("Remove identifiers from shared reports"),
        QStringLiteral("When on, every report, its data and the details sent with it have these replaced with "
                       "placeholders: %1. Off by default, because our support team may need them to identify "
                       "your device.")
            .arg(settings_page_texts::removed_kinds()),
        app::REMOVE_IDENTIFIERS_KEY);
    // Only the value true turns it on; the box shows what the uploads will do.
    redact->setChecked(app::remove_identifiers(app::load_settings()));
    remove_identifiers_check_ = redact;
    remove_identifiers_error_ = redact_error;
    layout->addWidget(redact_row);

    auto [open_row, open, open_error] = settings_toggle(
        QStringLiteral("Open the full system scan report when it finishes"),
        QStringLiteral("Shows the HTML report in your default browser after a one-click diagnosis."),
        "open_report_after_scan");
    open_report_check_ = open;
    open_report_error_ = open_error;
    layout->addWidget(open_row);

    auto* limit_row = new QHBoxLayout;
    auto* limit_label = new QLabel(QStringLiteral("Diagnosis history: keep the last"));
    limit_label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(QLatin1String(BLACK)));
    history_limit_combo_ = new FlatComboBox;
    for (const int choice : HISTORY_LIMIT_CHOICES)
        history_limit_combo_->addItem(QStringLiteral("%1 scans").arg(choice), choice);
    history_limit_combo_->setMinimumWidth(110);
    history_limit_combo_->setAccessibleName(QStringLiteral("Diagnosis history entries kept"));
    limit_label->setBuddy(history_limit_combo_);
    history_limit_combo_->setStyleSheet(flat_combo_style());
    show_history_limit(app::load_settings()["history_limit"]);
    history_limit_error_ = save_error_label();
    connect(history_limit_combo_, &QComboBox::activated, this, [this](int index) {
        const auto failure = save_setting("history_limit", history_limit_combo_->itemData(index).toInt());
        if (failure) show_history_limit(app::load_settings()["history_limit"]);
        show_save_error(history_limit_error_, failure);
        if (failure) show_save_failure(owner(), *failure);
    });
    limit_row->addWidget(limit_label);
    limit_row->addWidget(history_limit_combo_);
    limit_row->addStretch();
    layout->addLayout(limit_row);
    layout->addWidget(history_limit_error_);

    // The buttons go under their texts when the window is too narrow for both on a line.
    auto* folder_row = new FlowRowLayout(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing), 10);
    const QString reports = QString::fromStdString(
        platform::path_to_utf8(fs::absolute(platform::path_from_utf8(history::ensure_reports_directory()))));
    reports_folder_label_ =
        new QLabel(QStringLiteral("Reports folder:  <b>%1</b>").arg(reports.toHtmlEscaped()));
    reports_folder_label_->setTextFormat(Qt::RichText);
    reports_folder_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    reports_folder_label_->setWordWrap(true);
    reports_folder_label_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(BLACK)));
    open_reports_folder_btn_ = new QPushButton(QStringLiteral("Open Folder"));
    open_reports_folder_btn_->setStyleSheet(device_secondary_button_style());
    open_reports_folder_btn_->setCursor(Qt::PointingHandCursor);
    open_reports_folder_btn_->setFocusPolicy(Qt::TabFocus);
    connect(open_reports_folder_btn_, &QPushButton::clicked, this, [this, reports] {
        history::ensure_reports_directory();
        owner().openings().open(reports.toStdString(), this, {});
    });
    folder_row->set_lead(reports_folder_label_, FlowRowLayout::Beside::AtEnd, 220);
    folder_row->addWidget(open_reports_folder_btn_);
    layout->addLayout(folder_row);

    auto* reset_row = new QHBoxLayout;
    reset_row->addStretch();
    reset_defaults_btn_ = new QPushButton(QStringLiteral("Reset to Defaults"));
    reset_defaults_btn_->setStyleSheet(device_secondary_button_style());
    reset_defaults_btn_->setCursor(Qt::PointingHandCursor);
    reset_defaults_btn_->setFocusPolicy(Qt::TabFocus);
    connect(reset_defaults_btn_, &QPushButton::clicked, this, [this] { reset_to_defaults(); });
    reset_row->addWidget(reset_defaults_btn_);
    layout->addLayout(reset_row);
    return card;
}

QFrame* SettingsPage::updates_card() {
    auto [card, layout] = settings_card(QStringLiteral("🔄  Software Updates"));
    auto* row = new FlowRowLayout(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing), 10);
    update_status_label_ = new QLabel(initial_update_status());
    update_status_label_->setTextFormat(Qt::RichText);
    update_status_label_->setWordWrap(true);
    update_status_label_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px;").arg(QLatin1String(BLACK)));
    // Links go to the browser through the host, like every other desktop action.
    connect(update_status_label_, &QLabel::linkActivated, this,
            [this](const QString& link) { owner().openings().open(link.toStdString(), this, {}); });
    check_updates_btn_ = new QPushButton(QStringLiteral("Check for Updates"));
    check_updates_btn_->setStyleSheet(device_primary_button_style());
    check_updates_btn_->setCursor(Qt::PointingHandCursor);
    check_updates_btn_->setFocusPolicy(Qt::TabFocus);
    connect(check_updates_btn_, &QPushButton::clicked, this, [this] { check_for_updates(); });
    row->set_lead(update_status_label_, FlowRowLayout::Beside::AtEnd, 220);
    row->addWidget(check_updates_btn_);
    layout->addLayout(row);
    return card;
}

QFrame* SettingsPage::about_card() {
    auto [card, layout] = settings_card(QStringLiteral("ℹ️  About"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    int row = 0;
    for (const auto& [label, value] : get_software_info()) {
        auto* name = new QLabel(label);
        name->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(MUTED)));
        // A path has no spaces to wrap at: in a narrow window it is shortened in the middle instead.
        const bool path = label == QStringLiteral("Settings file");
        QLabel* text = path ? new ElidedLabel(value, nullptr, Qt::ElideMiddle) : new QLabel(value);
        text->setObjectName(QStringLiteral("aboutValue"));
        text->setWordWrap(!path);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setStyleSheet(
            QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(QLatin1String(BLACK)));
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(text, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    return card;
}

// Changes the display without saving anything. A value outside the offered choices is shown
// through the fallback in history_limit_index, and the stored setting stays as it is.
void SettingsPage::show_history_limit(const ordered_json& value) {
    const QSignalBlocker quiet(history_limit_combo_);
    history_limit_combo_->setCurrentIndex(history_limit_index(value));
}

void SettingsPage::set_share_reports_checked(bool checked) {
    const QSignalBlocker quiet(share_reports_check_);
    share_reports_check_->setChecked(checked);
    share_reports_error_->hide();
}

// --- Update check -------------------------------------------------------------------------------------

void SettingsPage::check_for_updates() {
    // Allows one check at a time: while a thread is recorded here, another call returns without
    // touching the button or the label.
    if (update_check_thread_) return;
    check_updates_btn_->setEnabled(false);
    check_updates_btn_->setText(QStringLiteral("Checking…"));
    update_status_label_->setText(QStringLiteral("Contacting the VORQUIL update server…"));

    auto* thread = new QThread;
    // The worker gets no parent because Qt refuses to move an object that has one to another
    // thread. It is built with feed_request as it stands now, so a later change to that member
    // affects the next check.
    auto* worker = new UpdateCheckWorker(feed_request);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &UpdateCheckWorker::run);
    // The page lives on the UI thread, so Qt queues this call there. That matters because the slot
    // changes widgets, which may be touched only from that thread.
    connect(worker, &UpdateCheckWorker::finished, this, &SettingsPage::show_update_result);
    // Shutdown runs as a chain: the worker's finished makes the thread quit its event loop, and
    // the thread's own finished then schedules the deletion of worker and thread. Deleting either
    // one earlier could destroy an object still in use.
    connect(worker, &UpdateCheckWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    update_check_thread_ = thread;
    update_check_worker_ = worker;
    // Registered before the start, so the thread is at no point running without being tracked.
    track_thread(thread, OnClose::EndAtOnce);
    thread->start();
}

void SettingsPage::show_update_result(const update_check::UpdateCheckResult& result) {
    check_updates_btn_->setEnabled(true);
    check_updates_btn_->setText(QStringLiteral("Check for Updates"));
    const QString version = text_of(app::APP_VERSION);
    const auto escaped = [](const std::optional<std::string>& text) {
        return QString::fromStdString(text.value_or("")).toHtmlEscaped();
    };
    QString status;
    if (result.error) {
        status = QStringLiteral(
                     "<span style='color:#b45309'>Couldn't check for updates: %1.</span><br>You have version "
                     "<b>%2</b>. Please try again later or contact <a href='%3'>VORQUIL support</a>.")
                     .arg(escaped(result.error), version, text_of(app::SUPPORT_URL));
    } else if (result.update_available) {
        const QString link = result.download_url ? escaped(result.download_url) : text_of(app::WEBSITE_URL);
        status = QStringLiteral(
                     "<b style='color:%1'>Version %2 is available</b> (you have %3). <a href='%4'>Download "
                     "update</a>")
                     .arg(QLatin1String(BLUE), escaped(result.latest), version, link);
        if (result.notes)
            status += QStringLiteral("<br><span style='color:%1'>%2</span>")
                          .arg(QLatin1String(MUTED), escaped(result.notes));
    } else {
        status = QStringLiteral(
                     "<span style='color:#15803d'>✓ You're up to date.</span> Version <b>%1</b> is the "
                     "latest release.")
                     .arg(version);
    }
    update_status_label_->setText(status);
    // A link is a keyboard stop too (Tab to it, Enter opens it); without one the line is no stop.
    const bool linked = status.contains(QStringLiteral("<a "));
    update_status_label_->setTextInteractionFlags(
        linked ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard : Qt::LinksAccessibleByMouse);
}

// --- Reset --------------------------------------------------------------------------------------------

void SettingsPage::reset_to_defaults() {
    VorquilUi& window = owner();
    auto* question = window.create_styled_message_box(
        QMessageBox::Question, QStringLiteral("Reset to Defaults"),
        QStringLiteral(
            "Reset all settings to their default values?\n\nReport sharing will be turned off. Your "
            "reports and diagnosis history are not deleted."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (window.exec_message_box(question) != QMessageBox::Yes) return;

    auto defaults = app::DEFAULT_SETTINGS();
    defaults["share_reports"] = false;  // answered, so the consent question does not come back
    try {
        app::save_settings(defaults);
    } catch (const std::exception& e) {
        window.exec_message_box(window.create_styled_message_box(
            QMessageBox::Warning, QStringLiteral("Reset to Defaults"),
            QStringLiteral("Could not save settings: %1").arg(QString::fromStdString(e.what()))));
        return;
    }
    set_share_reports_checked(false);
    {
        const QSignalBlocker quiet(remove_identifiers_check_);
        remove_identifiers_check_->setChecked(false);
    }
    remove_identifiers_error_->hide();
    {
        const QSignalBlocker quiet(open_report_check_);
        open_report_check_->setChecked(upload::truthy(defaults["open_report_after_scan"]));
    }
    open_report_error_->hide();
    show_history_limit(defaults["history_limit"]);
    history_limit_error_->hide();
    window.show_information(QStringLiteral("Reset to Defaults"),
                            QStringLiteral("Settings have been reset to their default values."));
}

// --- Consent ------------------------------------------------------------------------------------------

void VorquilUi::ask_report_sharing_consent() {
    if (!app::load_settings()["share_reports"].is_null()) return;
    const auto config = upload::ui_copy::get_server_config();
    const auto auto_upload = config.find("auto_upload");
    if (auto_upload == config.end() || !upload::truthy(*auto_upload)) return;

    auto* box = create_styled_message_box(
        QMessageBox::Question, QStringLiteral("Share Diagnostic Reports?"),
        QStringLiteral(
            "VORQUIL can send your diagnostic reports to our support team so they can help you "
            "faster.\n\nReports include the device model, serial number, hardware details, installed "
            "software and running processes. Show Details lists what each upload sends.\n\nShare reports "
            "with VORQUIL support? You can change this any time in Settings."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The manifest of each kind of upload, from the same preparation the uploads use.
    std::string manifest;
    for (const auto& line : upload::sharing_preview_lines()) manifest += line + "\n";
    box->setDetailedText(QString::fromStdString(manifest));
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Share Reports"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Don't Share"));
    box->setEscapeButton(QMessageBox::No);
    const bool share = exec_message_box(box) == QMessageBox::Yes;
    if (!set_setting(*this, "share_reports", share)) return;
    if (auto* settings = page<SettingsPage>()) settings->set_share_reports_checked(share);
}

}  // namespace pexlo::ui
