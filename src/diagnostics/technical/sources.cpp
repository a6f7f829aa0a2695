/*
 * Collects text for a diagnostics report from WMI, child processes, the registry and the
 * system-metrics facility, all reached through platform::host(). A caller passes group() a body
 * that adds lines to a Details object; what the sources return is formatted by helpers such as
 * wmi_value and add_records. Trouble travels as exceptions: NotRun stands for a check that could
 * not be carried out, other types for an error, and the group turns either into one line. Source
 * calls therefore belong inside a group body. Details::text() finally joins the collected entries.
 */
#include "diagnostics/technical/sources.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "diagnostics/technical/technical.h"
#include "probe/runners.h"
#include "probe/text.h"

namespace pexlo::technical {

// Call it only from inside a catch block: it reads std::current_exception(), which is null when no
// exception is being handled.
std::string failure_text() {
    return probe::describe_failure(std::current_exception(), {"unknown failure", true});
}

namespace {

// Common path of powershell, command, shell_command and netsh. A process that ran to its end is a
// result whatever its exit code, so callers who care must check exit_code; a timeout or failed
// start throws NotRun. A request without arguments is named "the command shell" in those messages.
CommandOutput run_request(platform::ProcessRequest request, std::chrono::seconds timeout,
                          platform::Decoding decoding) {
    request.timeout = timeout;
    request.decoding = decoding;
    request.errors = platform::DecodeErrors::Replace;
    const std::string program = request.argv.empty() ? std::string("the command shell") : request.argv.front();
    auto result = platform::host().run(request);
    switch (result.status) {
        case platform::ProcessStatus::Exited:
            return {result.exit_code, std::move(result.out)};
        case platform::ProcessStatus::TimedOut:
            throw NotRun(fmt::format("'{}' timed out after {} seconds", program, timeout.count()));
        default:
            throw NotRun(result.error_text.empty() ? "could not start " + program : result.error_text);
    }
}

// "WMI Error: " -> "WMI: Not checked: {reason}".
std::string not_run_line(std::string_view error_prefix, std::string_view reason) {
    // Takes off the outer blanks, then the colon, then the word, in that order, since each hides
    // the next. "SMART status: " has no such word and becomes "SMART status: Not checked: ...".
    auto source = probe::trim_view(error_prefix);
    if (source.ends_with(':')) source.remove_suffix(1);
    for (const std::string_view word : {" Error", " error"}) {
        if (source.ends_with(word)) source.remove_suffix(word.size());
    }
    return fmt::format("{}: Not checked: {}", source, reason);
}

}  // namespace

// The output is stored as one entry even when it spans many lines. With neither output nor
// fallback nothing is added, so a heading may stand alone.
void Details::add_output(const std::string& output, std::string_view fallback) {
    if (!output.empty()) {
        lines_.push_back(output);
    } else if (!fallback.empty()) {
        lines_.emplace_back(fallback);
    }
}

// Line feeds go only between entries, so the text has none added at the end, and an empty list
// gives an empty string.
std::string Details::text() const {
    std::string joined;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines_[i];
    }
    return joined;
}

// The NotRun handler must come before catch (...), as C++ takes the first one that fits. It writes
// "WMI: Not checked: ..." while others keep the full "WMI Error: " prefix. Lines the body added
// before the exception stay.
void group(Details& details, std::string_view error_prefix, const std::function<void()>& body) {
    try {
        body();
    } catch (const NotRun& e) {
        details.add(not_run_line(error_prefix, wmi_error_text(e.what())));
    } catch (...) {
        details.add(std::string(error_prefix) + failure_text());
    }
}

// Differs from group() only in the last handler, where the text of ordinary exceptions is
// translated as well.
void wmi_reason_group(Details& details, std::string_view error_prefix, const std::function<void()>& body) {
    try {
        body();
    } catch (const NotRun& e) {
        details.add(not_run_line(error_prefix, wmi_error_text(e.what())));
    } catch (...) {
        details.add(std::string(error_prefix) + wmi_error_text(failure_text()));
    }
}

// Checks availability only; the object holds just the namespace name, which each query passes on.
// The message uses namespace_ because the parameter has already been moved from.
WmiConnection::WmiConnection(std::string wmi_namespace) : namespace_(std::move(wmi_namespace)) {
    if (!platform::host().wmi_available()) {
        throw NotRun("WMI is not available on this system (cannot connect to " + namespace_ + ")");
    }
}

// An error throws, so an empty vector means that the query worked and found nothing. Callers rely
// on that for their "No ... found" lines.
std::vector<Json> WmiConnection::query(const std::string& wql) const {
    auto result = platform::host().wmi_query(namespace_, wql);
    if (!result.ok()) throw NotRun(*result.error);
    std::vector<Json> records;
    records.reserve(result.instances.size());
    for (auto& instance : result.instances) records.emplace_back(std::move(instance));
    return records;
}

