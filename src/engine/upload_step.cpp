/*
 * Uploads a finished report if the configuration allows it and prints the course and outcome as
 * console lines. The upload is prepared once, and both the printed manifest and the sending use
 * that same object. Failures end in a message that the report stays local.
 */
#include "engine/upload_step.h"

#include <exception>
#include <string>

#include "platform/output.h"
#include "upload/engine_copy.h"

namespace pexlo::engine {

void run_upload_step(const std::filesystem::path& report, std::string_view scan_type, const Json& system) {
    using platform::say;
    // The window hands over the gate's answer in PEXLO_AUTO_UPLOAD; the configuration reflects it.
    const auto config = upload::engine_copy::get_server_config();
    const auto auto_upload = config.find("auto_upload");
    // A missing, non-boolean or false setting means no upload. The tests run in this order because
    // the iterator must be valid before it is read, and get<bool>() throws on another type.
    if (auto_upload == config.end() || !auto_upload->is_boolean() || !auto_upload->get<bool>()) {
        say("📁 Report saved locally (auto-upload disabled)");
        return;
    }
    const std::string rule(50, '=');
    say("");
    say(rule);
    say("UPLOADING REPORT TO SERVER");
    say(rule);
    try {
        // The manifest comes from the prepared upload itself: what it lists is what is sent.
        const auto upload = upload::engine_copy::prepare_upload(report, scan_type, system, config,
                                                                upload::engine_copy::sharing_from_environment());
        if (upload::goes_out(upload.payload, upload.config)) {
            for (const auto& line : upload::manifest_lines(upload::manifest_of(upload.payload))) say(line);
        }
        const auto result = upload::engine_copy::send_upload(upload, report, scan_type);
        if (result.success) {
            say("✅ SUCCESS: " + result.message);
            if (!result.server_url.empty()) say("🌐 Online Report: " + result.server_url);
            say("📊 Upload ID: " + result.upload_id);
        } else {
            // A failure reported in the result; one thrown while preparing or sending ends in the
            // handler below.
            say("❌ UPLOAD FAILED: " + result.error);
            say("📁 Report saved locally only");
        }
    } catch (const std::exception& e) {
        say(std::string("❌ UPLOAD ERROR: ") + e.what());
        say("📁 Report saved locally only");
    }
    say(rule);
}

}  // namespace pexlo::engine
