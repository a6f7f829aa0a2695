// Desktop actions through the shell and the window manager.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace pexlo::platform::windows {

bool open_with_default_handler(const std::string& path_or_url);
bool is_user_admin();
bool set_app_user_model_id(const std::string& id);
std::vector<HungWindow> hung_windows();

}  // namespace pexlo::platform::windows
