// What this machine offers the probes, decided at run time from the host (never by the compiler).
#pragma once

namespace pexlo::probe {

bool IS_WINDOWS();
bool IS_LINUX();
bool IS_MAC();
bool METRICS_AVAILABLE();
bool WMI_AVAILABLE();

}  // namespace pexlo::probe
