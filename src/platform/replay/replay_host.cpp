/*
 * Answers a host's questions from a JSON machine profile instead of from the machine it runs on.
 * from_file reads the profile, merges in the files it includes and builds the host, whose
 * constructor fixes the system kind and sets up metrics and files. Commands are answered by the
 * first matching entry, while registry keys and WMI classes are looked up without regard to letter
 * case. What the profile does not contain is reported as absent or failed, whereas unusable
 * profile content raises an exception. One mutex guards the environment and the logs of commands,
 * WMI queries and opened paths.
 */
#include "platform/replay/replay_host.h"

#include "platform/replay/wql.h"

#include <algorithm>
#include <stdexcept>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_decoding.h"

namespace pexlo::platform {
namespace {

using json = nlohmann::ordered_json;

// A profile without "os" counts as Windows. The names are compared exactly, so "Linux" is refused
// with an exception just like an unknown system.
OsKind parse_os(const json& profile) {
    const auto name = profile.value("os", std::string("windows"));
    if (name == "windows") return OsKind::Windows;
    if (name == "linux") return OsKind::Linux;
    if (name == "mac") return OsKind::Mac;
    throw std::runtime_error("machine profile: unknown os \"" + name + "\"");
}


// A recorded output: one text, or a list of lines joined with "\r\n".
std::string recorded_output(const json& value) {
    // ["a", "b"] becomes "a\r\nb" with no line break at the end; a final empty item adds one. A
    // value that is neither list nor text, such as the null for a missing key, gives an empty
    // output.
    if (value.is_array()) {
        std::string joined;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) joined += "\r\n";
            joined += value[i].get<std::string>();
        }
        return joined;
    }
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The first of "argv", "command_line" and "contains" that the entry has decides alone. An argv
// entry answers only requests made with an argument list, a command_line entry only those without
// one, and both must be equal in full. An entry with none of the three matches nothing.
bool matches(const json& entry, const ProcessRequest& request, const std::string& described) {
    if (entry.contains("argv")) {
        return !request.argv.empty() && entry["argv"].get<std::vector<std::string>>() == request.argv;
    }
    if (entry.contains("command_line")) {
        return request.argv.empty() && entry["command_line"].get<std::string>() == request.command_line;
    }
    if (entry.contains("contains")) {
        // A single text or a list whose parts must each occur somewhere in the described command,
        // in any order: ["cpu", "wmic"] matches "wmic cpu get name". An empty list matches every
        // command.
        const auto& parts = entry["contains"];
        if (parts.is_string()) return described.find(parts.get<std::string>()) != std::string::npos;
        for (const auto& part : parts) {
            if (described.find(part.get<std::string>()) == std::string::npos) return false;
        }
        return true;
    }
    return false;
}

RegistryKind registry_kind(const std::string& type) {
    if (type == "REG_SZ") return RegistryKind::String;
    if (type == "REG_EXPAND_SZ") return RegistryKind::ExpandString;
    if (type == "REG_MULTI_SZ") return RegistryKind::MultiString;
    if (type == "REG_DWORD") return RegistryKind::Dword;
    if (type == "REG_QWORD") return RegistryKind::Qword;
    if (type == "REG_BINARY") return RegistryKind::Binary;
    if (type == "REG_NONE") return RegistryKind::None;
    throw std::runtime_error("machine profile: unknown registry type \"" + type + "\"");
}

// Plain JSON values are short forms: 1 is a DWORD, ["a", "b"] a multi-string and "x" a string. The
// other kinds need the object form with "type" and "data"; there "type" defaults to REG_SZ, and a
// missing "data" throws.
RegistryValue registry_value_of(const json& recorded) {
    if (recorded.is_object())
        return {registry_kind(recorded.value("type", std::string("REG_SZ"))), recorded.at("data")};
    if (recorded.is_number_integer()) return {RegistryKind::Dword, recorded};
    if (recorded.is_array()) return {RegistryKind::MultiString, recorded};
    return {RegistryKind::String, recorded};
}

// The words of a shell line, double quotes grouping blanks and removed.
std::vector<std::string> shell_words(std::string_view line) {
    // The line /output "C:\My Files\a.txt" gives two words, /output and C:\My Files\a.txt. A
    // backslash is an ordinary character, so Windows paths survive, and an unclosed quote runs to
    // the end of the line.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even if nothing follows inside it, so "" yields an empty word
            // instead of vanishing.
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) words.push_back(std::move(word));
            word.clear();
            any = false;
        } else {
            word.push_back(c);
            any = true;
        }
    }
    if (any) words.push_back(std::move(word));
    return words;
}

}  // namespace

