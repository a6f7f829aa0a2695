// Placeholder until this group reads its Linux sources: every check is "not checked" with that reason.
#include "diagnostics/components/linux/linux_checks.h"

#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"

namespace pexlo::components {
namespace {

const Unchecked PENDING_SYSTEM{"this check does not read Linux's sources yet", "Run it on Windows"};

}  // namespace

void linux_check_memory() {
    print_not_checked("Memory", PENDING_SYSTEM);
}

void linux_check_system_information() {
    print_not_checked("System Info", PENDING_SYSTEM);
}

Verdict linux_quick_memory() {
    return {not_checked(PENDING_SYSTEM.reason), PENDING_SYSTEM.advice};
}

Verdict linux_quick_cpu_usage() {
    return {not_checked(PENDING_SYSTEM.reason), PENDING_SYSTEM.advice};
}

}  // namespace pexlo::components

namespace pexlo::technical {

void linux_performance_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

void linux_system_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

}  // namespace pexlo::technical
