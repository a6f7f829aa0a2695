// A host that passes every question through to another host (this machine's own) and keeps what was
// asked and answered as a machine profile in the format ReplayHost reads (see replay_host.h and
// machine_files.h), so that the recorded machine can be replayed anywhere. Failures are kept as the
// failures they were: a program that could not start, a time-out, a refused WMI query, an unreadable file.
//
// Thread-safe: the checks ask from worker threads. The first answer to a question is the one kept; a
// sampled figure that is asked again (the processor load) keeps its successive readings.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/host.h"
#include "platform/machine_files.h"

namespace pexlo::platform {

// What the recording host and its metrics and files share: the profile being written, under one lock.
struct ProfileRecorder {
    std::mutex mutex;
    nlohmann::ordered_json profile = nlohmann::ordered_json::object();
    std::size_t answers = 0;
    std::set<std::string, std::less<>> seen_commands;  // identities of the recorded command entries
    // Told of every question before it is passed on and of every answer after it came (a redactor
    // learns from them which identifiers are the machine's and which the program's own).
    std::function<void(std::string_view)> on_question;
    std::function<void(const nlohmann::ordered_json&)> on_answer;

    void question(std::string_view text) const {
        if (on_question) on_question(text);
    }
    void answer(const nlohmann::ordered_json& value) const {
        if (on_answer) on_answer(value);
    }

    // The object under key, created on first use; call with the mutex held.
    nlohmann::ordered_json& section(std::string_view key);
};

class RecordingHost final : public Host {
  public:
    struct Options {
        // Variables that steer this program rather than describe the machine: passed through, not kept.
        std::set<std::string, std::less<>> unrecorded_variables;
        // Variables the recorded run must not see (they would open the report or upload it): unset.
        std::set<std::string, std::less<>> hidden_variables;
        std::function<void(std::string_view)> on_question;
        std::function<void(const nlohmann::ordered_json&)> on_answer;
    };

    RecordingHost(std::unique_ptr<Host> inner, Options options);
    ~RecordingHost() override;

    // The profile of everything answered so far.
    nlohmann::ordered_json profile() const;
    // How many questions were answered so far.
    std::size_t answers() const;
    // Hands the host that answered back, when the recording ends.
    std::unique_ptr<Host> release_inner();

    OsKind os() const override;
    std::optional<std::string> env(std::string_view name) const override;
    std::filesystem::path home_directory() const override;
    std::filesystem::path executable_path() const override;
    PlatformIdentity platform_identity() const override;
    ProcessResult run(const ProcessRequest& request) override;
    // Opens nothing: a recording shows no report or page to the user.
    bool open_with_default_handler(const std::string& path_or_url) override;
    bool wmi_available() const override;
    WmiResult wmi_query(const std::string& wmi_namespace, const std::string& wql) override;
    std::optional<RegistryValue> registry_value(const std::string& key, const std::string& name) override;
    std::optional<std::vector<std::string>> registry_subkeys(const std::string& key) override;
    std::optional<std::vector<std::string>> registry_value_names(const std::string& key) override;
    bool registry_key_exists(const std::string& key) override;
    Metrics* metrics() override;
    const MachineFiles* machine_files() const override;
    DirectoryListing list_directory(const std::filesystem::path& folder) override;
    std::filesystem::path current_drive_root() const override;
    std::string time_zone_name() const override;
    bool initialize_thread_com() override;
    void uninitialize_thread_com() override;
    bool set_app_user_model_id(const std::string& id) override;
    bool is_user_admin() override;
    std::vector<HungWindow> hung_windows() override;

  private:
    std::unique_ptr<Host> inner_;
    Options options_;
    mutable ProfileRecorder recorder_;
    std::unique_ptr<Metrics> metrics_;
    std::unique_ptr<MachineFiles> files_;
};

// The recording wrappers of a host's metrics and machine files, writing into the recorder.
std::unique_ptr<Metrics> make_recording_metrics(Metrics& inner, ProfileRecorder& recorder);
std::unique_ptr<MachineFiles> make_recording_files(const MachineFiles& inner, ProfileRecorder& recorder);
// Figures that answered every call alike become one answer again (see "successive" in replay_host.h).
void collapse_successive(nlohmann::ordered_json& metrics);
// A listing as the profile keeps it: the names, or {"error": ...}; null when the folder does not exist.
nlohmann::ordered_json recorded_listing(const DirectoryListing& listing);

}  // namespace pexlo::platform