// Arguments are joined by single blanks without quoting, so the text serves for "contains" matches
// and messages but cannot be split back reliably. The argument list takes precedence over the
// command line.
std::string describe_command(const ProcessRequest& request) {
    if (request.argv.empty()) return request.command_line;
    std::string joined;
    for (const auto& arg : request.argv) {
        if (!joined.empty()) joined.push_back(' ');
        joined += arg;
    }
    return joined;
}

// os_ is parsed from the member, since the parameter has been moved from by then. This needs
// profile_ to be declared before os_ in the class.
ReplayHost::ReplayHost(json profile) : profile_(std::move(profile)), os_(parse_os(profile_)) {
    if (const auto it = profile_.find("metrics"); it != profile_.end() && !it->is_null()) {
        metrics_ = std::make_unique<ReplayMetrics>(*it);
    }
    // A system_root wins on every system and serves files from a folder tree. Without it, the
    // other systems read the files recorded in the profile, while on Windows files_ stays null,
    // which list_directory has to allow for.
    if (const auto root = profile_.value("system_root", std::string()); !root.empty()) {
        files_ = make_tree_files(root);
    } else if (os_ != OsKind::Windows) {
        files_ = make_recorded_files(profile_);
    }
}

// Only the system name falls back to the base class. The other fields read here become empty when
// not recorded, so that details of the machine running the replay do not mix with the recorded
// ones.
PlatformIdentity ReplayHost::platform_identity() const {
    PlatformIdentity identity = Host::platform_identity();
    const auto recorded = profile_.value("platform", json::object());
    identity.system = recorded.value("system", identity.system);
    identity.release = recorded.value("release", std::string());
    identity.version = recorded.value("version", std::string());
    identity.node = recorded.value("node", std::string());
    identity.processor = recorded.value("processor", std::string());
    identity.machine = recorded.value("machine", std::string());
    return identity;
}

namespace {

// A part's answers join the profile's: maps gain the keys they lack, lists (commands) go after.
void merge_into(json& profile, const json& part) {
    // What the profile already has wins. {"env": {"A": "1"}} merged with {"env": {"A": "2", "B":
    // "3"}} keeps A as "1" and gains B. A null counts as present too, so a profile can blank out
    // an included answer. Appended commands come after the profile's own, which find_answer
    // therefore tries first.
    for (const auto& [key, value] : part.items()) {
        auto it = profile.find(key);
        if (it == profile.end()) {
            profile[key] = value;
        } else if (it->is_object() && value.is_object()) {
            merge_into(*it, value);
        } else if (it->is_array() && value.is_array()) {
            for (const auto& item : value) it->push_back(item);
        }
    }
}

json read_profile(const std::filesystem::path& path, int depth) {
    const auto content = read_file(path);
    if (!content) throw std::runtime_error("machine profile " + path.string() + " cannot be read");
    json profile;
    try {
        profile = json::parse(*content);
    } catch (const json::exception& e) {
        throw std::runtime_error("machine profile " + path.string() + " is not valid JSON: " + e.what());
    }
    // "include": further files beside the profile whose answers it shares (one per subsystem).
    if (const auto includes = profile.find("include"); includes != profile.end()) {
        // The top file has depth 0, and a file at depth 5 may no longer include others. This also
        // ends files that include each other in a circle.
        if (depth > 4) throw std::runtime_error("machine profile " + path.string() + " includes too deeply");
        // The names are copied before the erase, which removes the element that includes points
        // to. Erasing keeps "include" out of the finished profile.
        const auto names = includes->get<std::vector<std::string>>();
        profile.erase("include");
        // Names are relative to the folder of the file that includes them. Parts merge in the
        // order listed, so the earlier of two parts wins where both answer the same question.
        for (const auto& name : names) merge_into(profile, read_profile(path.parent_path() / path_from_utf8(name), depth + 1));
    }
    return profile;
}

}  // namespace

// Errors from the JSON library while the host is built are reported again with the path of the
// profile. The folder set is that of the top file, so a "from" file of a command entry is looked
// up there even if the entry came from an include.
std::unique_ptr<ReplayHost> ReplayHost::from_file(const std::filesystem::path& path) {
    auto profile = read_profile(path, 0);
    try {
        auto replay = std::make_unique<ReplayHost>(std::move(profile));
        replay->set_profile_folder(path.parent_path());
        return replay;
    } catch (const json::exception& e) {
        throw std::runtime_error("machine profile " + path.string() + " is not valid: " + e.what());
    }
}

