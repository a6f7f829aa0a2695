// The hardware diagnostics collector: processor load test, memory and drive-space checks, storage health.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/scan_data.h"
#include "platform/metrics.h"

namespace pexlo::engine {

// The waits of the load test. Tests shorten them; a scan uses these values.
struct LoadTestTiming {
    std::chrono::milliseconds load{5000};    // each worker's own deadline after its start
    std::chrono::milliseconds sample{100};   // CPU measurement while the workers run
    std::chrono::milliseconds pause{100};    // sleep between two measurements
    std::chrono::milliseconds settle{1000};  // baseline and after measurements
};

// What one load worker did; for tests, the workers themselves share nothing.
struct LoadWorkerReport {
    std::thread::id thread;
    std::chrono::steady_clock::time_point started, deadline, finished;
    std::uint64_t rounds = 0;
};

struct LoadRun {
    std::vector<LoadWorkerReport> workers;
    double peak = 0;      // highest system load seen while the workers ran
    double duration = 0;  // seconds from the start of the first worker until all had ended
};

// Starts one worker per processor, samples the system load while any runs, and waits for all of them.
LoadRun run_cpu_load(platform::Metrics& metrics, int workers, const LoadTestTiming& timing);

// The section with the given waits; get_hardware_diagnostics() uses the default ones.
Json collect_hardware_diagnostics(const LoadTestTiming& timing);

// "Before: …, After: …", "Initial: …", "Final: …" or "N/A".
std::string temperature_text(std::optional<double> before, std::optional<double> after);

// A usage check record for a load in percent: Passed below 80, Warning below 90, Error from 90.
Json usage_check(double percent);

// The storage health entries (name -> record) from Get-PhysicalDisk records.
Json storage_health_entries(const std::vector<Json>& disks);

// A thermal-zone answer ("27.85") as a reading; nullopt when it is not a plain number.
std::optional<double> thermal_zone_reading(const std::string& output);

}  // namespace pexlo::engine
