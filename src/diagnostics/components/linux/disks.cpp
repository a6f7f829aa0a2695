// Placeholder until this group reads its Linux sources: every check is "not checked" with that reason.
#include "diagnostics/components/linux/linux_checks.h"

#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"

namespace pexlo::components {
namespace {

const Unchecked PENDING_DISKS{"this check does not read Linux's sources yet", "Run it on Windows"};

}  // namespace

void linux_check_disk(std::string_view type) {
    print_not_checked(type, PENDING_DISKS);
}

Verdict linux_quick_disk(std::string_view) {
    return {not_checked(PENDING_DISKS.reason), PENDING_DISKS.advice};
}

}  // namespace pexlo::components

namespace pexlo::technical {

void linux_disk_details(Details& details) {
    details.add("=== Linux sources ===");
    details.add("Not checked: this component's Linux sources are not read yet");
}

}  // namespace pexlo::technical
