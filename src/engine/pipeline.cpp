#include "engine/pipeline.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <random>
#include <stdexcept>
#include <system_error>

#include "app/engine_protocol.h"
#include "engine/advice.h"
#include "engine/report/report.h"
#include "engine/upload_step.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/runners.h"
#include "probe/text.h"

namespace pexlo::engine {

using namespace probe;
namespace {

using platform::say;

// Changes the first byte only, so "custom" gives "Custom". The cast to unsigned char matters
// because toupper is undefined for negative values other than EOF.
std::string capitalize_first(std::string_view text) {
    std::string out(text);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// Keeps the JSON shape the report's tabs read: three sections are lists, the others are objects.
Json empty_section(std::string_view key) {
    const bool is_list = key == "drivers" || key == "software" || key == "processes";
    return is_list ? Json::array() : Json::object();
}

// A failing collector costs its own section only.
Json collect_section(const ComponentEntry& component) {
    try {
        return component.collect();
    } catch (...) {
        say(fmt::format("Error scanning {}: {}", component.display_name,
                        describe_failure(std::current_exception())));
        return empty_section(component.key);
    }
}

std::filesystem::path write_report(const std::string& html, std::string_view scan_type) {
    const std::filesystem::path folder = app::REPORTS_FOLDER;
    // Only the folder itself is created: its parent is the working directory.
    std::filesystem::create_directory(folder);
    const auto wanted = folder / engine_report_name(scan_type);
    std::filesystem::path report = wanted;
    try {
        // A name that is taken already (another engine in the same millisecond) is numbered instead of
        // replaced; the claimed empty file then gets its content in one step.
        const auto claimed = platform::claim_new_file(platform::path_to_utf8(wanted));
        if (!claimed) throw std::runtime_error("this name and its numbered names are all taken");
        report = platform::path_from_utf8(*claimed);
        try {
            platform::write_file_atomic(report, html);
        } catch (...) {
            std::error_code ignored;
            std::filesystem::remove(report, ignored);
            throw;
        }
    } catch (const std::system_error& e) {
        // The helper's text names the file too; the reason alone keeps the line from saying it twice.
        throw std::runtime_error(
            fmt::format("cannot write the report {}: {}", platform::path_to_utf8(report), e.code().message()));
    } catch (const std::exception& e) {
        throw std::runtime_error(fmt::format("cannot write the report {}: {}", platform::path_to_utf8(report), e.what()));
    }
    return report;
}

void write_data_file(const std::filesystem::path& file, std::string_view document) {
    try {
        platform::write_file_atomic(file, document);
    } catch (const std::system_error& e) {
        throw std::runtime_error(
            fmt::format("cannot write the scan data {}: {}", platform::path_to_utf8(file), e.code().message()));
    }
}

void open_report(const std::filesystem::path& report) {
    auto& host = platform::host();
    // Only the exact value "0" keeps the report closed.
    if (host.env(app::OPEN_REPORT_VARIABLE) == "0") return;
    try {
        // Absolute, so that a browser that is already running finds the file too.
        host.open_with_default_handler(std::filesystem::absolute(report).string());
    } catch (...) {
        // Not being able to open the report never fails the scan.
    }
}

}  // namespace

std::string engine_report_name(std::string_view scan_type) {
    using namespace std::chrono;
    const auto stamp =
        fmt::format("{:%Y%m%d_%H%M%S}", fmt::localtime(system_clock::to_time_t(system_clock::now())));
    // The millisecond part comes from a second reading of the clock.
    const auto micros =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() % 1'000'000;
    // One generator per thread, seeded on first use, so concurrent callers need no lock.
    static thread_local std::mt19937 generator{std::random_device{}()};
    const int random = std::uniform_int_distribution<int>(100, 999)(generator);
    const auto kind =
        scan_type == "full" ? std::string(app::FULL_SCAN_REPORT_KIND) : capitalize_first(scan_type);
    // micros is below 1,000,000, so the division gives 0 to 999: 567,891 becomes 567. The random
    // number makes a clash within the same millisecond unlikely.
    return app::engine_report_name(kind, stamp, static_cast<int>(micros / 1000), random);
}

std::filesystem::path run_main(const std::optional<std::vector<std::string>>& selected,
                               std::string_view scan_type, const PipelineParts& parts) {
    const ComponentTable& table = *parts.components;
    std::vector<std::string> components;
    std::string title;
    if (selected) {
        components = *selected;
        title = fmt::format("Selective {} Scan", capitalize_first(scan_type));
    } else {
        for (const auto& entry : table) components.push_back(entry.key);
        scan_type = "full";
        title = "Comprehensive Hardware Diagnosis Scan";
    }

    say(fmt::format("Running {}...", title));
    parts.progress(5, "Initializing scan...");

    ScanData data = make_empty_scan_data();
    const int count = static_cast<int>(components.size());
    for (int i = 0; i < count; ++i) {
        const ComponentEntry* component = find_component(table, components[i]);
        if (component == nullptr) continue;
        parts.progress(component_progress(i, count),
                       fmt::format("Scanning {} ({}/{})...", component->display_name, i + 1, count));
        say(fmt::format("Scanning {}...", lower(component->display_name)));
        data[component->key] = collect_section(*component);
    }

    if (!selected && parts.inventory_lists) {
        try {
            data[INVENTORY_LISTS_KEY] = parts.inventory_lists();
        } catch (...) {
            // The lists stay uncollected (null in the document); the scan goes on.
        }
    }

    say("Generating advice...");
    parts.progress(95, "Generating Advice...");
    data["advice"] =
        generate_advice(data["performance"], data["security"], data["hardware"], data["hardware_diagnostics"],
                        data["drivers"], data["system"], data["network"]);

    parts.progress(97, "Writing report...");
    const auto written = parts.report(data, scan_type, &components, parts.data_title);
    const auto report = write_report(written.html, scan_type);
    write_data_file(std::filesystem::path(report).replace_extension(".json"), written.data_document());
    if (!parts.data_file.empty()) write_data_file(parts.data_file, written.data_document());

    parts.progress(100, "Scan Complete!");
    say(fmt::format("{} complete. Report generated: {}", title, report.string()));

    run_upload_step(report, scan_type, data["system"]);
    say("Open the file in your browser to view the detailed report.");
    open_report(report);
    return report;
}

std::optional<std::string> run_scenario_scan(std::string_view key, const ScenarioTable& scenarios,
                                             const PipelineParts& parts) {
    const ScenarioEntry* scenario = find_scenario(scenarios, key);
    if (scenario == nullptr) {
        say(fmt::format("Unknown scenario: {}", key));
        return std::nullopt;
    }

    std::string captured;
    {
        platform::OutputCapture capture;
        say(fmt::format("=== {} ===", scenario->title));
        try {
            scenario->diagnose();
        } catch (...) {
            say(fmt::format("Error running scenario: {}", describe_failure(std::current_exception())));
        }
        captured = capture.text();
    }

    PipelineParts scenario_parts = parts;
    scenario_parts.data_title = scenario->title;
    run_main(scenario->components, "scenario", scenario_parts);
    // The key comes from the table, never from outside, so the file name stays in the working directory.
    platform::write_file_atomic(scenario->key + "_details.txt", captured);
    return captured;
}

}  // namespace pexlo::engine
