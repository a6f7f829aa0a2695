// The metrics facility and the machine files of a recording host: every answer passes through and is
// kept in the profile's "metrics", "files", "links", "directories" and "mtimes".
#include <algorithm>

#include "platform/recording/recording_host.h"
#include "platform/text.h"
#include "platform/text_decoding.h"

namespace pexlo::platform {

namespace recording_parts {

using json = nlohmann::ordered_json;

// Maps the three outcomes of a figure onto three JSON shapes: the converted value, {"error": text}
// for a failure, and null when there is neither. Replay can then tell a figure that failed from
// one the machine does not have.
template <typename T, typename ToJson>
json figure_json(const MetricResult<T>& result, ToJson to_json) {
    if (result.has_value()) return to_json(result.value());
    if (result.failed()) return json{{"error", result.error_text}};
    return nullptr;
}

json memory_json(const VirtualMemory& m) {
    return {{"total", m.total},
            {"available", m.available},
            {"used", m.used},
            {"free", m.free},
            {"percent", m.percent}};
}

json swap_json(const SwapMemory& s) {
    return {{"total", s.total},     {"used", s.used}, {"free", s.free},
            {"percent", s.percent}, {"sin", s.sin},   {"sout", s.sout}};
}

json usage_json(const DiskUsage& u) {
    return {{"total", u.total}, {"used", u.used}, {"free", u.free}, {"percent", u.percent}};
}

json counters_json(const NetIoCounters& c) {
    return {{"bytes_sent", c.bytes_sent},
            {"bytes_recv", c.bytes_recv},
            {"packets_sent", c.packets_sent},
            {"packets_recv", c.packets_recv},
            {"errin", c.errin},
            {"errout", c.errout},
            {"dropin", c.dropin},
            {"dropout", c.dropout}};
}

// One object member per interface, each holding a list of its addresses. Netmask and broadcast are
// left out when empty, so a missing key means that none was reported.
json addresses_json(const InterfaceAddresses& interfaces) {
    json out = json::object();
    for (const auto& [name, addresses] : interfaces) {
        // The reference points into out and holds only until the next name is inserted, because an
        // ordered_json object keeps its members in a vector that may move. It must not be carried
        // over to the next round.
        auto& list = out[name] = json::array();
        for (const auto& address : addresses) {
            json entry = {{"family", address.family}, {"address", address.address}};
            if (!address.netmask.empty()) entry["netmask"] = address.netmask;
            if (!address.broadcast.empty()) entry["broadcast"] = address.broadcast;
            list.push_back(std::move(entry));
        }
    }
    return out;
}

// An unknown plug state is written as null rather than false. The remaining time is a number only
// when it is known: 5400 stays 5400, while the special values become words.
json battery_json(const Battery& b) {
    json out = {{"percent", b.percent}};
    out["power_plugged"] = b.power_plugged ? json(*b.power_plugged) : json(nullptr);
    // Compared before the sign test, so that the unlimited marker cannot end up as "unknown"
    // should it be negative.
    if (b.seconds_left == Battery::POWER_TIME_UNLIMITED) {
        out["seconds_left"] = "unlimited";
    } else if (b.seconds_left < 0) {
        out["seconds_left"] = "unknown";
    } else {
        out["seconds_left"] = b.seconds_left;
    }
    return out;
}

// Readings are grouped by sensor name. The high and critical limits are written only when the
// sensor reported them, so a limit of 0 stays distinct from no limit.
json temperatures_json(const SensorTemperatures& groups) {
    json out = json::object();
    for (const auto& [name, readings] : groups) {
        auto& list = out[name] = json::array();
        for (const auto& t : readings) {
            json entry = {{"label", t.label}, {"current", t.current}};
            if (t.high) entry["high"] = *t.high;
            if (t.critical) entry["critical"] = *t.critical;
            list.push_back(std::move(entry));
        }
    }
    return out;
}

// The pid and name are written for every process, the other fields only when they were obtained. A
// process whose memory could not be read has no "rss" key, whereas a measured 0 is recorded as 0.
json processes_json(const std::vector<ProcessInfo>& processes) {
    json out = json::array();
    for (const auto& p : processes) {
        json entry = {{"pid", p.pid}, {"name", p.name}};
        if (p.cpu_percent) entry["cpu_percent"] = *p.cpu_percent;
        if (p.rss) entry["rss"] = *p.rss;
        if (!p.status.empty()) entry["status"] = p.status;
        if (p.num_threads) entry["num_threads"] = *p.num_threads;
        if (p.create_time) entry["create_time"] = *p.create_time;
        out.push_back(std::move(entry));
    }
    return out;
}

// The physical flag comes from the caller because a Partition does not carry it; disk_partitions
// works it out by comparing its two selections.
json partition_json(const Partition& p, bool physical) {
    return {{"device", p.device},
            {"mountpoint", p.mountpoint},
            {"fstype", p.fstype},
            {"options", p.options},
            {"physical", physical}};
}

// Device and mount point together identify a partition, so one device mounted at two places gives
// two entries. File system type and options are not compared: a change in them does not add an
// entry.
bool same_partition(const json& recorded, const Partition& p) {
    return recorded.value("device", std::string()) == p.device &&
           recorded.value("mountpoint", std::string()) == p.mountpoint;
}

// Wraps another Metrics: each call asks the inner one first and takes the recorder's lock only
// afterwards, so a call that sleeps through its sampling interval does not block other threads.
// The caller receives the inner result unchanged. Both references are borrowed and must outlive
// this object.
class RecordingMetrics final : public Metrics {
  public:
    // Writes the name at once, so the profile has a "metrics" section even if no figure is ever
    // asked for. It takes the recorder's mutex, which the caller must therefore not be holding.
    RecordingMetrics(Metrics& inner, ProfileRecorder& recorder) : inner_(inner), recorder_(recorder) {
        std::lock_guard lock(recorder_.mutex);
        recorder_.section("metrics")["name"] = inner_.name();
    }

