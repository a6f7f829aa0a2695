/*
 * Checks the parsers for Linux /proc text with short literal snippets, so the results do not
 * depend on the kernel the tests run on. Text that lacks a required line or field yields an empty
 * optional, while an optional counter falls back to zero or is left out. Percentages and byte
 * counts derived from the text are compared with small numbers that can be worked out by hand.
 */
#include "platform/linux/procfs_parse.h"

#include <gtest/gtest.h>

namespace pexlo::platform::procfs {
namespace {

TEST(ProcStat, AggregateCoresAndBootTime) {
    const auto stat = parse_proc_stat(
        "cpu  10 1 5 100 4 0 0 0 2 0\n"
        "cpu0 5 1 2 50 2 0 0 0 1 0\n"
        "cpu1 5 0 3 50 2 0 0 0 1 0\n"
        "cpufreq bogus line\n"
        "btime 1741853700\n");
    ASSERT_TRUE(stat.all);
    // The first five columns add up to 10 + 1 + 5 + 100 + 4 = 120; the 2 in the ninth column must
    // not be added. Busy is that total without idle (100) and iowait (4), hence 16.
    EXPECT_EQ(stat.all->total(), 120u);  // guest time is inside user already
    EXPECT_EQ(stat.all->busy(), 16u);
    // The cpufreq line also starts with cpu but has no number after it, so it must not become a
    // third core.
    EXPECT_EQ(stat.cores.size(), 2u);
    EXPECT_EQ(stat.boot_time, 1741853700.0);
    // Old kernels have only four columns.
    EXPECT_EQ(parse_proc_stat("cpu 1 2 3 4\n").all->total(), 10u);
    EXPECT_FALSE(parse_proc_stat("").all);
}

TEST(ProcStat, BusyPercentBetweenReadings) {
    // The percentage is the busy share of the time between two readings: 50 of 100 ticks gives
    // 50.0, and 1 of 300 gives 0.333, rounded to 0.3.
    CpuTimes before{.user = 100, .idle = 900};
    struct Case {
        CpuTimes after;
        double percent;
    } cases[] = {
        {{.user = 150, .idle = 950}, 50.0},
        {{.user = 101, .idle = 1199}, 0.3},               // one decimal
        {{.user = 100, .idle = 900}, 0.0},                // no time passed
        {{.user = 90, .idle = 950}, 0.0},                 // counters stepped back
        {{.user = 100, .idle = 950, .iowait = 50}, 0.0},  // waiting for I/O is not load
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(cpu_busy_percent(before, c.after), c.percent);
}

TEST(Meminfo, MemoryLoadAndSwap) {
    const auto memory = virtual_memory_from_meminfo(
        "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 201 kB\nCached: 300 kB\nHugePages_Total: 5\n");
    // 201 kB available is 201 * 1024 = 205824 bytes, which leaves 799 of 1000 kB used, hence 79.9.
    // The HugePages_Total line has no kB unit and must not upset the parse.
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->total, 1024000u);
    EXPECT_EQ(memory->available, 205824u);
    EXPECT_EQ(memory->used, memory->total - memory->available);
    EXPECT_DOUBLE_EQ(memory->percent, 79.9);

    // Without MemAvailable the page cache counts as available.
    const auto old =
        virtual_memory_from_meminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nCached: 100 kB\nBuffers: 0 kB\n");
    // MemFree 100 + Cached 100 + Buffers 0 makes 200 of 1000 kB available, so 80.0 percent is
    // used.
    EXPECT_DOUBLE_EQ(old->percent, 80.0);
    EXPECT_FALSE(virtual_memory_from_meminfo("MemFree: 1 kB\n"));

    const auto swap = swap_memory_from_meminfo("SwapTotal: 2048 kB\nSwapFree: 512 kB\n");
    EXPECT_EQ(swap->used, 1536u * 1024);
    EXPECT_DOUBLE_EQ(swap->percent, 75.0);
    // A machine without swap reports a total of 0, which has to give 0.0 and not a division by
    // zero. A missing SwapTotal line is a different case and gives no result.
    EXPECT_DOUBLE_EQ(swap_memory_from_meminfo("SwapTotal: 0 kB\nSwapFree: 0 kB\n")->percent, 0.0);
    EXPECT_FALSE(swap_memory_from_meminfo("MemTotal: 1 kB\n"));
    // The counters are in pages, so both are multiplied by the page size passed in. The pswpoutx
    // line makes sure the whole key is compared, not just its beginning.
    EXPECT_EQ(swapped_bytes_from_vmstat("pgpgin 9\npswpin 3\npswpout 5\npswpoutx 7\n", 4096),
              (std::pair<std::uint64_t, std::uint64_t>{3 * 4096, 5 * 4096}));
    EXPECT_EQ(swapped_bytes_from_vmstat("nr_free_pages 1\n", 4096), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

TEST(Mounts, EscapesAndDevices) {
    const auto mounts = parse_mounts(
        "/dev/sda1 /media/ada/MY\\040DISK vfat rw,nosuid 0 0\n"
        "none /mnt/x tmpfs rw 0 0\n"
        "short line\n");
    // The line with two fields is dropped. \040 is the octal escape for a space in the mounts
    // table, and the device "none" comes back as an empty string.
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].mountpoint, "/media/ada/MY DISK");
    EXPECT_EQ(mounts[0].options, "rw,nosuid");
    EXPECT_EQ(mounts[1].device, "");
    EXPECT_EQ(parse_device_filesystems("nodev\tsysfs\n\text4\n\tvfat\n"),
              (std::vector<std::string>{"ext4", "vfat"}));
}

TEST(NetDev, SumsAllInterfaces) {
    // In eth0:90 no blank follows the colon, so the name must be split off at the colon. Eight
    // receive columns come first, which makes the ninth number the bytes sent: 10 + 40 = 50.
    const auto sum = parse_net_dev(
        "Inter-|   Receive |  Transmit\n"
        " face |bytes packets errs drop fifo frame compressed multicast|bytes packets errs drop ...\n"
        "  lo: 10 1 0 0 0 0 0 0 10 1 0 0 0 0 0 0\n"
        "eth0:90 9 1 2 0 0 0 0 40 4 3 4 0 0 0 0\n");
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->bytes_recv, 100u);
    EXPECT_EQ(sum->bytes_sent, 50u);
    EXPECT_EQ(sum->packets_recv, 10u);
    EXPECT_EQ(sum->errin, 1u);
    EXPECT_EQ(sum->dropin, 2u);
    EXPECT_EQ(sum->errout, 3u);
    EXPECT_EQ(sum->dropout, 4u);
    EXPECT_FALSE(parse_net_dev("Inter-| Receive\n face |bytes\n"));
}

TEST(CpuInfo, CountsAndClock) {
    const auto info = parse_cpuinfo(
        "processor : 0\nphysical id : 0\ncore id : 0\ncpu MHz : 2000.5\n\n"
        "processor : 1\nphysical id : 0\ncore id : 0\ncpu MHz : 1999.5\n\n"
        "processor : 2\nphysical id : 1\ncore id : 0\n\n");
    EXPECT_EQ(info.logical, 3);
    EXPECT_EQ(info.physical, 2);  // core 0 of two packages
    // The third block has no clock line, so three logical processors give only two clock values.
    EXPECT_EQ(info.mhz, (std::vector<double>{2000.5, 1999.5}));
    // Without package and core ids the physical count is unknown and reported as 0.
    EXPECT_EQ(parse_cpuinfo("processor : 0\n").physical, 0);
    // Equal texts count once and an empty one not at all.
    EXPECT_EQ(count_distinct({"0-1\n", "0-1\n", "2-3\n", ""}), 2);
}

TEST(PidStat, NamesWithSpacesAndParentheses) {
    const auto stat = parse_pid_stat(
        "42 (my (odd) proc) R 1 42 42 0 -1 0 0 0 0 0 1000 200 0 0 20 0 4 0 2000 170000000 25600 1 2 3\n");
    ASSERT_TRUE(stat);
    // The name may itself hold blanks and parentheses, so it reaches to the last closing one.
    // Splitting the whole line at blanks would shift the fields behind it.
    EXPECT_EQ(stat->name, "my (odd) proc");
    EXPECT_EQ(stat->state, 'R');
    EXPECT_EQ(stat->utime, 1000u);
    EXPECT_EQ(stat->stime, 200u);
    EXPECT_EQ(stat->num_threads, 4);
    EXPECT_EQ(stat->start_time, 2000u);
    EXPECT_EQ(stat->rss_pages, 25600);
    EXPECT_FALSE(stat->kernel_thread());
    EXPECT_TRUE(parse_pid_stat("2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 20 0 1 0 1 0 0 1\n")
                    ->kernel_thread());
    EXPECT_FALSE(parse_pid_stat("42 (cut off"));
    EXPECT_FALSE(parse_pid_stat("42 (short) S 1 2 3\n"));
}

TEST(PidStat, StatusWordsAndFullNames) {
    EXPECT_EQ(process_status_name('R'), "running");
    EXPECT_EQ(process_status_name('Z'), "zombie");
    EXPECT_EQ(process_status_name('?'), "");
    // Linux cuts the short name to 15 characters, as in very-long-progr. The longer name replaces
    // it only if the program in the command line begins with it; python3 does not, so the short
    // name stays. The explicit string lengths keep the NUL separators, at which a plain literal
    // would end.
    struct Case {
        const char* short_name;
        std::string cmdline;
        const char* expected;
    } cases[] = {
        {"bash", std::string("/bin/bash\0-l\0", 13), "bash"},
        {"very-long-progr", std::string("/usr/bin/very-long-program\0--x\0", 31), "very-long-program"},
        {"very-long-progr", "very-long-program --rewritten title", "very-long-program"},
        {"very-long-progr", std::string("/usr/bin/python3\0script\0", 24), "very-long-progr"},
        {"kworker/0:1-eve", "", "kworker/0:1-eve"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(full_process_name(c.short_name, c.cmdline), c.expected) << c.short_name;
}

}  // namespace
}  // namespace pexlo::platform::procfs
