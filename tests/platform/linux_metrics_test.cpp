/*
 * Runs LinuxMetrics against a recorded procfs and sysfs tree, and in a few tests against the
 * running system. SampledMachine copies the tree into a temporary folder and hands the metrics a
 * root, a clock and a wait function of its own, so an interval of one second takes no real time.
 * The wait callback is where a test changes files, which puts the change between the first and the
 * second sample. Failures are checked by status and full error text, and a figure the machine does
 * not have is told apart from one that could not be read.
 */
#include "platform/linux/linux_metrics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "support/temp_dir.h"

namespace pexlo::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::TempDir;

const fs::path FIXTURE = fs::path(PEXLO_FIXTURES_DIR) / "procfs";

// A copy of the recorded tree that a test may change, and a clock that moves only when the metrics wait.
class SampledMachine {
  public:
    SampledMachine() { fs::copy(FIXTURE, dir_.path(), fs::copy_options::recursive); }

    // The returned metrics hold callbacks that point back to this object, so the machine has to
    // stay in place and outlive them; declared first in a test, it is destroyed last. during_wait
    // runs once per wait, and held_stat_files caps how many stat files stay open between two
    // samples.
    LinuxMetrics metrics(std::function<void()> during_wait = {}, std::size_t held_stat_files = 0) {
        LinuxMetricsOptions options;
        options.held_stat_files = held_stat_files;
        options.root = dir_.path();
        // Fixed units keep the expected figures the same on any host: 5 ticks are 0.05 s, and 10
        // pages are 40960 bytes.
        options.clock_ticks_per_second = 100;
        options.page_size = 4096;
        options.now = [this] { return now_; };
        options.wait = [this, during_wait](std::chrono::milliseconds interval) {
            // The clock moves before the callback runs, and both happen before the second sample,
            // which therefore sees the full interval and the changed files.
            now_ += interval;
            if (during_wait) during_wait();
        };
        return LinuxMetrics(std::move(options));
    }
    // Truncates and rewrites the file in place, so a descriptor that the metrics hold open on it
    // reads the new content; a new file swapped in under the same name would leave it on the old
    // one. The folder has to exist already, because a stream does not create it.
    void write(const std::string& relative, const std::string& content) const {
        std::ofstream(dir_.path() / relative, std::ios::trunc) << content;
    }
    void remove(const std::string& relative) const { fs::remove_all(dir_.path() / relative); }
    // A folder where a file is expected: opening it works, reading it fails, also for root.
    void make_unreadable(const std::string& relative) const {
        // The old file has to go first, since a folder cannot be created over it.
        remove(relative);
        fs::create_directories(dir_.path() / relative);
    }
    const fs::path& root() const { return dir_.path(); }

  private:
    TempDir dir_;
    std::chrono::steady_clock::time_point now_{};
};

// Builds a stat line in the kernel's field order: the processor times are fields 14 and 15 and the
// start time is field 22, all in clock ticks. The fixed fields give state S, one thread and 10
// pages of resident memory, which the sampling test expects as 10 * 4096 bytes.
std::string pid_stat(int pid, const std::string& name, std::uint64_t utime, std::uint64_t stime,
                     std::uint64_t start) {
    return std::to_string(pid) + " (" + name + ") S 1 1 1 0 -1 0 0 0 0 0 " + std::to_string(utime) + " " +
           std::to_string(stime) + " 0 0 20 0 1 0 " + std::to_string(start) + " 1000 10 0\n";
}

TEST(LinuxMetrics, HasOneNameForTechnicalTexts) {
    EXPECT_EQ(LinuxMetrics().name(), "procfs/sysfs metrics");
}

TEST(LinuxMetrics, ProcessorCountsFrequencyAndBootTime) {
    SampledMachine machine;
    auto metrics = machine.metrics();
    EXPECT_EQ(metrics.cpu_count(true), 4);
    EXPECT_EQ(metrics.cpu_count(false), 2);
    const auto frequency = metrics.cpu_frequency();
    ASSERT_TRUE(frequency);
    EXPECT_DOUBLE_EQ(frequency->current_mhz, 2000.0);
    EXPECT_DOUBLE_EQ(frequency->min_mhz, 400.0);
    EXPECT_DOUBLE_EQ(frequency->max_mhz, 4800.0);
    EXPECT_EQ(metrics.boot_time(), 1741853700.0);

    // Without cpufreq and topology (a virtual machine) /proc/cpuinfo answers.
    machine.remove("sys/devices/system/cpu");
    EXPECT_EQ(metrics.cpu_count(false), 2);
    EXPECT_DOUBLE_EQ(metrics.cpu_frequency()->current_mhz, 2500.0);
    // 0.0 stands for a limit that is not known, as cpuinfo gives only a current clock.
    EXPECT_DOUBLE_EQ(metrics.cpu_frequency()->max_mhz, 0.0);
}

