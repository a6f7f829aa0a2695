#include "engine/upload_step.h"

#include "platform/output.h"

namespace pexlo::engine {
namespace {

// No upload client yet: the engine behaves as if automatic upload were off.
bool auto_upload_enabled() {
    return false;
}

}  // namespace

void run_upload_step(const std::filesystem::path& /*report*/, std::string_view /*scan_type*/,
                     const Json& /*system*/) {
    if (!auto_upload_enabled()) {
        platform::say("📁 Report saved locally (auto-upload disabled)");
        return;
    }
    // The upload banner, the transfer and its outcome lines go here.
}

}  // namespace pexlo::engine
