// Fixed facts about the application, set at build time.
#pragma once

#include <string_view>

#include "app/build_info.h"

namespace pexlo::app {

#define PEXLO_APP_NAME "VORQUIL PEXLO"
inline constexpr std::string_view APP_NAME = PEXLO_APP_NAME;
inline constexpr std::string_view APP_VERSION = PEXLO_VERSION;
// How a report names the program that wrote it ("VORQUIL PEXLO 1.0.0").
inline constexpr std::string_view APP_NAME_AND_VERSION = PEXLO_APP_NAME " " PEXLO_VERSION;
#undef PEXLO_APP_NAME
// The name of the installed package (vorquil-pexlo): its folder of shared files, desktop entry and icon.
inline constexpr std::string_view PACKAGE_NAME = PEXLO_PACKAGE_NAME;

// The maker's pages, all on the web host chosen at build time (cache setting PEXLO_WEB_HOST).
extern const std::string_view WEB_HOST;
extern const std::string_view SUPPORT_URL;
extern const std::string_view DRIVER_URL;
extern const std::string_view WARRANTY_URL;
extern const std::string_view WEBSITE_URL;
extern const std::string_view UPDATE_INFO_URL;

}  // namespace pexlo::app
