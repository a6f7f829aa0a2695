// What this machine offers the engine, decided at run time from the host (never by the compiler).
#pragma once

namespace pexlo::engine {

bool IS_WINDOWS();
bool IS_LINUX();
bool IS_MAC();
bool METRICS_AVAILABLE();
bool WMI_AVAILABLE();

}  // namespace pexlo::engine
