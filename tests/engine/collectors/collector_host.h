// A replay host for the collector tests: answers from a machine profile, plus a metrics facility with
// figures the test sets, and a powercfg that writes a chosen battery report where it is asked to.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/replay/replay_host.h"
#include "support/replay.h"

namespace pexlo::testing_support {

class FakeMetrics : public platform::Metrics {
  public:
    std::optional<platform::VirtualMemory> memory;
    std::vector<platform::Partition> partitions;
    // mountpoint -> usage; a partition without an entry cannot be read (an empty drive).
    std::vector<std::pair<std::string, platform::DiskUsage>> usages;
    std::optional<platform::NetIoCounters> counters;
    std::optional<platform::Battery> battery;
    // Call name ("sensors_battery", "net_io_counters", ...) -> the text that call fails with.
    std::map<std::string, std::string> failures;

    std::string name() const override { return "fake"; }
    platform::MetricResult<double> cpu_percent(std::chrono::milliseconds) override {
        return answer<double>("cpu_percent", std::nullopt);
    }
    platform::MetricResult<std::vector<double>> cpu_percent_per_core(std::chrono::milliseconds) override {
        return answer<std::vector<double>>("cpu_percent_per_core", std::nullopt);
    }
    platform::MetricResult<int> cpu_count(bool) override { return answer<int>("cpu_count", std::nullopt); }
    platform::MetricResult<platform::CpuFrequency> cpu_frequency() override {
        return answer<platform::CpuFrequency>("cpu_frequency", std::nullopt);
    }
    platform::MetricResult<platform::VirtualMemory> virtual_memory() override {
        return answer("virtual_memory", memory);
    }
    platform::MetricResult<platform::SwapMemory> swap_memory() override {
        return answer<platform::SwapMemory>("swap_memory", std::nullopt);
    }
    platform::MetricResult<std::vector<platform::Partition>> disk_partitions(bool) override {
        return answer("disk_partitions", std::optional(partitions));
    }
    platform::MetricResult<platform::DiskUsage> disk_usage(const std::string& path) override {
        for (const auto& [mount, usage] : usages) {
            if (mount == path) return answer("disk_usage", std::optional(usage));
        }
        return answer<platform::DiskUsage>("disk_usage", std::nullopt);
    }
    platform::MetricResult<platform::NetIoCounters> net_io_counters() override {
        return answer("net_io_counters", counters);
    }
    platform::MetricResult<platform::InterfaceAddresses> net_if_addrs() override {
        return answer<platform::InterfaceAddresses>("net_if_addrs", std::nullopt);
    }
    platform::MetricResult<platform::Battery> sensors_battery() override {
        return answer("sensors_battery", battery);
    }
    platform::MetricResult<platform::SensorTemperatures> sensors_temperatures() override {
        return answer<platform::SensorTemperatures>("sensors_temperatures", std::nullopt);
    }
    platform::MetricResult<double> boot_time() override { return answer<double>("boot_time", std::nullopt); }
    platform::MetricResult<std::vector<platform::ProcessInfo>> processes(std::chrono::milliseconds) override {
        return answer<std::vector<platform::ProcessInfo>>("processes", std::nullopt);
    }

  private:
    // A recorded failure first; else the figure, or not present without one.
    template <typename T>
    platform::MetricResult<T> answer(const std::string& call, const std::optional<T>& figure) const {
        if (const auto failure = failures.find(call); failure != failures.end())
            return platform::metric_failure(failure->second);
        if (!figure) return platform::not_present();
        return *figure;
    }
};

class CollectorHost : public platform::ReplayHost {
  public:
    using ReplayHost::ReplayHost;

    // Set to give the machine a metrics facility.
    std::unique_ptr<FakeMetrics> fake_metrics;
    // What "powercfg /batteryreport /output PATH" writes to PATH; nothing when unset.
    std::optional<std::string> battery_report;
    // Puts a folder where the report should be, so that reading it fails.
    bool report_as_folder = false;
    // Every output path powercfg was given.
    std::vector<std::filesystem::path> report_paths;

    platform::Metrics* metrics() override { return fake_metrics.get(); }

    platform::ProcessResult run(const platform::ProcessRequest& request) override {
        const auto& argv = request.argv;
        if (argv.size() == 4 && argv[0] == "powercfg" && argv[1] == "/batteryreport" &&
            argv[2] == "/output") {
            report_paths.emplace_back(argv[3]);
            platform::ProcessResult result;
            result.status = platform::ProcessStatus::Exited;
            result.exit_code = battery_report ? 0 : 1;
            if (battery_report) std::ofstream(argv[3], std::ios::binary) << *battery_report;
            if (report_as_folder) std::filesystem::create_directory(argv[3]);
            return result;
        }
        return ReplayHost::run(request);
    }
};

// Loads tests/fixtures/machines/{name}.json as JSON, for tests that change a detail before replaying it.
inline nlohmann::ordered_json machine_profile(const std::string& name) {
    return machine(name)->profile();
}

// Puts an answer in front of the profile's own, so that it wins.
inline void answer_first(nlohmann::ordered_json& profile, nlohmann::ordered_json answer) {
    auto& commands = profile["commands"];
    commands.insert(commands.begin(), std::move(answer));
}

// Installs a CollectorHost for the guard's lifetime.
class CollectorGuard {
  public:
    explicit CollectorGuard(nlohmann::ordered_json profile)
        : host_(new CollectorHost(std::move(profile))), scope_(std::unique_ptr<platform::Host>(host_)) {}
    CollectorHost& operator*() const { return *host_; }
    CollectorHost* operator->() const { return host_; }

  private:
    CollectorHost* host_;
    platform::ScopedHost scope_;
};

}  // namespace pexlo::testing_support
