// The pieces every technical-details section is built from: the text being collected, failure groups,
// WMI connections and the printing of WMI values, commands, registry reads and metrics figures.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/metrics.h"
#include "probe/json.h"

namespace pexlo::technical {

using probe::Json;
using namespace std::chrono_literals;

// The collected lines; a line may hold line breaks of its own (a command's output added as one piece).
class Details {
  public:
    void add(std::string line) { lines_.push_back(std::move(line)); }
    void blank() { lines_.emplace_back(); }
    // Non-empty output as one piece, unchanged; empty output adds the fallback (nothing when empty).
    void add_output(const std::string& output, std::string_view fallback = {});
    std::string text() const;

  private:
    std::vector<std::string> lines_;
};

// A source that could not run: a command that timed out or could not be started, WMI that cannot be
// reached or refuses a query. Its group says "{source}: Not checked: {reason}" instead of an error.
class NotRun : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text of the exception being handled (call inside a catch block).
std::string failure_text();

// Runs one failure group: the first failure inside it adds prefix + the failure's text and ends it;
// a source that could not run adds "{prefix without its \"Error: \"}: Not checked: {reason}".
void group(Details& details, std::string_view error_prefix, const std::function<void()>& body);
// The same with the failure's text rewritten by wmi_error_text.
void wmi_reason_group(Details& details, std::string_view error_prefix, const std::function<void()>& body);

// A WMI connection of one group. Opening throws when WMI cannot be reached; a failing query throws with
// the failure's text.
class WmiConnection {
  public:
    explicit WmiConnection(std::string wmi_namespace = "root\\cimv2");
    std::vector<Json> query(const std::string& wql) const;
    std::vector<Json> instances(const std::string& wmi_class) const { return query("SELECT * FROM " + wmi_class); }

  private:
    std::string namespace_;
};

// A WMI value as the details print it: texts unchanged, numbers in decimal, null as None, booleans as
// True/False, arrays as ('a', 2) with a trailing comma after a single item.
std::string wmi_value(const Json& value);
// The property's value printed, None when absent.
std::string wmi_property(const Json& record, std::string_view name);
// Whether a property carries something: not absent, null, empty, false or zero.
bool present(const Json& record, std::string_view name);
// An array property's items joined by ", " (a scalar printed on its own).
std::string joined_items(const Json& record, std::string_view name);

// A property of a record and the label it is printed under.
struct Field {
    const char* name;
    const char* label = nullptr;  // the name when null
    const char* suffix = "";      // printed after the value ("%")
};
// One "{label}: {value}" line per field and an empty line, for each record.
void add_records(Details& details, const std::vector<Json>& records, std::initializer_list<Field> fields);

// Whether a record's property, lower-cased, contains one of the words.
bool name_contains(const Json& record, std::string_view property, std::initializer_list<std::string_view> words);

// A command's outcome; throws on a time-out or when the program cannot be started.
struct CommandOutput {
    int exit_code = 0;
    std::string out;
    // The output trimmed when the command exited with 0 and printed more than white space.
    std::optional<std::string> trimmed_if_ok() const;
};
// `powershell -Command {command}`, no console window, ANSI code page.
CommandOutput powershell(const std::string& command, std::chrono::seconds timeout);
// An argument vector (sc, reg), decoded like PowerShell output.
CommandOutput command(std::vector<std::string> args, std::chrono::seconds timeout);
// A command line through the command shell.
CommandOutput shell_command(const std::string& line, std::chrono::seconds timeout);
// netsh with the words given, UTF-8, 10 seconds.
CommandOutput netsh(std::vector<std::string> words);

// A command's output as a section adds it (white space alone counts as nothing), else the fallback.
void add_command_output(Details& details, const CommandOutput& result, std::string_view fallback = {});
// A heading and the output of a PowerShell command under it.
void powershell_section(Details& details, std::string heading, const std::string& command_text,
                        std::chrono::seconds timeout, std::string_view fallback = {});

// Registry reads of the registry groups. The functions throw only when the registry itself is not
// available on this system; a key that cannot be opened is answered by the caller's fallback.
void require_registry();
std::optional<std::vector<std::string>> registry_subkeys(const std::string& key);
std::optional<std::vector<std::string>> registry_value_names(const std::string& key);
std::optional<platform::RegistryValue> registry_value(const std::string& key, const std::string& name);
// Registry data as a value line prints it: texts unchanged, numbers in decimal, lists joined by ", ",
// bytes as hexadecimal pairs.
std::string registry_data(const platform::RegistryValue& value);
// The reason a key could not be opened.
std::string key_error(const std::string& key);

// The metrics facility; throws when there is none.
platform::Metrics& metrics();
// The figure, or throws with the reason it is missing.
template <typename T>
T required(platform::MetricResult<T> result) {
    if (!result) throw std::runtime_error(result.reason());
    return std::move(result).value();
}

// Fixed-point numbers as the details print them.
std::string fixed(double value, int decimals);
// Bytes as GB / MB with the decimals given.
std::string gigabytes(std::uint64_t bytes, int decimals = 2);
std::string megabytes(std::uint64_t bytes, int decimals = 2);
// "{hours}h {minutes}m".
std::string hours_minutes(std::int64_t seconds);
// A metrics address family as the socket layer names it: AF_INET, AF_INET6, AF_LINK.
std::string family_name(const std::string& family);

// The platform's values: OS name, release, version, platform text, bit width, machine, processor,
// computer name and executable format.
struct PlatformValues {
    std::string system, release, version, platform, bits, machine, processor, node, executable_format;
};
PlatformValues platform_values();

}  // namespace pexlo::technical
