// The recorded notebook's scan data document and edits that make a second scan differ from it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "probe/json.h"

namespace pexlo::changes::testing {

using probe::Json;

inline Json notebook_document() {
    std::ifstream in(std::string(PEXLO_FIXTURES_DIR) + "/scan_documents/notebook.json", std::ios::binary);
    EXPECT_TRUE(in) << "the notebook fixture is missing";
    return Json::parse(in);
}

inline Json& inventory(Json& document, const char* list) {
    return document["inventory"][list];
}

}  // namespace pexlo::changes::testing
