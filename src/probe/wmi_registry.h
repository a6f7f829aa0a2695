// Reading WMI classes and registry values through the host, with the error conventions the probes share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probe/json.h"

namespace pexlo::probe {

// An integer read from the registry: missing (the value or its key does not exist), an integer, or
// present but not an integer.
struct RegistryInteger {
    bool present = false;
    std::optional<std::int64_t> value;  // set when present and an integer
};
RegistryInteger read_registry_integer(const std::string& key, const std::string& name);
// Whether the registry key can be opened.
bool registry_key_exists(const std::string& key);

// All instances of a WMI class in root\cimv2 (or another namespace); an empty list when WMI fails,
// after printing "WMI {class} error: {error}".
std::vector<Json> wmi_class_instances(const std::string& wmi_class,
                                      const std::string& wmi_namespace = "root\\cimv2");

}  // namespace pexlo::probe