    std::string name() const override { return inner_.name(); }

    // Readings are filed under the interval in milliseconds: a call with 500 ms adds to the list
    // "500". The different intervals thus replay independently of each other.
    MetricResult<double> cpu_percent(std::chrono::milliseconds interval) override {
        auto result = inner_.cpu_percent(interval);
        add_reading(std::to_string(interval.count()), result);
        return result;
    }
    // Shares the list "0" with cpu_percent calls whose interval is zero.
    MetricResult<double> cpu_percent_since_last_call() override {
        auto result = inner_.cpu_percent_since_last_call();
        add_reading("0", result);
        return result;
    }
    // The interval is not part of the key, so calls with different intervals feed one series in
    // the order they came.
    MetricResult<std::vector<double>> cpu_percent_per_core(std::chrono::milliseconds interval) override {
        return keep("cpu_percent_per_core", inner_.cpu_percent_per_core(interval),
                    [](const std::vector<double>& loads) { return json(loads); });
    }
    // Logical and physical counts are two keys of one object, and the first answer to each stays.
    // A null for a count that is not present also occupies its key, so a later call does not
    // replace it.
    MetricResult<int> cpu_count(bool logical) override {
        auto result = inner_.cpu_count(logical);
        std::lock_guard lock(recorder_.mutex);
        auto& counts = metrics()["cpu_count"];
        if (!counts.is_object()) counts = json::object();
        const char* key = logical ? "logical" : "physical";
        if (!counts.contains(key)) {
            counts[key] = figure_json(result, [](int n) { return json(n); });
            ++recorder_.answers;
        }
        return result;
    }
    MetricResult<CpuFrequency> cpu_frequency() override {
        return keep("cpu_frequency", inner_.cpu_frequency(), [](const CpuFrequency& f) {
            return json{{"current_mhz", f.current_mhz}, {"min_mhz", f.min_mhz}, {"max_mhz", f.max_mhz}};
        });
    }
    MetricResult<VirtualMemory> virtual_memory() override {
        return keep("virtual_memory", inner_.virtual_memory(), memory_json);
    }
    MetricResult<SwapMemory> swap_memory() override {
        return keep("swap_memory", inner_.swap_memory(), swap_json);
    }

