// A data folder with 500 history entries (the largest cap the settings page offers), shared by the
// history benchmarks.
#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>

#include "history/history.h"
#include "platform/files.h"
#include "platform/replay/replay_host.h"
#include "support/temp_dir.h"

namespace pexlo::bench {

using nlohmann::ordered_json;

// Builds a throwaway data folder for a benchmark and makes it the current one for as long as the
// object lives. A replayed Linux host points LOCALAPPDATA at a temporary folder, the current path
// moves into the data folder below it, and the constructor then writes settings, reports and
// history there.
constexpr int kEntries = 500;

// A data folder with 500 entries: half with their report on disk, some with a deleted report, the rest
// without report (update scans, failures).
class HistoryFolder {
  public:
    HistoryFolder()
        : host_(std::make_unique<platform::ReplayHost>(
              ordered_json{{"os", "linux"}, {"env", {{"LOCALAPPDATA", dir_.path().string()}}}})),
          cwd_(make_data_folder()) {
        // Relative paths work here because cwd_ is already set. The limit repeats kEntries as a
        // literal, so change both together.
        platform::write_file_atomic("settings.json", R"({"history_limit": 500})");
        static const char* kTypes[] = {"Full System Scan", "Disk Scan", "💻 Blue screen error",
                                       "Custom Component Scan (Wifi, Disk)", "System Update Scan"};
        auto history = ordered_json::array();
        for (int i = 0; i < kEntries; ++i) {
            ordered_json entry = ordered_json::object();
            // Timestamps run strictly from newest to oldest: entry 0 is 2024-12-28 23:59, entry 1
            // is 22:58 that day, entry 56 starts November and entry 499 falls in April. Days stay
            // within 1 to 28, valid in any month.
            entry["timestamp"] = fmt::format("2024-{:02}-{:02}T{:02}:{:02}:00.{:06}", 12 - i / 56,
                                             28 - (i / 2) % 28, 23 - i % 24, 59 - i % 60, i * 997);
            entry["scan_type"] = kTypes[i % 5];
            entry["components"] = ordered_json::array();
            ordered_json report = nullptr;
            // Of 500 entries, 400 name a report; the 200 even ones among them get a file, the
            // other 200 point to nothing. The remaining 100 are the update scans, with a null
            // report.
            if (i % 5 != 4) {
                const auto name = history::get_report_path(fmt::format("PEXLO_Scan_{:04}.html", i));
                if (i % 2 == 0) platform::write_file_atomic(name, std::string(2048 + i, 'r'));
                report = name;
            }
            entry["report_file"] = report;
            entry["status"] = i % 7 == 0 ? "Failed" : "Completed";
            entry["additional_info"] = ordered_json::object();
            entry["file_size"] = report.is_null() ? 0 : 2048 + i;
            history.push_back(entry);
        }
        std::filesystem::create_directories("diagnosis_logs");
        platform::write_file_atomic(history::get_history_file_path(), history.dump(2));
    }

  private:
    std::filesystem::path make_data_folder() const {
        auto folder = dir_.path() / "VORQUIL" / "PEXLO";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Order matters: host_ and cwd_ are built from dir_, and destruction in reverse leaves the
    // folder before it is removed.
    testing_support::TempDir dir_;
    platform::ScopedHost host_;
    testing_support::ScopedCurrentPath cwd_;
};

}  // namespace pexlo::bench
