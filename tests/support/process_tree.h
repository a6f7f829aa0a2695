// A child that starts a sleeping grandchild, for the tests that a killed run leaves nothing running.
// Linux only (/proc).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace pexlo::testing_support {

// A shell line whose shell writes its id to child.pid in dir and starts a grandchild that writes its id
// to grandchild.pid and sleeps; the shell sleeps too. The grandchild either stays in the child's process
// group or leaves it, as do the children that a runner inside the tree starts (the engine's commands).
inline std::string process_tree_line(const std::filesystem::path& dir, bool grandchild_leaves_group) {
    return "echo $$ > " + (dir / "child.pid").string() + "; " + (grandchild_leaves_group ? "setsid " : "") +
           "sh -c 'echo $$ > " + (dir / "grandchild.pid").string() + "; exec sleep 30' & sleep 30";
}

// The id in a pid file; 0 when the file is missing or not written yet.
inline pid_t read_pid(const std::filesystem::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// True when the process ends within two seconds. Killed processes may linger as zombies for an instant
// until their parent reaps them; a zombie counts as ended.
inline bool process_ends_soon(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string id, name, state;
        if (!(stat >> id >> name >> state) || state == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Both processes of process_tree_line have ended.
inline void expect_process_tree_gone(const std::filesystem::path& dir) {
    const pid_t child = read_pid(dir / "child.pid");
    const pid_t grandchild = read_pid(dir / "grandchild.pid");
    ASSERT_GT(child, 0) << "the child did not start in time";
    ASSERT_GT(grandchild, 0) << "the grandchild did not start in time";
    EXPECT_TRUE(process_ends_soon(child)) << "child " << child << " still runs";
    EXPECT_TRUE(process_ends_soon(grandchild)) << "grandchild " << grandchild << " still runs";
}

}  // namespace pexlo::testing_support