// A recorded null means unset, like a missing name. Names are matched exactly, upper and lower
// case being distinct even for a Windows profile.
std::optional<std::string> ReplayHost::env(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto it = profile_.find("env");
    if (it == profile_.end()) return std::nullopt;
    const auto value = it->find(std::string(name));
    if (value == it->end() || value->is_null()) return std::nullopt;
    return value->get<std::string>();
}

// No value removes the variable; a value creates the "env" section if need be. A removal without
// that section has nothing to do and does not create one.
void ReplayHost::set_env(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    if (value) {
        profile_["env"][name] = *value;
    } else if (profile_.contains("env")) {
        profile_["env"].erase(name);
    }
}

std::filesystem::path ReplayHost::home_directory() const {
    return profile_.value("home", std::string());
}

std::filesystem::path ReplayHost::executable_path() const {
    return profile_.value("executable", std::string());
}

// The first matching entry wins, so specific entries belong before broad "contains" ones. The
// pointer leads into the profile and is null when no entry matches.
const json* ReplayHost::find_answer(const ProcessRequest& request) const {
    const auto it = profile_.find("commands");
    if (it == profile_.end()) return nullptr;
    const auto described = describe_command(request);
    for (const auto& entry : *it) {
        if (matches(entry, request, described)) return &entry;
    }
    return nullptr;
}

// Logs the request first, even one that is then cancelled or unknown. An entry that carries
// several failure flags is judged in the order start failure, time-out, cancelled, decode failure.
ProcessResult ReplayHost::run(const ProcessRequest& request) {
    {
        std::lock_guard lock(mutex_);
        runs_.push_back(request);
    }
    ProcessResult result;
    // Recorded answers come at once, so only a stop requested before the run can end it.
    if (request.stop.stop_requested()) {
        result.status = ProcessStatus::Cancelled;
        result.error_text = "cancelled before the start";
        return result;
    }
    const json* answer = find_answer(request);
    const auto described = describe_command(request);
    // A command the profile does not know looks to the caller like a program that could not be
    // started, with a message naming the command.
    if (answer == nullptr || answer->value("start_failure", false)) {
        result.status = ProcessStatus::StartFailed;
        result.error_text = answer != nullptr && answer->contains("error")
                                ? answer->at("error").get<std::string>()
                                : "cannot start " + described + ": not in the machine profile";
        return result;
    }
    // A recorded run that failed says why, in its own words.
    const auto recorded_error = [&](std::string fallback) { return answer->value("error", std::move(fallback)); };
    // Reported at once, without waiting out the limit. The limit in the fallback message is the
    // one from the current request.
    if (answer->value("timeout", false)) {
        result.status = ProcessStatus::TimedOut;
        result.error_text = recorded_error("timed out after " + std::to_string(request.timeout.count()) + " ms");
        return result;
    }
    if (answer->value("cancelled", false)) {
        result.status = ProcessStatus::Cancelled;
        result.error_text = recorded_error("cancelled");
        return result;
    }
    if (answer->value("decode_failure", false)) {
        result.status = ProcessStatus::DecodeFailed;
        result.error_text = recorded_error("output of " + described + " could not be decoded");
        return result;
    }
    // "stdout_base64" holds output that JSON text cannot carry and is preferred to "stdout". Both
    // pass through the decoding the request asks for, so bytes that do not fit it give
    // DecodeFailed here as well.
    const std::string out_bytes = answer->contains("stdout_base64")
                                      ? decode_base64(answer->at("stdout_base64").get<std::string>())
                                      : recorded_output(answer->value("stdout", json()));
    auto out = decode_portable(out_bytes, request.decoding, request.errors);
    if (!out) {
        result.status = ProcessStatus::DecodeFailed;
        result.error_text = "output of " + described + " could not be decoded";
        return result;
    }
    // Comes after the failure checks, so a run that fails or cannot be decoded writes no file.
    if (const auto writes = answer->find("writes"); writes != answer->end()) write_answer_file(*writes, request);
    result.status = ProcessStatus::Exited;
    // An entry without "exit_code" counts as a success with 0. The error output is taken as
    // recorded, without the decoding applied to the standard output.
    result.exit_code = answer->value("exit_code", 0);
    result.out = std::move(*out);
    result.err = recorded_output(answer->value("stderr", json()));
    return result;
}

// Opens nothing and reports success; opened() returns what was asked for.
bool ReplayHost::open_with_default_handler(const std::string& path_or_url) {
    std::lock_guard lock(mutex_);
    opened_.push_back(path_or_url);
    return true;
}

std::vector<ProcessRequest> ReplayHost::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

