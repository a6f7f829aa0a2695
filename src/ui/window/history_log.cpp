// The window's history operations delegate to the history store.
#include "history/history.h"
#include "ui/window/main_window.h"

namespace pexlo::ui {

void VorquilUi::create_diagnosis_log_entry(const std::string& scan_type,
                                           const std::vector<std::string>& components,
                                           const std::optional<std::string>& report_file,
                                           const std::string& status,
                                           const nlohmann::ordered_json& additional_info) {
    // The store prints its own failures; a run that cannot be recorded changes nothing on screen.
    history::create_diagnosis_log_entry(scan_type, components, report_file, status, additional_info);
}

void VorquilUi::log_scan_completion(const std::string& scan_type, const std::vector<std::string>& components,
                                    const std::optional<std::string>& scenario,
                                    const std::optional<std::string>& report_file) {
    std::optional<std::vector<std::string>> listed;
    if (!components.empty()) listed = components;
    history::log_scan_completion(scan_type, listed, scenario, report_file);
}

}  // namespace pexlo::ui