TEST(LinuxMetrics, CpuLoadSinceTheLastCallDoesNotWait) {
    SampledMachine machine;
    // The callback fails the test if the metrics ask to wait at all; a call compares with the
    // sample that the call before it left in the object.
    auto metrics = machine.metrics([] { FAIL() << "waited"; });
    EXPECT_EQ(metrics.cpu_percent_since_last_call(), 16.2);  // the first call: since boot, 1585 of 9785
    // Both samples are equal, so the difference in total ticks is zero and the result has to be
    // 0.0 rather than a division by it.
    EXPECT_EQ(metrics.cpu_percent_since_last_call(), 0.0);   // no time passed
    machine.write("proc/stat", "cpu  1300 50 600 8500 250 10 20 5 0 0\n");
    EXPECT_EQ(metrics.cpu_percent_since_last_call(), 42.1);  // 400 busy ticks of 950
}

TEST(LinuxMetrics, CpuLoadOverTheInterval) {
    SampledMachine machine;
    auto metrics = machine.metrics([&] {
        machine.write("proc/stat",
                      "cpu  1300 50 600 8500 250 10 20 5 0 0\n"
                      "cpu0 350 10 125 2000 50 3 5 1 0 0\n"
                      "cpu1 250 15 125 2100 50 2 5 2 0 0\n"
                      "cpu2 250 10 125 2000 50 3 5 1 0 0\n"
                      "btime 1741853700\n");
    });
    // Load is busy ticks over all ticks between two samples. User and system time grow by 300 and
    // 100, idle and iowait by 500 and 50. Iowait counts as idle, so 400 / 950 gives 42.1 after
    // rounding to one decimal.
    EXPECT_EQ(metrics.cpu_percent(1s), 42.1);  // 400 busy ticks of 950
    // The wait above left the later figures in the file, so the starting ones are written again.
    // Over the next interval cpu0 gains 100 user ticks and nothing else (100.0), cpu1 gains 100
    // idle ticks (0.0), and cpu2 does not change, where a total of zero also has to give 0.0.
    machine.write("proc/stat",
                  "cpu  1000 50 500 8000 200 10 20 5 0 0\ncpu0 250 10 125 2000 50 3 5 1 0 0\n"
                  "cpu1 250 15 125 2000 50 2 5 2 0 0\ncpu2 250 10 125 2000 50 3 5 1 0 0\n"
                  "cpu3 1 1 1 1 0 0 0 0 0 0\n");
    // cpu3 went offline during the interval: three figures.
    EXPECT_EQ(metrics.cpu_percent_per_core(1s), (std::vector<double>{100.0, 0.0, 0.0}));
    // Only a sample taken before the wait can miss the total, because the callback writes a file
    // with a cpu line again. That early failure has to reach the result.
    machine.write("proc/stat", "intr 0\n");
    const auto no_total = metrics.cpu_percent(1s);
    EXPECT_EQ(no_total.status, MetricStatus::Failed);
    EXPECT_EQ(no_total.error_text, (machine.root() / "proc/stat").string() + " has no \"cpu\" line");
}

TEST(LinuxMetrics, MemoryAndSwap) {
    SampledMachine machine;
    auto metrics = machine.metrics();
    const auto memory = metrics.virtual_memory();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->total, 16384000ull * 1024);
    EXPECT_EQ(memory->available, 6553600ull * 1024);
    // (16384000 - 6553600) / 16384000 = 0.6: the used share is what is not available, rather than
    // what is not free.
    EXPECT_DOUBLE_EQ(memory->percent, 60.0);
    EXPECT_DOUBLE_EQ(metrics.swap_memory()->percent, 25.0);
    // Swap traffic is counted in pages, so the expected bytes are 12 and 34 times the page size of
    // the running system.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(metrics.swap_memory()->sin, 12 * page);
    EXPECT_EQ(metrics.swap_memory()->sout, 34 * page);
    machine.remove("proc/meminfo");
    // A file that procfs always has is a failure when it is missing, not an absent figure.
    const auto missing =
        "cannot read " + (machine.root() / "proc/meminfo").string() + ": No such file or directory";
    // missing() reduces results of different value types to one type with status and error text,
    // so both can go through the same loop.
    for (const auto& result : {metrics.virtual_memory().missing(), metrics.swap_memory().missing()}) {
        EXPECT_EQ(result.status, MetricStatus::Failed);
        EXPECT_EQ(result.error_text, missing);
    }
}

