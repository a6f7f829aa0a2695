// Placeholder until this group reads its Linux sources: every check is "not checked" with that reason.
#include "diagnostics/components/linux/linux_checks.h"

#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"

namespace pexlo::components {
namespace {

const Unchecked PENDING_PERIPHERALS{"this check does not read Linux's sources yet", "Run it on Windows"};

}  // namespace

void linux_check_usb() {
    print_not_checked("USB", PENDING_PERIPHERALS);
}

void linux_check_audio() {
    print_not_checked("Audio", PENDING_PERIPHERALS);
}

void linux_check_webcam() {
    print_not_checked("Webcam", PENDING_PERIPHERALS);
}

Verdict linux_quick_usb() {
    return {not_checked(PENDING_PERIPHERALS.reason), PENDING_PERIPHERALS.advice};
}

Verdict linux_quick_audio() {
    return {not_checked(PENDING_PERIPHERALS.reason), PENDING_PERIPHERALS.advice};
}

Verdict linux_quick_camera() {
    return {not_checked(PENDING_PERIPHERALS.reason), PENDING_PERIPHERALS.advice};
}

}  // namespace pexlo::components

namespace pexlo::technical {

void linux_usb_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

void linux_audio_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

void linux_webcam_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

}  // namespace pexlo::technical
