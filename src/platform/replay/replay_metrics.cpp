/*
 * Answers system metric calls from a JSON object held in memory, so nothing is measured and no
 * call waits for its interval. Construction reads the figures once to reject malformed ones, then
 * resets the counters of successive answers. Each call looks its figure up through figure(), which
 * sorts out absent and failing entries and picks the current one of several successive answers,
 * and then converts the JSON into the result type. Calls are not free of side effects: they
 * advance counters, kept under two mutexes, that decide which recorded answer comes next.
 */
#include "platform/replay/replay_metrics.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text.h"

namespace pexlo::platform {
namespace {

using json = nlohmann::ordered_json;

// Makes paths comparable without case or trailing separators: "C:\" and "c:" both become "c:". The
// size check keeps a lone "/" from becoming empty.
std::string folded(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return lower(path);
}

// A value that is missing, null or not a number counts as absent instead of raising an error.
std::optional<double> optional_number(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A recorded failure: {"error": "what failed"}.
bool records_failure(const json& value) {
    return value.is_object() && value.contains("error");
}

// Call this only after records_failure() has said yes, since at() throws without an "error" key.
// An error that is not text is passed on as its JSON text, so 5 becomes "5".
MetricMissing recorded_failure(const json& value) {
    const auto& error = value.at("error");
    return metric_failure(error.is_string() ? error.get<std::string>() : error.dump());
}

// Anything but a number or "unlimited", null included, means that the time is unknown.
std::int64_t seconds_left_of(const json& value) {
    if (value.is_number()) return value.get<std::int64_t>();
    if (value == "unlimited") return Battery::POWER_TIME_UNLIMITED;
    return Battery::POWER_TIME_UNKNOWN;
}

}  // namespace

// Absent figures and recorded failures come back as results, not exceptions, so they pass this
// check; only values of the wrong shape or type stop the load.
ReplayMetrics::ReplayMetrics(json recorded) : recorded_(std::move(recorded)) {
    if (!recorded_.is_object()) throw std::runtime_error("machine profile: \"metrics\" must be an object");
    // Read everything once, so that a malformed profile fails when it is loaded, not in the middle of a test.
    try {
        (void)virtual_memory(), (void)swap_memory(), (void)disk_partitions(true), (void)net_io_counters();
        (void)net_if_addrs(), (void)sensors_battery(), (void)sensors_temperatures(), (void)processes({});
        (void)cpu_count(true), (void)cpu_frequency(), (void)boot_time(), (void)cpu_percent_per_core({});
        // Read here directly, because cpu_percent() would raise cpu_percent_calls_ and move
        // cpu_percent_sequence_ on, and neither is reset below.
        if (const auto load = figure("cpu_percent")) {
            // Brings the recorded forms into one: [3.1, 97.4] becomes {"default": [3.1, 97.4]},
            // and a single reading becomes a list of one in the loop.
            const auto sequences = (*load)->is_object() ? **load : json::object({{"default", **load}});
            for (const auto& [interval, sequence] : sequences.items()) {
                const auto readings = sequence.is_array() ? sequence : json::array({sequence});
                for (const auto& reading : readings) {
                    if (!records_failure(reading)) (void)reading.get<double>();
                }
            }
        }
        const auto usages = recorded_.value("disk_usage", json::object());
        for (const auto& [path, usage] : usages.items()) {
            // A plain usage must have "total" here, although disk_usage() would read a missing one
            // as 0.
            if (!usage.is_null() && !records_failure(usage) && !usage.contains("successive")) (void)usage.at("total").get<std::uint64_t>();
        }
    } catch (const json::exception& e) {
        // Callers thus need to handle just one exception type for a bad profile.
        throw std::runtime_error(std::string("machine profile: \"metrics\" is not valid: ") + e.what());
    }
    successive_calls_.clear();  // the check above must not use up the first answers
}

// Returns the answer due for this call, or the value itself when it holds no filled "successive"
// list. With [a, b] the calls give a, b, b and so on. Each counter name has its own position, so
// figures do not disturb one another.
const json& ReplayMetrics::successive(const json& value, const std::string& counter) const {
    if (!value.is_object()) return value;
    const auto list = value.find("successive");
    if (list == value.end() || !list->is_array() || list->empty()) return value;
    std::lock_guard lock(successive_mutex_);
    const auto call = successive_calls_[counter]++;
    return list->at(std::min<std::size_t>(call, list->size() - 1));
}

// Call it once per request, as every call uses up one successive answer. Null is checked before
// and after the choice, so a sequence can hold a null for a moment when the figure is absent. The
// pointer refers into recorded_ and is not a copy.
MetricResult<const json*> ReplayMetrics::figure(const char* key) const {
    const auto it = recorded_.find(key);
    if (it == recorded_.end() || it->is_null()) return not_present();
    const json& value = successive(*it, key);
    if (value.is_null()) return not_present();
    if (records_failure(value)) return recorded_failure(value);
    return &value;
}

std::string ReplayMetrics::name() const {
    return recorded_.value("name", std::string("recorded metrics"));
}

MetricResult<double> ReplayMetrics::cpu_percent(std::chrono::milliseconds interval) {
    // Held for the whole call, so that counting and choosing a reading stay one step. figure() may
    // take successive_mutex_ inside it; keep that order, since taking them the other way round
    // could deadlock.
    std::lock_guard lock(mutex_);
    ++cpu_percent_calls_;
    const auto recorded = figure("cpu_percent");
    if (!recorded) return recorded.missing();
    const json* value = *recorded;
    // Figures per interval in milliseconds ("1000", "100"), or "default", each with its own sequence.
    std::string key = "default";
    if (value->is_object()) {
        // An interval of 1000 ms looks for "1000". Intervals without an entry of their own share
        // "default" and also its position in the sequence.
        key = std::to_string(interval.count());
        if (!value->contains(key)) key = "default";
        if (!value->contains(key)) return not_present();
        value = &value->at(key);
        if (records_failure(*value)) return recorded_failure(*value);
    }
    if (!value->is_array()) return value->get<double>();
    // Successive measurements; the last one repeats.
    if (value->empty()) return not_present();
    // The position moves on even if the reading turns out to be a recorded failure. With two
    // readings, the third call has call = 2, which min() limits to index 1.
    const auto call = cpu_percent_sequence_[key]++;
    const auto& reading = value->at(std::min<std::size_t>(call, value->size() - 1));
    if (records_failure(reading)) return recorded_failure(reading);
    return reading.get<double>();
}

int ReplayMetrics::cpu_percent_calls() const {
    std::lock_guard lock(mutex_);
    return cpu_percent_calls_;
}

// The interval is ignored; one list answers for all.
MetricResult<std::vector<double>> ReplayMetrics::cpu_percent_per_core(std::chrono::milliseconds) {
    const auto value = figure("cpu_percent_per_core");
    if (!value) return value.missing();
    return (*value)->get<std::vector<double>>();
}

MetricResult<int> ReplayMetrics::cpu_count(bool logical) {
    const auto value = figure("cpu_count");
    if (!value) return value.missing();
    // The two counts stand alone: if just "logical" is recorded, asking for physical cores gives
    // not present, not the logical count.
    const auto count = (*value)->find(logical ? "logical" : "physical");
    if (count == (*value)->end() || count->is_null()) return not_present();
    if (records_failure(*count)) return recorded_failure(*count);
    return count->get<int>();
}

MetricResult<CpuFrequency> ReplayMetrics::cpu_frequency() {
    const auto value = figure("cpu_frequency");
    if (!value) return value.missing();
    const json& frequency = **value;
    // Parts that are left out become 0.0, so a profile may give the current frequency alone.
    return CpuFrequency{frequency.value("current_mhz", 0.0), frequency.value("min_mhz", 0.0),
                        frequency.value("max_mhz", 0.0)};
}

MetricResult<VirtualMemory> ReplayMetrics::virtual_memory() {
    const auto recorded = figure("virtual_memory");
    if (!recorded) return recorded.missing();
    const json& value = **recorded;
    VirtualMemory memory;
    memory.total = value.value("total", std::uint64_t{0});
    memory.available = value.value("available", std::uint64_t{0});
    // Derived when not recorded: total 16 and available 10 give 6. min() keeps the unsigned
    // subtraction from wrapping when available exceeds total, giving 0.
    memory.used = value.value("used", memory.total - std::min(memory.total, memory.available));
    memory.free = value.value("free", memory.available);
    memory.percent = value.value("percent", 0.0);
    return memory;
}

MetricResult<SwapMemory> ReplayMetrics::swap_memory() {
    const auto recorded = figure("swap_memory");
    if (!recorded) return recorded.missing();
    const json& value = **recorded;
    SwapMemory swap;
    swap.total = value.value("total", std::uint64_t{0});
    swap.used = value.value("used", std::uint64_t{0});
    // Same guard as for virtual memory: total 8 and used 3 give 5, and used above total gives 0.
    swap.free = value.value("free", swap.total - std::min(swap.total, swap.used));
    swap.percent = value.value("percent", 0.0);
    swap.sin = value.value("sin", std::uint64_t{0});
    swap.sout = value.value("sout", std::uint64_t{0});
    return swap;
}

MetricResult<std::vector<Partition>> ReplayMetrics::disk_partitions(bool all) {
    const auto value = figure("disk_partitions");
    if (!value) return value.missing();
    std::vector<Partition> partitions;
    for (const auto& entry : **value) {
        // An entry without "physical" counts as physical and is listed in both modes.
        if (!all && !entry.value("physical", true)) continue;
        partitions.push_back({entry.value("device", std::string()), entry.value("mountpoint", std::string()),
                              entry.value("fstype", std::string()), entry.value("options", std::string())});
    }
    return partitions;
}

MetricResult<DiskUsage> ReplayMetrics::disk_usage(const std::string& path) {
    const auto value = figure("disk_usage");
    if (!value) return value.missing();
    const json* found = nullptr;
    for (const auto& [recorded_path, usage] : (*value)->items()) {
        // An exact match ends the search. Without one, the last entry that matches in folded form
        // wins.
        if (recorded_path == path || folded(recorded_path) == folded(path)) found = &usage;
        if (recorded_path == path) break;
    }
    // The counter uses the folded path, so asking for "C:\" and then "c:" steps through one
    // sequence.
    if (found != nullptr) found = &successive(*found, "disk_usage:" + folded(path));
    if (found == nullptr || found->is_null()) return not_present();
    if (records_failure(*found)) return recorded_failure(*found);
    return DiskUsage{found->value("total", std::uint64_t{0}), found->value("used", std::uint64_t{0}),
                     found->value("free", std::uint64_t{0}), found->value("percent", 0.0)};
}

MetricResult<NetIoCounters> ReplayMetrics::net_io_counters() {
    const auto value = figure("net_io_counters");
    if (!value) return value.missing();
    // The type of the default decides how value() reads the number; a plain 0 would read it as int
    // and cut large counters.
    const auto n = [&](const char* key) { return (*value)->value(key, std::uint64_t{0}); };
    return NetIoCounters{n("bytes_sent"), n("bytes_recv"), n("packets_sent"), n("packets_recv"),
                         n("errin"),      n("errout"),     n("dropin"),       n("dropout")};
}

MetricResult<InterfaceAddresses> ReplayMetrics::net_if_addrs() {
    const auto value = figure("net_if_addrs");
    if (!value) return value.missing();
    InterfaceAddresses interfaces;
    for (const auto& [name, addresses] : (*value)->items()) {
        // An interface with an empty address list is still reported, and the order of the profile
        // is kept.
        auto& entry = interfaces.emplace_back(name, std::vector<InterfaceAddress>{});
        for (const auto& address : addresses) {
            entry.second.push_back(
                {address.value("family", std::string()), address.value("address", std::string()),
                 address.value("netmask", std::string()), address.value("broadcast", std::string())});
        }
    }
    return interfaces;
}

MetricResult<Battery> ReplayMetrics::sensors_battery() {
    const auto recorded = figure("sensors_battery");
    if (!recorded) return recorded.missing();
    const json& value = **recorded;
    Battery battery;
    battery.percent = value.value("percent", 0.0);
    // Unless a boolean is recorded, the field keeps the initial value that Battery gives it.
    if (const auto plugged = value.find("power_plugged"); plugged != value.end() && plugged->is_boolean()) {
        battery.power_plugged = plugged->get<bool>();
    }
    battery.seconds_left = seconds_left_of(value.value("seconds_left", json("unknown")));
    return battery;
}

MetricResult<SensorTemperatures> ReplayMetrics::sensors_temperatures() {
    const auto value = figure("sensors_temperatures");
    if (!value) return value.missing();
    SensorTemperatures groups;
    for (const auto& [name, readings] : (*value)->items()) {
        auto& group = groups.emplace_back(name, std::vector<Temperature>{});
        for (const auto& reading : readings) {
            // "current" is required, and at() throws without it, which already stops construction;
            // the two limits may be missing.
            group.second.push_back({reading.value("label", std::string()),
                                    reading.at("current").get<double>(), optional_number(reading, "high"),
                                    optional_number(reading, "critical")});
        }
    }
    // An empty object means no sensors, whereas a group without readings still counts as present.
    if (groups.empty()) return not_present();
    return groups;
}

MetricResult<double> ReplayMetrics::boot_time() {
    const auto value = figure("boot_time");
    if (!value) return value.missing();
    return (*value)->get<double>();
}

// The interval has no effect, since CPU shares are recorded per process. Only "pid" is required;
// the optional numbers are left unset when missing, so they can be told from a real 0.
MetricResult<std::vector<ProcessInfo>> ReplayMetrics::processes(std::chrono::milliseconds) {
    const auto value = figure("processes");
    if (!value) return value.missing();
    std::vector<ProcessInfo> list;
    for (const auto& entry : **value) {
        ProcessInfo info;
        info.pid = entry.at("pid").get<int>();
        info.name = entry.value("name", std::string());
        info.cpu_percent = optional_number(entry, "cpu_percent");
        if (const auto rss = entry.find("rss"); rss != entry.end() && rss->is_number())
            info.rss = rss->get<std::uint64_t>();
        info.status = entry.value("status", std::string());
        if (const auto threads = entry.find("num_threads"); threads != entry.end() && threads->is_number()) {
            info.num_threads = threads->get<int>();
        }
        info.create_time = optional_number(entry, "create_time");
        list.push_back(std::move(info));
    }
    return list;
}

}  // namespace pexlo::platform
