// The scripted HTTP server of tests/servers/feed_server.py (update feed, speed test), started on 127.0.0.1. Needs
// PEXLO_PYTHON and PEXLO_TEST_SERVERS_DIR.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/server_process.h"

namespace pexlo::testing_support {

class FeedServer {
  public:
    // script: request path (GET or POST) -> {"status", "body", "headers"} | {"body_bytes": n} | {"stall": seconds}
    // | {"body_bytes": n, "then_stall": seconds} (one byte more announced than sent, then silence)
    // With a certificate and its key the server speaks HTTPS.
    FeedServer(const std::filesystem::path& folder, const nlohmann::json& script,
               const std::filesystem::path& tls_cert = {}, const std::filesystem::path& tls_key = {})
        : folder_(folder), tls_(!tls_cert.empty()) {
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "script.json") << script.dump();
        std::vector<std::string> argv{PEXLO_PYTHON, std::string(PEXLO_TEST_SERVERS_DIR) + "/feed_server.py",
                                      "--script", (folder_ / "script.json").string(), "--record",
                                      (folder_ / "requests.jsonl").string()};
        if (tls_) argv.insert(argv.end(), {"--tls-cert", tls_cert.string(), "--tls-key", tls_key.string()});
        process_ = std::make_unique<ServerProcess>(argv, folder_ / "feed_server.err");
    }

    std::string url(const std::string& path = "/pexlo/latest.json") const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(process_->port()) + path;
    }

    // What the server received, one record (method, path, headers; a POST's body and file sizes) per request.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(folder_ / "requests.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }

  private:
    std::filesystem::path folder_;
    bool tls_ = false;
    std::unique_ptr<ServerProcess> process_;
};

}  // namespace pexlo::testing_support
