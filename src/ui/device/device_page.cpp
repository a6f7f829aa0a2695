// The My VORQUIL Device page.
#include "ui/device/device_page.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <ctime>

#include "changes/stored_scans.h"
#include "device/copy_text.h"
#include "device/live_tiles.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/output.h"
#include "ui/device/device_info_worker.h"
#include "ui/device/trend_chart.h"
#include "ui/window/column_flow.h"
#include "ui/window/flow_row.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"

namespace pexlo::ui {

namespace {

// Used both when the button is made and when restore_refresh_button puts its caption back after
// "Refreshing…", so the two cannot drift apart.
const QString REFRESH_TEXT = QStringLiteral("⟳  Refresh");

// The std::string is read as UTF-8, so the device texts must be UTF-8 to show correctly.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The label has no parent yet. The layout it is added to gives it one, and that parent then owns
// and deletes it.
QLabel* label(const QString& text, const QString& style, bool wrap = false) {
    auto* made = new QLabel(text);
    made->setStyleSheet(style);
    made->setWordWrap(wrap);
    return made;
}

// Trough and chunk share one style sheet, so changing the fill colour means setting the whole text
// again, as refresh_live_tiles does for a tile with a percentage.
QString bar_style(const std::string& colour) {
    return QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: #eef2f6; }"
                          "QProgressBar::chunk { border-radius: 3px; background: %1; }")
        .arg(q(colour));
}

// Wall-clock time with its fraction, handed to read_live_figures as the current moment. It can
// jump when the system clock is set.
double seconds_since_epoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The caller owns the frame until it is put in a layout or given a parent. The object name is set
// before the style sheet, so a selector on that name would match from the start.
QFrame* device_card() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("deviceCard"));
    card->setStyleSheet(device_card_style());
    return card;
}

// Returns a reference to one function-local static shared by all pages, so assigning to it
// replaces the collector everywhere. start_device_info_worker copies it into each new worker, so a
// change takes effect from the next collection and leaves a running one alone. There is no lock:
// set it from the thread that starts collections.
std::function<device::DeviceInfo()>& DevicePage::collector() {
    static std::function<device::DeviceInfo()> collect;
    return collect;
}

