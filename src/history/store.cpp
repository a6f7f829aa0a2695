/*
 * Maintains the diagnosis history, one JSON list with the newest entry first, and maps scan types
 * to icons and canonical names. A new entry passes from log_scan_completion through
 * create_diagnosis_log_entry and try_append_entry to append_entry, which reads the stored list,
 * drops earlier entries for the same report, puts the new one in front, trims the tail and writes
 * the list back. One process-wide mutex covers that whole sequence. A history that cannot be used
 * is renamed aside before a new list takes its place, and if that fails the run goes unrecorded.
 * Path helpers keep text in UTF-8 on the way in and out.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "app/engine_protocol.h"
#include "app/scenarios.h"
#include "app/settings.h"
#include "history/history.h"
#include "history/history_file.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::history {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using platform::say;

namespace {

constexpr std::string_view kLogsFolder = "diagnosis_logs";
constexpr std::string_view kHistoryFileName = "diagnosis_history.json";
// Number of entries kept when the history_limit setting is null, zero or empty; history_cap
// decides which values count as that.
constexpr std::size_t kDefaultCap = 100;

// The kept-aside copy of an unusable history file: "diagnosis_history.unreadable-20240501-100000.json",
// with "-2", "-3", ... when that name is taken already.
fs::path unreadable_copy_name(const fs::path& history) {
    const auto now = local_now();
    const auto stem = fmt::format("diagnosis_history.unreadable-{:04}{:02}{:02}-{:02}{:02}{:02}", now.year,
                                  now.month, now.day, now.hour, now.minute, now.second);
    std::error_code ec;
    for (int n = 1;; ++n) {
        auto candidate =
            history.parent_path() / (n == 1 ? stem + ".json" : fmt::format("{}-{}.json", stem, n));
        // A dangling link also counts as taken, because its own status is asked for and not its
        // target's.
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

// Must succeed before a new list is written, since that write replaces whatever stands under the
// history's name. The throw leaves append_entry before it gets there.
void keep_unusable_file_aside(const fs::path& history) {
    const auto copy = unreadable_copy_name(history);
    std::error_code ec;
    fs::rename(history, copy, ec);
    if (ec) {
        // Never replace a history that could not be kept: the run is then not recorded instead.
        throw std::runtime_error("the history file " + detail::path_utf8(history) +
                                 " cannot be read and cannot be kept aside (" + ec.message() + ")");
    }
    say("Kept the unreadable diagnosis history as " + detail::path_utf8(copy));
}

// Gives 0 for an empty text, a missing file, a folder or a failed query, so an entry can be stored
// without a usable size. A link to a regular file counts with its target's size.
std::int64_t size_if_regular_file(const std::string& text) {
    std::error_code ec;
    const auto path = detail::utf8_path(text);
    if (text.empty() || !fs::is_regular_file(path, ec)) return 0;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

namespace detail {

// Going through char8_t makes the path constructor read the bytes as UTF-8 on every platform;
// path_utf8 is the reverse.
fs::path utf8_path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string path_utf8(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool file_names_ignore_case() {
    return platform::host().os() == platform::OsKind::Windows;
}

// Used for comparing, not for opening files. "Reports\A.html" becomes "reports/a.html" on Windows
// and "Reports/A.html" elsewhere. Nothing is resolved on disk, so "./reports/a.html" and
// "reports/a.html" remain different keys.
std::string report_file_key(std::string_view path) {
    std::string key(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    return file_names_ignore_case() ? probe::lower(key) : key;
}

// The caller owns the lock for as long as it keeps the returned object; dropping the result
// unlocks at once. The mutex is recursive, so a thread that holds it may call code that takes it
// again. It does not hold back other processes.
std::unique_lock<std::recursive_mutex> hold_history_file() {
    static std::recursive_mutex file_mutex;
    return std::unique_lock(file_mutex);
}

HistoryRead read_history_file() {
    HistoryRead read;
    const auto path = get_history_file_path();
    std::error_code ec;
    // Asks about the name itself, not a link's target. A link to nothing passes this test,
    // read_file_capped then reports Missing, and the result below is Unreadable, so the link is
    // not mistaken for an absent history.
    if (!fs::exists(fs::symlink_status(path, ec))) return read;
    const auto file = platform::read_file_capped(path, MAX_HISTORY_BYTES);
    if (file.state == platform::CappedRead::State::TooLarge) {
        read.state = HistoryRead::State::Unreadable;
        read.error = "the history file " + path_utf8(path) + " is too large (" +
                     platform::size_for_message(file.size) + "; at most " +
                     platform::size_for_message(MAX_HISTORY_BYTES) + " is read)";
        return read;
    }
    if (file.state != platform::CappedRead::State::Read) {
        read.state = HistoryRead::State::Unreadable;
        read.error = "cannot read " + path_utf8(path);
        return read;
    }
    const auto* content = &file.content;
    try {
        // A successful parse says nothing about the shape: an object or a number is Parsed as
        // well, and append_entry checks for a list itself.
        read.value = ordered_json::parse(*content);
        read.state = HistoryRead::State::Parsed;
    } catch (const ordered_json::exception& e) {
        read.state = HistoryRead::State::Invalid;
        read.error = e.what();
        // True for an empty file or one with just spaces and line breaks. Such a file holds
        // nothing worth keeping, so append_entry replaces it without a copy.
        read.blank = content->find_first_not_of(" \t\r\n") == std::string::npos;
    }
    return read;
}

// Invalid UTF-8 inside a string is written as the replacement character instead of making dump
// throw, so one odd component name cannot block the whole history. A caller that changes what it
// read should hold the lock from hold_history_file across both steps.
void write_history_file(const ordered_json& history, Encoding encoding) {
    const auto text =
        history.dump(2, ' ', encoding == Encoding::AsciiEscapes, ordered_json::error_handler_t::replace);
    platform::write_file_atomic(get_history_file_path(), text);
}

}  // namespace detail

// A failure to create the folder is ignored here and the name is returned all the same; it shows
// when a file is written into it.
std::string ensure_reports_directory() {
    std::error_code ec;
    fs::create_directories(fs::path(app::REPORTS_FOLDER), ec);
    return std::string(app::REPORTS_FOLDER);
}

// Asking for a path also creates the reports folder, so the caller can write to the result
// directly.
std::string get_report_path(std::string_view file_name) {
    return detail::path_utf8(fs::path(ensure_reports_directory()) / detail::utf8_path(file_name));
}

// Both parts are relative, so the history lies under the process's current working directory.
fs::path get_history_file_path() {
    return fs::path(kLogsFolder) / fs::path(kHistoryFileName);
}

// The exact name is tried first, then the custom scan with its component list, then the scenarios.
// An exact table entry therefore wins over a scenario with the same scan type.
std::string get_scan_icon(std::string_view scan_type) {
    // What the window writes (the single-component diagnostic's "{Key} Scan" of the catalogue's keys,
    // the scans of all components, the update scan), then the names earlier versions wrote, kept for
    // the entries they stored.
    static const std::unordered_map<std::string_view, std::string_view> kIcons = {
        {"Full System Scan", "🔍"},
        {"Comprehensive System Scan", "🔧"},
        {"Custom Component Scan", "⚙️"},
        {"Hardware Scan", "🔌"},
        {"Performance Scan", "🧠"},
        {"Wifi Scan", "📶"},
        {"Bluetooth Scan", "🟦"},
        {"Disk Scan", "💾"},
        {"Battery Scan", "🔋"},
        {"Fan Scan", "🌀"},
        {"System Scan", "🖥️"},
        {"Keyboard Scan", "⌨️"},
        {"Touchpad Scan", "🖱️"},
        {"Display Scan", "🖥️"},
        {"Usb Scan", "🔌"},
        {"Network Scan", "🌐"},
        {"Audio Scan", "🔊"},
        {"Webcam Scan", "📹"},
        {"Gpu Scan", "🎮"},
        {"System Update Scan", "🔄"},
        // Earlier names.
        {"Wi-Fi Scan", "📶"},
        {"System Check", "🖥️"},
        {"Mouse/Touchpad Scan", "🖱️"},
        {"USB Scan", "🔌"},
    };
    const auto it = kIcons.find(scan_type);
    if (it != kIcons.end()) return std::string(it->second);
    // The custom scan names its components: "Custom Component Scan (Disk, Wifi)".
    if (scan_type.starts_with("Custom Component Scan (") && scan_type.ends_with(")")) return "⚙️";
    // A scenario run is recorded under its name, an adopted details file under its legacy scan type;
    // both get the scenario's icon.
    if (const auto* scenario = app::find_scenario_by_scan_type(scan_type)) return std::string(scenario->icon);
    // Unknown types get a general icon, so old or foreign entries can still be shown.
    return "📊";
}

// Maps every name a scenario is found by to its first alias, so its runs can be compared under one
// name; other types come back unchanged. A scenario that can be found needs at least one alias,
// because front() on an empty list is undefined.
std::string canonical_scan_type(std::string_view scan_type) {
    const auto* scenario = app::find_scenario_by_scan_type(scan_type);
    return std::string(scenario ? scenario->history_aliases.front() : scan_type);
}

// Turns the loosely typed setting into a count of at least 1. Null, false, 0, 0.0, "" and an empty
// list or object give 100; true and negative numbers give 1. The text "0" gives 1, not 100,
// because the string branch returns before the zero test at the end. Other text that is no whole
// number, and non-empty lists or objects, throw.
std::size_t history_cap(const ordered_json& history_limit) {
    std::int64_t value = 0;
    if (history_limit.is_null()) return kDefaultCap;
    if (history_limit.is_boolean()) {
        value = history_limit.get<bool>() ? 1 : 0;
    } else if (history_limit.is_number_integer()) {
        // Unsigned values above the signed maximum are clamped first, since a plain cast would
        // turn them negative and the cap would end up as 1.
        value = history_limit.is_number_unsigned()
                    ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                          history_limit.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                    : history_limit.get<std::int64_t>();
    } else if (history_limit.is_number_float()) {
        const double number = history_limit.get<double>();
        if (number == 0.0) return kDefaultCap;
        // The bounds of 9.0e18 lie inside the 64-bit range, because casting a double outside it is
        // undefined. The fraction is cut: 12.9 gives 12, while 0.5 becomes 0 and is then raised to
        // 1.
        value = number >= 9.0e18 ? std::numeric_limits<std::int64_t>::max()
                                 : static_cast<std::int64_t>(std::max(std::trunc(number), -9.0e18));
        return static_cast<std::size_t>(std::max<std::int64_t>(1, value));
    } else if (history_limit.is_string()) {
        const auto text = history_limit.get<std::string>();
        if (text.empty()) return kDefaultCap;
        // Digits beyond any real history size keep everything rather than fail.
        const auto number = probe::parse_integer<std::int64_t>(text, probe::OutOfRange::Saturate);
        if (!number) throw std::invalid_argument("history_limit is not a whole number: '" + text + "'");
        value = *number;
        return static_cast<std::size_t>(std::max<std::int64_t>(1, value));
    } else if (history_limit.empty()) {
        return kDefaultCap;  // an empty list or object counts as unset
    } else {
        throw std::invalid_argument("history_limit is not a whole number: " +
                                    probe::json_text(history_limit));
    }
    if (value == 0) return kDefaultCap;
    return static_cast<std::size_t>(std::max<std::int64_t>(1, value));
}

namespace detail {

// Returns the timestamp stored in the entry and throws when the run cannot be recorded. The report
// should be complete before the call, as its size is measured here and not updated later.
std::string append_entry(const std::string& scan_type, const std::vector<std::string>& scan_components,
                         const std::optional<std::string>& report_file, const std::string& status,
                         const ordered_json& additional_info) {
    fs::create_directories(fs::path(kLogsFolder));

    HistoryEntry entry = HistoryEntry::object();
    entry["timestamp"] = local_now().iso_text();
    entry["scan_type"] = scan_type;
    entry["components"] = scan_components;
    entry["report_file"] = report_file ? ordered_json(*report_file) : ordered_json(nullptr);
    entry["status"] = status;
    entry["additional_info"] = additional_info.is_null() ? ordered_json::object() : additional_info;
    entry["file_size"] = report_file ? size_if_regular_file(*report_file) : 0;

    // Worked out before the history is touched: a history_limit that throws leaves the file
    // neither moved nor rewritten.
    const auto cap = history_cap(app::load_settings()["history_limit"]);

    // Held until the function returns. If it covered just the write, two threads could read the
    // same list and the later write would lose the other's entry.
    const auto held = hold_history_file();
    auto read = read_history_file();
    ordered_json history = ordered_json::array();
    switch (read.state) {
        case HistoryRead::State::Missing:
            break;
        case HistoryRead::State::Unreadable:
        case HistoryRead::State::Invalid:
            if (!read.blank) keep_unusable_file_aside(get_history_file_path());
            break;
        case HistoryRead::State::Parsed:
            // Valid JSON of another kind, such as an object, is neither replaced nor moved aside;
            // the exception leaves the file as it is.
            if (!read.value.is_array()) {
                throw std::runtime_error("the history file holds " + std::string(read.value.type_name()) +
                                         " instead of a list of entries");
            }
            history = std::move(read.value);
            break;
    }

    if (report_file && !report_file->empty()) {
        // One entry per report file: an earlier entry that names this file has lost its report to this
        // run, and deleting it would delete this run's report.
        const auto key = report_file_key(*report_file);
        // history is a list on each path to this point, which get_ref requires; it throws on a
        // type mismatch.
        auto& entries = history.get_ref<ordered_json::array_t&>();
        std::erase_if(entries, [&](const ordered_json& earlier) {
            // Both iterators must come from the same JSON value, as the library throws when
            // comparing across values. A non-object therefore yields its own end and is kept, like
            // entries whose report_file is null or missing.
            const auto it = earlier.is_object() ? earlier.find("report_file") : earlier.end();
            return it != earlier.end() && it->is_string() && report_file_key(it->get<std::string>()) == key;
        });
    }
    // New entries go in front, so trimming the tail drops the oldest. With a cap of 100 and 100
    // stored entries, the list grows to 101 and loses the last one. The cap is at least 1, so the
    // new entry survives.
    history.insert(history.begin(), entry);
    if (history.size() > cap)
        history.erase(history.begin() + static_cast<std::ptrdiff_t>(cap), history.end());
    write_history_file(history, Encoding::Utf8Text);
    say("Diagnosis log entry created: " + scan_type);
    return entry["timestamp"].get<std::string>();
}

// Turns a standard exception from append_entry into a console message and nullopt, so a history
// problem does not stop the scan that reports it.
std::optional<std::string> try_append_entry(const std::string& scan_type,
                                            const std::vector<std::string>& scan_components,
                                            const std::optional<std::string>& report_file,
                                            const std::string& status, const ordered_json& additional_info) {
    try {
        return append_entry(scan_type, scan_components, report_file, status, additional_info);
    } catch (const std::exception& e) {
        say(std::string("Error creating diagnosis log entry: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace detail

bool create_diagnosis_log_entry(const std::string& scan_type, const std::vector<std::string>& scan_components,
                                const std::optional<std::string>& report_file, const std::string& status,
                                const ordered_json& additional_info) {
    return detail::try_append_entry(scan_type, scan_components, report_file, status, additional_info)
        .has_value();
}

// The scenario and components go into the additional info only when they are not empty. The
// entry's own components field is written in any case, as an empty list when none were given.
bool log_scan_completion(const std::string& scan_type,
                         const std::optional<std::vector<std::string>>& components,
                         const std::optional<std::string>& scenario,
                         const std::optional<std::string>& report_file) {
    ordered_json info = ordered_json::object();
    if (scenario && !scenario->empty()) info["scenario"] = *scenario;
    if (components && !components->empty()) info["components"] = *components;
    return create_diagnosis_log_entry(scan_type, components.value_or(std::vector<std::string>{}), report_file,
                                      "Completed", info);
}

}  // namespace pexlo::history
