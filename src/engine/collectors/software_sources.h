// Parsers of the macOS listings the software collector reads (Linux's are the full scan's software
// check's). Each turns one command's output into entries of the software section (name, version,
// publisher, install_date, source).
#pragma once

#include <string_view>

#include "engine/scan_data.h"

namespace pexlo::engine {

// ls -la of an applications folder: bundles ending in ".app" with their date columns.
Json parse_application_folder(std::string_view output, std::string_view publisher, std::string_view source);
// brew list --formula: one formula per line.
Json parse_homebrew_formulas(std::string_view output);

// Appends the entries whose names are not yet in the list; the first source of a name wins.
void add_unique(Json& software, const Json& entries);

// The Windows entries sorted by name without regard to case; equal names keep their order.
void sort_by_name(Json& software);

}  // namespace pexlo::engine
