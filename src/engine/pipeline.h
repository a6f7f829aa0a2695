// The scan pipeline: collectors, advice, report, progress, upload and opening the report; and the
// scenario mode that runs a scenario diagnostic before its pipeline.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/collectors/inventory_lists.h"
#include "engine/components.h"
#include "engine/progress.h"
#include "engine/report/report.h"

namespace pexlo::engine {

// The pieces the pipeline plugs together. Production uses the defaults; tests swap a collector, watch
// the progress or look at the ScanData that reaches the report. The report part gives the report and
// the scan data document it embeds; the document is written beside the report (same name, .json) and,
// when data_file is set, there too.
struct PipelineParts {
    const ComponentTable* components = &component_table();
    std::function<void(int value, std::string_view step)> progress = &write_progress;
    std::function<EngineReport(const ScanData&, std::string_view scan_type,
                               const std::vector<std::string>* components, std::string_view data_title)>
        report = &generate_engine_report;
    // The lists only the scan data document holds; a full scan collects them after its components.
    std::function<Json()> inventory_lists = &collect_inventory_lists;
    std::filesystem::path data_file;  // --json FILE; empty for none
    std::string data_title;           // the document's title; empty for the scan type's
};

// The engine's main pipeline. No selection means a full scan of every component of the table with scan
// type "full"; otherwise the given keys run in the given order, repetitions included, and keys that are
// not in the table are skipped (they still count for the progress). Returns the report's path relative
// to the working directory. Collector failures are caught per component; anything else that fails
// (advice, report text, writing the report) is thrown to the caller.
std::filesystem::path run_main(const std::optional<std::vector<std::string>>& selected = std::nullopt,
                               std::string_view scan_type = "full", const PipelineParts& parts = {});

// The scenario mode. An unknown key, or one whose diagnostic is not available, prints
// "Unknown scenario: {key}" and returns nullopt without a report. Otherwise returns the scenario's
// captured output, which is also written to {key}_details.txt.
std::optional<std::string> run_scenario_scan(std::string_view key,
                                             const ScenarioTable& scenarios = scenario_table(),
                                             const PipelineParts& parts = {});

// A fresh name for an engine report: PEXLO_Comprehensive_Scan_{timestamp}_{ms}_{rand}.html for a full
// scan, PEXLO_{Type}_Scan_... for any other scan type. The report is written under a numbered name
// (_2, ...) when this one is taken.
std::string engine_report_name(std::string_view scan_type);

}  // namespace pexlo::engine
