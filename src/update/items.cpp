// The items of the update scan and how the recorded answers become them.
#include <cmath>

#include <fmt/format.h>

#include "probe/json.h"
#include "probe/text.h"
#include "probe/values.h"
#include "update/update_scan.h"

namespace pexlo::update {

// Turns the JSON answers of the device query and the Windows Update search into items that hold
// ready display texts. parse_windows_update_output takes a whole answer and sends each record
// through make_update_item, which formats its members with joined and size_text; make_device_item
// takes one device record and looks its code up here through device_problem. Absent members become
// fallback or empty texts, while an answer that is not a JSON object throws ScanError. is_stale
// then judges the last-checked text taken from that answer.
const std::map<int, std::string_view> DEVICE_ERRORS = {
    {1, "Device is not configured correctly"},
    {3, "Driver may be corrupted"},
    {10, "Device cannot start"},
    {12, "Not enough free resources"},
    {14, "Restart required"},
    {18, "Drivers need to be reinstalled"},
    {19, "Configuration in registry is damaged"},
    {21, "Windows is removing this device"},
    {22, "Device is disabled"},
    {24, "Device is not present or not working"},
    {28, "Drivers are not installed"},
    {31, "Device is not working properly"},
    {32, "Driver service is disabled"},
    {39, "Driver is missing or corrupted"},
    {43, "Device reported a problem and was stopped"},
    {45, "Device is not connected"},
    {52, "Driver signature could not be verified"},
};

std::string device_problem(long long code) {
    // The range is checked before the cast to int, so a huge code cannot wrap round onto a table
    // key. Code 10 gives "Device cannot start"; 11 has no entry and gives "Device error code 11".
    if (code >= 0 && code <= 1000) {
        if (const auto found = DEVICE_ERRORS.find(static_cast<int>(code)); found != DEVICE_ERRORS.end())
            return std::string(found->second);
    }
    return fmt::format("Device error code {}", code);
}

DeviceItem make_device_item(const Json& device) {
    DeviceItem item;
    item.name = probe::text_or(device, "Name", "Unknown device");
    item.device_id = probe::text_or(device, "PNPDeviceID", "");
    // A record that is not an object yields a null value here and so takes the text branch below.
    const Json code = device.is_object() ? probe::field_or_null(device, "ConfigManagerErrorCode") : Json();
    if (const auto number = probe::integer_of(code)) {
        item.problem = device_problem(*number);
    } else {
        // Not a number: the code as the query printed it, so nothing is hidden.
        item.problem = fmt::format("Device error code {}", probe::text_or(device, "ConfigManagerErrorCode", "unknown"));
    }
    return item;
}

// Rounds to one decimal and drops a zero decimal: 12.36 gives "12.4 MB", 12.04 gives "12 MB", and
// 0.04 rounds to 0 and gives "Unknown size".
std::string size_text(const Json& size_mb) {
    const auto size = probe::number_of(size_mb);
    // Written as !(size > 0) so that NaN, which compares false with everything, is turned away
    // along with zero and negatives.
    if (!size || !(*size > 0)) return "Unknown size";
    const double rounded = std::round(*size * 10.0) / 10.0;
    if (rounded <= 0) return "Unknown size";
    if (rounded == std::floor(rounded)) return fmt::format("{:.0f} MB", rounded);
    return fmt::format("{:.1f} MB", rounded);
}

namespace {

// A text member, or a list of texts joined by ", " (each with the prefix when it lacks it).
std::string joined(const Json& record, std::string_view key, std::string_view prefix = {}) {
    if (!record.is_object()) return "";
    const auto found = record.find(std::string(key));
    if (found == record.end() || found->is_null()) return "";
    if (!found->is_array()) return probe::trim(probe::text_of(*found));
    std::string text;
    for (const auto& part : *found) {
        auto piece = probe::trim(probe::text_of(part));
        if (piece.empty()) continue;
        // With the prefix "KB", the list ["5001", " KB5002 ", ""] becomes "KB5001, KB5002": pieces
        // are trimmed before the test, and blank ones are skipped so no stray comma appears.
        if (!prefix.empty() && !piece.starts_with(prefix)) piece = std::string(prefix) + piece;
        if (!text.empty()) text += ", ";
        text += piece;
    }
    return text;
}

}  // namespace

UpdateItem make_update_item(const Json& update) {
    UpdateItem item;
    item.title = probe::text_or(update, "Title", "Unknown update");
    item.size = size_text(update.is_object() ? probe::field_or_null(update, "SizeMB") : Json());
    item.kb = joined(update, "KB", "KB");
    item.category = joined(update, "Categories");
    item.severity = probe::text_or(update, "Severity", "");
    return item;
}

// Text that is not a real date and time counts as stale, so an unreadable or empty value leads to
// a fresh search instead of an error.
bool is_stale(const std::string& last_checked, std::time_t now) {
    // Exactly "yyyy-MM-dd HH:mm".
    static constexpr std::string_view SHAPE = "dddd-dd-dd dd:dd";
    if (last_checked.size() != SHAPE.size()) return true;
    for (std::size_t i = 0; i < SHAPE.size(); ++i) {
        const bool digit = probe::is_ascii_digit(last_checked[i]);
        if (SHAPE[i] == 'd' ? !digit : last_checked[i] != SHAPE[i]) return true;
    }
    // The shape check above has proved these positions to be digits, so stoi cannot throw here.
    const auto number = [&](std::size_t at, std::size_t length) { return std::stoi(last_checked.substr(at, length)); };
    std::tm checked{};
    checked.tm_year = number(0, 4) - 1900;
    checked.tm_mon = number(5, 2) - 1;
    checked.tm_mday = number(8, 2);
    checked.tm_hour = number(11, 2);
    checked.tm_min = number(14, 2);
    // -1 lets mktime work out whether daylight saving applied at that local time.
    checked.tm_isdst = -1;
    if (checked.tm_mon < 0 || checked.tm_mon > 11 || checked.tm_mday < 1 || checked.tm_mday > 31 ||
        checked.tm_hour > 23 || checked.tm_min > 59)
        return true;
    // mktime rewrites its argument into a valid date, so a copy is kept for comparison: 2023-02-31
    // comes back as 3 March, and the changed day (31 to 3) shows that the date does not exist.
    const std::tm asked = checked;
    const std::time_t moment = std::mktime(&checked);
    if (moment == static_cast<std::time_t>(-1) || checked.tm_mday != asked.tm_mday) return true;  // no such day
    const double seconds = std::difftime(now, moment);
    // Counts whole days of 86400 seconds, rounded down, so 1.9 days count as 1. A moment later
    // than now gives a negative count.
    return std::floor(seconds / 86400.0) >= STALE_AFTER_DAYS;
}

WindowsUpdateResult parse_windows_update_output(std::string_view output, bool online) {
    const Json parsed = Json::parse(output, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw ScanError("Windows Update search failed: its answer could not be read");
    WindowsUpdateResult result;
    result.online = online;
    result.last_checked = probe::text_or(parsed, "LastChecked", "");
    const auto updates = parsed.find("Updates");
    if (updates != parsed.end()) {
        for (const Json& update : probe::as_list(*updates)) {
            // Type 2 goes to the drivers; every other record, including one with no readable type,
            // goes to the Windows list.
            const auto type = probe::integer_of(update.is_object() ? probe::field_or_null(update, "Type") : Json());
            (type && *type == 2 ? result.drivers : result.windows).push_back(make_update_item(update));
        }
    }
    return result;
}

}  // namespace pexlo::update