TEST(LinuxMetrics, PartitionsPhysicalOrAll) {
    SampledMachine machine;
    auto metrics = machine.metrics();
    EXPECT_EQ(metrics.disk_partitions(true)->size(), 7u);
    std::vector<std::string> mountpoints;
    for (const auto& p : metrics.disk_partitions(false).value()) mountpoints.push_back(p.mountpoint);
    // The kernel writes a space in a mount point as \040, so the last entry also shows that the
    // escape is decoded.
    EXPECT_EQ(mountpoints, (std::vector<std::string>{"/", "/boot/efi", "/media/ada/USB STICK"}));
}

TEST(LinuxMetrics, DiskUsageOfARealPath) {
    LinuxMetrics metrics;
    TempDir dir;
    // This asks the real file system with default options, so only relations that hold on any host
    // are checked, not exact sizes.
    const auto usage = metrics.disk_usage(dir.path().string());
    ASSERT_TRUE(usage);
    EXPECT_GT(usage->total, 0u);
    EXPECT_LE(usage->used, usage->total);
    EXPECT_GE(usage->percent, 0.0);
    EXPECT_LE(usage->percent, 100.0);
    const auto missing = metrics.disk_usage((dir / "missing").string());
    EXPECT_EQ(missing.status, MetricStatus::Failed);
    EXPECT_EQ(missing.error_text, "statvfs " + (dir / "missing").string() + ": No such file or directory");
}

TEST(LinuxMetrics, NetworkCountersAndAddresses) {
    SampledMachine machine;
    auto metrics = machine.metrics();
    const auto counters = metrics.net_io_counters();
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->bytes_recv, 5001000u);
    EXPECT_EQ(counters->bytes_sent, 701000u);
    EXPECT_EQ(counters->errout, 1u);
    EXPECT_EQ(counters->dropout, 3u);

    // Every machine, even a container, has the loopback interface.
    bool loopback = false;
    for (const auto& [name, addresses] : LinuxMetrics().net_if_addrs().value()) {
        for (const auto& address : addresses) {
            if (address.family == "IPv4" && address.address == "127.0.0.1") {
                loopback = true;
                EXPECT_EQ(address.netmask, "255.0.0.0") << name;
            }
        }
    }
    EXPECT_TRUE(loopback);
}

TEST(LinuxMetrics, TemperaturesGroupedBySensor) {
    SampledMachine machine;
    auto metrics = machine.metrics();
    const auto groups = metrics.sensors_temperatures().value();
    std::vector<std::string> names;
    for (const auto& group : groups) names.push_back(group.first);
    // hwmon chips in natural order, then the thermal zones that are not one of them.
    EXPECT_EQ(names, (std::vector<std::string>{"acpitz", "coretemp", "nvme", "x86_pkg_temp"}));
    // Index 1 is coretemp only because of the order checked just above; the indexes 2 and 3 below
    // rest on it too.
    const auto& coretemp = groups[1].second;
    ASSERT_EQ(coretemp.size(), 2u);
    EXPECT_EQ(coretemp[0].label, "Package id 0");
    EXPECT_DOUBLE_EQ(coretemp[0].current, 45.0);
    EXPECT_EQ(coretemp[0].high, 100.0);
    EXPECT_EQ(coretemp[0].critical, 105.0);
    // A threshold that the sensor does not give is nullopt and not 0.0, which a caller could take
    // for a limit that is exceeded all the time.
    EXPECT_EQ(coretemp[1].high, std::nullopt);
    EXPECT_DOUBLE_EQ(groups[2].second.at(0).current, 38.85);
    EXPECT_EQ(groups[3].second.at(0).critical, 105.0);
    EXPECT_EQ(groups[3].second.at(0).high, std::nullopt);

    // A sensor that cannot be read is a failure only when no other one answers.
    machine.make_unreadable("sys/class/hwmon/hwmon1/temp1_input");
    EXPECT_TRUE(metrics.sensors_temperatures());
    machine.remove("sys/class");
    const auto none = metrics.sensors_temperatures();
    EXPECT_EQ(none.status, MetricStatus::NotPresent);
    // Access through the arrow works although the status is NotPresent: the result still carries a
    // list, which is empty.
    EXPECT_TRUE(none->empty());

    // Here the unreadable input belongs to the sole sensor, so no other reading can make up for it
    // and the result is Failed.
    TempDir broken;
    broken.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    fs::create_directories(broken / "sys/class/hwmon/hwmon0/temp1_input");
    LinuxMetricsOptions options;
    options.root = broken.path();
    const auto failed = LinuxMetrics(options).sensors_temperatures();
    EXPECT_EQ(failed.status, MetricStatus::Failed);
    EXPECT_EQ(failed.error_text,
              "cannot read " + (broken / "sys/class/hwmon/hwmon0/temp1_input").string() + ": Is a directory");
}

