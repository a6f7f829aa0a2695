/*
 * Loads, interprets and saves the user's preferences as JSON. Loading starts from the built-in
 * defaults and lays the stored values over them, so a failed read or parse still ends in a usable
 * object. Saving makes sure the data folder exists, then replaces the file.
 */
#include "app/settings.h"

#include <filesystem>

#include "app/paths.h"
#include "platform/files.h"
#include "platform/output.h"

namespace pexlo::app {

AppSettings DEFAULT_SETTINGS() {
    AppSettings defaults = AppSettings::object();
    defaults["share_reports"] = nullptr;
    defaults["open_report_after_scan"] = true;
    defaults["history_limit"] = 100;
    return defaults;
}

AppSettings load_settings() {
    AppSettings settings = DEFAULT_SETTINGS();
    const auto file = settings_file();
    const auto read = platform::read_file_capped(file, MAX_SETTINGS_BYTES);
    if (read.state == platform::CappedRead::State::TooLarge) {
        platform::say("Settings file " + platform::path_to_utf8(file) + " is too large (" +
                      platform::size_for_message(read.size) + "; at most " +
                      platform::size_for_message(MAX_SETTINGS_BYTES) +
                      " is read): using the default settings");
        return settings;
    }
    if (read.state != platform::CappedRead::State::Read) return settings;
    const auto stored = AppSettings::parse(read.content, nullptr, /*allow_exceptions=*/false);
    if (!stored.is_object()) return settings;  // also covers parse failures (discarded value)
    // The loop runs over the defaults, not over the file: their order is kept, and an unknown key
    // in the file is left behind.
    for (auto& [key, value] : settings.items()) {
        if (const auto it = stored.find(key); it != stored.end()) value = *it;
    }
    if (const auto it = stored.find(REMOVE_IDENTIFIERS_KEY); it != stored.end()) settings[REMOVE_IDENTIFIERS_KEY] = *it;
    return settings;
}

bool remove_identifiers(const AppSettings& settings) {
    const auto it = settings.find(REMOVE_IDENTIFIERS_KEY);
    // The type is tested first because get<bool> throws on another type; the string "true" counts
    // as off.
    return it != settings.end() && it->is_boolean() && it->get<bool>();
}

std::string settings_text(const AppSettings& settings) {
    // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
    // would throw.
    return settings.dump(2, ' ', /*ensure_ascii=*/true, AppSettings::error_handler_t::replace);
}

void save_settings(const AppSettings& settings) {
    std::filesystem::create_directories(app_data_dir());
    platform::write_file_atomic(settings_file(), settings_text(settings));
}

}  // namespace pexlo::app
