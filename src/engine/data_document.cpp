/*
 * Builds the scan document from the collected sections, as a structure or directly as JSON text.
 * One internal function assembles it in both cases: scalars become values, lists become inventory
 * records, status rows become checks with an outcome, and advice is copied in order of severity.
 * For the text form the driver and software lists, which can run to tens of thousands of records,
 * are left out of the structure and spliced in as ready text. The two paths read the same record
 * keys and have to treat placeholders alike, or the structure and the text of one scan would
 * differ.
 */
#include "engine/data_document.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/collectors/inventory_lists.h"
#include "probe/capabilities.h"
#include "probe/text.h"

namespace pexlo::engine {

using namespace probe;

namespace data_document_parts {

// The sections whose scalars are values, in the report's order.
constexpr std::array<std::string_view, 4> VALUE_SECTIONS = {"system", "performance", "network", "hardware"};

// The security rows in the order of the report's table, with their titles there.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> SECURITY_ROWS = {{
    {"antivirus", "Antivirus"},
    {"firewall", "Firewall"},
    {"uac", "UAC"},
    {"updates", "Updates"},
    {"auto_update", "Automatic System Update"},
    {"internet_settings", "Internet Settings"},
    {"security_center", "Security Center"},
}};

// These rows appear twice in the document: as checks through this table, and field by field as
// values, because the whole network section is flattened too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> NETWORK_ROWS = {{
    {"wifi_status", "Wi-Fi status"},
    {"internet_connectivity", "Internet connectivity"},
    {"dns_settings", "DNS resolution"},
}};

// "Info": a measurement reported for information only, no verdict either way.
constexpr std::array<std::string_view, 15> OK_WORDS = {"passed",    "ok",        "enabled",   "on",
                                                       "connected", "up to date", "active",   "running",
                                                       "healthy",   "normal",    "good",      "excellent",
                                                       "configured", "working",  "info"};
// A status matches one of these as a whole or when a colon follows the word. "Error: timeout" is
// therefore an error, while "offline" does not match "off" and ends as a warning.
constexpr std::array<std::string_view, 7> ERROR_WORDS = {"error",    "failed", "critical", "unhealthy",
                                                         "disabled", "off",    "scan error"};

// Scalars of a record as values, nested records and lists by their path ("wifi_status.adapters[0].name").
void flatten(std::vector<DocumentValue>& out, const std::string& section, const std::string& path, const Json& value) {
    // An empty object or list adds nothing to the output. Other content, null included, is handed
    // to collected_value.
    if (value.is_object()) {
        for (const auto& [key, element] : value.items())
            flatten(out, section, path.empty() ? key : path + "." + key, element);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) flatten(out, section, fmt::format("{}[{}]", path, i), value[i]);
    } else {
        out.push_back(collected_value(section, path, value));
    }
}

