// The scan data document of one engine run, made from its ScanData.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_data.h"
#include "probe/scan_document.h"

namespace pexlo::engine {

// Scan type "full" gives kind full_scan, "scenario" kind scenario, any other a component document.
// Every scalar of the system, performance, network and hardware sections is a value; the security
// rows, the network's status rows and the hardware diagnostics are checks; drivers, software, disks and
// the battery are the inventory (devices, startup programs, problem devices and critical events are no
// part of the engine's sections, so they are null: not collected).
// `components` are the keys that ran (nullptr: all); a list whose component did not run is null.
probe::ScanDocument engine_document(const ScanData& data, std::string_view scan_type, std::string_view title,
                                    const std::vector<std::string>* components = nullptr);

// The same document as its text, as write_scan_document would write it but compact, one inventory entry
// per line, and without the model's copy of the two large lists (drivers and software are written
// straight from the ScanData): what the pipeline writes beside and into the report.
//
// A caller that walks the drivers and software anyway (the report escapes every record) can write their
// entries in the same pass, while each record is at hand, and hand them over as `written`.
struct WrittenLists {
    const std::string* drivers = nullptr;   // the list's JSON text, "[" to "]"
    const std::string* software = nullptr;
};
std::string write_engine_document(const ScanData& data, std::string_view scan_type, std::string_view title,
                                  const std::vector<std::string>* components = nullptr, WrittenLists written = {});
// The same appended to `out` (the report writes it straight into the page).
void append_engine_document(std::string& out, const ScanData& data, std::string_view scan_type, std::string_view title,
                            const std::vector<std::string>* components = nullptr, WrittenLists written = {});

// Appends one record's inventory entry to a list's text: "[" before the first, "," before the others;
// finish_inventory_list closes it ("[]" for none).
void append_driver_entry(std::string& list, const Json& driver);
void append_software_entry(std::string& list, const Json& software);
void finish_inventory_list(std::string& list);

// What a check's status word of the engine's sections means: "Passed", "Enabled", "Connected" are ok;
// "Error", "Failed", "Disabled" errors; "Not checked: ..." and "Skipped: ..." not checked; any other
// word ("Warning", "Unknown", "Not Found") is worth a look.
probe::CheckOutcome engine_outcome(std::string_view status);

// The history's scan type of an engine run ("Full System Scan", ...).
std::string engine_document_title(std::string_view scan_type);

}  // namespace pexlo::engine
