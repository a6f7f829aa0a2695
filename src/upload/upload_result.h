// The outcome of one upload, as both upload copies return it.
#pragma once

#include <string>

#include "probe/json.h"

namespace pexlo::upload {

using probe::Json;

struct UploadResult {
    bool success = false;
    std::string message;
    std::string server_url;
    std::string upload_id;
    std::string error;
};

}  // namespace pexlo::upload
