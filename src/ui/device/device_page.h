// The My VORQUIL Device page: the hero card, four live tiles refreshed every two seconds and the
// sheet of technical data, filled by a collection on a worker thread.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "device/device_info.h"
#include "ui/window/page.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class QVBoxLayout;

namespace pexlo::ui {

class DeviceInfoWorker;

class DevicePage : public Page {
    Q_OBJECT
  public:
    // What the collection runs on its worker thread; collect_device_info when empty (tests replace it).
    static std::function<device::DeviceInfo()>& collector();

    explicit DevicePage(VorquilUi& owner);

    void on_shown() override { refresh_live_tiles(); }

    // The last collected device, or null before the first collection succeeded.
    const device::DeviceInfo* device_info() const { return device_info_ ? &*device_info_ : nullptr; }

    // Starts one collection; ignored while one runs.
    void start_device_info_worker();
    // Refreshes the live tiles when they exist and the page is visible.
    void refresh_live_tiles();
    // Puts the device text on the clipboard; with a button, "Copied ✓" shows on it for 1.5 s. Does
    // nothing before the first collection. Returns whether something was copied.
    bool copy_device_info(QPushButton* button = nullptr);

    // For tests and the window's close rules.
    QThread* worker_thread() const { return worker_thread_; }
    QPushButton* refresh_button() const { return refresh_btn_; }
    QWidget* body() const { return body_; }
    struct Tile {
        QLabel* value = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* detail = nullptr;
    };
    const std::map<std::string, Tile>& live_tiles() const { return tiles_; }
    QLabel* uptime_chip() const { return uptime_chip_; }
    QTimer* live_timer() const { return live_timer_; }
    // The trend charts of the stored scans below the technical data (filled from the history thread).
    QWidget* trends() const { return trends_; }

  private:
    void on_device_info_ready(const device::DeviceInfo& info);
    void on_device_info_error(const QString& text);
    void clear_body();
    void show_device_message(const QString& icon, const QString& title, const QString& text, bool retry);
    void build_device_body(const device::DeviceInfo& info);
    QFrame* build_hero_card(const device::DeviceInfo& info);
    QWidget* build_live_tiles(const device::DeviceInfo& info);
    QFrame* build_section_card(const device::DeviceSection& section);
    QWidget* build_trends_section();
    void restore_refresh_button();

    std::optional<device::DeviceInfo> device_info_;
    std::map<std::string, Tile> tiles_;
    QWidget* body_ = nullptr;
    QVBoxLayout* body_layout_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QLabel* uptime_chip_ = nullptr;
    QPointer<QWidget> trends_;
    QPointer<DeviceInfoWorker> worker_;
    QPointer<QThread> worker_thread_;
    QTimer* live_timer_ = nullptr;
};

// A new frame named deviceCard in the device card style (the settings page uses it too).
QFrame* device_card();

}  // namespace pexlo::ui