    // Merges the wide (all) and narrow selections into one list with a "physical" flag per entry.
    // Say the wide call names A and B and comes first: both start as physical. A narrow call
    // naming only A then turns B to false, and a C that a later wide call finds enters as false.
    // With the narrow call first, A is entered as true and B as false, so the order of the calls
    // does not matter.
    MetricResult<std::vector<Partition>> disk_partitions(bool all) override {
        auto result = inner_.disk_partitions(all);
        if (result.has_value()) {
            // This list goes only to the observer, which runs before the lock is taken. The true
            // in each entry is a placeholder; the flags kept in the profile are worked out below.
            json listed = json::array();
            for (const auto& partition : result.value()) listed.push_back(partition_json(partition, true));
            recorder_.answer(listed);
        }
        std::lock_guard lock(recorder_.mutex);
        auto& recorded = metrics()["disk_partitions"];
        if (!result.has_value()) {
            // A failure is kept only while nothing else is recorded. It is no array, so the first
            // successful call replaces it.
            if (recorded.is_null()) recorded = figure_json(result, [](const auto&) { return json(); });
            return result;
        }
        if (!recorded.is_array()) {
            recorded = json::array();
            ++recorder_.answers;
        }
        // Both selections share one list: the physical ones are those the narrow call also names.
        for (const auto& partition : result.value()) {
            const auto it = std::find_if(recorded.begin(), recorded.end(),
                                         [&](const json& entry) { return same_partition(entry, partition); });
            if (it == recorded.end()) {
                // Until a narrow call has succeeded there is nothing to tell the entries apart, so
                // they count as physical for the time being.
                recorded.push_back(partition_json(partition, !all || !seen_narrow_));
            } else if (!all) {
                (*it)["physical"] = true;
            }
        }
        // The first successful narrow call settles the provisional flags of everything listed so
        // far. If it names no partition, each entry becomes non-physical. seen_narrow_ is read and
        // written under the recorder's mutex.
        if (!all && !seen_narrow_) {
            seen_narrow_ = true;
            for (auto& entry : recorded) {
                const auto named = std::any_of(result.value().begin(), result.value().end(),
                                               [&](const Partition& p) { return same_partition(entry, p); });
                entry["physical"] = named;
            }
        }
        return result;
    }

    // Every path has its own series, so usage that changes between two calls for one path replays
    // without disturbing the others.
    MetricResult<DiskUsage> disk_usage(const std::string& path) override {
        recorder_.question(path);
        auto result = inner_.disk_usage(path);
        std::lock_guard lock(recorder_.mutex);
        auto& usages = metrics()["disk_usage"];
        if (!usages.is_object()) usages = json::object();
        add_successive(usages[path], figure_json(result, usage_json));
        return result;
    }

    MetricResult<NetIoCounters> net_io_counters() override {
        return keep("net_io_counters", inner_.net_io_counters(), counters_json);
    }
    MetricResult<InterfaceAddresses> net_if_addrs() override {
        return keep("net_if_addrs", inner_.net_if_addrs(), addresses_json);
    }
    MetricResult<Battery> sensors_battery() override {
        return keep("sensors_battery", inner_.sensors_battery(), battery_json);
    }
    MetricResult<SensorTemperatures> sensors_temperatures() override {
        return keep("sensors_temperatures", inner_.sensors_temperatures(), temperatures_json);
    }
    MetricResult<double> boot_time() override {
        return keep("boot_time", inner_.boot_time(), [](double t) { return json(t); });
    }
    MetricResult<std::vector<ProcessInfo>> processes(std::chrono::milliseconds sampling_interval) override {
        return keep("processes", inner_.processes(sampling_interval), processes_json);
    }

  private:
    // Call with the recorder's mutex held, and use the reference only while holding it: another
    // thread may add to the profile as soon as it is released.
    json& metrics() { return recorder_.section("metrics"); }

