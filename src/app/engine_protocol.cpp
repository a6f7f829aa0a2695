/*
 * Builds the progress text and the engine's report file names, and recognises such names again by
 * their fixed parts.
 */
#include "app/engine_protocol.h"

namespace pexlo::app {

std::string progress_text(int value, std::string_view step) {
    std::string text = std::to_string(value);
    text += PROGRESS_SEPARATOR;
    text += step;
    return text;
}

std::string engine_report_name(std::string_view kind, std::string_view timestamp, int milliseconds,
                               int random) {
    std::string ms = std::to_string(milliseconds);
    // Pads to three digits, so 7 becomes 007. The size check also keeps the unsigned subtraction
    // from wrapping when the number is longer.
    if (ms.size() < 3) ms.insert(0, 3 - ms.size(), '0');
    std::string name(ENGINE_REPORT_PREFIX);
    name.append(kind).append(ENGINE_REPORT_KIND_END).append(timestamp);
    name.append("_").append(ms).append("_").append(std::to_string(random)).append(ENGINE_REPORT_EXTENSION);
    return name;
}

bool is_engine_report_name(std::string_view file_name) {
    const auto prefix = ENGINE_REPORT_PREFIX;
    const auto suffix = ENGINE_REPORT_EXTENSION;
    if (!file_name.starts_with(prefix) || !file_name.ends_with(suffix)) return false;
    if (file_name.size() < prefix.size() + suffix.size()) return false;
    // "_Scan_" after a non-empty kind, before the extension.
    const auto scan = file_name.find(ENGINE_REPORT_KIND_END, prefix.size());
    // The search starts right after the prefix, so PEXLO__Scan_x.html finds the marker at position
    // 6, the prefix length, and fails for its empty kind.
    return scan != std::string_view::npos && scan > prefix.size() &&
           scan + ENGINE_REPORT_KIND_END.size() <= file_name.size() - suffix.size();
}

}  // namespace pexlo::app