// Builds the fixed frame of the page, namely the header and an empty body_. What body_layout_
// holds is replaced later, by show_device_message while there is no data and by build_device_body
// once there is.
DevicePage::DevicePage(VorquilUi& owner) : Page(owner) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 28, 36, 36);
    column->setSpacing(20);

    // Refresh goes under the titles when the window is too narrow for both.
    auto* header = new FlowRowLayout(16, 10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("My VORQUIL Device"));
    title->setFont(QFont(UI_FONT, 20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #1f2430;"));
    titles->addWidget(title);
    titles->addWidget(label(QStringLiteral("Hardware, software and live status of this PC"),
                            QStringLiteral("color: %1; font-size: 13px;").arg(MUTED)));
    header->set_lead(titles, FlowRowLayout::Beside::AtEnd, 0, Qt::AlignBottom);
    refresh_btn_ = new QPushButton(REFRESH_TEXT);
    refresh_btn_->setCursor(Qt::PointingHandCursor);
    refresh_btn_->setFocusPolicy(Qt::TabFocus);
    refresh_btn_->setAccessibleName(QStringLiteral("Refresh device details"));
    refresh_btn_->setStyleSheet(device_secondary_button_style());
    connect(refresh_btn_, &QPushButton::clicked, this, [this] { start_device_info_worker(); });
    header->addWidget(refresh_btn_);
    column->addLayout(header);

    body_ = new QWidget;
    body_layout_ = new QVBoxLayout(body_);
    body_layout_->setContentsMargins(0, 0, 0, 0);
    body_layout_->setSpacing(20);
    column->addWidget(body_);
    column->addStretch();

    live_timer_ = new QTimer(this);
    live_timer_->setInterval(2000);
    // The timer keeps ticking while the page is hidden or has no tiles yet. refresh_live_tiles
    // returns early in those cases, so the timer needs no stopping and starting.
    connect(live_timer_, &QTimer::timeout, this, [this] { refresh_live_tiles(); });
    live_timer_->start();

    // Must come last: the call disables refresh_btn_ and fills body_layout_, so both have to exist
    // by now.
    start_device_info_worker();
}

// Runs one collection on a thread of its own. The worker emits finished or error, which updates
// the page and also ends the thread's event loop; the end of the thread then deletes both objects
// and clears the two pointers, which opens the guard below again.
void DevicePage::start_device_info_worker() {
    // Holds until the thread has really finished, not just until the result has arrived. Without
    // it, a second start would overwrite the pointers to a running worker and thread.
    if (worker_ || worker_thread_) return;
    refresh_btn_->setEnabled(false);
    refresh_btn_->setText(QStringLiteral("Refreshing…"));
    // Before the first success there is nothing to show, so a busy card fills the body. On later
    // refreshes the old sheet stays in place until new data replaces it.
    if (!device_info_) {
        show_device_message(QStringLiteral("🖥️"), QStringLiteral("Reading your device details…"),
                            QStringLiteral("This usually takes a few seconds."), false);
    }
    auto* thread = new QThread;
    // No parent is given, because Qt refuses to move an object that has a parent to another
    // thread. Its deletion is arranged below instead.
    auto* worker = new DeviceInfoWorker(collector());
    worker->moveToThread(thread);
    worker_ = worker;
    worker_thread_ = thread;
    // The worker already belongs to the new thread, so run executes there and not on the window's
    // thread. Moving the worker after start could let it run in the wrong place.
    connect(thread, &QThread::started, worker, &DeviceInfoWorker::run);
    // The page lives on the window's thread, so this call is queued and the slot may touch
    // widgets. The DeviceInfo travels as a copy in the queued event, which is why its type is
    // declared to Qt's meta-type system.
    connect(worker, &DeviceInfoWorker::finished, this, &DevicePage::on_device_info_ready);
    connect(worker, &DeviceInfoWorker::error, this, &DevicePage::on_device_info_error);
    // run does not stop the thread's event loop by itself. Without quit on both outcomes the
    // thread would idle on, its finished signal would not come and the guard at the top would stay
    // shut.
    connect(worker, &DeviceInfoWorker::finished, thread, &QThread::quit);
    connect(worker, &DeviceInfoWorker::error, thread, &QThread::quit);
    // Deferred deletions of objects living in a thread are still carried out as that thread
    // finishes, so the worker is destroyed there although its event loop has ended.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With the page as context, this runs on the window's thread and is dropped if the page is
    // gone first. Both members are QPointers, so they would also become null by themselves when
    // the objects are deleted.
    connect(thread, &QThread::finished, this, [this] {
        worker_ = nullptr;
        worker_thread_ = nullptr;
    });
    // Registered before start, so the thread is known to the page's close handling from its first
    // moment.
    track_thread(thread, OnClose::EndAtOnce);
    thread->start();
}

void DevicePage::restore_refresh_button() {
    refresh_btn_->setEnabled(true);
    refresh_btn_->setText(REFRESH_TEXT);
}

// The data is stored before the body is built, because build_device_body ends in
// refresh_live_tiles, which reads device_info_. The stored copy is what gets passed on, not the
// signal's argument.
void DevicePage::on_device_info_ready(const device::DeviceInfo& info) {
    device_info_ = info;
    build_device_body(*device_info_);
    restore_refresh_button();
}

void DevicePage::on_device_info_error(const QString& text) {
    restore_refresh_button();
    // A failed refresh keeps the sheet that is already shown.
    if (!device_info_) show_device_message(QStringLiteral("⚠️"), QStringLiteral("Couldn't read device details"), text, true);
}

// Empties the body for the next content. The raw pointers to tiles and chip go first: the widgets
// are about to die, and an empty tiles_ makes a timer tick in between return without touching
// them.
void DevicePage::clear_body() {
    tiles_.clear();
    uptime_chip_ = nullptr;
    // takeAt removes the item and hands it over, so index 0 is the next item each time, and null
    // ends the loop once the layout is empty.
    while (QLayoutItem* item = body_layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Later: the "Try again" button being clicked may be among them.
            widget->hide();
            widget->deleteLater();
        }
        // Deleting the layout item does not delete its widget, which is why the widget needs its
        // own deleteLater above.
        delete item;
    }
}

