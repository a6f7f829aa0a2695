// What uploads send, for the report-sharing question: asked before any report exists, it lists the
// files and fields that each kind of upload sends, from the same preparation as the uploads themselves.
#pragma once

#include <string>
#include <vector>

namespace pexlo::upload {

// The manifests of a component check's upload (the interface copy) and of a full system scan's (the
// engine copy, configured as the window hands it over); sizes that depend on the scan are left open.
std::vector<std::string> sharing_preview_lines();

}  // namespace pexlo::upload
