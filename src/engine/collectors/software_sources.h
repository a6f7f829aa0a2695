// Parsers of the package managers' listings the software collector reads. Each turns one command's
// output into entries of the software section (name, version, publisher, install_date, source).
#pragma once

#include <string_view>

#include "engine/scan_data.h"

namespace pexlo::engine {

// "name version" lines of dpkg -l filtered by awk.
Json parse_apt_packages(std::string_view output);
// "name version vendor" lines of rpm -qa; a missing vendor is the package manager.
Json parse_rpm_packages(std::string_view output);
// snap list: a header line, then "Name Version Rev Tracking Publisher Notes" columns; the publisher is the
// fifth word ("N/A" on shorter lines).
Json parse_snap_list(std::string_view output);
// flatpak list --app: tab-separated fields, name first and version second.
Json parse_flatpak_list(std::string_view output);
// ls -la of an applications folder: bundles ending in ".app" with their date columns.
Json parse_application_folder(std::string_view output, std::string_view publisher, std::string_view source);
// brew list --formula: one formula per line.
Json parse_homebrew_formulas(std::string_view output);

// Appends the entries whose names are not yet in the list; the first source of a name wins.
void add_unique(Json& software, const Json& entries);

// The Windows entries sorted by name without regard to case; equal names keep their order.
void sort_by_name(Json& software);

}  // namespace pexlo::engine
