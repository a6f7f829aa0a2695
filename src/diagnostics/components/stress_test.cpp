#include "diagnostics/components/stress_test.h"

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/host.h"
#include "platform/metrics.h"

namespace pexlo::components {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for the time, or less when a stop is requested; false when stopped.
bool pause(std::chrono::milliseconds time, const std::stop_token& stop) {
    if (stop.stop_requested()) return false;
    // The mutex and condition variable are local because nobody notifies them: the predicate stays
    // false, so the wait ends through the stop token or when the time is up.
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    return !woken.wait_for(lock, stop, time, [] { return false; });
}

void cpu_stress(std::stop_token stop, std::chrono::milliseconds duration,
                const StressLoadObserver& observer) {
    if (observer.started) observer.started();
    const auto end = Clock::now() + duration;
    volatile double sink = 0;
    while (Clock::now() < end && !stop.stop_requested()) {
        for (int i = 0; i < 1000; ++i) sink = sink + std::sqrt(static_cast<double>(i) * i + 1);
    }
    if (observer.ended) observer.ended();
}

void memory_stress(std::stop_token stop, std::uint64_t chunks, std::chrono::milliseconds allocation_pause) {
    std::vector<std::unique_ptr<std::uint64_t[]>> held;
    try {
        // The reservation can itself run out of memory, so it belongs inside the try; an exception
        // leaving a thread function would terminate the process.
        held.reserve(static_cast<std::size_t>(chunks));
        for (std::uint64_t i = 0; i < chunks && !stop.stop_requested(); ++i) {
            // zero-filled, 1000 entries of 8 bytes
            held.push_back(std::make_unique<std::uint64_t[]>(STRESS_CHUNK_BYTES / sizeof(std::uint64_t)));
            if (i % 10000 == 0 && !pause(allocation_pause, stop)) break;
        }
    } catch (const std::bad_alloc&) {
        // a small machine: the allocation ends where memory ends
    }
    // everything is released at once when held goes
}

double processor_use(platform::Metrics& metrics, std::chrono::milliseconds interval) {
    const auto sample = metrics.cpu_percent(interval);
    // A failed reading becomes an exception, which the test's catch block turns into the error
    // line.
    if (!sample) throw std::runtime_error(sample.reason());
    return *sample;
}

double memory_use(platform::Metrics& metrics) {
    const auto sample = metrics.virtual_memory();
    if (!sample) throw std::runtime_error(sample.reason());
    return sample->percent;
}

}  // namespace

std::uint64_t stress_memory_chunks(std::uint64_t available_bytes) {
    // With 4,000,000,000 bytes available the target is 400,000,000 bytes, or 50,000 chunks; with
    // 16,000,000,000 the cap applies and gives 67,108. Below 80,000 bytes the result is 0.
    const auto target = std::min<std::uint64_t>(available_bytes / 10, STRESS_MEMORY_CAP);
    return target / STRESS_CHUNK_BYTES;
}

int stress_processor_loads(platform::Metrics& metrics) {
    const auto logical = metrics.cpu_count(true);
    if (logical && *logical >= 1) return *logical;
    if (const auto hardware = std::thread::hardware_concurrency(); hardware >= 1)
        return static_cast<int>(hardware);
    throw std::runtime_error("the number of logical processors is unknown" +
                             (logical.failed() ? ": " + logical.error_text : std::string()));
}

std::string run_system_stress_test_with_progress(const std::string& output, const StressProgress& progress,
                                                 std::stop_token stop, const StressTestPace& pace,
                                                 const StressLoadObserver& observer) {
    const auto report = [&](int percentage, const std::string& message) {
        if (progress) progress(percentage, message);
    };
    std::stop_source loads;
    std::vector<std::jthread> threads;
    const auto end_loads = [&] {
        loads.request_stop();
        threads.clear();  // joins
    };
    try {
        auto* metrics = platform::host().metrics();
        if (metrics == nullptr) throw std::runtime_error("the system-metrics facility is not available");

        report(82, "Measuring baseline performance...");
        processor_use(*metrics, pace.baseline_sample);
        memory_use(*metrics);
        const auto available = metrics->virtual_memory();
        if (!available) throw std::runtime_error(available.reason());

        report(85, "Starting CPU and memory stress test...");
        const auto chunks = stress_memory_chunks(available->available);
        const int processor_loads = stress_processor_loads(*metrics);
        // A stop of the job reaches the loads too.
        std::stop_callback forward(stop, [&] { loads.request_stop(); });
        // The loads take copies: a failure leaves this scope before they are joined. The observer is the
        // caller's and outlives them.
        for (int i = 0; i < processor_loads; ++i) {
            threads.emplace_back([token = loads.get_token(), duration = pace.duration, &observer] {
                cpu_stress(token, duration, observer);
            });
        }
        threads.emplace_back([token = loads.get_token(), chunks, pause = pace.allocation_pause] {
            memory_stress(token, chunks, pause);
        });

        double peak_processor = 0, peak_memory = 0;
        for (int i = 0; i < 10; ++i) {
            report(85 + (8 * i) / 10, fmt::format("Stress testing... {}/10s", i + 1));
            if (!pause(pace.round_pause, stop)) throw std::runtime_error("the stress test was stopped");
            const double processor = processor_use(*metrics, pace.round_sample);
            const double memory = memory_use(*metrics);
            if (processor > peak_processor) peak_processor = processor;
            if (memory > peak_memory) peak_memory = memory;
        }
        threads.clear();  // both loads end on their own

        report(93, "Measuring system recovery...");
        if (!pause(pace.recovery_pause, stop)) throw std::runtime_error("the stress test was stopped");
        const double recovery = processor_use(*metrics, pace.recovery_sample);
        memory_use(*metrics);

        return output + fmt::format(
                            "\nSTRESS TEST RESULTS:\nCPU Peak during stress: {:.1f}%\nMemory Peak during stress: "
                            "{:.1f}%\nTest Duration: 10s\nCPU Recovery: {:.1f}%\n",
                            peak_processor, peak_memory, recovery);
    } catch (const std::exception& e) {
        end_loads();
        return output + "\nSTRESS TEST ERROR: " + e.what();
    }
}

}  // namespace pexlo::components
