// The pipeline's upload step, after the report is on disk and progress has reached 100.
#pragma once

#include <filesystem>
#include <string_view>

#include "engine/scan_data.h"

namespace pexlo::engine {

// Uploads the report when the engine's upload configuration allows it and prints the outcome. Never
// throws for a failed upload: an upload never changes the engine's exit code.
void run_upload_step(const std::filesystem::path& report, std::string_view scan_type, const Json& system);

}  // namespace pexlo::engine
