// The user's preferences (AppSettings) in settings.json. Read afresh at every use; nothing is cached.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace pexlo::app {

using AppSettings = nlohmann::ordered_json;

// share_reports (null until asked), open_report_after_scan (true), history_limit (100), in this order.
AppSettings DEFAULT_SETTINGS();

// "Remove identifiers from shared reports": an optional key, written only once it is set, so that a file
// without it (every older one) means off.
inline constexpr const char* REMOVE_IDENTIFIERS_KEY = "remove_identifiers";

// The largest settings.json that is read; a real one holds about a hundred bytes. It is read on the
// interface thread, where a parse of this much stays a few milliseconds (a megabyte of small numbers
// took 83 ms).
inline constexpr std::uintmax_t MAX_SETTINGS_BYTES = 64 * 1024;

// The defaults overlaid with the file's values for the three known keys, and the optional keys that the
// file holds. Never fails: a missing,
// unreadable, malformed or non-object file yields the defaults, and so does a file larger than
// MAX_SETTINGS_BYTES, which is not read (a line says so).
AppSettings load_settings();

// Whether identifiers are removed from what is shared: only the value true turns it on.
bool remove_identifiers(const AppSettings& settings);

// Creates the data folder if needed and rewrites settings.json atomically. Throws std::exception on I/O
// failure (the old file is then untouched).
void save_settings(const AppSettings& settings);

// The exact text written to settings.json: two-space indent, non-ASCII as \u escapes.
std::string settings_text(const AppSettings& settings);

}  // namespace pexlo::app
