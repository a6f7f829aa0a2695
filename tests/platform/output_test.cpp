/*
 * Checks that OutputCapture collects what say and say_raw write, separately for each thread and
 * nesting level. An inner capture takes the text while it lives, and the outer one goes on
 * afterwards without it. Capturing and printing threads run at once, and the captured text has to
 * stay complete and in order.
 */
#include "platform/output.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pexlo::platform {
namespace {

TEST(Output, CaptureCollectsThisThreadsLinesAndNests) {
    OutputCapture outer;
    say("one");
    {
        OutputCapture inner;
        say_raw("two");
        say("!");
        EXPECT_EQ(inner.text(), "two!\n");
    }
    say("three");
    EXPECT_EQ(outer.text(), "one\nthree\n");
}

TEST(Output, ThreadsCapturingAtOnceKeepTheirOwnLines) {
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    // Sized before the threads start, so each capturing thread can write its own element without a
    // lock.
    std::vector<std::string> captured(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &captured] {
            if (t % 2 == 0) {
                OutputCapture capture;
                for (int i = 0; i < kLines; ++i) say("job " + std::to_string(t));
                captured[t] = capture.text();
            } else {
                // Threads without a capture print to standard output meanwhile.
                for (int i = 0; i < 5; ++i) say("uncaptured line from thread " + std::to_string(t));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; t += 2) {
        std::string expected;
        for (int i = 0; i < kLines; ++i) expected += "job " + std::to_string(t) + "\n";
        EXPECT_EQ(captured[t], expected);
    }
}

}  // namespace
}  // namespace pexlo::platform
