// The fixed sidebar: brand row, divider and one item per row of the page table.
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <future>
#include <memory>

#include "app/paths.h"
#include "ui/window/emoji.h"
#include "ui/window/main_window.h"
#include "ui/window/page_table.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

namespace {

// The margin belongs to a holder frame because the line itself is fixed at one pixel: divider(14)
// asks for 14 + 1 + 14 = 29 pixels of the column's height.
QFrame* divider(int margin) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { background: #eef2f4; border: none; }"));
    line->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QFrame;
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, margin, 0, margin);
    box->addWidget(line);
    return holder;
}

}  // namespace

// The frame is returned without a parent, so the caller has to place it. The logo is still missing
// at that point: finish_sidebar_ puts it in.
QFrame* VorquilUi::create_sidebar() {
    auto* sidebar = new QFrame;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(260);
    // The name selector keeps the white background on this frame alone, while the menu rules reach
    // the items inside it.
    sidebar->setStyleSheet(QStringLiteral("QFrame#sidebar { background: %1; }").arg(SIDEBAR_BG) + menu_items_style());
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(8);

    auto* brand = new QHBoxLayout;
    brand->setSpacing(10);
    auto* logo = new QLabel;
    logo->setFixedSize(40, 40);
    logo->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // Decoding the 512-pixel logo takes a few milliseconds: a worker does it while the first page is built.
    auto decoded = std::make_shared<std::future<QImage>>(
        std::async(std::launch::async, logo_image, QString::fromStdString(app::logo_file().string()),
                   sidebar->devicePixelRatioF()));
    // A future cannot be copied, so a shared pointer holds it and the lambda stays copyable. get()
    // waits for the worker and may be called just once. The worker hands over a QImage; the pixmap
    // is made here because QPixmap belongs to the GUI thread. If loading failed, the label stays
    // empty.
    finish_sidebar_ = [logo, decoded] {
        const QImage image = decoded->get();
        if (!image.isNull()) logo->setPixmap(QPixmap::fromImage(image));
    };
    logo->setObjectName(QStringLiteral("logoLabel"));
    logo->setAccessibleName(QStringLiteral("VORQUIL logo"));
    brand->addWidget(logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* brand_name = new QLabel(QStringLiteral("VORQUIL"));
    brand_name->setFont(QFont(UI_FONT, 16, QFont::Bold));
    brand_name->setStyleSheet(QStringLiteral("color: %1;").arg(BLUE));
    auto* tagline = new QLabel(QStringLiteral("PC Checkup"));
    tagline->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(MUTED));
    names->addWidget(brand_name);
    names->addWidget(tagline);
    brand->addLayout(names, 1);
    column->addLayout(brand);
    column->addWidget(divider(14));

    menu_buttons_.clear();
    const auto& rows = page_table();
    QStringList labels;
    for (const PageRow& row : rows) labels.push_back(row.label());
    // The items take their text size from the style sheet, so this font repeats the same constant
    // for prepare_emoji.
    QFont item_font(QString::fromLatin1(UI_FONT));
    item_font.setPixelSize(MENU_ITEM_PIXELS);
    prepare_emoji(labels, item_font, sidebar->devicePixelRatioF());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const QString label = rows[row].label();
        auto* item = new EmojiButton(label);
        item->setCursor(Qt::PointingHandCursor);
        item->setFocusPolicy(Qt::TabFocus);
        // A screen reader gets the page's name without the icon in front of it.
        item->setAccessibleName(spoken_text(label));
        item->setProperty("menuItem", true);
        // The list is still empty for the first row only, so that item starts as selected. Set
        // before the first polish, the property needs no re-polish.
        item->setProperty("selected", menu_buttons_.empty());
        // The row is captured by value and indexes the page table, so the buttons must keep the
        // table's order.
        connect(item, &QPushButton::clicked, this, [this, row] { show_page(row); });
        column->addWidget(item);
        menu_buttons_.emplace_back(label, item);
    }
    std::vector<QWidget*> items;
    for (const auto& [label, item] : menu_buttons_) items.push_back(item);
    move_focus_with_arrows(sidebar, items);
    column->addStretch();
    column->addWidget(divider(10));
    return sidebar;
}

}  // namespace pexlo::ui