    // The first answer of a figure is the one kept.
    template <typename T, typename ToJson>
    MetricResult<T> keep(const char* key, MetricResult<T> result, ToJson to_json) {
        // Conversion and observer come before the lock, so the observer does not run inside the
        // recorder's non-recursive mutex. It can be called from several threads at once.
        auto recorded = figure_json(result, to_json);
        recorder_.answer(recorded);
        std::lock_guard lock(recorder_.mutex);
        // Appends to what is there: three calls leave three entries, failures and nulls included.
        // collapse_successive later shortens the series that did not change.
        add_successive(metrics()[key], std::move(recorded));
        return result;
    }

    // Every answer is kept in turn: a figure that changes between calls replays its changes.
    void add_successive(json& slot, json answer) {
        // A slot that is not yet a series is replaced by an empty one, so the first answer a gives
        // {"successive": [a]} and the next one, b, gives {"successive": [a, b]}. Call with the
        // mutex held.
        if (!slot.is_object() || !slot.contains("successive")) slot = json{{"successive", json::array()}};
        slot["successive"].push_back(std::move(answer));
        ++recorder_.answers;
    }

    void add_reading(const std::string& interval, const MetricResult<double>& result) {
        // A load the machine does not offer leaves no reading. Failures do go into the list, which
        // may therefore mix numbers with {"error": ...} objects.
        if (result.status == MetricStatus::NotPresent) return;
        std::lock_guard lock(recorder_.mutex);
        auto& load = metrics()["cpu_percent"];
        if (!load.is_object()) load = json::object();
        auto& readings = load[interval];
        if (!readings.is_array()) readings = json::array();
        readings.push_back(figure_json(result, [](double percent) { return json(percent); }));
        ++recorder_.answers;
    }

    Metrics& inner_;
    ProfileRecorder& recorder_;
    bool seen_narrow_ = false;
};

// The reason of a failed read without the "cannot read {path}: " that the replay puts back.
std::string read_reason(const FileRead& read, std::string_view path) {
    // For /etc/shadow, "cannot read /etc/shadow: Permission denied" is kept as "Permission
    // denied". A text without exactly this prefix is kept whole.
    const auto prefix = "cannot read " + std::string(path) + ": ";
    auto reason =
        read.error_text.starts_with(prefix) ? read.error_text.substr(prefix.size()) : read.error_text;
    if (reason.empty()) reason = "failed";
    // The profile stores only the text of a failure, not its status, so the text itself has to say
    // that access was denied. A reason such as "EACCES" becomes "permission denied: EACCES"; one
    // that already contains "denied" or "permission" in either letter case stays as it is.
    if (read.status == FileRead::Status::AccessDenied) {
        const auto low = lower(reason);
        if (low.find("denied") == std::string::npos && low.find("permission") == std::string::npos)
            reason = "permission denied: " + reason;
    }
    return reason;
}

// Wraps another MachineFiles and files each answer under its path. The methods are const, but they
// write through the recorder reference, and put does the locking. Both references are borrowed and
// must outlive this object.
class RecordingFiles final : public MachineFiles {
  public:
    RecordingFiles(const MachineFiles& inner, ProfileRecorder& recorder)
        : inner_(inner), recorder_(recorder) {}

    FileRead read(std::string_view path) const override {
        recorder_.question(path);
        auto result = inner_.read(path);
        // A missing file is not written down: its absence from the profile is the record.
        if (result.status == FileRead::Status::NotFound) return result;
        // The file's name says what its content is: /etc/hostname, .../product_serial.
        const auto slash = path.rfind('/');
        const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        // The observer receives bytes that are not UTF-8 as an empty text, because a JSON string
        // has to be valid UTF-8 to be written out. The profile keeps those bytes in full as base64
        // below.
        if (result.ok())
            recorder_.answer(json{{std::string(name), is_valid_utf8(result.text) ? result.text : ""}});
        json recorded;
        if (result.ok()) {
            recorded =
                is_valid_utf8(result.text) ? json(result.text) : json{{"base64", encode_base64(result.text)}};
        } else {
            recorded = json{{"error", read_reason(result, path)}};
        }
        put("files", path, std::move(recorded));
        return result;
    }

