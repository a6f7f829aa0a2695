// The per-thread capture that background jobs use, with plain threads only, so that ThreadSanitizer
// (tsan preset) judges our code without Qt in between.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/output.h"

namespace pexlo::ui {
namespace {

// Half of the threads capture their own output while the other half print, all at once. Captured
// text must come back complete and in order, and none of it may reach standard output.
TEST(OutputCaptureThreads, PrintersAndCapturersRunningTogetherKeepTheirLinesApart) {
    constexpr int kCapturers = 4;
    constexpr int kPrinters = 4;
    constexpr int kLines = 400;
    // Sized before the threads start, so each capturer writes its own element and no lock is
    // needed.
    std::vector<std::string> captured(kCapturers);

    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kCapturers + kPrinters; ++t) {
        // The index is copied because the loop changes it while threads run: 0 to 3 capture, 4 to
        // 7 print.
        threads.emplace_back([t, &captured] {
            if (t < kCapturers) {
                platform::OutputCapture capture;
                for (int i = 0; i < kLines; ++i) {
                    platform::say("capture " + std::to_string(t) + " " + std::to_string(i));
                    // Flushing in the middle of a capture must not push captured lines out.
                    if (i % 100 == 0) platform::flush_output();
                }
                captured[static_cast<std::size_t>(t)] = capture.text();
            } else {
                for (int i = 0; i < kLines; ++i) {
                    // One line in two calls, so another printer may get in between. That is why
                    // only line ends are counted below, 4 * 400 = 1600.
                    platform::say_raw("print " + std::to_string(t) + " ");
                    platform::say(std::to_string(i));
                    if (i % 100 == 0) platform::flush_output();
                }
            }
        });
    }
    // Both the captured texts and standard output are complete only after the joins.
    for (auto& thread : threads) thread.join();
    const std::string printed = ::testing::internal::GetCapturedStdout();

    for (int t = 0; t < kCapturers; ++t) {
        std::string expected;
        for (int i = 0; i < kLines; ++i)
            expected += "capture " + std::to_string(t) + " " + std::to_string(i) + "\n";
        EXPECT_EQ(captured[static_cast<std::size_t>(t)], expected) << "capturing thread " << t;
    }
    EXPECT_EQ(printed.find("capture "), std::string::npos) << "a captured line reached standard output";
    std::size_t printed_lines = 0;
    for (const char c : printed) printed_lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(printed_lines, static_cast<std::size_t>(kPrinters * kLines));
}

}  // namespace
}  // namespace pexlo::ui
