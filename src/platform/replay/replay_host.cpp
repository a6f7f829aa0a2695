#include "platform/replay/replay_host.h"

#include <stdexcept>

#include "platform/files.h"
#include "platform/text_decoding.h"

namespace pexlo::platform {
namespace {

using json = nlohmann::ordered_json;

OsKind parse_os(const json& profile) {
    const auto name = profile.value("os", std::string("windows"));
    if (name == "windows") return OsKind::Windows;
    if (name == "linux") return OsKind::Linux;
    if (name == "mac") return OsKind::Mac;
    throw std::runtime_error("machine profile: unknown os \"" + name + "\"");
}

std::string base64_decode(std::string_view text) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const auto pos = alphabet.find(c);
        if (pos == std::string_view::npos) continue;  // padding and line breaks
        buffer = (buffer << 6) | static_cast<unsigned>(pos);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

std::string text_of(const json& value) {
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

bool matches(const json& entry, const ProcessRequest& request, const std::string& described) {
    if (entry.contains("argv")) {
        return !request.argv.empty() && entry["argv"].get<std::vector<std::string>>() == request.argv;
    }
    if (entry.contains("command_line")) {
        return request.argv.empty() && entry["command_line"].get<std::string>() == request.command_line;
    }
    if (entry.contains("contains")) {
        const auto& parts = entry["contains"];
        if (parts.is_string()) return described.find(parts.get<std::string>()) != std::string::npos;
        for (const auto& part : parts) {
            if (described.find(part.get<std::string>()) == std::string::npos) return false;
        }
        return true;
    }
    return false;
}

}  // namespace

std::string describe_command(const ProcessRequest& request) {
    if (request.argv.empty()) return request.command_line;
    std::string joined;
    for (const auto& arg : request.argv) {
        if (!joined.empty()) joined.push_back(' ');
        joined += arg;
    }
    return joined;
}

ReplayHost::ReplayHost(json profile) : profile_(std::move(profile)), os_(parse_os(profile_)) {}

std::unique_ptr<ReplayHost> ReplayHost::from_file(const std::filesystem::path& path) {
    const auto content = read_file(path);
    if (!content) throw std::runtime_error("machine profile " + path.string() + " cannot be read");
    try {
        return std::make_unique<ReplayHost>(json::parse(*content));
    } catch (const json::exception& e) {
        throw std::runtime_error("machine profile " + path.string() + " is not valid: " + e.what());
    }
}

std::optional<std::string> ReplayHost::env(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto it = profile_.find("env");
    if (it == profile_.end()) return std::nullopt;
    const auto value = it->find(std::string(name));
    if (value == it->end() || value->is_null()) return std::nullopt;
    return value->get<std::string>();
}

void ReplayHost::set_env(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    if (value) {
        profile_["env"][name] = *value;
    } else if (profile_.contains("env")) {
        profile_["env"].erase(name);
    }
}

std::filesystem::path ReplayHost::home_directory() const { return profile_.value("home", std::string()); }

std::filesystem::path ReplayHost::executable_path() const {
    return profile_.value("executable", std::string());
}

const json* ReplayHost::find_answer(const ProcessRequest& request) const {
    const auto it = profile_.find("commands");
    if (it == profile_.end()) return nullptr;
    const auto described = describe_command(request);
    for (const auto& entry : *it) {
        if (matches(entry, request, described)) return &entry;
    }
    return nullptr;
}

ProcessResult ReplayHost::run(const ProcessRequest& request) {
    {
        std::lock_guard lock(mutex_);
        runs_.push_back(request);
    }
    ProcessResult result;
    const json* answer = find_answer(request);
    const auto described = describe_command(request);
    if (answer == nullptr || answer->value("start_failure", false)) {
        result.status = ProcessStatus::StartFailed;
        result.error_text = "cannot start " + described + ": not in the machine profile";
        return result;
    }
    if (answer->value("timeout", false)) {
        result.status = ProcessStatus::TimedOut;
        result.error_text = "timed out after " + std::to_string(request.timeout.count()) + " ms";
        return result;
    }
    const std::string out_bytes = answer->contains("stdout_base64")
                                      ? base64_decode(answer->at("stdout_base64").get<std::string>())
                                      : text_of(answer->value("stdout", json()));
    auto out = decode_portable(out_bytes, request.decoding, request.errors);
    if (!out) {
        result.status = ProcessStatus::DecodeFailed;
        result.error_text = "output of " + described + " could not be decoded";
        return result;
    }
    result.status = ProcessStatus::Exited;
    result.exit_code = answer->value("exit_code", 0);
    result.out = std::move(*out);
    result.err = text_of(answer->value("stderr", json()));
    return result;
}

bool ReplayHost::open_with_default_handler(const std::string& path_or_url) {
    std::lock_guard lock(mutex_);
    opened_.push_back(path_or_url);
    return true;
}

std::vector<ProcessRequest> ReplayHost::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

std::vector<std::string> ReplayHost::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace pexlo::platform