    DirectoryListing list(std::string_view folder) const override {
        recorder_.question(folder);
        auto listing = inner_.list(folder);
        auto recorded = recorded_listing(listing);
        recorder_.answer(recorded);
        // A folder that does not exist gives null and is left out, while one that exists but could
        // not be listed is kept with its error.
        if (!recorded.is_null()) put("directories", folder, std::move(recorded));
        return listing;
    }

    std::optional<std::string> link_target(std::string_view path) const override {
        recorder_.question(path);
        auto target = inner_.link_target(path);
        if (target) recorder_.answer(json(*target));
        if (target) put("links", path, *target);
        return target;
    }

    bool exists(std::string_view path) const override {
        recorder_.question(path);
        const bool found = inner_.exists(path);
        if (!found) return found;
        {
            // The lock must end with this block, since put locks the same mutex again and would
            // deadlock. If another thread records the path in between, put still keeps the first
            // entry in its section.
            std::lock_guard lock(recorder_.mutex);
            const std::string key(path);
            // An entry in one of these sections already shows that the path exists, so no
            // modification time is needed for it. If none is found, the time is stored, or 0 when
            // it cannot be had.
            for (const char* section : {"files", "links", "directories", "mtimes"}) {
                if (recorder_.section(section).contains(key)) return found;
            }
        }
        // A path only known to exist: a modification time is what makes a recorded path exist.
        put("mtimes", path, static_cast<std::int64_t>(inner_.modified_time(path).value_or(0)));
        return found;
    }

    std::optional<std::time_t> modified_time(std::string_view path) const override {
        auto time = inner_.modified_time(path);
        if (time) put("mtimes", path, static_cast<std::int64_t>(*time));
        return time;
    }

  private:
    // Keeps the first value for a path and drops later ones, counting only what was stored. It
    // locks by itself, so callers must not hold the mutex.
    void put(const char* section, std::string_view path, json value) const {
        std::lock_guard lock(recorder_.mutex);
        auto& entries = recorder_.section(section);
        const std::string key(path);
        if (!entries.contains(key)) {
            entries[key] = std::move(value);
            ++recorder_.answers;
        }
    }

    const MachineFiles& inner_;
    ProfileRecorder& recorder_;
};

}  // namespace recording_parts

// Shortens {"successive": [a, a, a]} to a and leaves [a, b] alone. Locks nothing. Run it on a copy
// or once recording is over: add_successive starts a new series on a collapsed slot and would lose
// the earlier answers.
void collapse_successive(nlohmann::ordered_json& metrics) {
    using recording_parts::json;
    const auto collapse = [](json& slot) {
        if (!slot.is_object() || !slot.contains("successive")) return;
        const auto& answers = slot["successive"];
        // A series needs at least one answer for front(); add_successive ensures this by adding
        // one as soon as it creates the series. A series of one always collapses.
        if (std::all_of(answers.begin(), answers.end(),
                        [&](const json& a) { return a == answers.front(); })) {
            // Copied out first, because the assignment destroys the series that holds the answer.
            json single = answers.front();
            slot = std::move(single);
        }
    };
    for (auto& [key, value] : metrics.items()) {
        // Disk usage has one series per path and is collapsed one level deeper. The "cpu_percent"
        // lists and "cpu_count" have no "successive" key and pass through unchanged.
        if (key == "disk_usage" && value.is_object()) {
            for (auto& [path, usage] : value.items()) collapse(usage);
        } else {
            collapse(value);
        }
    }
}

// The result borrows both arguments. The recorder's mutex must be free here, as the constructor
// takes it.
std::unique_ptr<Metrics> make_recording_metrics(Metrics& inner, ProfileRecorder& recorder) {
    return std::make_unique<recording_parts::RecordingMetrics>(inner, recorder);
}

std::unique_ptr<MachineFiles> make_recording_files(const MachineFiles& inner, ProfileRecorder& recorder) {
    return std::make_unique<recording_parts::RecordingFiles>(inner, recorder);
}

}  // namespace pexlo::platform
