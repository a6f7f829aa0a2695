/*
 * Passes the program's questions on to a wrapped host and writes the answers into one JSON
 * profile, from which a replay can answer later. A call typically asks the inner host first, hands
 * the answer to the recorder, and only then takes recorder_.mutex to add an entry. For commands,
 * variables, registry, WMI and folders the first recorded answer is kept: a repeated question
 * still reaches the machine but leaves the profile unchanged. Metrics and machine files are
 * recorded by wrappers of their own, which share the same recorder.
 */
#include "platform/recording/recording_host.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/replay/replay_host.h"
#include "platform/text.h"

namespace pexlo::platform {

namespace recording_host {

using json = nlohmann::ordered_json;

std::string_view registry_type(RegistryKind kind) {
    switch (kind) {
        case RegistryKind::String:
            return "REG_SZ";
        case RegistryKind::ExpandString:
            return "REG_EXPAND_SZ";
        case RegistryKind::MultiString:
            return "REG_MULTI_SZ";
        case RegistryKind::Dword:
            return "REG_DWORD";
        case RegistryKind::Qword:
            return "REG_QWORD";
        case RegistryKind::Binary:
            return "REG_BINARY";
        case RegistryKind::None:
            return "REG_NONE";
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return "REG_NONE";
}

std::string_view os_key(OsKind kind) {
    switch (kind) {
        case OsKind::Windows:
            return "windows";
        case OsKind::Linux:
            return "linux";
        case OsKind::Mac:
            return "mac";
        // A system that is none of the three named ones goes into the profile as "linux", so the
        // profile alone cannot tell it from a real Linux.
        case OsKind::Other:
            return "linux";
    }
    return "linux";
}

// The word after which a command names a file it writes (powercfg's report), and so a word that changes
// with every run: the entry matches by the other words and replays the file's content.
constexpr std::string_view OUTPUT_OPTION = "/output";

// Turns the outcome of a run into the keys that run() merges into the command's entry. An exited
// command always has "stdout" and "exit_code", and "stderr" only when something was written there.
// Any other status becomes a single marker set to true, and output gathered before a timeout or
// cancellation is not kept.
json answer_of(const ProcessResult& result) {
    json answer = json::object();
    switch (result.status) {
        case ProcessStatus::Exited:
            answer["stdout"] = result.out;
            if (!result.err.empty()) answer["stderr"] = result.err;
            answer["exit_code"] = result.exit_code;
            break;
        case ProcessStatus::TimedOut:
            answer["timeout"] = true;
            break;
        case ProcessStatus::Cancelled:
            answer["cancelled"] = true;
            break;
        case ProcessStatus::StartFailed:
            answer["start_failure"] = true;
            break;
        case ProcessStatus::DecodeFailed:
            answer["decode_failure"] = true;
            break;
    }
    if (result.status != ProcessStatus::Exited && !result.error_text.empty())
        answer["error"] = result.error_text;
    return answer;
}

// Where the entry of a request goes, and the identity by which a repeated request is recognised.
json entry_of(const ProcessRequest& request, std::string& identity) {
    json entry = json::object();
    // An empty argv means the request is a shell command line. The "shell", "argv" and "contains"
    // prefixes keep the identities apart: the line "dir" gives "shell\ndir", the single word "dir"
    // gives "argv\ndir".
    if (request.argv.empty()) {
        entry["command_line"] = request.command_line;
        identity = "shell\n" + request.command_line;
        return entry;
    }
    const auto output = std::find(request.argv.begin(), request.argv.end(), OUTPUT_OPTION);
    // Only the word after the first "/output" is left out, so {"tool", "/output", "a.html"} and
    // {"tool", "/output", "b.html"} both give the identity "contains\ntool\n/output" and count as
    // one command. When "/output" is the last word no file name follows, and the request is
    // recorded by its full argv.
    if (output != request.argv.end() && output + 1 != request.argv.end()) {
        json parts = json::array();
        identity = "contains";
        for (auto it = request.argv.begin(); it != request.argv.end(); ++it) {
            if (it == output + 1) continue;
            parts.push_back(*it);
            identity += "\n" + *it;
        }
        entry["contains"] = std::move(parts);
        return entry;
    }
    entry["argv"] = request.argv;
    identity = "argv";
    for (const auto& word : request.argv) identity += "\n" + word;
    return entry;
}

}  // namespace recording_host

using recording_host::json;

// Returns a top-level object of the profile, creating it when absent and replacing a value of
// another type. The caller must hold recorder_.mutex. ordered_json keeps an object's members in a
// vector, so the reference holds only until another top-level key is added.
json& ProfileRecorder::section(std::string_view key) {
    auto& value = profile[std::string(key)];
    if (!value.is_object()) value = json::object();
    return value;
}

// Gives a folder's names as an array, a refusal or failure as {"error": ...}, and null for a
// folder that was not found, which list_directory() takes as nothing to record.
json recorded_listing(const DirectoryListing& listing) {
    switch (listing.status) {
        case DirectoryListing::Status::Listed:
            return listing.names;
        case DirectoryListing::Status::NotFound:
            return nullptr;
        case DirectoryListing::Status::AccessDenied: {
            // The replay tells a refusal by the word, so the text keeps it.
            const bool says_it = lower(listing.error_text).find("denied") != std::string::npos;
            // "Permission Denied" stays as it is, because the search ignores case; a text in
            // another language, such as "Zugriff verweigert", becomes "access denied: Zugriff
            // verweigert".
            return json{{"error", says_it ? listing.error_text : "access denied: " + listing.error_text}};
        }
        case DirectoryListing::Status::Failed: {
            auto text = listing.error_text.empty() ? std::string("failed") : listing.error_text;
            return json{{"error", text}};
        }
    }
    return nullptr;
}

// The callbacks are set before the first answer, so that the home and executable paths are
// reported through them too. System and paths are written here, once; home_directory(),
// executable_path() and os() therefore only forward.
RecordingHost::RecordingHost(std::unique_ptr<Host> inner, Options options)
    : inner_(std::move(inner)), options_(std::move(options)) {
    recorder_.on_question = options_.on_question;
    recorder_.on_answer = options_.on_answer;
    recorder_.answer(json{{"home", path_to_utf8(inner_->home_directory())},
                          {"executable", path_to_utf8(inner_->executable_path())}});
    recorder_.profile["os"] = recording_host::os_key(inner_->os());
    recorder_.profile["home"] = path_to_utf8(inner_->home_directory());
    recorder_.profile["executable"] = path_to_utf8(inner_->executable_path());
    // The wrappers are built on objects obtained from inner_ and on recorder_, so both must
    // outlive them. Without metrics or machine files in the inner host the pointer stays null, and
    // metrics() or machine_files() returns null as well.
    if (auto* metrics = inner_->metrics()) metrics_ = make_recording_metrics(*metrics, recorder_);
    if (const auto* files = inner_->machine_files()) files_ = make_recording_files(*files, recorder_);
}

RecordingHost::~RecordingHost() = default;

// Gives the wrapped host back. The wrappers go first, since they refer to the inner host's
// objects. Afterwards inner_ is null, so no call that forwards to it may follow; profile() and
// answers() still work.
std::unique_ptr<Host> RecordingHost::release_inner() {
    metrics_.reset();
    files_.reset();
    return std::move(inner_);
}

// Returns a copy taken under the lock, so recording may continue on other threads. The successive
// metrics are collapsed in the copy only, and the recorder keeps its own as they were recorded.
json RecordingHost::profile() const {
    std::lock_guard lock(recorder_.mutex);
    auto profile = recorder_.profile;
    if (const auto metrics = profile.find("metrics"); metrics != profile.end()) collapse_successive(*metrics);
    return profile;
}

std::size_t RecordingHost::answers() const {
    std::lock_guard lock(recorder_.mutex);
    return recorder_.answers;
}

OsKind RecordingHost::os() const {
    return inner_->os();
}

// A hidden variable looks unset to the program and is not even asked for. An unrecorded one
// returns its real value but leaves no trace in the profile or the callbacks. Any other is
// recorded at its first reading, with null for a variable that is not set.
std::optional<std::string> RecordingHost::env(std::string_view name) const {
    if (options_.hidden_variables.count(name) > 0) return std::nullopt;
    auto value = inner_->env(name);
    if (options_.unrecorded_variables.count(name) > 0) return value;
    recorder_.answer(json{{std::string(name), value ? json(*value) : json(nullptr)}});
    std::lock_guard lock(recorder_.mutex);
    auto& env = recorder_.section("env");
    if (!env.contains(std::string(name))) {
        env[std::string(name)] = value ? json(*value) : json(nullptr);
        ++recorder_.answers;
    }
    return value;
}

std::filesystem::path RecordingHost::home_directory() const {
    return inner_->home_directory();
}

std::filesystem::path RecordingHost::executable_path() const {
    return inner_->executable_path();
}

PlatformIdentity RecordingHost::platform_identity() const {
    auto identity = inner_->platform_identity();
    recorder_.answer(
        json{{"node", identity.node}, {"release", identity.release}, {"version", identity.version}});
    std::lock_guard lock(recorder_.mutex);
    if (!recorder_.profile.contains("platform")) {
        recorder_.profile["platform"] = {{"system", identity.system},       {"release", identity.release},
                                         {"version", identity.version},     {"node", identity.node},
                                         {"processor", identity.processor}, {"machine", identity.machine}};
        ++recorder_.answers;
    }
    return identity;
}

// Runs the command each time, even when its identity is already known; only the first outcome
// enters the profile. The caller receives the inner host's result unchanged.
ProcessResult RecordingHost::run(const ProcessRequest& request) {
    recorder_.question(describe_command(request));
    auto result = inner_->run(request);
    std::string identity;
    auto entry = recording_host::entry_of(request, identity);
    const auto answer = recording_host::answer_of(result);
    recorder_.answer(answer);
    for (auto& [key, value] : answer.items()) entry[key] = value;
    if (entry.contains("contains") && result.status == ProcessStatus::Exited) {
        // The file the command wrote is read now, while it is still there.
        const auto output =
            std::find(request.argv.begin(), request.argv.end(), recording_host::OUTPUT_OPTION);
        // The word after "/output" exists here: entry_of() adds "contains" only when it found one.
        // The file is read before the lock is taken, and when it cannot be read the entry simply
        // has no "writes".
        if (const auto written = read_file(path_from_utf8(*(output + 1))))
            entry["writes"] = {{"after", recording_host::OUTPUT_OPTION}, {"content", *written}};
    }
    std::lock_guard lock(recorder_.mutex);
    auto& commands = recorder_.profile["commands"];
    if (!commands.is_array()) commands = json::array();
    // insert() reports false in second when the identity was there already, so one step both tests
    // and marks the command.
    const bool known = !recorder_.seen_commands.insert(identity).second;
    if (!known) {
        commands.push_back(std::move(entry));
        ++recorder_.answers;
    }
    return result;
}

// Reports success without passing the request on, so nothing is opened while recording.
bool RecordingHost::open_with_default_handler(const std::string&) {
    return true;
}

bool RecordingHost::wmi_available() const {
    const bool available = inner_->wmi_available();
    // Only a Windows profile gets a "wmi" section; elsewhere the answer is returned unrecorded.
    if (os() != OsKind::Windows) return available;
    std::lock_guard lock(recorder_.mutex);
    auto& wmi = recorder_.section("wmi");
    if (!wmi.contains("available")) {
        wmi["available"] = available;
        ++recorder_.answers;
    }
    return available;
}

WmiResult RecordingHost::wmi_query(const std::string& wmi_namespace, const std::string& wql) {
    recorder_.question(wql);
    auto result = inner_->wmi_query(wmi_namespace, wql);
    if (os() != OsKind::Windows) return result;
    if (result.ok()) recorder_.answer(json(result.instances));
    std::lock_guard lock(recorder_.mutex);
    auto& wmi = recorder_.section("wmi");
    // "available" is added before the reference to "queries" is taken, because a key added to wmi
    // later could move its members and leave that reference dangling.
    if (!wmi.contains("available")) wmi["available"] = true;
    auto& queries = wmi["queries"];
    if (!queries.is_object()) queries = json::object();
    if (!queries.contains(wql)) {
        // A failed query is recorded as {"error": ...}, so it stays distinct from one that
        // returned no instances, which is an empty array.
        queries[wql] = result.ok() ? json(result.instances) : json{{"error", *result.error}};
        ++recorder_.answers;
    }
    return result;
}

std::optional<RegistryValue> RecordingHost::registry_value(const std::string& key, const std::string& name) {
    recorder_.question(key + "\\" + name);
    auto value = inner_->registry_value(key, name);
    // An absent value is returned before the profile is touched, so it does not create an entry
    // for its key.
    if (!value) return value;
    recorder_.answer(json{{name, value->data}});
    std::lock_guard lock(recorder_.mutex);
    auto& content = recorder_.section("registry")[key];
    // A key seen for the first time is null here and becomes an object; values, subkeys and value
    // names of one key then gather in that same object.
    if (!content.is_object()) content = json::object();
    auto& values = content["values"];
    if (!values.is_object()) values = json::object();
    if (!values.contains(name)) {
        values[name] = {{"type", recording_host::registry_type(value->kind)}, {"data", value->data}};
        ++recorder_.answers;
    }
    return value;
}

std::optional<std::vector<std::string>> RecordingHost::registry_subkeys(const std::string& key) {
    recorder_.question(key);
    auto names = inner_->registry_subkeys(key);
    if (!names) return names;
    recorder_.answer(json(*names));
    std::lock_guard lock(recorder_.mutex);
    auto& content = recorder_.section("registry")[key];
    if (!content.is_object()) content = json::object();
    if (!content.contains("subkeys")) {
        content["subkeys"] = *names;
        ++recorder_.answers;
    }
    return names;
}

std::optional<std::vector<std::string>> RecordingHost::registry_value_names(const std::string& key) {
    recorder_.question(key);
    auto names = inner_->registry_value_names(key);
    if (!names) return names;
    recorder_.answer(json(*names));
    std::lock_guard lock(recorder_.mutex);
    auto& content = recorder_.section("registry")[key];
    if (!content.is_object()) content = json::object();
    if (!content.contains("value_names")) {
        content["value_names"] = *names;
        ++recorder_.answers;
    }
    return names;
}

bool RecordingHost::registry_key_exists(const std::string& key) {
    recorder_.question(key);
    const bool exists = inner_->registry_key_exists(key);
    if (!exists) return exists;
    std::lock_guard lock(recorder_.mutex);
    auto& content = recorder_.section("registry")[key];
    // An existing key about which nothing else is known is recorded as an empty object. If a value
    // or subkey listing has already created the entry, that entry proves the key and nothing is
    // added or counted.
    if (!content.is_object()) {
        content = json::object();
        ++recorder_.answers;
    }
    return exists;
}

Metrics* RecordingHost::metrics() {
    return metrics_.get();
}

const MachineFiles* RecordingHost::machine_files() const {
    return files_.get();
}

DirectoryListing RecordingHost::list_directory(const std::filesystem::path& folder) {
    // Linux's folders are its machine files' folders, and the replay lists them from there.
    if (files_ != nullptr && os() != OsKind::Windows) return files_->list(path_to_utf8(folder));
    recorder_.question(path_to_utf8(folder));
    auto listing = inner_->list_directory(folder);
    auto recorded = recorded_listing(listing);
    recorder_.answer(recorded);
    // A folder that was not found has been reported to the recorder but gets no entry.
    if (recorded.is_null()) return listing;
    std::lock_guard lock(recorder_.mutex);
    auto& directories = recorder_.section("directories");
    const auto key = path_to_utf8(folder);
    if (!directories.contains(key)) {
        directories[key] = std::move(recorded);
        ++recorder_.answers;
    }
    return listing;
}

std::filesystem::path RecordingHost::current_drive_root() const {
    auto root = inner_->current_drive_root();
    std::lock_guard lock(recorder_.mutex);
    // Written at every call, so the last answer stands, and not counted in answers(); the time
    // zone and the administrator flag are handled alike.
    recorder_.profile["current_drive"] = path_to_utf8(root);
    return root;
}

std::string RecordingHost::time_zone_name() const {
    auto zone = inner_->time_zone_name();
    std::lock_guard lock(recorder_.mutex);
    recorder_.profile["time_zone"] = zone;
    return zone;
}

bool RecordingHost::initialize_thread_com() {
    return inner_->initialize_thread_com();
}

void RecordingHost::uninitialize_thread_com() {
    inner_->uninitialize_thread_com();
}

bool RecordingHost::set_app_user_model_id(const std::string& id) {
    return inner_->set_app_user_model_id(id);
}

bool RecordingHost::is_user_admin() {
    const bool admin = inner_->is_user_admin();
    std::lock_guard lock(recorder_.mutex);
    recorder_.profile["admin"] = admin;
    return admin;
}

// Records either the windows or the error of the first call, whichever came; later calls do not
// change it. A failure is recorded and then thrown on, so the caller sees it as it would without
// recording.
std::vector<HungWindow> RecordingHost::hung_windows() {
    try {
        auto windows = inner_->hung_windows();
        json recorded = json::array();
        for (const auto& window : windows)
            recorded.push_back(
                {{"pid", window.pid}, {"title", window.title}, {"process_name", window.process_name}});
        recorder_.answer(recorded);
        std::lock_guard lock(recorder_.mutex);
        if (!recorder_.profile.contains("hung_windows"))
            recorder_.profile["hung_windows"] = std::move(recorded);
        return windows;
    } catch (const std::exception& e) {
        // Locking again is possible even if the exception arose under the lock above, since
        // leaving the try block has already released it.
        std::lock_guard lock(recorder_.mutex);
        if (!recorder_.profile.contains("hung_windows"))
            recorder_.profile["hung_windows"] = {{"error", e.what()}};
        throw;
    }
}

}  // namespace pexlo::platform
