#include "diagnostics/technical/technical.h"

#include <exception>
#include <map>

#include "diagnostics/technical/sections.h"
#include "probe/runners.h"

namespace pexlo::technical {

std::string get_raw_technical_details(const std::string& key) {
    using Collect = void (*)(Details&);
    static const std::map<std::string, Collect, std::less<>> COLLECTORS = {
        {"hardware", hardware_details}, {"performance", performance_details},
        {"wifi", wifi_details},         {"bluetooth", bluetooth_details},
        {"disk", disk_details},         {"battery", battery_details},
        {"fan", fan_details},           {"system", system_details},
        {"keyboard", keyboard_details}, {"touchpad", touchpad_details},
        {"display", display_details},   {"usb", usb_details},
        {"network", network_details},   {"audio", audio_details},
        {"webcam", webcam_details},
    };
    const auto found = COLLECTORS.find(key);
    if (found == COLLECTORS.end()) return NOT_IMPLEMENTED;
    try {
        Details details;
        found->second(details);
        return details.text();
    } catch (...) {
        return "Error gathering technical details: " +
               probe::describe_failure(std::current_exception(), {"unknown failure", true});
    }
}

}  // namespace pexlo::technical
