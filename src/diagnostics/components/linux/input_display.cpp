// Placeholder until this group reads its Linux sources: every check is "not checked" with that reason.
#include "diagnostics/components/linux/linux_checks.h"

#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"

namespace pexlo::components {
namespace {

const Unchecked PENDING_INPUT_DISPLAY{"this check does not read Linux's sources yet", "Run it on Windows"};

}  // namespace

void linux_check_display() {
    print_not_checked("Display", PENDING_INPUT_DISPLAY);
}

void linux_check_gpu() {
    print_not_checked("GPU", PENDING_INPUT_DISPLAY);
}

void linux_check_input(std::string_view kind) {
    print_not_checked(kind, PENDING_INPUT_DISPLAY);
}

Verdict linux_quick_input(std::string_view) {
    return {not_checked(PENDING_INPUT_DISPLAY.reason), PENDING_INPUT_DISPLAY.advice};
}

Verdict linux_quick_display() {
    return {not_checked(PENDING_INPUT_DISPLAY.reason), PENDING_INPUT_DISPLAY.advice};
}

Verdict linux_quick_gpu() {
    return {not_checked(PENDING_INPUT_DISPLAY.reason), PENDING_INPUT_DISPLAY.advice};
}

}  // namespace pexlo::components

namespace pexlo::technical {

void linux_keyboard_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

void linux_touchpad_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

void linux_display_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

}  // namespace pexlo::technical
