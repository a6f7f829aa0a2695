// The registry, read only. Key paths start with the hive: "HKLM\\SOFTWARE\\...", "HKEY_CURRENT_USER\\...".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace pexlo::platform::windows {

std::optional<RegistryValue> registry_value(const std::string& key, const std::string& name);
std::optional<std::vector<std::string>> registry_subkeys(const std::string& key);
std::optional<std::vector<std::string>> registry_value_names(const std::string& key);
bool registry_key_exists(const std::string& key);

}  // namespace pexlo::platform::windows
