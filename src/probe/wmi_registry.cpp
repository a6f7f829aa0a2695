/*
 * Answers registry and WMI questions through the platform host and reports failure in the return
 * value, so probes can test for a missing entry or an empty list.
 */
#include "probe/wmi_registry.h"

#include "platform/host.h"
#include "platform/output.h"
#include "probe/values.h"

namespace pexlo::probe {

RegistryInteger read_registry_integer(const std::string& key, const std::string& name) {
    const auto recorded = platform::host().registry_value(key, name);
    if (!recorded) return {};
    RegistryInteger result{true, std::nullopt};
    switch (recorded->kind) {
        case platform::RegistryKind::Dword:
        case platform::RegistryKind::Qword:
        case platform::RegistryKind::String:
        case platform::RegistryKind::ExpandString:
            result.value = integer_of(recorded->data);
            break;
        // Data of another kind leaves value empty while present stays true, which keeps it apart
        // from a missing entry.
        default:
            break;
    }
    return result;
}

bool registry_key_exists(const std::string& key) {
    // Only the presence of a list counts, so a key with an empty list of names still exists.
    return platform::host().registry_value_names(key).has_value();
}

std::vector<Json> wmi_class_instances(const std::string& wmi_class, const std::string& wmi_namespace) {
    auto result = platform::host().wmi_query(wmi_namespace, "SELECT * FROM " + wmi_class);
    if (!result.ok()) {
        platform::say("WMI " + wmi_class + " error: " + *result.error);
        return {};
    }
    return std::move(result.instances);
}

}  // namespace pexlo::probe