// A "wmi" section is enough to make WMI available on a Windows profile, unless it says
// "available": false. On other systems the section is ignored.
bool ReplayHost::wmi_available() const {
    const auto it = profile_.find("wmi");
    return os_ == OsKind::Windows && it != profile_.end() && it->value("available", true);
}

// Answers come from the narrowest record available: an error for the whole service first, then the
// exact query text under "queries", and finally the recorded instances of the class, filtered by
// the parsed query. The query is logged before any of this, so refused ones are in the log too.
WmiResult ReplayHost::wmi_query(const std::string& wmi_namespace, const std::string& wql) {
    {
        std::lock_guard lock(mutex_);
        wmi_queries_.push_back(wmi_namespace + ": " + wql);
    }
    if (!wmi_available()) return Host::wmi_query(wmi_namespace, wql);
    const auto& wmi = profile_.at("wmi");
    if (const auto refused = wmi.find("error"); refused != wmi.end()) return {{}, refused->get<std::string>()};
    if (const auto queries = wmi.find("queries"); queries != wmi.end()) {
        // The text must match to the letter, and the namespace plays no part here. A list holds
        // the finished instances, returned without filtering; an object stands for a refusal.
        if (const auto recorded = queries->find(wql); recorded != queries->end()) {
            if (recorded->is_object()) return {{}, recorded->value("error", std::string("0x80004005"))};
            return {recorded->get<std::vector<WmiInstance>>(), std::nullopt};
        }
    }
    // The namespace must be spelled as in the profile, whereas the class name below is compared
    // without regard to letter case.
    const auto space = wmi.find(wmi_namespace);
    if (space == wmi.end()) return {{}, std::string("0x8004100E")};  // invalid namespace
    wql::Query query;
    try {
        query = wql::parse(wql);
    } catch (const wql::QueryError&) {
        return {{}, std::string("0x80041017")};  // invalid query
    }
    const auto wanted = lower(query.class_name);
    for (const auto& [class_name, recorded] : space->items()) {
        if (lower(class_name) != wanted) continue;
        if (recorded.is_object()) return {{}, recorded.value("error", std::string("0x80004005"))};
        return {wql::select(query, recorded.get<std::vector<WmiInstance>>()), std::nullopt};
    }
    return {{}, std::string("0x80041010")};  // invalid class
}

// Compares whole paths in lower case, as the registry ignores case, by walking through the
// recorded keys. Null means that the key has no entry of its own, though deeper keys may still
// imply it.
const json* ReplayHost::find_key(const std::string& key) const {
    const auto registry = profile_.find("registry");
    if (registry == profile_.end()) return nullptr;
    const auto wanted = lower(key);
    for (const auto& [path, content] : registry->items()) {
        if (lower(path) == wanted) return &content;
    }
    return nullptr;
}

std::optional<RegistryValue> ReplayHost::registry_value(const std::string& key, const std::string& name) {
    const json* content = find_key(key);
    if (content == nullptr || !content->contains("values")) return std::nullopt;
    const auto wanted = lower(name);
    for (const auto& [value_name, recorded] : content->at("values").items()) {
        if (lower(value_name) == wanted) return registry_value_of(recorded);
    }
    return std::nullopt;
}

// Joins the names listed under "subkeys" with those implied by deeper recorded paths: for
// HKLM\Software, an entry HKLM\Software\Vendor\App yields Vendor. The listed names come first.
std::optional<std::vector<std::string>> ReplayHost::registry_subkeys(const std::string& key) {
    if (!profile_.contains("registry")) return std::nullopt;
    const json* content = find_key(key);
    // The closing backslash keeps HKLM\Soft from taking HKLM\Software for one of its children.
    const auto prefix = lower(key) + "\\";
    std::vector<std::string> names;
    if (content != nullptr && content->contains("subkeys"))
        names = content->at("subkeys").get<std::vector<std::string>>();
    bool children = false;
    for (const auto& [path, ignored] : profile_.at("registry").items()) {
        const auto lowered = lower(path);
        if (lowered.rfind(prefix, 0) != 0) continue;
        children = true;
        // Cuts the original path by the length of the lowered prefix to keep the child's spelling,
        // which relies on lower leaving the length unchanged.
        const auto rest = path.substr(prefix.size());
        const auto child = rest.substr(0, rest.find('\\'));
        // Several deeper keys may share a child, or spell it in different case; the first spelling
        // is kept.
        const auto seen = std::find_if(names.begin(), names.end(),
                                       [&](const std::string& n) { return lower(n) == lower(child); });
        if (seen == names.end()) names.push_back(child);
    }
    // No answer means that the key is neither recorded nor implied by a deeper one. A key that
    // exists without subkeys gives an empty list instead.
    if (content == nullptr && !children) return std::nullopt;
    return names;
}