TEST(LinuxMetrics, BatteryOfTheMachineNotOfTheMouse) {
    SampledMachine machine;
    auto metrics = machine.metrics();
    const auto battery = metrics.sensors_battery();
    ASSERT_TRUE(battery);
    EXPECT_DOUBLE_EQ(battery->percent, 75.0);
    EXPECT_EQ(battery->power_plugged, false);
    EXPECT_EQ(battery->seconds_left, 3 * 3600);
}

TEST(LinuxMetrics, BatteryStates) {
    const std::string bat = "sys/class/power_supply/BAT0/";
    // A case is a set of files under an empty root. Charge is taken as now over full: 2000000 /
    // 4000000 gives 50.0, and 41000 / 40000 would give 102.5 but is held to 100.0. A mains supply
    // that is online gives unlimited time even where a current is known, and a time_to_empty_now
    // of 45 becomes 45 * 60 = 2700 seconds.
    struct Case {
        const char* what;
        // Pairs of path and content. A path that ends in a slash becomes a folder, so that reading
        // it fails.
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<double> percent;  // nullopt: no figure
        // nullopt when neither a mains supply nor the battery's status tells it, as with the
        // status Unknown.
        std::optional<bool> plugged;
        std::int64_t seconds_left;
        MetricStatus status = MetricStatus::Read;
        std::string error_text = {};  // {root} stands for the fixture's root
    } cases[] = {
        {"charge units, mains online",
         {{bat + "type", "Battery"},
          {bat + "charge_now", "2000000"},
          {bat + "charge_full", "4000000"},
          {bat + "current_now", "1000000"},
          {"sys/class/power_supply/ADP1/type", "Mains"},
          {"sys/class/power_supply/ADP1/online", "1"}},
         50.0,
         true,
         Battery::POWER_TIME_UNLIMITED},
        {"no rate while discharging",
         {{bat + "type", "Battery"}, {bat + "capacity", "81"}, {bat + "status", "Discharging"}},
         81.0,
         false,
         Battery::POWER_TIME_UNKNOWN},
        {"no mains supply, status tells",
         {{bat + "type", "Battery"}, {bat + "capacity", "100"}, {bat + "status", "Full"}},
         100.0,
         true,
         Battery::POWER_TIME_UNLIMITED},
        {"status unknown",
         {{bat + "type", "Battery"}, {bat + "capacity", "60"}, {bat + "status", "Unknown"}},
         60.0,
         std::nullopt,
         Battery::POWER_TIME_UNKNOWN},
        {"worn cell above its full charge",
         {{bat + "type", "Battery"},
          {bat + "energy_now", "41000"},
          {bat + "energy_full", "40000"},
          {bat + "status", "Charging"}},
         100.0,
         true,
         Battery::POWER_TIME_UNLIMITED},
        {"kernel's own estimate",
         {{bat + "type", "Battery"},
          {bat + "capacity", "30"},
          {bat + "status", "Discharging"},
          {bat + "time_to_empty_now", "45"}},
         30.0,
         false,
         45 * 60},
        {"battery without figures",
         {{bat + "type", "Battery"}},
         std::nullopt,
         std::nullopt,
         0,
         MetricStatus::Failed,
         "{root}/sys/class/power_supply/BAT0 tells no charge (no capacity, energy_now or charge_now)"},
        {"charge unreadable",
         {{bat + "type", "Battery"}, {bat + "capacity/", ""}},
         std::nullopt,
         std::nullopt,
         0,
         MetricStatus::Failed,
         "cannot read {root}/" + bat + "capacity: Is a directory"},
        {"figure that is no number",
         {{bat + "type", "Battery"}, {bat + "capacity", "full"}},
         std::nullopt,
         std::nullopt,
         0,
         MetricStatus::Failed,
         "{root}/" + bat + "capacity holds no number: \"full\""},
        {"desktop",
         {{"sys/class/power_supply/AC/type", "Mains"}, {"sys/class/power_supply/AC/online", "1"}},
         std::nullopt,
         std::nullopt,
         0,
         MetricStatus::NotPresent},
        {"no power supplies at all", {}, std::nullopt, std::nullopt, 0, MetricStatus::NotPresent},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& [file, content] : c.files) {
            if (file.ends_with("/")) {
                fs::create_directories(dir / file);
            } else {
                // The newline is added as sysfs does it, so the reader has to trim it: the error
                // text for the bad figure quotes "full" without one.
                dir.write(file, content + "\n");
            }
        }
        LinuxMetricsOptions options;
        options.root = dir.path();
        LinuxMetrics metrics(options);
        const auto battery = metrics.sensors_battery();
        EXPECT_EQ(battery.status, c.status) << c.what;
        auto expected = c.error_text;
        // The temporary path is known only once the case runs, so it is filled in here. One
        // placeholder is replaced, and 6 is the length of {root}.
        if (const auto root = expected.find("{root}"); root != std::string::npos)
            expected.replace(root, 6, dir.path().string());
        EXPECT_EQ(battery.error_text, expected) << c.what;
        ASSERT_EQ(battery.has_value(), c.percent.has_value()) << c.what;
        // Cases without a figure end here, since neither the result nor the expected percent has a
        // value to dereference.
        if (!battery) continue;
        EXPECT_DOUBLE_EQ(battery->percent, *c.percent) << c.what;
        EXPECT_EQ(battery->power_plugged, c.plugged) << c.what;
        EXPECT_EQ(battery->seconds_left, c.seconds_left) << c.what;
    }
}

