/*
 * Builds the addresses of the maker's driver and warranty pages and finds the identifiers that go
 * into them. Each look-up prefers what was already collected and otherwise asks PowerShell, which
 * can block up to its time limit. A failed query is reported as a message and ends as an absent
 * identifier, for which the page functions give the plain address.
 */
#include "device/support_lookup.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/constants.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/identifiers.h"
#include "probe/text.h"

namespace pexlo::device {

namespace {

// The non-placeholder lines of a PowerShell query, in order; throws when it cannot run.
std::string first_real_line(const std::string& query, std::chrono::seconds timeout) {
    auto request = platform::ProcessRequest::args({"powershell", "-NoProfile", "-Command", query});
    request.timeout = timeout;
    request.decoding = platform::Decoding::SystemDefault;
    request.errors = platform::DecodeErrors::Replace;
    const auto result = platform::host().run(request);
    // Any status but Exited throws; the exit code itself is not tested, so a partly failed query
    // can still supply a line.
    if (result.status != platform::ProcessStatus::Exited) throw std::runtime_error(result.error_text);
    std::vector<probe::Json> lines;
    for (auto line : probe::split_lines(result.out)) lines.emplace_back(std::string(line));
    // The lines keep the order of the query's statements, so that order sets which source is
    // preferred.
    return probe::first_id(lines);
}

}  // namespace

std::string percent_encode(std::string_view value) {
    std::string encoded;
    for (const char c : value) {
        // The unsigned value keeps bytes above 0x7F from being formatted as negative numbers. A
        // space gives "%20", and a two-byte UTF-8 letter gives two escapes.
        const auto byte = static_cast<unsigned char>(c);
        if (probe::is_ascii_letter(c) || probe::is_ascii_digit(c) || c == '_' || c == '.' || c == '-' || c == '~' ||
            c == '/') {
            encoded += c;
        } else {
            encoded += fmt::format("%{:02X}", byte);
        }
    }
    return encoded;
}

std::string driver_page_url(const std::optional<std::string>& serial) {
    std::string url(app::DRIVER_URL);
    if (serial && !serial->empty()) url += "?driver_no=" + percent_encode(*serial) + "&submit=Search+Drivers";
    return url;
}

std::string warranty_page_url(const std::optional<std::string>& identifier) {
    std::string url(app::WARRANTY_URL);
    if (identifier && !identifier->empty()) url += "?deviceid=" + percent_encode(*identifier) + "&submit1=submit";
    return url;
}

std::optional<std::string> get_serial_number(const DeviceInfo* collected) {
    std::string serial = collected ? collected->summary.serial : std::string{};
    if (serial.empty()) {
        try {
            serial = first_real_line(
                "(Get-CimInstance Win32_BIOS).SerialNumber; (Get-CimInstance Win32_ComputerSystemProduct)."
                "IdentifyingNumber; (Get-CimInstance Win32_BaseBoard).SerialNumber",
                std::chrono::seconds(15));
        } catch (const std::exception& error) {
            platform::say(std::string("Error getting serial number: ") + error.what());
            serial.clear();
        }
    }
    // Applied to collected and queried serials alike, and before the empty test, so one made only
    // of dashes counts as none. "AB-12 3" becomes "AB123".
    std::erase_if(serial, [](char c) { return c == ' ' || c == '-' || c == '_'; });
    if (serial.empty()) return std::nullopt;
    return serial;
}

// Unlike the serial number, the identifier is returned unchanged, with its hyphens.
std::optional<std::string> get_unique_device_id(const DeviceInfo* collected) {
    if (collected && !collected->summary.uuid.empty()) return collected->summary.uuid;
    try {
        auto identifier = first_real_line(
            "(Get-CimInstance Win32_ComputerSystemProduct).UUID; (Get-CimInstance Win32_BIOS).SerialNumber; "
            "(Get-CimInstance Win32_BaseBoard).SerialNumber",
            std::chrono::seconds(20));
        if (!identifier.empty()) return identifier;
    } catch (const std::exception& error) {
        platform::say(std::string("Error getting unique device ID: ") + error.what());
    }
    return std::nullopt;
}

}  // namespace pexlo::device
