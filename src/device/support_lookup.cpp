/*
 * Finds the identifiers that the support pages ask for and builds the addresses of those pages.
 * Both lookups prefer what was already collected, then read the DMI files on Linux or start
 * PowerShell elsewhere. A lookup ends with a value, with a reason why nothing could be read, or
 * with neither when the sources answered but held no real value. The address functions accept an
 * absent identifier and then give the plain page.
 */
#include "device/support_lookup.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <vector>

#include "app/constants.h"
#include "platform/host.h"
#include "platform/machine_files.h"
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
    // Only a process that did not end by itself counts as a failure. The exit code is not looked
    // at, so a query that printed some lines before an error still yields them.
    if (result.status != platform::ProcessStatus::Exited) throw std::runtime_error(result.error_text);
    std::vector<probe::Json> lines;
    // Each line becomes a JSON string because first_id chooses from a list of JSON values.
    for (auto line : probe::split_lines(result.out)) lines.emplace_back(std::string(line));
    return probe::first_id(lines);
}

// The first real value of the DMI files; when none is real and some could not be read, why.
IdentifierLookup first_real_dmi_file(std::initializer_list<std::string_view> names) {
    // The order of the names is the order of preference. The first real value ends the search and
    // drops whatever was unreadable before it, so a reason is given only together with no value.
    IdentifierLookup found;
    std::vector<std::string> unreadable;
    for (const auto name : names) {
        const auto path = platform::machine_path("/sys/class/dmi/id", name);
        const auto read = platform::read_machine_file(path);
        if (read.ok()) {
            // A file that can be read but holds a placeholder is passed over like a missing one,
            // and neither is listed as unreadable.
            if (auto value = probe::clean_id(probe::Json(probe::trim(read.text))); !value.empty()) {
                // Upper case, as the collected UUID is written.
                found.value = name == "product_uuid" ? probe::upper(value) : std::move(value);
                return found;
            }
        } else if (read.status == platform::FileRead::Status::AccessDenied) {
            unreadable.push_back(path);
        } else if (read.status == platform::FileRead::Status::Failed) {
            unreadable.push_back(path + " (" + read.error_text + ")");
        }
    }
    if (!unreadable.empty()) {
        found.unreadable_reason = "Only the administrator (root) can read the firmware's identifiers";
        // The first path follows a colon and the others a comma: "...identifiers:
        // /sys/class/dmi/id/product_serial, /sys/class/dmi/id/board_serial."
        for (std::size_t i = 0; i < unreadable.size(); ++i) found.unreadable_reason += (i ? ", " : ": ") + unreadable[i];
        found.unreadable_reason += ".";
    }
    return found;
}

bool on_linux() {
    return platform::host().os() == platform::OsKind::Linux;
}

}  // namespace

// Keeps ASCII letters, digits and "_.-~/", and writes each other byte as a percent sign with two
// hex digits: "AB 1&2" becomes "AB%201%262". Characters beyond ASCII are encoded byte by byte.
std::string percent_encode(std::string_view value) {
    std::string encoded;
    for (const char c : value) {
        // char may be signed; without the cast a byte above 127 would be formatted as a negative
        // number.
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
    // The serial is encoded so that a "&" or space in it cannot end the parameter early.
    if (serial && !serial->empty()) url += "?driver_no=" + percent_encode(*serial) + "&submit=Search+Drivers";
    return url;
}

std::string warranty_page_url(const std::optional<std::string>& identifier) {
    std::string url(app::WARRANTY_URL);
    if (identifier && !identifier->empty()) url += "?deviceid=" + percent_encode(*identifier) + "&submit1=submit";
    return url;
}

// Works on a plain string, "" meaning not found, and turns it into the optional at the end. That
// way all three sources pass through the same clean-up.
IdentifierLookup get_serial_number(const DeviceInfo* collected) {
    IdentifierLookup lookup;
    std::string serial = collected ? collected->summary.serial : std::string{};
    if (serial.empty() && on_linux()) {
        // Takes over the whole lookup, as its reason has to reach the caller when no file gave a
        // value.
        lookup = first_real_dmi_file({"product_serial", "board_serial", "chassis_serial"});
        serial = lookup.value.value_or("");
    } else if (serial.empty()) {
        try {
            serial = first_real_line(
                "(Get-CimInstance Win32_BIOS).SerialNumber; (Get-CimInstance Win32_ComputerSystemProduct)."
                "IdentifyingNumber; (Get-CimInstance Win32_BaseBoard).SerialNumber",
                std::chrono::seconds(15));
        } catch (const std::exception& error) {
            // The failure is both printed and returned as the reason; the exception does not leave
            // this function.
            platform::say(std::string("Error getting serial number: ") + error.what());
            lookup.unreadable_reason = std::string("The serial number query could not run: ") + error.what();
            serial.clear();
        }
    }
    // "AB-12 34_5" becomes "AB12345". This can leave nothing, so the value is cleared and set
    // again only if some text remains.
    std::erase_if(serial, [](char c) { return c == ' ' || c == '-' || c == '_'; });
    lookup.value.reset();
    if (!serial.empty()) lookup.value = serial;
    return lookup;
}

IdentifierLookup get_unique_device_id(const DeviceInfo* collected) {
    // Unlike the serial number, the identifier keeps its hyphens and is returned as found.
    if (collected && !collected->summary.uuid.empty()) return {collected->summary.uuid, {}};
    // The UUID comes first and the serial numbers stand in for it, so the result is not
    // necessarily a UUID.
    if (on_linux()) return first_real_dmi_file({"product_uuid", "product_serial", "board_serial"});
    try {
        auto identifier = first_real_line(
            "(Get-CimInstance Win32_ComputerSystemProduct).UUID; (Get-CimInstance Win32_BIOS).SerialNumber; "
            "(Get-CimInstance Win32_BaseBoard).SerialNumber",
            std::chrono::seconds(20));
        if (!identifier.empty()) return {identifier, {}};
    } catch (const std::exception& error) {
        platform::say(std::string("Error getting unique device ID: ") + error.what());
        return {std::nullopt, std::string("The device identifier query could not run: ") + error.what()};
    }
    // The query ran but printed no real value: no identifier and no reason.
    return {};
}

}  // namespace pexlo::device