TEST(LinuxMetrics, FailingReadsNameTheFile) {
    struct Case {
        const char* unreadable;  // made a folder, so that reading it fails
        std::function<MetricMissing(LinuxMetrics&)> call;
    } cases[] = {
        {"proc/stat", [](LinuxMetrics& m) { return m.cpu_percent(1s).missing(); }},
        {"proc/stat", [](LinuxMetrics& m) { return m.cpu_percent_per_core(1s).missing(); }},
        {"proc/stat", [](LinuxMetrics& m) { return m.boot_time().missing(); }},
        {"proc/meminfo", [](LinuxMetrics& m) { return m.virtual_memory().missing(); }},
        {"proc/net/dev", [](LinuxMetrics& m) { return m.net_io_counters().missing(); }},
        // Without frequency policies the clock comes from /proc/cpuinfo.
        {"proc/cpuinfo", [](LinuxMetrics& m) { return m.cpu_frequency().missing(); }},
    };
    for (const auto& c : cases) {
        // A new machine for each case keeps the file broken for one call from failing the next.
        SampledMachine machine;
        machine.remove("sys/devices/system/cpu/cpufreq");
        machine.make_unreadable(c.unreadable);
        auto metrics = machine.metrics();
        const auto missing = c.call(metrics);
        EXPECT_EQ(missing.status, MetricStatus::Failed) << c.unreadable;
        EXPECT_EQ(missing.error_text,
                  "cannot read " + (machine.root() / c.unreadable).string() + ": Is a directory")
            << c.unreadable;
    }
}

TEST(LinuxMetrics, ProcessesSampledOverTheInterval) {
    // The second sample reads the stat files kept open, or, beyond the number that may stay open, opens
    // them again; both ways give the same list.
    for (const std::size_t held : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(held);
        SampledMachine machine;
        auto metrics = machine.metrics(
            [&] {
                // 1004 + 201 makes 1205 ticks, against 1200 in the first sample. The name holds
                // spaces and brackets, so the fields after it can only be found from the last
                // closing bracket; stopping at the first would cut the name to "my (odd".
                machine.write("proc/42/stat", pid_stat(42, "my (odd) proc", 1004, 201, 2000));  // 5 ticks
                // Ended: a stat file kept open reads nothing, as the kernel's does.
                machine.write("proc/77/stat", "");
                // The start time tells two processes with the same id apart. Ticks of the old and
                // the new one must not be subtracted from each other, so 300 is left out of the
                // list.
                machine.write("proc/300/stat", pid_stat(300, "newcomer", 0, 0, 9999));  // id reused
            },
            held);
        const auto list = metrics.processes(100ms).value();
        std::vector<int> pids;
        for (const auto& p : list) pids.push_back(p.pid);
        EXPECT_EQ(pids, (std::vector<int>{1, 42, 100}));

        EXPECT_EQ(list[0].name, "systemd");
        EXPECT_EQ(list[0].cpu_percent, 0.0);
        EXPECT_EQ(list[0].status, "sleeping");
        EXPECT_EQ(list[1].name, "my (odd) proc");
        EXPECT_EQ(list[1].cpu_percent, 50.0);  // 0.05 s of processor time in 0.1 s
        EXPECT_EQ(list[1].rss, 10u * 4096);
        EXPECT_EQ(list[1].status, "sleeping");
        // 22 characters are more than the 15 that the kernel keeps in a stat file, so the full
        // name has to come from elsewhere in the process folder.
        EXPECT_EQ(list[2].name, "very-long-program-name");
        EXPECT_EQ(list[2].rss, 51200u * 4096);
        EXPECT_EQ(list[2].num_threads, 12);
        ASSERT_TRUE(list[2].create_time);
        // A start time is counted in ticks since boot: 4000 ticks at 100 per second are the 40 s
        // added to the boot time.
        EXPECT_DOUBLE_EQ(*list[2].create_time, 1741853700.0 + 40.0);
    }
}

