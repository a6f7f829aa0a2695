// The progress file: the engine's only progress channel to the window.
#pragma once

#include <string_view>

namespace pexlo::engine {

// Replaces the progress file's content with "value|step text" (no line end). A failure to write is
// ignored: progress is a courtesy to the window, never a reason to stop a scan.
void write_progress(int value, std::string_view step);

// The value written before the i-th of n components (i counted from 0): 15 + floor(70 * i / n).
int component_progress(int index, int count);

}  // namespace pexlo::engine