// Writes values in a fixed style: null is "None", true is "True", and an array is a bracketed list
// with its strings in quotes, so [1, "x"] gives (1, 'x'). A string outside an array has no quotes.
std::string wmi_value(const Json& value) {
    if (value.is_null()) return "None";
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Whole numbers below 1e15 keep one decimal, so the float 7.0 stays "7.0" and can be told
        // from the integer 7.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return fmt::format("{:.1f}", number);
        return fmt::format("{}", number);
    }
    if (value.is_array()) {
        std::string text = "(";
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) text += ", ";
            text += value[i].is_string() ? "'" + value[i].get<std::string>() + "'" : wmi_value(value[i]);
        }
        // A list of one keeps a trailing comma, ('a',), and an empty one prints as ().
        if (value.size() == 1) text += ',';
        return text + ")";
    }
    return value.dump();
}

std::string wmi_property(const Json& record, std::string_view name) {
    const auto it = record.find(std::string(name));
    return it == record.end() ? "None" : wmi_value(*it);
}

// Tests for a meaningful value, not just for the key: null, "", an empty list, false and 0 all
// count as absent, but the string "0" counts as present.
bool present(const Json& record, std::string_view name) {
    const auto it = record.find(std::string(name));
    if (it == record.end() || it->is_null()) return false;
    if (it->is_string()) return !it->get_ref<const std::string&>().empty();
    if (it->is_array() || it->is_object()) return !it->empty();
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return true;
}

// Joins without brackets or quotes: ["a", "b"] gives "a, b". An empty array gives an empty string,
// a missing property "None".
std::string joined_items(const Json& record, std::string_view name) {
    const auto it = record.find(std::string(name));
    if (it == record.end()) return "None";
    if (!it->is_array()) return wmi_value(*it);
    std::string text;
    for (std::size_t i = 0; i < it->size(); ++i) {
        if (i > 0) text += ", ";
        text += wmi_value((*it)[i]);
    }
    return text;
}

// Prints every field of every record, with "None" for a missing property, and a blank line after
// each record. An empty list adds nothing, so the caller must report that itself.
void add_records(Details& details, const std::vector<Json>& records, std::initializer_list<Field> fields) {
    for (const auto& record : records) {
        for (const Field& field : fields) {
            details.add(fmt::format("{}: {}{}", field.label ? field.label : field.name,
                                    wmi_property(record, field.name), field.suffix));
        }
        details.blank();
    }
}

bool name_contains(const Json& record, std::string_view property, std::initializer_list<std::string_view> words) {
    const auto it = record.find(std::string(property));
    if (it == record.end() || !it->is_string()) return false;
    const auto lowered = probe::lower(it->get<std::string>());
    for (const auto word : words) {
        if (lowered.find(word) != std::string::npos) return true;
    }
    return false;
}