// Counts the open descriptors of this process. The iterator's own descriptor is counted as well,
// but in every call alike, so it cancels out when two counts are compared.
std::size_t open_files() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST(LinuxMetrics, ProcessesLeaveNoFileOpen) {
    SampledMachine machine;
    for (const std::size_t held : {std::size_t{0}, std::size_t{2}}) {
        // With 2, some stat files may stay open across the wait and have to be closed before
        // processes() returns; with 0, none are held.
        auto metrics = machine.metrics({}, held);
        // Taken once the metrics object exists, so the comparison covers only what processes()
        // itself opens.
        const auto before = open_files();
        ASSERT_TRUE(metrics.processes(100ms));
        EXPECT_EQ(open_files(), before) << held;
    }
    LinuxMetrics real;
    const auto before = open_files();
    ASSERT_TRUE(real.processes(10ms));
    EXPECT_EQ(open_files(), before);
}

TEST(LinuxMetrics, ProcessesThatEndDuringTheIntervalAreLeftOut) {
    SampledMachine machine;
    // Unlike in procfs, a deleted ordinary file stays readable through an open descriptor, so a
    // held file would still show 77 as alive. The limit of 1 makes the second sample look for 77
    // by its path, where it is gone.
    auto metrics = machine.metrics([&] { machine.remove("proc/77"); }, 1);  // 77 is opened again
    std::vector<int> pids;
    for (const auto& p : metrics.processes(100ms).value()) pids.push_back(p.pid);
    EXPECT_EQ(pids, (std::vector<int>{1, 42, 100, 300}));
}

TEST(LinuxMetrics, ProcessesWithoutSamplingHaveNoCpuFigure) {
    SampledMachine machine;
    auto metrics = machine.metrics();
    // A load needs two samples. With an interval of zero there is nothing to compare, so the
    // figure is absent rather than 0.0.
    const auto list = metrics.processes(0ms);
    ASSERT_EQ(list->size(), 5u);  // 400 has no readable stat file
    for (const auto& p : list.value()) EXPECT_EQ(p.cpu_percent, std::nullopt) << p.pid;

    machine.remove("proc");
    // proc is now a plain file, so listing it fails. That fails the whole call, while a single
    // unreadable process such as 400 is only skipped.
    machine.write("proc", "");
    const auto unlisted = metrics.processes(0ms);
    EXPECT_EQ(unlisted.status, MetricStatus::Failed);
    EXPECT_EQ(unlisted.error_text, "cannot list " + (machine.root() / "proc").string() + ": Not a directory");
}

TEST(LinuxMetrics, ThisMachine) {
    LinuxMetrics metrics;
    EXPECT_GE(metrics.cpu_count(true).value_or(0), 1);
    // A failed figure falls back to 0 here and fails the check, instead of being read without a
    // value.
    EXPECT_GT(metrics.virtual_memory().value_or(VirtualMemory{}).total, 0u);
    EXPECT_GT(metrics.boot_time().value_or(0), 0);
    const auto self = std::to_string(::getpid());
    bool found = false;
    // Processes come and go on a live system; the test's own process is the one certain to live
    // through both samples.
    for (const auto& p : metrics.processes(10ms).value()) found = found || p.pid == ::getpid();
    EXPECT_TRUE(found) << self;
}

}  // namespace
}  // namespace pexlo::platform
