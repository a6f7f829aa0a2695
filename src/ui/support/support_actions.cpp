/*
 * Opens the ticket, driver and warranty pages, and tells the user when a page could not be opened
 * or an identifier was not obtained. A driver or warranty request marks its look-up busy, runs it
 * through the window's run_async, clears the mark and hands the result to the matching page step.
 * Each look-up has its own flag, so one can run while the other does, but a second request for the
 * same one is dropped. Buttons learn of the flags through busy_changed. Every address goes through
 * open_url, which shows the failure box or runs the caller's follow-up.
 */
#include "ui/support/support_actions.h"

#include <QPushButton>
#include <QString>
#include <optional>
#include <string>

#include "app/constants.h"
#include "device/support_lookup.h"
#include "platform/host.h"
#include "ui/device/device_page.h"
#include "ui/window/main_window.h"

namespace pexlo::ui {

namespace {

QString as_qstring(const std::string& text) {
    return QString::fromStdString(text);
}

// Why an address did not open, as the "Please visit" boxes show it.
const QString BROWSER_FAILURE = QStringLiteral("the default browser could not be started");

}  // namespace

// Takes the button's present text as its idle text, so call this once the button carries its own
// label. The button is also the connection's context object, so the connection ends when the
// button is destroyed.
void SupportActions::follow(QPushButton* button, Lookup lookup) {
    const QString idle_text = button->text();
    const auto show = [button, idle_text](bool busy) {
        button->setEnabled(!busy);
        button->setText(busy ? QString::fromUtf8(LOOKING_UP_TEXT) : idle_text);
    };
    // Applies the present state at once: a button made in the middle of a look-up would otherwise
    // stay enabled until the next signal.
    show(busy(lookup));
    connect(this, &SupportActions::busy_changed, button, [show, lookup](Lookup changed, bool busy) {
        if (changed == lookup) show(busy);
    });
}

// The flag is written before the signal goes out, so a slot that calls busy() reads the new state.
void SupportActions::set_busy(Lookup lookup, bool busy) {
    (lookup == Lookup::Serial ? driver_lookup_active_ : warranty_lookup_active_) = busy;
    emit busy_changed(lookup, busy);
}

void SupportActions::open_url(const std::string& url, const QString& failure_title,
                              std::function<void()> on_opened) {
    // The opening step captures copies of the opener and the address and does not touch this
    // object.
    window_.openings().start(
        url,
        [opener = url_opener_, url]() -> std::optional<std::string> {
            const bool opened = opener ? opener(url) : platform::host().open_with_default_handler(url);
            if (opened) return std::nullopt;
            return "the browser did not start";
        },
        this,
        [this, url, failure_title, on_opened = std::move(on_opened)](const std::optional<std::string>& failure) {
            // Only the presence of a failure matters here; the box words it with BROWSER_FAILURE.
            // Both texts go in through one arg call, so a "%2F" inside the address is not mistaken
            // for the second place marker.
            if (failure) {
                window_.show_information(failure_title,
                                         QStringLiteral("Please visit: %1\n\n(Could not automatically open browser: %2)")
                                             .arg(as_qstring(url), BROWSER_FAILURE));
                return;
            }
            if (on_opened) on_opened();
        });
}

// The details are copied before the browser opens, and the note about pasting them appears only if
// both steps worked. Without a device page, copied is false and the ticket page opens with no
// note.
void SupportActions::open_raise_ticket() {
    auto* device = window_.page<DevicePage>();
    const bool copied = device && device->copy_device_info();
    const std::string url(app::SUPPORT_URL);
    open_url(url, QStringLiteral("Open Support Ticket"), [this, copied] {
        if (!copied) return;
        window_.show_information(QStringLiteral("Raise a Support Ticket"),
                         QStringLiteral("The support page has been opened in your browser.\n\nYour device details "
                                        "(model, serial number, hardware) were copied to the clipboard - paste them "
                                        "into the ticket so our team can help faster."));
    });
}

void SupportActions::open_driver_downloads() {
    if (driver_lookup_active_) return;
    set_busy(Lookup::Serial, true);
    // The look-up reads its own copy: the page may collect again meanwhile.
    std::optional<device::DeviceInfo> collected;
    if (const auto* info = window_.device_info()) collected = *info;
    window_.run_async(
        [collected](const ProgressFn&) { return device::get_serial_number(collected ? &*collected : nullptr); },
        [this](JobResult<device::IdentifierLookup> result) {
            // Cleared before the page step, so the button is usable again by the time a message
            // box appears. A job that gives no value passes on a default look-up, so the page step
            // still runs.
            set_busy(Lookup::Serial, false);
            open_driver_page(result.value ? *result.value : device::IdentifierLookup{});
        });
}

void SupportActions::open_warranty_details() {
    if (warranty_lookup_active_) return;
    set_busy(Lookup::DeviceId, true);
    // A copy for the same reason as in the driver look-up; with no device information the look-up
    // gets a null pointer.
    std::optional<device::DeviceInfo> collected;
    if (const auto* info = window_.device_info()) collected = *info;
    window_.run_async(
        [collected](const ProgressFn&) { return device::get_unique_device_id(collected ? &*collected : nullptr); },
        [this](JobResult<device::IdentifierLookup> result) {
            set_busy(Lookup::DeviceId, false);
            open_warranty_page(result.value ? *result.value : device::IdentifierLookup{});
        });
}

void SupportActions::open_driver_page(const device::IdentifierLookup& serial) {
    const auto url = device::driver_page_url(serial.value);
    // The result is captured by value because the follow-up can run after the caller's object is
    // gone. With a serial number no box appears; without one, a non-empty reason gives "Not Read"
    // and an empty reason "Not Found".
    open_url(url, QStringLiteral("Open Driver Downloads"), [this, serial] {
        if (!serial.value && !serial.unreadable_reason.empty()) {
            window_.show_information(QStringLiteral("Serial Number Not Read"),
                             QStringLiteral("%1\n\nThe driver page was opened without it. Please enter the serial "
                                            "number printed on your device's label.")
                                 .arg(as_qstring(serial.unreadable_reason)));
        } else if (!serial.value) {
            window_.show_information(QStringLiteral("Serial Number Not Found"),
                             QStringLiteral("This PC's firmware does not report a serial number, so the driver page was "
                                            "opened without it.\n\nPlease enter the serial number printed on your "
                                            "device's label."));
        }
    });
}

void SupportActions::open_warranty_page(const device::IdentifierLookup& identifier) {
    // Unlike the driver page, this one is not opened without an identifier: the warning gives the
    // general address to visit by hand instead.
    if (!identifier.value) {
        const auto why = identifier.unreadable_reason.empty()
                             ? QStringLiteral("Unable to retrieve a unique device identifier from your system.")
                             : as_qstring(identifier.unreadable_reason);
        window_.exec_message_box(window_.create_styled_message_box(
            QMessageBox::Warning,
            identifier.unreadable_reason.empty() ? QStringLiteral("Device ID Not Found")
                                                 : QStringLiteral("Device ID Not Read"),
            QStringLiteral("%1\n\nPlease visit %2 manually and enter your device details.")
                .arg(why, as_qstring(device::warranty_page_url(std::nullopt)))));
        return;
    }
    open_url(device::warranty_page_url(identifier.value), QStringLiteral("Open Warranty Details"));
}

}  // namespace pexlo::ui