// Replaces the whole body with one centred card. retry chooses its lower part: a "Try again"
// button for a failure, or a busy bar for a collection under way. Any live tiles are gone
// afterwards until build_device_body runs.
void DevicePage::show_device_message(const QString& icon, const QString& title, const QString& text, bool retry) {
    clear_body();
    auto* card = device_card();
    card->setMinimumHeight(220);
    auto* column = new QVBoxLayout(card);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    auto* glyph = label(icon, QStringLiteral("font-size: 40px; background: transparent;"));
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    auto* heading = label(title, QStringLiteral("color: %1; font-size: 16px; font-weight: 700;").arg(BLACK));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* body = label(text, QStringLiteral("color: %1; font-size: 13px;").arg(MUTED), true);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    if (retry) {
        auto* again = new QPushButton(QStringLiteral("Try again"));
        again->setCursor(Qt::PointingHandCursor);
        again->setFocusPolicy(Qt::TabFocus);
        again->setStyleSheet(device_primary_button_style());
        connect(again, &QPushButton::clicked, this, [this] { start_device_info_worker(); });
        column->addWidget(again, 0, Qt::AlignCenter);
    } else {
        auto* busy = new QProgressBar;
        // An equal minimum and maximum of 0 makes Qt draw a moving busy indicator, as the
        // collection reports no progress.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(260, 5);
        busy->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: #eaf3ff; }"
                                           "QProgressBar::chunk { background: %1; }")
                                .arg(BLUE));
        column->addWidget(busy, 0, Qt::AlignCenter);
    }
    body_layout_->addWidget(card);
}

