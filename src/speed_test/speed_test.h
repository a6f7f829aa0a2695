// The network speed test's own client: it downloads and uploads a fixed amount against the speed-test
// server the user configured, and times a small request as the ping. No server is contacted unless one
// is configured.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "upload/transfer.h"

namespace pexlo::speed_test {

// The environment variable naming the server; server_config.json's "speed_test_url" otherwise.
inline constexpr const char* URL_VARIABLE = "PEXLO_SPEED_TEST_URL";

struct Settings {
    std::string url;  // http:// or https://, without the endpoint: {url}/download, {url}/upload, {url}/ping
    std::size_t max_download_bytes = 32 * 1024 * 1024;  // read at most this much; a longer answer is timed on it
    std::size_t upload_bytes = 4 * 1024 * 1024;
    std::chrono::milliseconds timeout{20'000};  // each request as a whole
    upload::TlsTrust trust;
};

// The configured server, or nullopt when none is configured or the build has no HTTP client. Throws
// std::runtime_error when the setting is there but unusable (not http or https, a file too large).
std::optional<Settings> configured();

// Each measurement throws std::runtime_error with a readable reason when it fails.
double download_bits_per_second(const Settings& settings);
double upload_bits_per_second(const Settings& settings);
double ping_milliseconds(const Settings& settings);

}  // namespace pexlo::speed_test
