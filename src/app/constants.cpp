/*
 * Builds the page addresses by joining adjacent string literals around the host macro, so
 * PEXLO_WEB_HOST must be a quoted literal that holds the host alone, without scheme or trailing
 * slash.
 */
#include "app/constants.h"

#ifndef PEXLO_WEB_HOST
#error "PEXLO_WEB_HOST must be set by the build"
#endif

namespace pexlo::app {

const std::string_view WEB_HOST = PEXLO_WEB_HOST;
const std::string_view SUPPORT_URL = "https://" PEXLO_WEB_HOST "/request-help/";
const std::string_view DRIVER_URL = "https://" PEXLO_WEB_HOST "/driver/";
const std::string_view WARRANTY_URL = "https://" PEXLO_WEB_HOST "/warranty-details/";
const std::string_view WEBSITE_URL = "https://" PEXLO_WEB_HOST "/";
const std::string_view UPDATE_INFO_URL = "https://" PEXLO_WEB_HOST "/pexlo/latest.json";

}  // namespace pexlo::app
