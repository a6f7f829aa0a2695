// Fixed facts about the application, set at build time.
#pragma once

#include <string_view>

namespace pexlo::app {

inline constexpr std::string_view APP_NAME = "VORQUIL PEXLO";
inline constexpr std::string_view APP_VERSION = "1.0.0";

// The maker's pages, all on the web host chosen at build time (cache setting PEXLO_WEB_HOST).
extern const std::string_view WEB_HOST;
extern const std::string_view SUPPORT_URL;
extern const std::string_view DRIVER_URL;
extern const std::string_view WARRANTY_URL;
extern const std::string_view WEBSITE_URL;
extern const std::string_view UPDATE_INFO_URL;

}  // namespace pexlo::app
