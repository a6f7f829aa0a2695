/*
 * Each query asks the host object afresh and stores nothing here; the WMI query reaches the host's
 * own WMI check only on Windows.
 */
#include "probe/capabilities.h"

#include "platform/host.h"

namespace pexlo::probe {

using platform::host;
using platform::OsKind;

bool IS_WINDOWS() {
    return host().os() == OsKind::Windows;
}
bool IS_LINUX() {
    return host().os() == OsKind::Linux;
}
bool IS_MAC() {
    return host().os() == OsKind::Mac;
}
bool METRICS_AVAILABLE() {
    return host().metrics() != nullptr;
}
bool WMI_AVAILABLE() {
    return IS_WINDOWS() && host().wmi_available();
}

}  // namespace pexlo::probe