std::optional<std::vector<std::string>> ReplayHost::registry_value_names(const std::string& key) {
    const json* content = find_key(key);
    if (content == nullptr) return std::nullopt;
    // An explicit "value_names" list replaces the names found under "values", so names can be
    // recorded without their data.
    if (const auto listed = content->find("value_names"); listed != content->end())
        return listed->get<std::vector<std::string>>();
    std::vector<std::string> names;
    if (content->contains("values")) {
        for (const auto& [value_name, ignored] : content->at("values").items()) names.push_back(value_name);
    }
    return names;
}

// Stands in for a program that writes its result to a file named on its command line. The word
// after the switch is the target: with the default "/output", the words tool /output a.txt write
// a.txt. The switch must be a word of its own in the same letter case.
void ReplayHost::write_answer_file(const json& writes, const ProcessRequest& request) const {
    const auto words = request.argv.empty() ? shell_words(request.command_line) : request.argv;
    const auto after = writes.value("after", std::string("/output"));
    const auto it = std::find(words.begin(), words.end(), after);
    // Without the switch, or with nothing after it, no file is written and the run still counts as
    // finished.
    if (it == words.end() || it + 1 == words.end()) return;  // the command names no file
    std::string content;
    if (writes.contains("from")) {
        // "from" names a file beside the profile and is preferred to an inline "content". If it
        // cannot be read, the replay throws, as the profile is incomplete.
        const auto read = read_file(profile_folder_ / writes.at("from").get<std::string>());
        if (!read) throw std::runtime_error("machine profile: cannot read " + writes.at("from").get<std::string>());
        content = *read;
    } else {
        content = writes.value("content", std::string());
    }
    write_file_atomic(path_from_utf8(*(it + 1)), content);
}

// Non-Windows profiles leave this to their machine files. Windows profiles look in "directories"
// without regard to letter case, even if files_ comes from a system_root. A folder that is not
// recorded returns the listing in its default state.
DirectoryListing ReplayHost::list_directory(const std::filesystem::path& folder) {
    if (files_ != nullptr && os_ != OsKind::Windows) return files_->list(path_to_utf8(folder));
    DirectoryListing listing;
    const auto directories = profile_.find("directories");
    if (directories == profile_.end()) return listing;
    const auto wanted = lower(path_to_utf8(folder));
    for (const auto& [path, recorded] : directories->items()) {
        if (lower(path) != wanted) continue;
        if (recorded.is_object()) {
            listing.error_text = recorded.value("error", std::string("failed"));
            // The profile keeps a failure only as text, so the status is recovered from the
            // wording: a text containing "denied" in either letter case means access denied,
            // anything else a general failure.
            listing.status = lower(listing.error_text).find("denied") != std::string::npos
                                 ? DirectoryListing::Status::AccessDenied
                                 : DirectoryListing::Status::Failed;
        } else {
            listing.status = DirectoryListing::Status::Listed;
            listing.names = recorded.get<std::vector<std::string>>();
        }
        return listing;
    }
    return listing;
}

std::filesystem::path ReplayHost::current_drive_root() const {
    return path_from_utf8(profile_.value("current_drive", std::string(os_ == OsKind::Windows ? "C:\\" : "/")));
}

// A "time_zone" that is missing or not a text falls back to the base class.
std::string ReplayHost::time_zone_name() const {
    if (const auto zone = profile_.find("time_zone"); zone != profile_.end() && zone->is_string())
        return zone->get<std::string>();
    return Host::time_zone_name();
}

// The result has no room for an error, so a recorded {"error": ...} is thrown as an exception. A
// profile without the section reports no hung windows.
std::vector<HungWindow> ReplayHost::hung_windows() {
    const auto recorded = profile_.value("hung_windows", json::array());
    if (recorded.is_object()) throw std::runtime_error(recorded.value("error", std::string("failed")));
    std::vector<HungWindow> windows;
    for (const auto& window : recorded) {
        windows.push_back({window.value("pid", 0), window.value("title", std::string()),
                           window.value("process_name", std::string())});
    }
    return windows;
}

// Returns a copy taken under the lock, so the caller can go through it while other threads add
// queries.
std::vector<std::string> ReplayHost::wmi_queries() const {
    std::lock_guard lock(mutex_);
    return wmi_queries_;
}

std::vector<std::string> ReplayHost::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace pexlo::platform
