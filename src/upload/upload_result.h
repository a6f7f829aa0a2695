// The outcome of one upload, as both upload copies return it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace pexlo::upload {

using Json = nlohmann::ordered_json;

struct UploadResult {
    bool success = false;
    std::string message;
    std::string server_url;
    std::string upload_id;
    std::string error;

    // {"success", "message", "server_url", "upload_id", "error"} in this order.
    Json to_json() const;
};

}  // namespace pexlo::upload
