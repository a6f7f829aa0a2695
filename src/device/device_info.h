// The device's identity and its sheet of technical data, as the device page and the support page read them.
#pragma once

#include <string>
#include <vector>

namespace pexlo::device {

// The value shown for a manufacturer, model, SKU or serial number that has no real value.
inline constexpr const char* NOT_SET_BY_OEM = "Not set by manufacturer";

struct DeviceSummary {
    std::string model;         // doubled names collapsed; else the computer name
    std::string manufacturer;  // "" when none
    bool is_laptop = false;
    std::string os;      // "Windows 11 Pro 23H2"
    std::string serial;  // "" when none
    std::string uuid;    // "" when none or a placeholder
    std::string bios;    // "" when none
    int cores = 0;
    int threads = 0;
    bool has_battery = false;
    bool partial = false;  // the collected output was empty or unreadable; everything came from fallbacks
};

struct DeviceRow {
    std::string label;
    std::string value;
    bool operator==(const DeviceRow&) const = default;
};

struct DeviceSection {
    std::string icon;
    std::string title;
    std::vector<DeviceRow> rows;
};

struct DeviceInfo {
    DeviceSummary summary;
    std::vector<DeviceSection> sections;  // Processor, Memory, Graphics, Storage, Network, [Battery], OS, System

    // The section of that title, or nullptr.
    const DeviceSection* section(const std::string& title) const {
        for (const auto& s : sections) {
            if (s.title == title) return &s;
        }
        return nullptr;
    }
};

}  // namespace pexlo::device
