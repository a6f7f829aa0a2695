/*
 * Measures download speed, upload speed and response time against a configured server by timing
 * single HTTP requests. A caller first gets Settings from configured, then passes them to the
 * measuring functions, which keep no state between calls. Network failures and statuses outside
 * 200 to 299 are thrown as std::runtime_error with a text meant for display, so a returned number
 * stands for a completed request.
 */
#include "speed_test/speed_test.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "app/constants.h"
#include "app/paths.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/text.h"
#include "upload/server_config.h"

namespace pexlo::speed_test {
namespace {

using Clock = std::chrono::steady_clock;

// The steady clock cannot jump when the system time is adjusted, which would distort a
// measurement.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Trailing slashes are dropped first, so a base ending in "/" or "//" still gives exactly one
// slash before the name.
std::string endpoint(const Settings& settings, std::string_view name) {
    std::string url = settings.url;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/" + std::string(name);
}

std::string failure_text(const upload::GetAnswer& answer, const Settings& settings) {
    switch (answer.failure) {
        case upload::GetAnswer::Failure::Timeout:
            // The timeout is divided by 1000.0 and not 1000 to keep fractions: 2500 ms reads "2.5
            // s", 10000 ms reads "10 s".
            return fmt::format("the speed-test server did not answer within {:g} s", settings.timeout.count() / 1000.0);
        default:
            return answer.error.empty() ? "the speed-test server cannot be reached" : answer.error;
    }
}

upload::GetAnswer get(const Settings& settings, std::string_view name, std::size_t max_body) {
    upload::HttpGet request;
    request.url = endpoint(settings, name);
    request.timeout = settings.timeout;
    request.max_body = max_body;
    // A server that sends more than the test reads is measured on what was read.
    request.stop_at_max_body = true;
    request.trust = settings.trust;
    auto answer = upload::http_get(request);
    if (answer.failure != upload::GetAnswer::Failure::None) throw std::runtime_error(failure_text(answer, settings));
    if (answer.status < 200 || answer.status >= 300) {
        throw std::runtime_error(fmt::format("the speed-test server answered HTTP {}", answer.status));
    }
    return answer;
}

}  // namespace

// Returning nothing means that no test is set up; a setting that is present but unusable throws.
// The environment variable comes first, and the config file is read only when that is unset or
// blank.
std::optional<Settings> configured() {
    if (!upload::transfer_client_available()) return std::nullopt;
    std::string url = platform::trim(platform::host().env(URL_VARIABLE).value_or(""));
    if (url.empty()) {
        if (const auto file = app::server_config_path()) {
            const auto read = platform::read_file_capped(*file, upload::MAX_SERVER_CONFIG_BYTES);
            if (read.state == platform::CappedRead::State::TooLarge) {
                throw std::runtime_error(fmt::format("{} is larger than {}", platform::path_to_utf8(*file),
                                                     platform::size_for_message(upload::MAX_SERVER_CONFIG_BYTES)));
            }
            if (read.state == platform::CappedRead::State::Read) {
                // Parsing with exceptions off turns malformed JSON into a value that is not an
                // object, so a broken file counts as one without an address.
                const auto config = nlohmann::json::parse(read.content, nullptr, false);
                if (config.is_object() && config.contains("speed_test_url") && config["speed_test_url"].is_string()) {
                    url = platform::trim(config["speed_test_url"].get<std::string>());
                }
            }
        }
    }
    if (url.empty()) return std::nullopt;
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        throw std::runtime_error("the speed-test server must be an http:// or https:// address");
    }
    Settings settings;
    settings.url = url;
    return settings;
}

double download_bits_per_second(const Settings& settings) {
    const auto start = Clock::now();
    const auto answer = get(settings, "download", settings.max_download_bytes);
    const double elapsed = seconds_since(start);
    if (answer.body.empty()) throw std::runtime_error("the speed-test server sent nothing");
    // Counts the bytes received, which may be fewer than the limit: 25,000,000 bytes in 2 s give
    // 100,000,000 bits per second. The lower bound on the time avoids dividing by zero.
    return static_cast<double>(answer.body.size()) * 8 / std::max(elapsed, 1e-6);
}

double upload_bits_per_second(const Settings& settings) {
    std::istringstream payload(std::string(settings.upload_bytes, 'x'));
    upload::MultipartPost request;
    request.url = endpoint(settings, "upload");
    request.file_field = "file";
    request.file_name = "speed-test.bin";
    request.file_content_type = "application/octet-stream";
    // The request holds only a pointer, so payload must live until post_multipart returns.
    request.file = &payload;
    request.file_size = settings.upload_bytes;
    request.timeout = settings.timeout;
    request.total_timeout = settings.timeout;
    request.trust = settings.trust;
    const auto start = Clock::now();
    const auto answer = upload::post_multipart(request);
    const double elapsed = seconds_since(start);
    if (answer.failure == upload::HttpAnswer::Failure::Timeout) {
        throw std::runtime_error(fmt::format("the speed-test server did not answer within {:g} s", settings.timeout.count() / 1000.0));
    }
    if (answer.failure != upload::HttpAnswer::Failure::None) {
        throw std::runtime_error(answer.error.empty() ? "the speed-test server cannot be reached" : answer.error);
    }
    if (answer.status < 200 || answer.status >= 300) {
        throw std::runtime_error(fmt::format("the speed-test server answered HTTP {}", answer.status));
    }
    // Based on the size of the file content alone; the multipart framing around it is not counted.
    return static_cast<double>(settings.upload_bytes) * 8 / std::max(elapsed, 1e-6);
}

// Times one whole GET, including any connection setup, not a bare network round trip. The answer
// is discarded, but get still throws on failure.
double ping_milliseconds(const Settings& settings) {
    const auto start = Clock::now();
    get(settings, "ping", 4096);
    return seconds_since(start) * 1000;
}

}  // namespace pexlo::speed_test
