// The support actions: the ticket, driver and warranty pages. The support page and the device page's
// hero card both call them (through the window); the look-ups run off the interface thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pexlo::ui {

class VorquilUi;

class SupportActions {
  public:
    using UrlOpener = std::function<bool(const std::string&)>;

    explicit SupportActions(VorquilUi& window) : window_(window) {}

    // Opens an address in the browser; the host's default handler when empty.
    void set_url_opener(UrlOpener opener) { url_opener_ = std::move(opener); }

    void open_raise_ticket();
    // Look up the serial number (device identifier) off the interface thread, then open the page;
    // ignored while the same look-up runs.
    void open_driver_downloads();
    void open_warranty_details();
    void open_driver_page(const std::optional<std::string>& serial);
    void open_warranty_page(const std::optional<std::string>& identifier);

  private:
    // False when the browser could not be started.
    bool open_url(const std::string& url);

    VorquilUi& window_;
    UrlOpener url_opener_;
    bool driver_lookup_active_ = false;
    bool warranty_lookup_active_ = false;
};

}  // namespace pexlo::ui
