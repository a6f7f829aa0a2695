// A data folder as working directory, settings read from it, and the lines the store prints.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "history/history.h"
#include "platform/files.h"
#include "platform/output.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::history::testing {

using nlohmann::ordered_json;
using testing_support::ReplayGuard;
using testing_support::ScopedCurrentPath;
using testing_support::TempDir;

// Member order matters here. The settings replay and the data folder both need root, and the
// working directory needs data, so they are declared in that order. Destruction runs backwards, so
// the working directory guard goes before the temporary folder it points into.
class HistoryTest : public ::testing::Test {
  protected:
    TempDir root;
    ReplayGuard replay{ordered_json{{"os", "linux"}, {"env", {{"LOCALAPPDATA", root.path().string()}}}}};
    std::filesystem::path data = make_data_folder();
    // Lets relative paths such as reports/a.html resolve inside the data folder.
    ScopedCurrentPath cwd{data};
    platform::OutputCapture output;

    // Runs as the initialiser of data, while the object is still being built, so it may use only
    // root.
    std::filesystem::path make_data_folder() const {
        auto folder = root.path() / "VORQUIL" / "PEXLO";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Replaces the whole settings file, leaving history_limit as its only key. The value may be of
    // any JSON type, so tests can store bad ones.
    void set_history_limit(const ordered_json& value) {
        auto settings = ordered_json::object();
        settings["history_limit"] = value;
        write("settings.json", settings.dump());
    }

    // Writes a file relative to the data folder, creating its folders.
    std::filesystem::path write(const std::string& name, const std::string& content) const {
        // An absolute name would replace data altogether in this join, so names must be relative.
        const auto path = data / name;
        std::filesystem::create_directories(path.parent_path());
        platform::write_file_atomic(path, content);
        return path;
    }

    // Goes around the store: no cap, sorting or clean-up touches the entries.
    void write_history(const ordered_json& entries) const {
        write("diagnosis_logs/diagnosis_history.json", entries.dump(2));
    }
    // A missing file reads as an empty string; history_exists tells the two apart.
    std::string history_text() const {
        return platform::read_file(data / get_history_file_path()).value_or("");
    }
    // Throws a parse error when the file is missing, empty or broken.
    ordered_json history() const { return ordered_json::parse(history_text()); }
    bool history_exists() const { return std::filesystem::exists(data / get_history_file_path()); }

    std::string printed() const { return output.text(); }
};

// An entry as the producers write it.
inline ordered_json entry(const std::string& timestamp, const std::string& scan_type,
                          const ordered_json& report_file = nullptr, std::int64_t file_size = 0,
                          const std::string& status = "Completed") {
    // An ordered object keeps its keys in the order of insertion, and the default report_file
    // becomes a JSON null.
    ordered_json e = ordered_json::object();
    e["timestamp"] = timestamp;
    e["scan_type"] = scan_type;
    e["components"] = ordered_json::array();
    e["report_file"] = report_file;
    e["status"] = status;
    e["additional_info"] = ordered_json::object();
    e["file_size"] = file_size;
    return e;
}

}  // namespace pexlo::history::testing
