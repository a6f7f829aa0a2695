// The scan data document: one JSON document per full scan, component check or scenario, in the shape of
// docs/scan-data.schema.json. Other programs read it, and two documents of one machine are compared, so
// the shape changes only together with the schema and its version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "probe/json.h"

namespace pexlo::probe {

// Raised whenever a field is added, removed or changes its meaning.
inline constexpr int SCAN_DOCUMENT_VERSION = 1;

enum class DocumentKind { FullScan, Component, Scenario };
// ok / warning / error / not_checked: a check that could not run is neither healthy nor a fault.
enum class CheckOutcome { Ok, Warning, Error, NotChecked };

// Absent values are null in the document, never a placeholder text.
using OptionalText = std::optional<std::string>;

struct DocumentMachine {
    std::string system = "linux";  // "windows" or "linux"
    OptionalText computer_name;
    OptionalText manufacturer;
    OptionalText model;
    OptionalText serial_number;
    OptionalText operating_system;
};

// One collected value. `value` is null, a text, a number or a boolean: a text stays a text, and a
// measurement keeps its number with the unit beside it.
struct DocumentValue {
    std::string section;
    std::string name;
    Json value;
    OptionalText unit;
};

struct InventoryDevice {
    OptionalText name, id, device_class, status;
};
struct InventoryDriver {
    OptionalText name, version, provider;
};
struct InventorySoftware {
    OptionalText name, version, publisher;
};
struct InventoryStartupProgram {
    OptionalText name, command, location;
};
struct InventoryProblemDevice {
    OptionalText name, id, problem;
};
struct InventoryDisk {
    OptionalText name, model, health;
    std::optional<std::uint64_t> size_bytes, free_bytes;
};
struct InventoryBattery {
    std::optional<double> design_capacity_mwh, full_capacity_mwh, wear_percent;
};
struct InventoryCriticalEvent {
    OptionalText time, source;
    std::optional<long long> event_id;
    OptionalText message;
};

// The lists two scans of one machine are compared by. A list that was not collected is nullopt (null in
// the document), which is not the same as an empty list.
struct DocumentInventory {
    std::optional<std::vector<InventoryDevice>> devices;
    std::optional<std::vector<InventoryDriver>> drivers;
    std::optional<std::vector<InventorySoftware>> software;
    std::optional<std::vector<InventoryStartupProgram>> startup_programs;
    std::optional<std::vector<InventoryProblemDevice>> problem_devices;
    std::optional<std::vector<InventoryDisk>> disks;
    std::optional<InventoryBattery> battery;
    std::optional<std::vector<InventoryCriticalEvent>> critical_events;
};

struct DocumentCheck {
    std::string id;  // stable snake_case, so the checks of two scans can be matched
    std::string title;
    CheckOutcome outcome = CheckOutcome::NotChecked;
    OptionalText reason;  // why it was not checked; null otherwise
    std::vector<std::string> texts;
};

struct DocumentAdvice {
    std::string title;
    std::string text;
    std::string severity;  // critical, recommended, optional, informative, okay
};

struct ScanDocument {
    DocumentKind kind = DocumentKind::FullScan;
    std::string product_version;
    std::string created;  // UTC, "2027-01-02T03:04:05Z"
    std::string title;
    DocumentMachine machine;
    std::vector<DocumentValue> values;
    std::optional<DocumentInventory> inventory;
    std::vector<DocumentCheck> checks;
    std::vector<DocumentAdvice> advice;
};

std::string_view kind_name(DocumentKind kind);
std::optional<DocumentKind> kind_from_name(std::string_view name);
std::string_view outcome_name(CheckOutcome outcome);
std::optional<CheckOutcome> outcome_from_name(std::string_view name);

// A stable identifier of a title: lower-case ASCII letters and digits, runs of anything else one "_"
// ("Wi-Fi signal" -> "wi_fi_signal"); "check" for a title without letters or digits.
std::string check_id(std::string_view title);

// Makes the ids of a document's checks unique: a repeated id gets "_2", "_3", ... in the order of the
// checks, so that matching two documents stays one to one.
void make_check_ids_unique(std::vector<DocumentCheck>& checks);

// Now on the UTC clock, as "created" writes it.
std::string utc_timestamp_now();

// The collectors' placeholder for a missing value ("N/A", or an empty text) as null, any other text as it
// is ("Unknown" stays: it can be what a device reports).
Json text_or_null(std::string_view text);
OptionalText optional_text(const Json& value);

// A value from a collected text: "12.5%" -> 12.5 with "%", "16 GB" -> 16 with "GB" for the units the
// collectors write; any other text stays text, "N/A" and "" become null; numbers and booleans stay.
DocumentValue collected_value(std::string section, std::string name, const Json& collected);

Json to_json(const ScanDocument& document);
// The document as written to its file: indented, ending in a line feed, and script-safe (see below), so
// the same text serves the file and the report's script element.
std::string write_scan_document(const ScanDocument& document);

// A text as a JSON string, quotes included, script-safe: what the document writers use for large lists.
// Bytes that are no UTF-8 are written as U+FFFD.
void append_json_string(std::string& out, std::string_view text);
// A JSON value as compact script-safe text (texts through append_json_string).
void append_json_value(std::string& out, const Json& value);

// The document's text made safe inside <script type="application/json">: "<", ">" and "&" and the two
// line separators JavaScript treats as line ends are written as \u escapes, which JSON reads back as the
// same characters, so no value can end the script element or open a comment there.
std::string script_safe_json(std::string_view json_text);
void append_script_safe_json(std::string& out, std::string_view json_text);

// Reads a document written by any version: fields that are missing or of another type read as absent
// (null lists, empty texts), so a comparison can say what it cannot compare. nullopt, with the reason in
// `error`, only when it is no scan document at all (no object, no known kind).
std::optional<ScanDocument> read_scan_document(const Json& document, std::string* error = nullptr);

}  // namespace pexlo::probe
