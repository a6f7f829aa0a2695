// A small world for upload tests: a program folder that is the working directory, a data folder, an
// imagined machine's environment, captured output and recorded retry waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/output.h"
#include "support/replay.h"
#include "support/temp_dir.h"
#include "upload/server_config.h"
#include "upload/transfer.h"

namespace pexlo::upload::testing {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Secrets the tests configure; none of them may ever be printed or written by the program.
inline const std::string FTP_PASSWORD = "Pw-7f3c-ftp-secret";
inline const std::string API_KEY = "Key-91ab-api-secret";
inline const std::string COMPUTER = "QA-Bench 7";  // the imagined machine's network name

inline std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class UploadWorld : public ::testing::Test {
  protected:
    UploadWorld()
        : program_(temp_ / "program"),
          data_(temp_ / "appdata" / "VORQUIL" / "PEXLO"),
          peer_(temp_ / "peer"),
          replay_(profile()),
          cwd_((fs::create_directories(program_), program_)) {
        fs::create_directories(data_);
        fs::create_directories(peer_);
        previous_sleep_ = set_retry_sleep([this](std::chrono::milliseconds d) { sleeps_.push_back(d); });
        capture_ = std::make_unique<platform::OutputCapture>();
    }

    ~UploadWorld() override { set_retry_sleep(std::move(previous_sleep_)); }

    void TearDown() override {
        // Nothing the program printed or wrote may hold a secret, whatever the test did.
        for (const auto& secret : {FTP_PASSWORD, API_KEY}) {
            EXPECT_EQ(printed().find(secret), std::string::npos) << "printed: " << printed();
            for (const auto& entry : fs::recursive_directory_iterator(temp_.path())) {
                // The peers' own records and the configuration files hold secrets by design.
                const auto name = entry.path().filename().string();
                if (!entry.is_regular_file() || entry.path().string().rfind(peer_.string(), 0) == 0 ||
                    name == "server_config.json" || name == "engine_config.json") {
                    continue;
                }
                if (entry.file_size() > 1024 * 1024) continue;
                EXPECT_EQ(read_text(entry.path()).find(secret), std::string::npos) << entry.path();
            }
        }
    }

    Json profile() const {
        Json env = Json::object();
        env["LOCALAPPDATA"] = (temp_ / "appdata").string();
        env["COMPUTERNAME"] = COMPUTER;
        Json p = Json::object();
        p["os"] = "windows";
        p["env"] = env;
        p["executable"] = (temp_ / "bin" / "pexlo.exe").string();
        p["home"] = temp_.path().string();
        return p;
    }

    void set_env(const std::string& name, std::optional<std::string> value) { replay_->set_env(name, value); }

    // server_config.json in the data folder (the interface copy's) and as PEXLO_CONFIG_FILE (the engine's).
    void write_config(const Json& config) {
        const auto text = config.dump(2);
        std::ofstream(data_ / "server_config.json") << text;
        std::ofstream(temp_ / "engine_config.json") << text;
        set_env("PEXLO_CONFIG_FILE", (temp_ / "engine_config.json").string());
    }

    void share_reports(const Json& value) {
        Json settings = Json::object();
        settings["share_reports"] = value;
        std::ofstream(data_ / "settings.json") << settings.dump();
    }

    fs::path write_report(const std::string& name, const std::string& content) const {
        const auto file = program_ / "reports" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return fs::path("reports") / name;
    }

    std::string printed() const { return capture_->text(); }
    std::vector<std::string> printed_lines() const { return lines_of(printed()); }
    Json log_of(const fs::path& file) const { return Json::parse(read_text(program_ / file)); }

    testing_support::TempDir temp_;
    fs::path program_;
    fs::path data_;
    fs::path peer_;
    testing_support::ReplayGuard replay_;
    testing_support::ScopedCurrentPath cwd_;
    std::vector<std::chrono::milliseconds> sleeps_;
    SleepFunction previous_sleep_;
    std::unique_ptr<platform::OutputCapture> capture_;
};

}  // namespace pexlo::upload::testing
