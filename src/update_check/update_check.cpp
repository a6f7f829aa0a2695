/*
 * Turns one HTTP fetch into a verdict on whether a newer version exists. check_for_updates builds
 * the request, gives each kind of transfer failure its own text and hands a 2xx body to
 * judge_feed. That parses the body and compares its version with the running one through
 * version_tuple. Failures travel as a result with `error` set and update_available false, so
 * callers look at `error` before they trust the verdict.
 */
#include "update_check/update_check.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include <nlohmann/json.hpp>

#include "app/constants.h"

namespace pexlo::update_check {

namespace {

// The largest accepted run, 999999999, stays below 2147483647, so std::stol cannot overflow even
// where long has 32 bits.
constexpr std::size_t kMaxComponentDigits = 9;  // fits a long everywhere

// Text of nothing but whitespace gives "", which lets judge_feed treat a blank version like a
// missing one.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

std::string invalid(const std::string& why) {
    return "invalid response from the update server (" + why + ")";
}

UpdateCheckResult failed(std::string error) {
    UpdateCheckResult result;
    result.error = std::move(error);
    return result;
}

bool is_https_address(const std::string& text) {
    if (text.size() <= 8) return false;
    std::string scheme = text.substr(0, 8);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Taking each char as unsigned keeps UTF-8 bytes above 0x7f from turning negative and failing
    // the control character test.
    return scheme == "https://" &&
           std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

}  // namespace

std::vector<long> version_tuple(std::string_view version) {
    std::vector<long> parts;
    std::size_t i = 0;
    while (i < version.size() && parts.size() < 4) {
        if (!std::isdigit(static_cast<unsigned char>(version[i]))) {
            ++i;
            continue;
        }
        const auto start = i;
        while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i]))) ++i;
        const auto run = version.substr(start, i - start);
        // Drops the numbers already collected too: "2.1234567890" gives an empty list, not {2}.
        if (run.size() > kMaxComponentDigits) return {};
        parts.push_back(std::stol(std::string(run)));
    }
    return parts;
}

FeedRequest default_feed_request() {
    FeedRequest request;
    request.url = std::string(app::UPDATE_INFO_URL);
    return request;
}

std::string user_agent() {
    return "VORQUIL-PEXLO/" + std::string(app::APP_VERSION);
}

UpdateCheckResult judge_feed(std::string_view body, std::string_view app_version) {
    try {
        const auto feed = nlohmann::json::parse(body);
        if (!feed.is_object()) return failed(invalid("the answer is not a JSON object"));
        std::string latest;
        if (const auto it = feed.find("version"); it != feed.end()) {
            if (it->is_string()) {
                latest = trimmed(it->get<std::string>());
            } else if (it->is_number()) {
                // The number's JSON text takes the same path as a string: 2.1 becomes "2.1". A
                // null leaves `latest` empty and counts as missing.
                latest = it->dump();
            } else if (!it->is_null()) {
                return failed(invalid("the version is not a text or a number"));
            }
        }
        if (latest.empty()) return failed(invalid("the update server sent no version number"));
        const auto latest_value = version_tuple(latest);
        if (latest_value.empty()) return failed(invalid("'" + latest + "' is not a version number"));

        UpdateCheckResult result;
        result.latest = latest;
        // Optional fields do not fail the check: a wrong type or an unsuitable value just leaves
        // them unset.
        if (const auto it = feed.find("download_url"); it != feed.end() && it->is_string()) {
            const auto url = trimmed(it->get<std::string>());
            // The link opens in the browser: only a web address, never a file or a script.
            if (is_https_address(url)) result.download_url = url;
        }
        if (const auto it = feed.find("notes"); it != feed.end() && it->is_string()) {
            const auto notes = trimmed(it->get<std::string>());
            if (!notes.empty()) result.notes = notes;
        }
        // Numbers are compared, not text, so {2, 10} is newer than {2, 9}. Equal versions are no
        // update; an app_version without digits gives an empty list, which is older than any feed
        // version.
        result.update_available = latest_value > version_tuple(app_version);
        return result;
    } catch (const nlohmann::json::exception& e) {
        // Must stand before the std::exception handler, which would also catch JSON errors but
        // without the "invalid response" wording.
        return failed(invalid(e.what()));
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

UpdateCheckResult check_for_updates(const FeedRequest& request) {
    try {
        if (!upload::transfer_client_available())
            return failed("this build has no HTTP client, so it cannot reach the update server");
        upload::HttpGet get;
        get.url = request.url;
        get.user_agent = user_agent();
        get.timeout = request.timeout;
        get.max_body = MAX_FEED_BYTES;
        get.trust = request.trust;
        const auto answer = upload::http_get(get);
        using Failure = upload::GetAnswer::Failure;
        switch (answer.failure) {
            case Failure::None:
                break;
            case Failure::Timeout:
            case Failure::Connection:
                return failed("no connection to the update server (" + answer.error + ")");
            case Failure::TooLarge:
                return failed(invalid(answer.error));
            case Failure::RedirectRefused:
                return failed("the update server redirected to another address, which is not followed (" +
                              answer.error + ")");
            case Failure::Other:
                return failed(answer.error);
        }
        // Failure::None only means that an HTTP answer arrived. A 404, or a 3xx without a redirect
        // address, ends here.
        if (answer.status < 200 || answer.status >= 300)
            return failed("the update server returned HTTP " + std::to_string(answer.status));
        return judge_feed(answer.body, app::APP_VERSION);
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

}  // namespace pexlo::update_check
