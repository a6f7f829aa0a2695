/*
 * Appends to one string in the order in which the sections and rows are stored, without sorting or
 * skipping rows that have an empty value.
 */
#include "device/copy_text.h"

#include <fmt/format.h>

#include "probe/text.h"

namespace pexlo::device {

std::string device_info_text(const DeviceInfo& info, const std::tm& now) {
    std::string text = fmt::format("VORQUIL Device Information - {:04}-{:02}-{:02} {:02}:{:02}\n", now.tm_year + 1900,
                                   now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min);
    text += info.summary.model;
    if (!info.summary.manufacturer.empty()) text += " (" + info.summary.manufacturer + ")";
    text += "\n\n";
    for (const auto& section : info.sections) {
        text += section.title + "\n";
        for (const auto& row : section.rows) text += "  " + row.label + ": " + row.value + "\n";
        text += "\n";
    }
    // Each section leaves an empty line behind it, so the last one's is cut off here.
    return probe::trim(text);
}

}  // namespace pexlo::device
