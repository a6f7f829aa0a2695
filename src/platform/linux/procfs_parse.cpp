/*
 * Turns kernel status texts that the caller has already read into the structs of the metrics
 * interface. Callers pass the whole text; most parsers cut it with lines_of and words_of, while
 * the meminfo, vmstat and process-stat ones scan it in place. Lines that do not have the expected
 * shape are skipped, and a result whose essential figures are missing comes back as nullopt. No
 * state is kept between calls, so a CPU load needs two parse_proc_stat results, handed to
 * cpu_busy_percent with the older one first.
 */
#include "platform/linux/procfs_parse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "platform/text.h"

namespace pexlo::platform::procfs {
namespace {

// Splits text into lines without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into the caller's text and must not outlive it. A final line end adds no
    // empty line: "a\nb\n" gives "a" and "b", while an empty line in the middle is kept as an
    // empty view.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const auto start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks end the outer loop with an empty word, which this test drops.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

double one_decimal(double value) {
    // 12.34 becomes 123.4, rounds to 123 and comes back as 12.3.
    return std::round(value * 10.0) / 10.0;
}

double percent_of(std::uint64_t part, std::uint64_t whole) {
    // A zero whole yields 0 instead of a division by zero; swap_memory_from_meminfo relies on this
    // when no swap is configured. 1 of 3 gives 33.3.
    return whole == 0 ? 0.0 : one_decimal(100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

// The named figures of /proc/meminfo in bytes, found in one pass over the text without allocating.
template <std::size_t N>
std::array<std::optional<std::uint64_t>, N> meminfo_figures(std::string_view text,
                                                             const std::array<std::string_view, N>& names) {
    // Results stand in the order of names, not of the text, because callers unpack them by
    // position. A name that is absent or has an unreadable number stays nullopt.
    std::array<std::optional<std::uint64_t>, N> figures;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = line.substr(0, colon);
        // The whole key must match, so "SwapCached" is not taken for "Cached".
        const auto wanted = std::find(names.begin(), names.end(), key);
        if (wanted == names.end()) continue;
        auto rest = trim_view(line.substr(colon + 1));
        const bool kilobytes = rest.ends_with(" kB");
        // The suffix has to go before the number is parsed; "16 kB" then becomes 16 * 1024 =
        // 16384. A figure without the suffix is taken as it stands.
        if (kilobytes) rest.remove_suffix(3);
        if (const auto value = parse_integer<std::uint64_t>(rest))
            figures[static_cast<std::size_t>(wanted - names.begin())] = kilobytes ? *value * 1024 : *value;
    }
    return figures;
}

// Mount table fields escape space, tab, newline and backslash as three octal digits.
std::string unescape_mount_field(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three characters after the backslash. With fewer, or with other than
        // octal digits, the backslash is copied like any other character.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto digits = field.substr(i + 1, 3);
            const auto octal = [](char c) { return c >= '0' && c <= '7'; };
            if (std::all_of(digits.begin(), digits.end(), octal)) {
                // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
                out.push_back(
                    static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
                // Skips the three digits; the loop's own increment steps over the backslash.
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

}  // namespace

ProcStat parse_proc_stat(std::string_view text) {
    ProcStat stat;
    for (const auto line : lines_of(text)) {
        const auto words = words_of(line);
        if (words.empty()) continue;
        if (words[0].rfind("cpu", 0) == 0) {
            CpuTimes times;
            // The order is that of the columns in the kernel's line, so word i belongs to fields[i
            // - 1].
            std::uint64_t* fields[] = {&times.user,   &times.nice,      &times.system,  &times.idle,
                                       &times.iowait, &times.irq,       &times.softirq, &times.steal,
                                       &times.guest,  &times.guest_nice};
            // The label and the first four counters are required. Later columns that are absent
            // stay 0, and columns beyond the tenth are ignored.
            bool ok = words.size() >= 5;
            for (std::size_t i = 1; ok && i < words.size() && i <= std::size(fields); ++i) {
                const auto value = parse_integer<std::uint64_t>(words[i]);
                if (!value)
                    ok = false;
                else
                    *fields[i - 1] = *value;
            }
            // One unreadable counter drops the whole line, so a partly filled CpuTimes is never
            // stored.
            if (!ok) continue;
            if (words[0] == "cpu")
                stat.all = times;
            else if (parse_integer<int>(words[0].substr(3)))
                stat.cores.push_back(times);
        } else if (words[0] == "btime" && words.size() >= 2) {
            if (const auto value = parse_integer<std::uint64_t>(words[1]))
                stat.boot_time = static_cast<double>(*value);
        }
    }
    return stat;
}

double cpu_busy_percent(const CpuTimes& before, const CpuTimes& after) {
    // Counters can step back (a core that went offline and came back); such a pair tells nothing.
    if (after.total() <= before.total() || after.busy() < before.busy()) return 0.0;
    // The counters are unsigned, so the check above must come first or these differences would
    // wrap. With total going from 1000 to 1200 and busy from 300 to 350, the result is 50 of 200,
    // 25.0.
    const auto all = after.total() - before.total();
    const auto busy = after.busy() - before.busy();
    // Busy time can grow more than the total when idle or iowait steps back: user +30 with idle
    // -10 is 30 of 20, or 150 percent, hence the cap.
    return std::min(100.0, percent_of(busy, all));
}

std::optional<VirtualMemory> virtual_memory_from_meminfo(std::string_view text) {
    const auto [total, free, available, cached, buffers, reclaimable] = meminfo_figures<6>(
        text, {"MemTotal", "MemFree", "MemAvailable", "Cached", "Buffers", "SReclaimable"});
    // Total and free are indispensable, and a total of 0 counts as unreadable.
    if (!total || !free || *total == 0) return std::nullopt;
    VirtualMemory memory;
    memory.total = *total;
    memory.free = *free;
    if (available) {
        memory.available = *available;
    } else {
        // Kernels before 3.14: free plus the page cache is the closest figure.
        memory.available = *free + cached.value_or(0) + buffers.value_or(0) + reclaimable.value_or(0);
    }
    // Must precede the subtraction below, which would wrap if available exceeded total.
    memory.available = std::min(memory.available, memory.total);
    // Used is what is not available, so that used / total is the memory load.
    memory.used = memory.total - memory.available;
    memory.percent = percent_of(memory.used, memory.total);
    return memory;
}

std::optional<SwapMemory> swap_memory_from_meminfo(std::string_view text) {
    const auto [total, free] = meminfo_figures<2>(text, {"SwapTotal", "SwapFree"});
    // Unlike main memory, a total of 0 is a valid answer here: a machine without swap gets zeros
    // and 0 percent. The sin and sout fields keep their default; swapped_bytes_from_vmstat derives
    // those figures from another text.
    if (!total || !free) return std::nullopt;
    SwapMemory swap;
    swap.total = *total;
    swap.free = std::min(*free, *total);
    swap.used = swap.total - swap.free;
    swap.percent = percent_of(swap.used, swap.total);
    return swap;
}

std::pair<std::uint64_t, std::uint64_t> swapped_bytes_from_vmstat(std::string_view text, std::uint64_t page_size) {
    std::uint64_t in = 0;
    std::uint64_t out = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto blank = line.find(' ');
        if (blank == std::string_view::npos) continue;
        const auto key = line.substr(0, blank);
        if (key != "pswpin" && key != "pswpout") continue;
        const auto pages = parse_integer<std::uint64_t>(trim_view(line.substr(blank + 1)));
        // The conditional selects the variable to assign to. 12 pages of 4096 bytes give 49152; an
        // unreadable count leaves the variable unchanged.
        if (pages) (key == "pswpin" ? in : out) = *pages * page_size;
    }
    return {in, out};
}

std::vector<Partition> parse_mounts(std::string_view text) {
    std::vector<Partition> partitions;
    for (const auto line : lines_of(text)) {
        const auto words = words_of(line);
        if (words.size() < 4) continue;
        Partition partition;
        // Decoding has to follow the split into words: "/mnt/My\040Disk" is one word only while
        // its space is still escaped.
        partition.device = unescape_mount_field(words[0]);
        if (partition.device == "none") partition.device.clear();
        partition.mountpoint = unescape_mount_field(words[1]);
        partition.fstype = std::string(words[2]);
        partition.options = std::string(words[3]);
        partitions.push_back(std::move(partition));
    }
    return partitions;
}

std::vector<std::string> parse_device_filesystems(std::string_view text) {
    std::vector<std::string> names;
    for (const auto line : lines_of(text)) {
        const auto words = words_of(line);
        // A line marked "nodev" has two words, such as "nodev proc"; a block-device file system
        // stands alone on its line.
        if (words.size() == 1) names.emplace_back(words[0]);
    }
    return names;
}

std::optional<NetIoCounters> parse_net_dev(std::string_view text) {
    NetIoCounters sum;
    bool any = false;
    for (const auto line : lines_of(text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // Cutting at the colon first also separates a counter written directly after it, as in
        // "eth0:123". The table's heading lines have no colon and were skipped above.
        const auto words = words_of(line.substr(colon + 1));
        if (words.size() < 16) continue;
        std::uint64_t f[16];
        bool ok = true;
        for (int i = 0; i < 16 && ok; ++i) {
            const auto value = parse_integer<std::uint64_t>(words[static_cast<std::size_t>(i)]);
            ok = value.has_value();
            f[i] = value.value_or(0);
        }
        // Sums are touched only after all sixteen columns have parsed, so an interface counts
        // completely or not at all.
        if (!ok) continue;
        any = true;
        sum.bytes_recv += f[0];
        sum.packets_recv += f[1];
        sum.errin += f[2];
        sum.dropin += f[3];
        // The first eight columns are received traffic and the next eight sent, so index 8 starts
        // again with bytes.
        sum.bytes_sent += f[8];
        sum.packets_sent += f[9];
        sum.errout += f[10];
        sum.dropout += f[11];
    }
    if (!any) return std::nullopt;
    return sum;
}

CpuInfo parse_cpuinfo(std::string_view text) {
    CpuInfo info;
    std::set<std::pair<std::string, std::string>> cores;
    std::string physical_id;
    for (const auto line : lines_of(text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = trim_view(line.substr(0, colon));
        const auto value = trim_view(line.substr(colon + 1));
        if (key == "processor") {
            ++info.logical;
            // Each entry starts without a package, so an entry lacking "physical id" does not
            // inherit the previous one's.
            physical_id.clear();
        } else if (key == "physical id") {
            physical_id = std::string(value);
        } else if (key == "core id") {
            // Relies on "physical id" standing before "core id" within an entry. Hardware threads
            // of one core repeat the same pair and the set keeps it once: two packages with two
            // cores of two threads each give 8 logical and 4 physical.
            cores.emplace(physical_id, std::string(value));
        } else if (key == "cpu MHz") {
            if (const auto mhz = parse_number(value)) info.mhz.push_back(*mhz);
        }
    }
    info.physical = static_cast<int>(cores.size());
    return info;
}

int count_distinct(const std::vector<std::string>& sibling_lists) {
    std::set<std::string> distinct;
    for (const auto& list : sibling_lists) {
        const auto trimmed = trim_view(list);
        // Each thread of a core reports the same list, so "0-1", "0-1", "2-3", "2-3" count as 2
        // cores. Trimming keeps a trailing line end from making equal lists differ; blank lists
        // are not counted.
        if (!trimmed.empty()) distinct.emplace(trimmed);
    }
    return static_cast<int>(distinct.size());
}

std::optional<PidStat> parse_pid_stat(std::string_view text) {
    const auto open = text.find('(');
    // Searching from the end keeps a name such as "a) b" whole in "7 (a) b) S ...".
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    PidStat stat;
    stat.name = text.substr(open + 1, close - open - 1);
    // Fields after the name, counted from 3 as in proc(5); scanned in place, up to the last one used.
    std::string_view fields[25 - 3];
    std::size_t count = 0;
    std::size_t i = close + 1;
    while (count < std::size(fields)) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        const auto start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n') ++i;
        if (i == start) break;
        fields[count++] = text.substr(start, i - start);
    }
    // Translates the documented field number to an index: field 3 is at 0 and field 24 at 21, the
    // last of the 22 slots.
    const auto field = [&](std::size_t number) { return fields[number - 3]; };
    // With fewer than 22 fields some slots would be empty, so the text is rejected before any
    // figure is read.
    if (count < std::size(fields) || field(3).size() != 1) return std::nullopt;
    stat.state = field(3)[0];
    stat.flags = parse_integer<std::uint64_t>(field(9)).value_or(0);
    const auto utime = parse_integer<std::uint64_t>(field(14));
    const auto stime = parse_integer<std::uint64_t>(field(15));
    const auto threads = parse_integer<int>(field(20));
    const auto start = parse_integer<std::uint64_t>(field(22));
    const auto rss = parse_integer<std::int64_t>(field(24));
    // The two CPU times and the start time are required; flags, thread count and resident pages
    // fall back to 0.
    if (!utime || !stime || !start) return std::nullopt;
    stat.utime = *utime;
    stat.stime = *stime;
    stat.num_threads = threads.value_or(0);
    stat.start_time = *start;
    stat.rss_pages = rss.value_or(0);
    return stat;
}

std::string process_status_name(char state) {
    switch (state) {
        case 'R':
            return "running";
        case 'S':
            return "sleeping";
        case 'D':
            return "disk-sleep";
        case 'Z':
            return "zombie";
        case 'T':
            return "stopped";
        case 't':
            return "tracing-stop";
        case 'X':
        case 'x':
            return "dead";
        case 'K':
            return "wake-kill";
        case 'W':
            return "waking";
        case 'P':
            return "parked";
        case 'I':
            return "idle";
        default:
            // An unknown letter gives an empty string, which ProcessInfo::status defines as
            // unknown.
            return {};
    }
}

std::string full_process_name(const std::string& short_name, std::string_view cmdline) {
    // A name shorter than 15 characters cannot have been cut, so the command line is not
    // consulted.
    if (short_name.size() < 15) return short_name;
    auto first = cmdline.substr(0, cmdline.find('\0'));
    // Some programs rewrite their command line with spaces instead of separators.
    if (cmdline.find('\0') == std::string_view::npos) first = first.substr(0, first.find(' '));
    const auto slash = first.rfind('/');
    const auto base = slash == std::string_view::npos ? first : first.substr(slash + 1);
    // "gnome-terminal-" with "/usr/libexec/gnome-terminal-server" yields "gnome-terminal-server".
    // If the first argument is something else, such as a script's interpreter, or the command line
    // is empty, the test fails and the cut name stays.
    if (base.size() > short_name.size() && base.substr(0, short_name.size()) == short_name)
        return std::string(base);
    return short_name;
}

}  // namespace pexlo::platform::procfs
