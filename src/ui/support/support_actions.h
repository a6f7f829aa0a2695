// The support actions: the ticket, driver and warranty pages. The support page and the device page's
// hero card both call them (through the window); the look-ups run off the interface thread.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "device/support_lookup.h"

class QPushButton;

namespace pexlo::ui {

class VorquilUi;

class SupportActions : public QObject {
    Q_OBJECT
  public:
    using UrlOpener = std::function<bool(const std::string&)>;
    // The two look-ups that run off the interface thread (on Windows a PowerShell fallback can take
    // many seconds).
    enum class Lookup { Serial, DeviceId };
    // What a button shows while its look-up runs.
    static constexpr const char* LOOKING_UP_TEXT = "Looking up\u2026";

    explicit SupportActions(VorquilUi& window) : window_(window) {}

    bool busy(Lookup lookup) const {
        return lookup == Lookup::Serial ? driver_lookup_active_ : warranty_lookup_active_;
    }
    // The button follows the look-up from now on: disabled and "Looking up…" while it runs, its own
    // text again afterwards.
    void follow(QPushButton* button, Lookup lookup);

    // Opens an address in the browser; the host's default handler when empty.
    void set_url_opener(UrlOpener opener) { url_opener_ = std::move(opener); }

    void open_raise_ticket();
    // Look up the serial number (device identifier) off the interface thread, then open the page;
    // ignored while the same look-up runs.
    void open_driver_downloads();
    void open_warranty_details();
    void open_driver_page(const device::IdentifierLookup& serial);
    void open_warranty_page(const device::IdentifierLookup& identifier);

  signals:
    void busy_changed(pexlo::ui::SupportActions::Lookup lookup, bool busy);

  private:
    // False when the browser could not be started.
    bool open_url(const std::string& url);
    void set_busy(Lookup lookup, bool busy);

    VorquilUi& window_;
    UrlOpener url_opener_;
    bool driver_lookup_active_ = false;
    bool warranty_lookup_active_ = false;
};

}  // namespace pexlo::ui
