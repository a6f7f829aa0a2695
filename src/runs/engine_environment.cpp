#include "runs/engine_environment.h"

#include "app/engine_protocol.h"
#include "app/paths.h"
#include "app/settings.h"
#include "upload/ui_copy.h"

namespace pexlo::runs {

namespace {

// Settings values are stored as written, without type checks; a value counts as set the way a JSON
// reader in any language would treat it in a condition.
bool truthy(const nlohmann::ordered_json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_null()) return false;
    if (value.is_number_integer()) return value.get<long long>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    if (value.is_string() || value.is_array() || value.is_object()) return !value.empty();
    return true;
}

}  // namespace

bool engine_may_upload() {
    return upload::ui_copy::uploads_allowed();
}

std::vector<std::pair<std::string, std::string>> engine_environment() {
    const auto config = app::server_config_path();
    const auto settings = app::load_settings();
    const auto open =
        settings.contains("open_report_after_scan") ? truthy(settings["open_report_after_scan"]) : true;
    return {
        {std::string(app::CONFIG_FILE_VARIABLE), config ? config->string() : std::string()},
        {std::string(app::AUTO_UPLOAD_VARIABLE), engine_may_upload() ? "1" : "0"},
        {std::string(app::OPEN_REPORT_VARIABLE), open ? "1" : "0"},
        {std::string(app::REMOVE_IDENTIFIERS_VARIABLE), app::remove_identifiers(settings) ? "1" : "0"},
    };
}

}  // namespace pexlo::runs
