// The checks that the catalogue's rows name. A check prints its findings (the console's option, the
// window's jobs); a quick check gives the one verdict of the console's scan of all components.
// The summaries are in summary_text.h, the technical details in technical/sections.h.
#pragma once

#include <initializer_list>
#include <string_view>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/devices.h"

namespace pexlo::components {

void check_power_adapter();
void check_memory();
void check_wifi();
void check_bluetooth();
void check_battery();
void check_temperature_and_cooling();
void check_system_information();
void check_display();
void check_usb();

Verdict quick_power_adapter();
Verdict quick_memory();
Verdict quick_wifi();
Verdict quick_bluetooth();
Verdict quick_disk(std::string_view type);
Verdict quick_battery();
Verdict quick_temperature();
Verdict quick_cpu_usage();
// Plug-and-play devices whose name holds the word, of one of the classes.
Verdict quick_input(std::string_view word, std::initializer_list<std::string_view> classes);
Verdict quick_display();
Verdict quick_usb();
Verdict quick_network();
Verdict quick_audio();
Verdict quick_camera();
Verdict quick_gpu();

}  // namespace pexlo::components
