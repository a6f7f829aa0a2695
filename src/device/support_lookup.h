// The maker's support pages for this device: their addresses and the serial-number and device-id
// look-ups that fill them. Only the maker's web host (a build setting) is ever addressed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/device_info.h"

namespace pexlo::device {

// Percent-encodes every byte but letters, digits and "_.-~/".
std::string percent_encode(std::string_view value);

// The driver page, with "?driver_no={serial}&submit=Search+Drivers" when a serial is known.
std::string driver_page_url(const std::optional<std::string>& serial);
// The warranty page, with "?deviceid={identifier}&submit1=submit" when an identifier is known.
std::string warranty_page_url(const std::optional<std::string>& identifier);

// An identifier looked up for a support page, or why there is none.
struct IdentifierLookup {
    std::optional<std::string> value;
    // Set when the source could not be read (root-only firmware files, a query that could not run): the
    // user is told this instead of "the firmware reports none".
    std::string unreadable_reason;
};

// The serial number with every space, "-" and "_" removed: the collected one, else a short PowerShell
// query (15 s) on Windows or the firmware's DMI files on Linux. Runs on a worker thread.
IdentifierLookup get_serial_number(const DeviceInfo* collected);
// The collected UUID, else the first real of UUID, BIOS serial and board serial: from PowerShell (20 s)
// on Windows, from the DMI files on Linux.
IdentifierLookup get_unique_device_id(const DeviceInfo* collected);

}  // namespace pexlo::device
