/*
 * Builds the decorated pieces that pages and message boxes share: shadows, heading panels, the
 * scaled logo and the grey look of declining buttons. Colours come from the palette or from
 * literals, and the panel builder uses the shadow helper on its own result.
 */
#include "ui/window/widgets.h"

#include <QAbstractButton>
#include <QFont>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/window/style.h"

namespace pexlo::ui {

void make_shadow(QWidget* widget, int blur, int dy, const QColor& color) {
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setBlurRadius(blur);
    effect->setOffset(0, dy);
    effect->setColor(color);
    // The widget takes ownership of the effect and drops the one it had, so a widget carries one
    // graphics effect at a time.
    widget->setGraphicsEffect(effect);
}

// Returns a panel without a parent, to be placed by the caller. The button belongs to the panel
// and is null when button_text is empty, so callers that pass no text must not use it.
std::pair<QFrame*, QPushButton*> make_panel_with_button(const QString& heading, const QString& body,
                                                        const QString& button_text, bool button_primary,
                                                        int height) {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("headingPanel"));
    panel->setStyleSheet(
        QStringLiteral("QFrame#headingPanel { background: %1; border-radius: 0; }").arg(PANEL_BG));
    // A minimum rather than a fixed height, so a long body that wraps can make the panel taller.
    panel->setMinimumHeight(height);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(20, 18, 20, 18);

    auto* text = new QVBoxLayout;
    auto* title = new QLabel(heading);
    title->setFont(QFont(UI_FONT, 12, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #22272b;"));
    auto* body_label = new QLabel(body);
    body_label->setWordWrap(true);
    body_label->setStyleSheet(QStringLiteral("color: #475058; font-size: 13px;"));
    body_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    text->addWidget(title);
    text->addWidget(body_label);
    // The text takes the width the button leaves; the stretch only matters without a button.
    row->addLayout(text, 1);
    row->addStretch();

    QPushButton* button = nullptr;
    if (!button_text.isEmpty()) {
        button = new QPushButton(button_text);
        button->setCursor(Qt::PointingHandCursor);
        const QString background = button_primary ? BLUE : "#d6d6d6";
        const QString hover = button_primary ? BLUE_HOVER : "#bfbfbf";
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 10px 16px;"
                           " border-radius: 8px; font-weight: 600; }"
                           "QPushButton:hover { background: %2; }"
                           "QPushButton:disabled { background: #9db7d6; }")
                .arg(background, hover));
        row->addWidget(button, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    // An alpha of 20 out of 255 is about 8 percent black, drawn 6 pixels below the panel.
    make_shadow(panel, 16, 6, QColor(0, 0, 0, 20));
    return {panel, button};
}

// Scales to 40 logical pixels in the screen's own resolution. At a ratio of 1.5 the side is 60, so
// a 200 by 100 image becomes 60 by 30 pixels and is drawn as 40 by 20. A file that cannot be
// loaded gives a null pixmap.
QPixmap logo_pixmap(const QString& path, qreal device_pixel_ratio) {
    QPixmap source(path);
    if (source.isNull()) return {};
    const int side = qRound(40 * device_pixel_ratio);
    QPixmap scaled = source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without the ratio the 60 pixels would count as 60 logical ones and overflow the 40-pixel
    // label.
    scaled.setDevicePixelRatio(device_pixel_ratio);
    return scaled;
}

void mark_secondary_buttons(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
        // Button texts can carry a mnemonic marker, so "&No" has to become "No" before the
        // comparison.
        const QString text = button->text().remove(QLatin1Char('&'));
        const bool secondary = text == QLatin1String("No") || text == QLatin1String("Cancel");
        // A property that was never set reads as false, so untouched primary buttons are skipped.
        // This also makes repeated calls on one box cheap, as happens between its creation and its
        // run.
        if (button->property("secondary").toBool() == secondary) continue;
        button->setProperty("secondary", secondary);
        // A changed property is only picked up by the style sheet after a re-polish.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

}  // namespace pexlo::ui