// Builds the top card: icon, model, maker and system, chips and the action buttons. An empty model
// becomes "This PC", while empty maker, system, serial or BIOS texts are left out. It also sets
// uptime_chip_, so clear_body must have run before a rebuild.
QFrame* DevicePage::build_hero_card(const device::DeviceInfo& info) {
    const auto& summary = info.summary;
    auto* card = device_card();
    // The buttons beside the text while it keeps a readable width, under it when not.
    auto* row = new FlowRowLayout(8, 8, card);
    row->setContentsMargins(22, 20, 22, 20);
    row->set_lead_spacing(18);
    auto* main = new QHBoxLayout;
    main->setSpacing(18);

    auto* icon = label(summary.is_laptop ? QStringLiteral("💻") : QStringLiteral("🖥️"),
                       QStringLiteral("background: #eaf3ff; border-radius: 16px; font-size: 36px;"));
    icon->setFixedSize(72, 72);
    icon->setAlignment(Qt::AlignCenter);
    icon->setAccessibleName(summary.is_laptop ? QStringLiteral("Laptop") : QStringLiteral("Desktop PC"));
    main->addWidget(icon, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    auto* model = new QLabel(summary.model.empty() ? QStringLiteral("This PC") : q(summary.model));
    model->setObjectName(QStringLiteral("deviceModel"));
    model->setFont(QFont(UI_FONT, 17, QFont::Bold));
    model->setStyleSheet(QStringLiteral("color: %1;").arg(BLACK));
    model->setWordWrap(true);
    text->addWidget(model);
    QStringList maker_and_system;
    if (!summary.manufacturer.empty()) maker_and_system << q(summary.manufacturer);
    if (!summary.os.empty()) maker_and_system << q(summary.os);
    if (!maker_and_system.isEmpty())
        text->addWidget(label(maker_and_system.join(QStringLiteral(" · ")),
                              QStringLiteral("color: %1; font-size: 13px;").arg(MUTED)));
    auto* chips = new FlowRowLayout(8, 8);
    // The text is rich text, so name and value are escaped: a serial "A<1" becomes "A&lt;1" and
    // shows as typed instead of opening a tag. The three arguments go into a single arg call,
    // which fills the places in one pass, so a "%1" inside a value is not replaced in turn.
    const auto chip = [&](const QString& name, const QString& value) {
        auto* made = label(QStringLiteral("<span style='color:%1'>%2</span>&nbsp; <b>%3</b>")
                               .arg(MUTED, name.toHtmlEscaped(), value.toHtmlEscaped()),
                           QStringLiteral("background: #f3f6f8; color: #1f2430; border-radius: 12px;"
                                          " padding: 4px 10px; font-size: 12px;"));
        made->setTextFormat(Qt::RichText);
        made->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A pill, on one line or wrapped onto more.
        made->setMinimumHeight(32);
        chips->addWidget(made);
        return made;
    };
    if (!summary.serial.empty()) chip(QStringLiteral("Serial"), q(summary.serial));
    if (!summary.bios.empty()) chip(QStringLiteral("BIOS"), q(summary.bios));
    // Made even when no uptime is known yet. refresh_live_tiles later rewrites the whole text, so
    // the markup there has to match what chip produces.
    uptime_chip_ = chip(QStringLiteral("Up"), QStringLiteral("—"));
    text->addLayout(chips);
    main->addLayout(text, 1);
    // The smallest width for the lead is the 72 px icon, the 18 px gap and 280 px of text, 370 px
    // together. Change it along with the icon size or the spacing of main.
    row->set_lead(main, FlowRowLayout::Beside::AsColumn, 72 + 18 + 280, Qt::AlignTop);

    // Buttons appear in the row in the order of these calls. The captures by reference are fine
    // because action is not used after this method returns.
    const auto action = [&](const QString& caption, const QString& style) {
        auto* button = new QPushButton(caption);
        button->setMinimumWidth(160);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        button->setStyleSheet(style);
        row->addWidget(button);
        return button;
    };
    auto* drivers = action(QStringLiteral("Driver Downloads"), device_primary_button_style());
    connect(drivers, &QPushButton::clicked, this, [this] { owner().open_driver_downloads(); });
    auto* warranty = action(QStringLiteral("Warranty Details"), device_secondary_button_style());
    connect(warranty, &QPushButton::clicked, this, [this] { owner().open_warranty_details(); });
    owner().support_actions().follow(drivers, SupportActions::Lookup::Serial);
    owner().support_actions().follow(warranty, SupportActions::Lookup::DeviceId);
    auto* copy = action(QStringLiteral("Copy Device Info"), device_secondary_button_style());
    // The button is passed along so that copy_device_info can show its confirmation on the button
    // that was clicked.
    connect(copy, &QPushButton::clicked, this, [this, copy] { copy_device_info(copy); });
    return card;
}

// Creates the tiles with a dash as value and an empty detail, and records their labels and bars in
// tiles_. The figures come later from refresh_live_tiles, which finds each tile by its key.
QWidget* DevicePage::build_live_tiles(const device::DeviceInfo& info) {
    auto* strip = new QWidget;
    // Four tiles a row, else two, else one.
    auto* row = new ColumnFlowLayout(4, 16, 16, 150, strip);
    row->set_even(true);
    row->setContentsMargins(0, 0, 0, 0);
    struct TileKind {
        const char* key;
        QString icon, title;
    };
    std::vector<TileKind> kinds = {{"cpu", QStringLiteral("⚡"), QStringLiteral("CPU usage")},
                               {"memory", QStringLiteral("🧠"), QStringLiteral("Memory usage")},
                               {"disk", QStringLiteral("💾"), QStringLiteral("System drive")}};
    // Either branch adds one tile, so the strip has four on every machine. With a battery the
    // uptime has no tile, but the hero card's chip still shows it.
    if (info.summary.has_battery) {
        kinds.push_back({"battery", QStringLiteral("🔋"), QStringLiteral("Battery")});
    } else {
        kinds.push_back({"uptime", QStringLiteral("⏱️"), QStringLiteral("Uptime")});
    }
    for (const auto& kind : kinds) {
        auto* card = device_card();
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(18, 14, 18, 14);
        column->setSpacing(6);
        column->addWidget(label(kind.icon + QStringLiteral("  ") + kind.title,
                                QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(MUTED)));
        Tile tile;
        tile.value = new QLabel(QStringLiteral("—"));
        tile.value->setFont(QFont(UI_FONT, 20, QFont::Bold));
        tile.value->setStyleSheet(QStringLiteral("color: %1;").arg(BLACK));
        column->addWidget(tile.value);
        tile.bar = new QProgressBar;
        tile.bar->setRange(0, 100);
        tile.bar->setValue(0);
        tile.bar->setTextVisible(false);
        tile.bar->setFixedHeight(6);
        tile.bar->setStyleSheet(bar_style(BLUE));
        // Wrapped in std::string so that the characters are compared and not the two pointers.
        if (std::string(kind.key) == "uptime") {
            // Its room kept, so that its value lines up with the other tiles'.
            QSizePolicy policy = tile.bar->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            tile.bar->setSizePolicy(policy);
            tile.bar->hide();
        }
        column->addWidget(tile.bar);
        tile.detail = label(QString(), QStringLiteral("color: %1; font-size: 12px;").arg(MUTED), true);
        column->addWidget(tile.detail);
        row->addWidget(card);
        // The map copies three pointers and owns nothing; the widgets belong to the card. The key
        // must equal the one passed to show in refresh_live_tiles, or the tile keeps its dash.
        tiles_[kind.key] = tile;
    }
    return strip;
}

QFrame* DevicePage::build_section_card(const device::DeviceSection& section) {
    auto* card = device_card();
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(0);
    auto* heading = new QLabel(q(section.icon) + QStringLiteral("  ") + q(section.title));
    heading->setFont(QFont(UI_FONT, 12, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1; padding-bottom: 8px;").arg(BLACK));
    column->addWidget(heading);
    for (std::size_t i = 0; i < section.rows.size(); ++i) {
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(12);
        auto* name = label(q(section.rows[i].label), QStringLiteral("color: %1; font-size: 12px;").arg(MUTED), true);
        // A fixed width makes the values of all rows start at the same place, and long names wrap
        // inside it.
        name->setFixedWidth(170);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* value = label(q(section.rows[i].value),
                            QStringLiteral("color: %1; font-size: 13px; font-weight: 500;").arg(BLACK), true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(value, 1, Qt::AlignTop);
        column->addWidget(line);
        // Draws a line between rows but not below the last: three rows get lines after rows 0 and
        // 1. Written as i + 1 because size() - 1 would wrap around for an unsigned zero.
        if (i + 1 < section.rows.size()) {
            auto* rule = new QFrame;
            rule->setFixedHeight(1);
            rule->setStyleSheet(QStringLiteral("background: #eef2f6; border: none;"));
            column->addWidget(rule);
        }
    }
    return card;
}

// Rebuilds everything below the header from one collection: an optional note, hero card, live
// tiles, specifications and trends. clear_body must come first, since the builders set tiles_ and
// uptime_chip_ afresh.
void DevicePage::build_device_body(const device::DeviceInfo& info) {
    clear_body();
    if (info.summary.partial) {
        auto* note = label(QStringLiteral("⚠️  Some details could not be read from Windows. Try Refresh, or run "
                                          "VORQUIL as administrator."),
                           QStringLiteral("background: #fff3cd; color: #856404; border: 1px solid #ffeaa7;"
                                          " border-radius: 8px; padding: 10px 14px; font-size: 12px;"),
                           true);
        note->setObjectName(QStringLiteral("partialNote"));
        body_layout_->addWidget(note);
    }
    body_layout_->addWidget(build_hero_card(info));
    body_layout_->addWidget(build_live_tiles(info));
    auto* heading = new QLabel(QStringLiteral("Specifications"));
    heading->setFont(QFont(UI_FONT, 14, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(BLACK));
    body_layout_->addWidget(heading);

    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("sectionSheet"));
    // Two columns, or one under the other when the window has no room for two.
    auto* columns = new ColumnFlowLayout(2, 16, 16, 320, sheet);
    columns->set_even(true);
    columns->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* sides[2];
    // A running estimate of each column's height, counted in rows rather than pixels, as the cards
    // have no final size yet.
    int weights[2] = {0, 0};
    for (auto*& side : sides) {
        auto* holder = new QWidget;
        side = new QVBoxLayout(holder);
        side->setContentsMargins(0, 0, 0, 0);
        side->setSpacing(16);
        columns->addWidget(holder);
    }
    // Each card goes to the lighter column, the left one on a tie.
    for (const auto& section : info.sections) {
        const int side = weights[0] <= weights[1] ? 0 : 1;
        auto* card = build_section_card(section);
        card->setProperty("sectionColumn", side);
        sides[side]->addWidget(card);
        // A card counts as its rows plus 2 for what it takes beyond them, so an empty section
        // still weighs 2. Sections of 6, 3, 4 and 5 rows go left (8:0), right (8:5), right (8:11)
        // and left (15:11).
        weights[side] += static_cast<int>(section.rows.size()) + 2;
    }
    // The stretch takes up the spare height of the shorter column, so its cards stay at the top
    // instead of spreading out.
    for (auto* side : sides) side->addStretch();
    body_layout_->addWidget(sheet);
    body_layout_->addWidget(build_trends_section());
    // Fills the new tiles at once instead of leaving dashes until the next tick. If the page is
    // hidden this does nothing, and on_shown fills them later.
    refresh_live_tiles();
}

// Returns the section at once with a waiting note, and adds the charts when the stored scans have
// been read. A slow read therefore does not hold up the rest of the page.
QWidget* DevicePage::build_trends_section() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("trendsSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Trends From Your Scans"));
    heading->setFont(QFont(UI_FONT, 14, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(BLACK));
    column->addWidget(heading);
    auto* waiting =
        label(QStringLiteral("Reading the stored scans…"), QStringLiteral("color: %1; font-size: 12px;").arg(MUTED), true);
    waiting->setObjectName(QStringLiteral("trendsNote"));
    column->addWidget(waiting);
    trends_ = section;

    using Charts = std::vector<changes::TrendChart>;
    // The section can be deleted by clear_body before the answer arrives, and the QPointer then
    // turns null. The raw pointer waiting needs no guard of its own: it is a child of the section
    // and lives as long.
    const QPointer<QWidget> target(section);
    owner().history_queue().post<Charts>([] { return changes::newest_machine_trends(); }, this,
                                         [target, waiting](Charts charts) {
        // The body was rebuilt meanwhile: its own request fills the new one.
        if (!target) return;
        // The note stays and its text changes from waiting to an explanation, so an empty history
        // does not look like an unfinished read.
        if (charts.empty()) {
            waiting->setText(QStringLiteral("Battery wear, disk free space and problem devices are drawn here once "
                                            "two full scans have stored their data."));
            return;
        }
        waiting->hide();
        // Two a row, or one when the window is narrow.
        auto* grid = new FlowRowLayout(12, 12);
        grid->set_most_per_line(2);
        for (auto& chart : charts) grid->addWidget(new TrendChartWidget(std::move(chart)));
        // The cast succeeds because the section's layout was created above as a QVBoxLayout.
        // Changing that type would make this null.
        qobject_cast<QVBoxLayout*>(target->layout())->addLayout(grid);
    });
    return section;
}

// Reads the current figures and writes them into the existing widgets without rebuilding any.
// Called by the timer, by on_shown and at the end of build_device_body.
void DevicePage::refresh_live_tiles() {
    if (tiles_.empty() || !isVisible()) return;
    // This runs from a timer signal, and an exception must not escape into Qt's event loop. A
    // failed reading is logged and the tiles keep their last values.
    try {
        auto& host = platform::host();
        const auto figures = device::read_live_figures(host, device_info_ ? &device_info_->summary : nullptr, seconds_since_epoch());
        // A missing figure leaves the old text in place, and a key without a tile is skipped. That
        // lets the calls below name all five keys although four tiles exist.
        const auto show = [&](const char* key, const std::optional<device::TileFigures>& figure) {
            const auto found = tiles_.find(key);
            if (found == tiles_.end() || !figure) return;
            const Tile& tile = found->second;
            tile.value->setText(q(figure->value));
            tile.detail->setText(q(figure->detail));
            if (figure->percent) {
                // Clamped to the bar's range, because QProgressBar ignores a value outside it and
                // would keep the old one: 104 becomes 100.
                const int percent = std::clamp(static_cast<int>(*figure->percent), 0, 100);
                tile.bar->setValue(percent);
                tile.bar->setStyleSheet(bar_style(device::tile_bar_color(std::string(key) == "battery", percent)));
            }
        };
        show("cpu", figures.cpu);
        show("memory", figures.memory);
        show("disk", figures.disk);
        show("battery", figures.battery);
        show("uptime", figures.uptime);
        if (uptime_chip_ && figures.uptime) {
            uptime_chip_->setText(QStringLiteral("<span style='color:%1'>Up</span>&nbsp; <b>%2</b>")
                                      .arg(MUTED, q(figures.uptime->value).toHtmlEscaped()));
        }
        // Reported after the tiles are updated, so figures that could be read are shown even when
        // others failed.
        if (!figures.failure.empty()) platform::say("Live device stats update failed: " + figures.failure);
    } catch (const std::exception& error) {
        platform::say(std::string("Live device stats update failed: ") + error.what());
    }
}

bool DevicePage::copy_device_info(QPushButton* button) {
    if (!device_info_) return false;
    const auto now = platform::local_time(std::time(nullptr));
    QApplication::clipboard()->setText(q(device::device_info_text(*device_info_, now)));
    // A second click within the 1.5 seconds still copies, but must not take "Copied ✓" as the
    // caption to restore, or it would stay there for good. The first click's timer brings back the
    // real one.
    if (button && button->text() != QStringLiteral("Copied ✓")) {
        const QString previous = button->text();
        button->setText(QStringLiteral("Copied ✓"));
        QPointer<QPushButton> guard(button);
        // The button is also the timer's context, so a rebuild of the body that deletes it in the
        // meantime cancels the call.
        QTimer::singleShot(1500, button, [guard, previous] {
            if (guard) guard->setText(previous);
        });
    }
    return true;
}

}  // namespace pexlo::ui