// Empty unless the exit code is 0 and something other than blanks was printed, so a caller needs
// just one test.
std::optional<std::string> CommandOutput::trimmed_if_ok() const {
    if (exit_code != 0) return std::nullopt;
    auto trimmed = probe::trim(out);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

CommandOutput powershell(const std::string& command_text, std::chrono::seconds timeout) {
    return run_request(platform::ProcessRequest::args({"powershell", "-Command", command_text}), timeout,
                       platform::Decoding::SystemDefault);
}

CommandOutput command(std::vector<std::string> args, std::chrono::seconds timeout) {
    return run_request(platform::ProcessRequest::args(std::move(args)), timeout, platform::Decoding::SystemDefault);
}

CommandOutput shell_command(const std::string& line, std::chrono::seconds timeout) {
    return run_request(platform::ProcessRequest::shell(line), timeout, platform::Decoding::SystemDefault);
}

// Takes the words after the program name. The output is decoded as UTF-8, while the other runners
// use the system default.
CommandOutput netsh(std::vector<std::string> words) {
    words.insert(words.begin(), "netsh");
    return run_request(platform::ProcessRequest::args(std::move(words)), 10s, platform::Decoding::Utf8);
}

// Output of blanks alone counts as none and brings the fallback; other output is added untrimmed,
// which keeps its layout.
void add_command_output(Details& details, const CommandOutput& result, std::string_view fallback) {
    details.add_output(probe::trim(result.out).empty() ? std::string() : result.out, fallback);
}

void powershell_section(Details& details, std::string heading, const std::string& command_text,
                        std::chrono::seconds timeout, std::string_view fallback) {
    // The heading goes in before the command runs, so a timeout line appears under the section it
    // belongs to.
    details.add(std::move(heading));
    add_command_output(details, powershell(command_text, timeout), fallback);
}

// Throws runtime_error and not NotRun, so a group prints its full error prefix here and no "Not
// checked" line.
void require_registry() {
    if (platform::host().os() != platform::OsKind::Windows) {
        throw std::runtime_error("the registry is not available on this system");
    }
}

std::optional<std::vector<std::string>> registry_subkeys(const std::string& key) {
    require_registry();
    return platform::host().registry_subkeys(key);
}

std::optional<std::vector<std::string>> registry_value_names(const std::string& key) {
    require_registry();
    return platform::host().registry_value_names(key);
}

std::optional<platform::RegistryValue> registry_value(const std::string& key, const std::string& name) {
    require_registry();
    return platform::host().registry_value(key, name);
}

// Binary data becomes two-digit hex, so 1 and 171 give "01 ab"; the mask keeps a negative number
// to one byte. Plain strings are returned directly because dump() would put quotes round them.
std::string registry_data(const platform::RegistryValue& value) {
    const auto& data = value.data;
    switch (value.kind) {
        case platform::RegistryKind::Binary: {
            std::string text;
            for (const auto& byte : data) {
                if (!text.empty()) text += ' ';
                text += fmt::format("{:02x}", byte.is_number_integer() ? byte.get<int>() & 0xff : 0);
            }
            return text;
        }
        case platform::RegistryKind::MultiString: {
            std::string text;
            for (const auto& item : data) {
                if (!text.empty()) text += ", ";
                text += item.is_string() ? item.get<std::string>() : item.dump();
            }
            return text;
        }
        default:
            if (data.is_string()) return data.get<std::string>();
            if (data.is_null()) return "None";
            return data.dump();
    }
}

std::string key_error(const std::string& key) {
    return "the key " + key + " cannot be opened";
}

// Throws when the host has no facility, so call it inside a group. The reference belongs to the
// host.
platform::Metrics& metrics() {
    auto* facility = platform::host().metrics();
    if (facility == nullptr) throw std::runtime_error("the system-metrics facility is not available");
    return *facility;
}

std::string fixed(double value, int decimals) {
    return fmt::format("{:.{}f}", value, decimals);
}

std::string gigabytes(std::uint64_t bytes, int decimals) {
    return fixed(static_cast<double>(bytes) / 1073741824.0, decimals);
}

std::string megabytes(std::uint64_t bytes, int decimals) {
    return fixed(static_cast<double>(bytes) / 1048576.0, decimals);
}

// Drops the remaining seconds and does not turn hours into days: 90059 gives "25h 0m". Meant for
// values of zero or more.
std::string hours_minutes(std::int64_t seconds) {
    return fmt::format("{}h {}m", seconds / 3600, (seconds % 3600) / 60);
}

std::string family_name(const std::string& family) {
    if (family == "IPv4") return "AF_INET";
    if (family == "IPv6") return "AF_INET6";
    if (family == "MAC") return "AF_LINK";
    return {};
}

// The bit width comes from this program's pointer size, 8 bytes giving "64bit". An empty machine
// name is filled from the environment, and on other systems the executable format keeps its
// default.
PlatformValues platform_values() {
    auto& host = platform::host();
    const auto identity = host.platform_identity();
    PlatformValues values;
    values.system = identity.system;
    values.release = identity.release;
    values.version = identity.version;
    values.platform = identity.system + "-" + identity.release + "-" + identity.version;
    values.bits = std::to_string(sizeof(void*) * 8) + "bit";
    values.machine = identity.machine;
    if (values.machine.empty()) values.machine = host.env("PROCESSOR_ARCHITECTURE").value_or(std::string());
    values.processor = host.processor_name();
    values.node = host.network_name();
    switch (host.os()) {
        case platform::OsKind::Windows: values.executable_format = "WindowsPE"; break;
        case platform::OsKind::Linux: values.executable_format = "ELF"; break;
        default: break;
    }
    return values;
}

// The first match wins. The negative numbers are the same codes read as signed 32-bit values:
// 0x80041003 is -2147217405. Text that matches nothing comes back unchanged, so group() can pass
// every NotRun reason through, timeouts included.
std::string wmi_error_text(std::string_view error) {
    const auto has = [&](std::string_view part) { return error.find(part) != std::string_view::npos; };
    if (has("0x80041003") || has("Access is denied") || has("-2147217405"))
        return "requires administrator rights (run VORQUIL as administrator)";
    if (has("0x8004100c") || has("-2147217396")) return "not supported by this device's driver";
    if (has("0x80041010") || has("Invalid class")) return "not available on this system";
    return std::string(error);
}

}  // namespace pexlo::technical
