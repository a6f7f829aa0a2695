// The application's own update check: the maker's feed ("/pexlo/latest.json" on the web host) holds the
// latest version, and optionally a download address and short notes. Qt-free; the settings page runs
// check_for_updates() on a worker thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "upload/transfer.h"

namespace pexlo::update_check {

// The first four runs of decimal digits of a version text, in order ("v2.1-beta3" -> 2, 1, 3). Compared
// element by element, a prefix is the smaller ("1.0.0.0" is newer than "1.0.0"). A run too long to be a
// version number counts as none at all; the feed check refuses such a version.
std::vector<long> version_tuple(std::string_view version);

struct UpdateCheckResult {
    bool update_available = false;
    std::optional<std::string> latest;
    std::optional<std::string> download_url;  // only an https address; else the link is the website
    std::optional<std::string> notes;
    std::optional<std::string> error;  // why the check failed, as the status text continues it
};

// The largest feed answer read; a real feed is a few hundred bytes.
inline constexpr std::size_t MAX_FEED_BYTES = 64 * 1024;

struct FeedRequest {
    std::string url;  // UPDATE_INFO_URL
    std::chrono::milliseconds timeout{10'000};
    upload::TlsTrust trust;  // tests trust their own authority
};

// The feed request the application makes: UPDATE_INFO_URL, 10 s.
FeedRequest default_feed_request();

// "VORQUIL-PEXLO/{APP_VERSION}"
std::string user_agent();

// Judges a feed document against the running version. Never throws.
UpdateCheckResult judge_feed(std::string_view body, std::string_view app_version);

// Fetches and judges the feed. Never throws: failures come back in `error`.
UpdateCheckResult check_for_updates(const FeedRequest& request);

}  // namespace pexlo::update_check
