// Placeholder until this group reads its Linux sources: every check is "not checked" with that reason.
#include "diagnostics/components/linux/linux_checks.h"

#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"

namespace pexlo::components {
namespace {

const Unchecked PENDING_NETWORK{"this check does not read Linux's sources yet", "Run it on Windows"};

}  // namespace

void linux_check_wifi() {
    print_not_checked("WiFi", PENDING_NETWORK);
}

void linux_check_bluetooth() {
    print_not_checked("Bluetooth", PENDING_NETWORK);
}

void linux_check_network_adapter() {
    print_not_checked("Network Adapter", PENDING_NETWORK);
}

Verdict linux_quick_wifi() {
    return {not_checked(PENDING_NETWORK.reason), PENDING_NETWORK.advice};
}

Verdict linux_quick_bluetooth() {
    return {not_checked(PENDING_NETWORK.reason), PENDING_NETWORK.advice};
}

Verdict linux_quick_network() {
    return {not_checked(PENDING_NETWORK.reason), PENDING_NETWORK.advice};
}

}  // namespace pexlo::components

namespace pexlo::technical {

void linux_wifi_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

void linux_bluetooth_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

void linux_network_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

}  // namespace pexlo::technical
