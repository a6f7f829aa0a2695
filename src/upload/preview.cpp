/*
 * Builds the lines that show what uploads would send by running each copy's own prepare_upload on
 * a report path standing in for a report not yet written. The payloads become manifests and then
 * text, and are dropped without being sent. Because configuration and settings are read afresh on
 * each call, the lines follow the current upload method and identifier choice.
 */
#include "upload/preview.h"

#include "app/paths.h"
#include "upload/engine_copy.h"
#include "upload/ui_copy.h"

namespace pexlo::upload {

namespace sharing_preview {

// A report that does not exist yet: its manifest entry has no size.
const std::filesystem::path STAND_IN = std::filesystem::path("reports") / ".report-not-written-yet.html";

// Sections are parted by an empty line, but none comes before the first. When goes is false, one
// sentence replaces the manifest.
void append(std::vector<std::string>& lines, const std::string& heading, const Manifest& manifest, bool goes) {
    if (!lines.empty()) lines.emplace_back();
    lines.push_back(heading);
    if (!goes) {
        lines.emplace_back("   Nothing is sent: the FTP settings lack a host, user name or password.");
        return;
    }
    for (auto& line : manifest_lines(manifest)) lines.push_back(std::move(line));
}

}  // namespace sharing_preview

std::vector<std::string> sharing_preview_lines() {
    using sharing_preview::STAND_IN;
    std::vector<std::string> lines;
    // The object is not empty, so an HTTP preparation also lists the os_version, manufacturer and
    // model fields.
    const auto ui = ui_copy::prepare_upload(STAND_IN, "battery_diagnostic", Json{{"component", "battery"}},
                                            ui_copy::get_server_config(), ui_copy::sharing_from_settings());
    sharing_preview::append(lines, "A component check or scenario diagnosis:", manifest_of(ui.payload),
                            goes_out(ui.payload, ui.config));

    engine_copy::Sharing engine_sharing{.remove_identifiers = ui_copy::sharing_from_settings().remove_identifiers};
    const auto config_file = app::server_config_path();
    const auto engine = engine_copy::prepare_upload(STAND_IN, "full", Json::object(),
                                                    engine_copy::get_server_config(
                                                        config_file ? *config_file : "server_config.json"),
                                                    engine_sharing);
    // The metadata holds the scan's system information: its size is known once the scan has run.
    Manifest manifest = manifest_of(engine.payload);
    for (auto& entry : manifest.entries) entry.bytes.reset();
    sharing_preview::append(lines, "A full system scan:", manifest, goes_out(engine.payload, engine.config));
    return lines;
}

}  // namespace pexlo::upload
