// The window's access to the diagnosis history.
#include "platform/output.h"
#include "ui/main_window.h"

namespace pexlo::ui {

// SEAM: forwards to the history store once it is part of the build; until then a run is only printed.
void VorquilUi::create_diagnosis_log_entry(const std::string& scan_type,
                                           const std::vector<std::string>& /*components*/,
                                           const std::optional<std::string>& /*report_file*/,
                                           const std::string& status,
                                           const nlohmann::ordered_json& /*additional_info*/) {
    platform::say("Diagnosis not recorded (no history store in this build): " + scan_type + " " + status);
}

}  // namespace pexlo::ui
