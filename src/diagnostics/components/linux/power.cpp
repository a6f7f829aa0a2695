// Placeholder until this group reads its Linux sources: every check is "not checked" with that reason.
#include "diagnostics/components/linux/linux_checks.h"

#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"

namespace pexlo::components {
namespace {

const Unchecked PENDING_POWER{"this check does not read Linux's sources yet", "Run it on Windows"};

}  // namespace

void linux_check_power_adapter() {
    print_not_checked("Power Adapter", PENDING_POWER);
}

void linux_check_battery() {
    print_not_checked("Battery", PENDING_POWER);
}

void linux_check_temperature_and_cooling() {
    print_not_checked("Temperature & Cooling", PENDING_POWER);
}

Verdict linux_quick_power_adapter() {
    return {not_checked(PENDING_POWER.reason), PENDING_POWER.advice};
}

Verdict linux_quick_battery() {
    return {not_checked(PENDING_POWER.reason), PENDING_POWER.advice};
}

Verdict linux_quick_temperature() {
    return {not_checked(PENDING_POWER.reason), PENDING_POWER.advice};
}

}  // namespace pexlo::components

namespace pexlo::technical {

void linux_hardware_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

void linux_battery_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

void linux_fan_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

}  // namespace pexlo::technical
