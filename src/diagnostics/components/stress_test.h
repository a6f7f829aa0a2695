// The short load test that ends the system component's diagnostic: one thread per logical processor
// keeps the whole processor busy while another allocates memory, and the calling (job) thread samples
// the system-wide processor and memory use. Loading every logical processor is what makes the
// system-wide peak mean something: with one loaded thread an idle machine with N logical processors
// peaks near 100/N %, which would read as a processor that cannot reach full performance.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

namespace pexlo::platform {
class Metrics;
}

namespace pexlo::components {

using StressProgress = std::function<void(int percentage, const std::string& message)>;

// The test's pace. The defaults are the real test; tests of the program shorten the waits.
struct StressTestPace {
    std::chrono::milliseconds duration{10'000};         // the CPU load and the ten sampling rounds
    std::chrono::milliseconds baseline_sample{1'000};
    std::chrono::milliseconds round_pause{1'000};
    std::chrono::milliseconds round_sample{100};
    std::chrono::milliseconds recovery_pause{2'000};
    std::chrono::milliseconds recovery_sample{1'000};
    std::chrono::milliseconds allocation_pause{100};
};

inline constexpr std::size_t STRESS_CHUNK_BYTES = 8000;
inline constexpr std::uint64_t STRESS_MEMORY_CAP = 536870912;  // 512 MiB

// The number of 8000-byte chunks the memory load allocates: 10 % of the available memory, at most 512 MiB.
std::uint64_t stress_memory_chunks(std::uint64_t available_bytes);

// Told on each processor load's own thread when it starts and when it ends (tests model the machine's
// processor use with it). Either may be empty.
struct StressLoadObserver {
    std::function<void()> started;
    std::function<void()> ended;
};

// How many processor loads the test runs: the facility's count of logical processors, else the standard
// library's (the loads run on this machine either way); throws std::runtime_error when neither knows.
int stress_processor_loads(platform::Metrics& metrics);

// Runs the test on the calling worker thread (about 15 seconds) and returns the given output with the
// result block appended, or with "STRESS TEST ERROR: {error}". A stop request ends the loads and the
// sampling early; no load thread outlives the call.
std::string run_system_stress_test_with_progress(const std::string& output,
                                                 const StressProgress& progress = {},
                                                 std::stop_token stop = {}, const StressTestPace& pace = {},
                                                 const StressLoadObserver& observer = {});

}  // namespace pexlo::components
