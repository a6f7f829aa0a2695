// The Customer Support page.
#include "ui/support/support_page.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/window/main_window.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

namespace support_page_layout {
// Narrower than this, a panel's text would wrap into a thin column: its buttons go under it instead.
constexpr int LEAST_TEXT_WIDTH = 300;
}  // namespace support_page_layout

// Builds the page from top to bottom in one column. The widgets are created without a parent;
// adding them to a layout gives them one, which then deletes them.
SupportPage::SupportPage(VorquilUi& owner) : Page(owner) {
    using support_page_layout::LEAST_TEXT_WIDTH;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 28, 36, 36);
    column->setSpacing(24);
    auto* title = new QLabel(QStringLiteral("Customer Support"));
    title->setFont(QFont(UI_FONT, 20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #1f2430;"));
    column->addWidget(title);

    // Builds one panel, adds it to the column and returns its button for the caller to keep. The
    // action is a member function of the window, called on the owner at each click, so the page
    // holds no support logic itself.
    const auto panel = [&](const QString& heading, const QString& body, const QString& button_text,
                           void (VorquilUi::*action)()) {
        auto [frame, button] = make_panel_with_button(heading, body, button_text, true, 100, LEAST_TEXT_WIDTH);
        // The frame takes the full width of the column, while its vertical policy stays as the
        // panel maker set it.
        frame->setSizePolicy(QSizePolicy::Expanding, frame->sizePolicy().verticalPolicy());
        connect(button, &QPushButton::clicked, this, [this, action] { (this->owner().*action)(); });
        column->addWidget(frame);
        return button;
    };
    raise_ticket_btn = panel(
        QStringLiteral("🎫 Raise a Support Ticket"),
        QStringLiteral("Need help with your VORQUIL device or software? Submit a support ticket and our technical "
                       "team will assist you with troubleshooting, warranty claims, or any other technical issues."),
        QStringLiteral("Raise Ticket"), &VorquilUi::open_raise_ticket);
    driver_download_btn = panel(
        QStringLiteral("💿 Driver Downloads"),
        QStringLiteral("Download the latest drivers for your VORQUIL device to ensure optimal performance and "
                       "compatibility. Keep your hardware drivers up-to-date with official VORQUIL driver packages."),
        QStringLiteral("Download Drivers"), &VorquilUi::open_driver_downloads);
    warranty_details_btn = panel(
        QStringLiteral("🛡️ Warranty Details"),
        QStringLiteral("Check your device warranty status, coverage details, and claim information. View warranty "
                       "terms, expiration dates, and access warranty-related services for your VORQUIL device."),
        QStringLiteral("Check Warranty"), &VorquilUi::open_warranty_details);
    {
        // Built apart from the lambda because it needs a second button in the frame and a status
        // line below it. No click is connected here; the button is handed to the recording object
        // instead.
        auto [frame, button] = make_panel_with_button(
            QStringLiteral("🧾 Record This Machine for Support"),
            QStringLiteral("Runs every check of VORQUIL PEXLO once and records what this machine answered, so that "
                           "our support team can run the same checks again on their side. Serial numbers, "
                           "addresses, network names, and user and computer names are removed first; you see "
                           "exactly what is sent before anything leaves this PC."),
            QStringLiteral("Record This Machine"), true, 100, LEAST_TEXT_WIDTH);
        frame->setSizePolicy(QSizePolicy::Expanding, frame->sizePolicy().verticalPolicy());
        record_cancel_btn = new QPushButton(QStringLiteral("Cancel"));
        record_cancel_btn->setCursor(Qt::PointingHandCursor);
        record_cancel_btn->setStyleSheet(device_secondary_button_style());
        // Relies on the frame already having a layout from make_panel_with_button; the cancel
        // button goes in as its last item.
        frame->layout()->addWidget(record_cancel_btn);
        record_status_label = new QLabel;
        record_status_label->setWordWrap(true);
        record_status_label->setStyleSheet(QStringLiteral("color: #475058; font-size: 13px;"));
        record_machine_btn = button;
        column->addWidget(frame);
        // The status line sits in the page column under the frame, not inside it, and wraps so
        // that long messages do not widen the page.
        column->addWidget(record_status_label);
        // Created last because it takes the pointers to both buttons and the label, which must
        // exist by then.
        recording = new SupportRecording(this->owner(), record_machine_btn, record_cancel_btn, record_status_label);
    }
    // Needs the finished buttons, since follow keeps their current text as the one to restore. For
    // example, "Download Drivers" turns into the looking-up text during a serial look-up and comes
    // back afterwards, even if the look-up was started elsewhere. The ticket button is not
    // followed, as it starts no look-up.
    this->owner().support_actions().follow(driver_download_btn, SupportActions::Lookup::Serial);
    this->owner().support_actions().follow(warranty_details_btn, SupportActions::Lookup::DeviceId);
    // Takes up the spare height, so the panels stay together at the top of a tall window.
    column->addStretch();
}

}  // namespace pexlo::ui