// The pointer leads into record, so it is valid while that object lives unchanged. A missing key
// and a record that is no object both give nullptr, which lets callers pass unchecked data; a key
// holding null gives a pointer to that null.
const Json* field(const Json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

std::string text_field(const Json& record, std::string_view key) {
    const Json* value = field(record, key);
    // A number, null or nested value reads as an empty text here, whereas record_text leaves the
    // decision to optional_text.
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

OptionalText record_text(const Json& record, std::string_view key) {
    const Json* value = field(record, key);
    return value ? optional_text(*value) : std::nullopt;
}

const Json& list_of(const Json& data, std::string_view key) {
    // Static, so the function can return a reference when the list is missing and callers can loop
    // without a test.
    static const Json EMPTY = Json::array();
    const Json* list = field(data, key);
    return list && list->is_array() ? *list : EMPTY;
}

// The reason of a "Not checked: reason" / "Skipped: reason" status, or the details beside it.
std::string not_checked_reason(std::string_view status, std::string_view details) {
    // The status takes precedence over the details: "Skipped: no battery" gives "no battery". A
    // bare "Skipped", or one with nothing after the colon, falls through to the details.
    if (const auto colon = status.find(':'); colon != std::string_view::npos) {
        const auto reason = trim(status.substr(colon + 1));
        if (!reason.empty()) return reason;
    }
    auto reason = trim(details);
    // "Skipped: {why}" in the details says the same twice.
    for (const std::string_view prefix : {"Skipped:", "Not checked:"}) {
        // The comparison ignores case, but the reason keeps its own: "NOT CHECKED: No sensor"
        // gives "No sensor". trim has built its new text before the assignment replaces the one
        // being viewed.
        if (lower(reason).starts_with(lower(prefix))) reason = trim(std::string_view(reason).substr(prefix.size()));
    }
    if (!reason.empty() && reason != "N/A") return reason;
    return "the probe did not run";
}

DocumentCheck status_check(std::string id, std::string title, std::string_view status, std::string_view details,
                           std::vector<std::string> texts) {
    // The outcome depends on the status alone; details and texts do not change it.
    DocumentCheck check{std::move(id), std::move(title), engine_outcome(status), std::nullopt, {}};
    if (!trim_view(status).empty()) check.texts.push_back(std::string(status));
    // The texts are the caller's copies, so moving from them leaves the string behind details
    // intact for the reason below.
    for (auto& text : texts)
        if (!trim_view(text).empty() && text != "N/A") check.texts.push_back(std::move(text));
    // Other outcomes carry no reason. This one gets a text in each case, because
    // not_checked_reason ends in a fixed phrase when neither status nor details explain anything.
    if (check.outcome == CheckOutcome::NotChecked) check.reason = not_checked_reason(status, details);
    return check;
}

std::vector<DocumentCheck> checks_of(const ScanData& data) {
    std::vector<DocumentCheck> checks;
    // value returns a copy, and binding it to a reference keeps it alive until the function ends,
    // so the pointers field returns into it stay valid.
    const Json& security = data.value("security", Json::object());
    for (const auto& [key, title] : SECURITY_ROWS) {
        const Json* row = field(security, key);
        // A row that was not collected gives no check at all, which differs from a check with the
        // outcome NotChecked.
        if (!row || !row->is_object()) continue;
        const auto details = text_field(*row, "details");
        checks.push_back(status_check(std::string(key), std::string(title), text_field(*row, "status"), details, {details}));
    }
    const Json& network = data.value("network", Json::object());
    for (const auto& [key, title] : NETWORK_ROWS) {
        const Json* row = field(network, key);
        // A network row without a status field carries no verdict and is left out. A security row
        // without one still becomes a check, and its empty status makes it NotChecked.
        if (!row || !row->is_object() || !field(*row, "status")) continue;
        const auto details = text_field(*row, "details");
        checks.push_back(status_check(std::string(key), std::string(title), text_field(*row, "status"), details, {details}));
    }
    const Json& diagnostics = data.value("hardware_diagnostics", Json::object());
    if (diagnostics.is_object()) {
        for (const auto& [name, row] : diagnostics.items()) {
            const auto details = text_field(row, "details");
            auto temperature = text_field(row, "temperature");
            // "N/A" has to stay bare, because status_check drops exactly that text; with the
            // prefix in front, "Temperature: N/A" would get through its filter.
            if (!temperature.empty() && temperature != "N/A") temperature = "Temperature: " + temperature;
            // The diagnostic's name serves as the title, and the id is derived from it. A row that
            // is not an object reads as empty texts and becomes NotChecked.
            checks.push_back(status_check(check_id(name), name, text_field(row, "result"), details,
                                          {details, std::move(temperature)}));
        }
    }
    return checks;
}

// These are the keys of the advice section, and their order here is the order of the advice in the
// document.
constexpr std::array<std::string_view, 5> SEVERITIES = {"critical", "recommended", "optional", "informative", "okay"};

std::vector<DocumentAdvice> advice_of(const ScanData& data) {
    std::vector<DocumentAdvice> advice;
    const Json& set = data.value("advice", Json::object());
    for (const auto severity : SEVERITIES) {
        for (const auto& item : list_of(set, severity)) {
            auto title = text_field(item, "title");
            // Advice without a title is dropped, while a missing description is kept as an empty
            // text.
            if (title.empty()) continue;
            advice.push_back({std::move(title), text_field(item, "desc"), std::string(severity)});
        }
    }
    return advice;
}

// "953 GB" (GiB, as the hardware section writes sizes) in bytes.
std::optional<std::uint64_t> gib_text_bytes(const Json& size) {
    // collected_value is used here to split the text into number and unit; section and path stay
    // empty because those two parts are what is read from the result.
    const auto v = collected_value("", "", size);
    if (!v.value.is_number() || v.unit != "GB" || v.value.get<double>() < 0) return std::nullopt;
    // The factor is 1024 to the third power: 953 GB becomes 1023275958272 bytes.
    return static_cast<std::uint64_t>(std::llround(v.value.get<double>() * 1073741824.0));
}

// "41.3% Full" as the used share in percent.
std::optional<double> used_percent(const Json& usage) {
    if (!usage.is_string()) return std::nullopt;
    const auto text = usage.get<std::string>();
    const auto percent = text.find("% Full");
    if (percent == std::string::npos) return std::nullopt;
    // The cut keeps the percent sign and drops " Full", so "41.3% Full" is read as "41.3%". A text
    // without "% Full" has already returned nullopt.
    const auto v = collected_value("", "", text.substr(0, percent + 1));
    if (!v.value.is_number()) return std::nullopt;
    return v.value.get<double>();
}

// The storage health row of the hardware diagnostics by the disk's name; a single disk's row is
// "Storage Health" and belongs to the only disk listed. Its details read
// "{model} ({media}, {bus} bus): HealthStatus={word}, OperationalStatus=...".
struct DiskHealth {
    // Both stay empty when the disk has no row or its row was not checked.
    OptionalText model, health;
};
DiskHealth disk_health(const Json& diagnostics, const std::string& device, std::size_t disk_count) {
    if (!diagnostics.is_object()) return {};
    const Json* row = field(diagnostics, "Storage Health - " + device);
    if (!row && disk_count == 1) row = field(diagnostics, "Storage Health");
    if (!row) return {};
    const auto result = text_field(*row, "result");
    // The result of such a row is a reason, not a state, and must not end up as the disk's health.
    if (engine_outcome(result) == CheckOutcome::NotChecked) return {};
    const auto details = text_field(*row, "details");
    DiskHealth out;
    // The model is what stands before the first " (". Without that mark it stays empty, and the
    // health is still looked for.
    if (const auto open = details.find(" ("); open != std::string::npos) out.model = optional_text(Json(details.substr(0, open)));
    if (const auto at = details.find("HealthStatus="); at != std::string::npos) {
        // 13 is the length of "HealthStatus=". From "HealthStatus=Healthy, OperationalStatus=OK"
        // this leaves "Healthy"; without a comma the whole rest is taken.
        const auto rest = details.substr(at + 13);
        out.health = optional_text(Json(trim(rest.substr(0, rest.find(',')))));
    } else {
        // Details without the marker leave the row's own result as the best statement of health.
        out.health = optional_text(Json(result));
    }
    return out;
}

// "45.0 Wh" / "45000 mWh" in mWh.
std::optional<double> capacity_mwh(const Json& text) {
    // A number with another unit, or with none, gives nullopt, since it could not be converted
    // reliably.
    const auto v = collected_value("", "", text);
    if (!v.value.is_number()) return std::nullopt;
    if (v.unit == "Wh") return v.value.get<double>() * 1000.0;
    if (v.unit == "mWh") return v.value.get<double>();
    return std::nullopt;
}

std::optional<InventoryBattery> battery_of(const Json& hardware) {
    const Json* design = field(hardware, "battery_design_capacity");
    const Json* full = field(hardware, "battery_full_charge_capacity");
    InventoryBattery battery;
    if (design) battery.design_capacity_mwh = capacity_mwh(*design);
    if (full) battery.full_capacity_mwh = capacity_mwh(*full);
    // Wear is calculated when both capacities are known, and the test for a positive design
    // capacity prevents a division by zero.
    if (battery.design_capacity_mwh && battery.full_capacity_mwh && *battery.design_capacity_mwh > 0) {
        // 41000 of 48000 mWh leave 85.42 percent, so the wear is 14.58 percent, and rounding to
        // one decimal gives 14.6.
        const double wear = 100.0 * (1.0 - *battery.full_capacity_mwh / *battery.design_capacity_mwh);
        battery.wear_percent = std::round(wear * 10.0) / 10.0;
    } else if (const Json* health = field(hardware, "battery_health")) {
        const auto v = collected_value("", "", *health);
        // battery_health states the share that is left, so "92%" becomes a wear of 8.0. It serves
        // when the two capacities cannot be compared.
        if (v.value.is_number() && v.unit == "%") battery.wear_percent = std::round((100.0 - v.value.get<double>()) * 10.0) / 10.0;
    }
    // One known figure is enough for a battery entry. With none the machine is reported without a
    // battery instead of with an empty record.
    if (!battery.design_capacity_mwh && !battery.full_capacity_mwh && !battery.wear_percent) return std::nullopt;
    return battery;
}

// A null pointer means that no selection was made, and then each component counts as run. An empty
// list, in contrast, means that none did.
bool ran(const std::vector<std::string>* components, std::string_view key) {
    return components == nullptr || std::find(components->begin(), components->end(), key) != components->end();
}

// The collected list of a component, nullptr when it did not run or the list is missing.
const Json* collected_list(const ScanData& data, const std::vector<std::string>* components, std::string_view key) {
    const Json* list = field(data, key);
    // An empty array is returned as a list: a component that ran and found nothing must stay
    // distinct from one that did not run.
    return list && list->is_array() && ran(components, key) ? list : nullptr;
}

// Tells inventory_of whether to convert drivers and software into records. Left spares that work
// when append_engine_document writes both as text.
enum class LargeLists { Included, Left };

DocumentInventory inventory_of(const ScanData& data, const std::vector<std::string>* components, LargeLists large) {
    DocumentInventory inventory;
    if (large == LargeLists::Left) {
        // written by write_engine_document itself
    } else if (const Json* drivers = collected_list(data, components, "drivers")) {
        std::vector<InventoryDriver> list;
        list.reserve(drivers->size());
        for (const auto& d : *drivers)
            list.push_back({record_text(d, "name"), record_text(d, "driver_version"), record_text(d, "manufacturer")});
        inventory.drivers = std::move(list);
    }
    if (large == LargeLists::Left) {
        // written by write_engine_document itself
    } else if (const Json* software = collected_list(data, components, "software")) {
        std::vector<InventorySoftware> list;
        list.reserve(software->size());
        for (const auto& s : *software)
            list.push_back({record_text(s, "name"), record_text(s, "version"), record_text(s, "publisher")});
        inventory.software = std::move(list);
    }
    // Collected by a full scan for the document alone; an entry's fields are texts or null already.
    if (const Json* lists = field(data, INVENTORY_LISTS_KEY); lists && lists->is_object()) {
        // The lists in this block do not depend on components; each is taken when it is present as
        // an array, and otherwise its inventory field stays untouched.
        if (const Json* startup = field(*lists, "startup_programs"); startup && startup->is_array()) {
            std::vector<InventoryStartupProgram> list;
            for (const auto& s : *startup)
                list.push_back({record_text(s, "name"), record_text(s, "command"), record_text(s, "location")});
            inventory.startup_programs = std::move(list);
        }
        if (const Json* problems = field(*lists, "problem_devices"); problems && problems->is_array()) {
            std::vector<InventoryProblemDevice> list;
            for (const auto& d : *problems)
                list.push_back({record_text(d, "name"), record_text(d, "id"), record_text(d, "problem")});
            inventory.problem_devices = std::move(list);
        }
        if (const Json* devices = field(*lists, "devices"); devices && devices->is_array()) {
            std::vector<InventoryDevice> list;
            for (const auto& d : *devices)
                list.push_back({record_text(d, "name"), record_text(d, "id"), record_text(d, "class"),
                                record_text(d, "status")});
            inventory.devices = std::move(list);
        }
        if (const Json* events = field(*lists, "critical_events"); events && events->is_array()) {
            std::vector<InventoryCriticalEvent> list;
            for (const auto& e : *events) {
                // The id is taken when it is an integer. A text or a missing id leaves the field
                // empty, where get on a text would throw.
                const Json* id = field(e, "event_id");
                list.push_back({record_text(e, "time"), record_text(e, "source"),
                                id && id->is_number_integer() ? std::optional<long long>(id->get<long long>())
                                                              : std::nullopt,
                                record_text(e, "message")});
            }
            inventory.critical_events = std::move(list);
        }
    }
    const Json& hardware = data.value("hardware", Json::object());
    // With a selection that lacks hardware, disks and battery stay unset even if data holds a
    // hardware section.
    if (!ran(components, "hardware")) return inventory;
    if (const Json* disks = field(hardware, "disks"); disks && disks->is_array()) {
        const Json& diagnostics = data.value("hardware_diagnostics", Json::object());
        std::vector<InventoryDisk> list;
        for (const auto& d : *disks) {
            if (!d.is_object()) continue;
            // The number of listed disks goes along because the unnamed health row may be assigned
            // only when there is a single disk.
            auto health = disk_health(diagnostics, text_field(d, "device"), disks->size());
            InventoryDisk disk{record_text(d, "device"), std::move(health.model),
                               std::move(health.health), std::nullopt, std::nullopt};
            const Json* size = field(d, "size");
            const Json* usage = field(d, "usage");
            disk.size_bytes = size ? gib_text_bytes(*size) : std::nullopt;
            // The free space needs both figures: 1023275958272 bytes at 41.3 percent used leave
            // 58.7 percent, about 600.7 billion bytes. The max keeps a share above 100 from giving
            // a negative number, which must not reach the unsigned cast.
            if (const auto used = usage ? used_percent(*usage) : std::nullopt; used && disk.size_bytes) {
                disk.free_bytes = static_cast<std::uint64_t>(
                    std::llround(static_cast<double>(*disk.size_bytes) * std::max(0.0, 100.0 - *used) / 100.0));
            }
            list.push_back(std::move(disk));
        }
        inventory.disks = std::move(list);
    }
    if (hardware.is_object() && !hardware.empty()) inventory.battery = battery_of(hardware);
    return inventory;
}

DocumentMachine machine_of(const ScanData& data) {
    const Json& system = data.value("system", Json::object());
    DocumentMachine machine;
    machine.system = IS_WINDOWS() ? "windows" : "linux";
    const auto text = [&system](std::string_view key) {
        const Json* value = field(system, key);
        return value ? optional_text(*value) : std::nullopt;
    };
    machine.computer_name = text("computer_name");
    machine.manufacturer = text("manufacturer");
    machine.model = text("model");
    machine.serial_number = text("serial_number");
    machine.operating_system = text("os_version");
    return machine;
}

}  // namespace data_document_parts

using namespace data_document_parts;

CheckOutcome engine_outcome(std::string_view status) {
    const auto word = lower(trim_view(status));
    // Matched by its beginning because a reason may follow. Without this test "Skipped: no
    // battery" would fall through to Warning.
    if (word.starts_with("not checked") || word.starts_with("skipped")) return CheckOutcome::NotChecked;
    // These words must be the whole status: "Enabled" is Ok, but "Enabled (partly)" matches
    // nothing and ends as Warning.
    for (const auto ok : OK_WORDS)
        if (word == ok) return CheckOutcome::Ok;
    for (const auto error : ERROR_WORDS)
        if (word == error || word.starts_with(std::string(error) + ":")) return CheckOutcome::Error;
    // An empty or placeholder status means the row never got an answer.
    if (word.empty() || word == "n/a") return CheckOutcome::NotChecked;
    // Unknown wording becomes a warning, so a new or unexpected status is not counted as passed.
    return CheckOutcome::Warning;
}

std::string engine_document_title(std::string_view scan_type) {
    if (scan_type == "full") return "Full System Scan";
    if (scan_type == "scenario") return "Scenario Scan";
    return "Custom Scan";
}

namespace data_document_parts {

// A field of a record by a plain comparison of the keys: a lookup through the library builds a key
// string each time, which shows with tens of thousands of records.
const Json* record_field(const Json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    // get_ref gives the underlying map without copying it. The walk is linear, which suits records
    // with a handful of fields.
    for (const auto& [name, value] : record.get_ref<const Json::object_t&>()) {
        if (name == key) return &value;
    }
    return nullptr;
}

// The collectors' placeholder: N/A or nothing but blanks. Most texts start and end with a letter, so
// they are told apart without trimming.
bool is_placeholder(std::string_view text) {
    // Has to come first, because front and back need at least one character.
    if (text.empty()) return true;
    // With no blank at either end trimming would change nothing, so a direct comparison is enough.
    // A text such as " N/A " goes on to the trimmed comparison and counts as a placeholder too.
    if (!is_space(text.front()) && !is_space(text.back())) return text == "N/A";
    const auto trimmed = trim_view(text);
    return trimmed.empty() || trimmed == "N/A";
}

// A record's field as optional_text would read it, written straight to the text.
void append_text_field(std::string& out, const Json& record, std::string_view key) {
    const Json* value = record_field(record, key);
    if (value == nullptr) {
        out += "null";
    } else if (value->is_string()) {
        // Read by reference, so a long list is written without a copy of each text.
        const auto& text = value->get_ref<const std::string&>();
        if (is_placeholder(text)) {
            out += "null";
        } else {
            append_json_string(out, text);
        }
    } else if (value->is_number() || value->is_boolean()) {
        // Numbers and booleans are written as quoted text, so 7 becomes "7". A field of these
        // lists is thus either a text or null.
        append_json_string(out, value->dump());
    } else {
        // Null, objects and lists have no text form here.
        out += "null";
    }
}

// Each pair is the document's field name and the key in the collected record. The keys must stay
// in step with those inventory_of reads for InventoryDriver, and the ones below with
// InventorySoftware.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> DRIVER_FIELDS = {
    {{"name", "name"}, {"version", "driver_version"}, {"provider", "manufacturer"}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> SOFTWARE_FIELDS = {
    {{"name", "name"}, {"version", "version"}, {"publisher", "publisher"}}};

// One record as the inventory writes it: the document's field names for the record's keys.
void append_entry(std::string& list, const Json& record, const std::array<std::pair<std::string_view, std::string_view>, 3>& fields) {
    // An empty string means that no entry has been written, so the first call opens the array and
    // later ones add a comma. The caller must therefore start with an empty string, put nothing
    // else into it and close it with finish_inventory_list.
    list += list.empty() ? "[\n{" : ",\n{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) list += ',';
        // The field names come from the constant tables above and contain nothing that needs
        // escaping.
        list += '"';
        list += fields[i].first;
        list += "\":";
        append_text_field(list, record, fields[i].second);
    }
    list += '}';
}

std::string written_list(const Json& records, const std::array<std::pair<std::string_view, std::string_view>, 3>& fields) {
    std::string list;
    // An estimate of 96 bytes per record that saves reallocations; longer entries still fit, since
    // the string grows when needed.
    list.reserve(96 * records.size() + 2);
    for (const auto& record : records) append_entry(list, record, fields);
    finish_inventory_list(list);
    return list;
}

ScanDocument make_document(const ScanData& data, std::string_view scan_type, std::string_view title,
                           const std::vector<std::string>* components, LargeLists large) {
    ScanDocument document;
    document.kind = scan_type == "full"       ? DocumentKind::FullScan
                    : scan_type == "scenario" ? DocumentKind::Scenario
                                              : DocumentKind::Component;
    document.created = utc_timestamp_now();
    document.title = title.empty() ? engine_document_title(scan_type) : std::string(title);
    document.machine = machine_of(data);
    // Sections are flattened whenever data holds them as objects; components has no say here,
    // unlike for the process count and the inventory.
    for (const auto section : VALUE_SECTIONS) {
        const Json* content = field(data, section);
        if (content && content->is_object()) flatten(document.values, std::string(section), "", *content);
    }
    // Processes change from one moment to the next: their number is the value, the list stays in the report.
    if (const Json* processes = field(data, "processes"); processes && processes->is_array() && ran(components, "processes")) {
        document.values.push_back({"processes", "count", static_cast<long long>(processes->size()), std::nullopt});
    }
    document.inventory = inventory_of(data, components, large);
    document.checks = checks_of(data);
    // Runs once the checks are complete, because their ids come from fixed keys and from
    // diagnostic names, which are chosen independently of each other.
    make_check_ids_unique(document.checks);
    document.advice = advice_of(data);
    return document;
}

}  // namespace data_document_parts

ScanDocument engine_document(const ScanData& data, std::string_view scan_type, std::string_view title,
                             const std::vector<std::string>* components) {
    return make_document(data, scan_type, title, components, LargeLists::Included);
}

// For a caller that builds the list itself and passes it in through WrittenLists. It shares its
// field table with written_list, so both ways give the same text.
void append_driver_entry(std::string& list, const Json& driver) {
    append_entry(list, driver, DRIVER_FIELDS);
}

void append_software_entry(std::string& list, const Json& software) {
    append_entry(list, software, SOFTWARE_FIELDS);
}

void finish_inventory_list(std::string& list) {
    // An empty string had no entry and becomes "[]"; otherwise this closes the bracket the first
    // entry opened. Call it once, after the last entry, since a second call would add another
    // bracket.
    list += list.empty() ? "[]" : "]";
}

std::string write_engine_document(const ScanData& data, std::string_view scan_type, std::string_view title,
                                  const std::vector<std::string>* components, WrittenLists written) {
    std::string out;
    append_engine_document(out, data, scan_type, title, components, written);
    return out;
}

void append_engine_document(std::string& out, const ScanData& data, std::string_view scan_type, std::string_view title,
                            const std::vector<std::string>* components, WrittenLists written) {
    // Leaving the two lists out here avoids building a record and a Json object for each driver
    // and program.
    const Json document = to_json(make_document(data, scan_type, title, components, LargeLists::Left));
    const Json* drivers = collected_list(data, components, "drivers");
    const Json* software = collected_list(data, components, "software");
    std::string own_drivers, own_software;
    // A list the caller has not prepared is written now. written holds just a pointer, so the
    // string lives at function level and outlasts the loop below. The struct was passed by value,
    // so the caller's copy does not change.
    if (drivers && !written.drivers) written.drivers = &(own_drivers = written_list(*drivers, DRIVER_FIELDS));
    if (software && !written.software) written.software = &(own_software = written_list(*software, SOFTWARE_FIELDS));

    // reserve takes the total capacity, so the text already in out is counted in. A pointer in
    // written may still be null when its component did not run, which is why its size is read
    // under the same condition that filled it.
    out.reserve(out.size() + 4096 + (drivers ? written.drivers->size() : 0) + (software ? written.software->size() : 0));
    out += '{';
    bool first = true;
    for (const auto& [key, value] : document.items()) {
        out += first ? "\n" : ",\n";
        first = false;
        append_json_string(out, key);
        out += ':';
        // Other members are written whole. The inventory object is opened up instead, so that the
        // prepared texts can take the place of its two large lists.
        if (key != "inventory" || !value.is_object()) {
            append_json_value(out, value);
            continue;
        }
        out += '{';
        bool first_list = true;
        for (const auto& [list, content] : value.items()) {
            if (!first_list) out += ',';
            first_list = false;
            append_json_string(out, list);
            out += ':';
            // The ready text goes in where to_json placed the key, so the splice relies on both
            // keys being present although their lists were left out. The second condition ignores
            // a prepared text when the component did not run.
            if (list == "drivers" && drivers) {
                out += *written.drivers;
            } else if (list == "software" && software) {
                out += *written.software;
            } else {
                append_json_value(out, content);
            }
        }
        out += '}';
    }
    out += "\n}\n";
}

}  // namespace pexlo::engine
