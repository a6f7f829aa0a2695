// The real POSIX runner against real children, and the POSIX host's desktop functions.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "platform/host.h"
#include "support/process_tree.h"
#include "support/temp_dir.h"

namespace pexlo::platform {
namespace {

using namespace std::chrono_literals;

// Each call uses a fresh host. The default limit keeps a hung child from hanging the whole test
// run.
ProcessResult run_shell(std::string line, std::chrono::milliseconds timeout = 10s) {
    auto request = ProcessRequest::shell(std::move(line));
    request.timeout = timeout;
    return make_native_host()->run(request);
}

TEST(ProcessRunner, ExitCodesAndOutputsAreReported) {
    struct Case {
        const char* line;
        int exit_code;
        const char* out;
        const char* err;
    };
    for (const auto& c :
         {Case{"echo hello", 0, "hello\n", ""}, Case{"echo oops >&2; exit 3", 3, "", "oops\n"},
          Case{"printf 'a b'", 0, "a b", ""}, Case{"exit 255", 255, "", ""}}) {
        const auto result = run_shell(c.line);
        // The status tells how the run ended, not whether it went well: exit codes 3 and 255 are
        // still Exited.
        EXPECT_EQ(result.status, ProcessStatus::Exited) << c.line;
        EXPECT_EQ(result.exit_code, c.exit_code) << c.line;
        EXPECT_EQ(result.out, c.out) << c.line;
        EXPECT_EQ(result.err, c.err) << c.line;
    }
}

TEST(ProcessRunner, ArgumentVectorIsPassedWithoutAShell) {
    // printf repeats its format for each further argument, so every argument received ends in a
    // bar. The unexpanded $(id) and the lone quote show that no shell read them.
    const auto result =
        make_native_host()->run(ProcessRequest::args({"printf", "%s|", "a b", "$(id)", "'; rm -rf x"}));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.out, "a b|$(id)|'; rm -rf x|");
}

TEST(ProcessRunner, MissingProgramIsAStartFailure) {
    const auto result = make_native_host()->run(ProcessRequest::args({"pexlo-no-such-program-xyz"}));
    // A shell would report a missing program as exit code 127; run directly, it is a start failure
    // that names the program.
    EXPECT_EQ(result.status, ProcessStatus::StartFailed);
    EXPECT_NE(result.error_text.find("pexlo-no-such-program-xyz"), std::string::npos);
}

using testing_support::expect_process_tree_gone;
using testing_support::process_tree_line;
using testing_support::read_pid;

TEST(ProcessRunner, TimeOutKillsTheShellsGrandchildToo) {
    // A signal sent only to the child's process group would miss a grandchild that has moved to
    // its own, so both arrangements are tried.
    for (const bool leaves_group : {false, true}) {
        SCOPED_TRACE(leaves_group ? "grandchild in its own group" : "grandchild in the child's group");
        testing_support::TempDir dir;
        const auto started = std::chrono::steady_clock::now();
        const auto result = run_shell(process_tree_line(dir.path(), leaves_group), 500ms);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(result.status, ProcessStatus::TimedOut);
        // Loose against the 500 ms limit, so that a slow machine still passes.
        EXPECT_LT(elapsed, 10s);
        expect_process_tree_gone(dir.path());
    }
}

TEST(ProcessRunner, AStopFromAnotherThreadKillsTheWholeTree) {
    for (const bool leaves_group : {false, true}) {
        SCOPED_TRACE(leaves_group ? "grandchild in its own group" : "grandchild in the child's group");
        testing_support::TempDir dir;
        std::stop_source stop;
        auto request = ProcessRequest::shell("echo started; " + process_tree_line(dir.path(), leaves_group));
        // The stopper waits at most 500 times 10 ms, about 5 s plus overhead, so this limit cannot
        // be what ends the run.
        request.timeout = 60s;
        request.stop = stop.get_token();
        std::thread stopper([&] {
            // Once the grandchild has written its id, the tree is complete.
            for (int i = 0; i < 500 && read_pid(dir / "grandchild.pid") == 0; ++i)
                std::this_thread::sleep_for(10ms);
            // Requested even if the grandchild's id never appeared, so the run below is always
            // told to stop.
            stop.request_stop();
        });
        const auto started = std::chrono::steady_clock::now();
        const auto result = make_native_host()->run(request);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // Joined before anything the thread refers to goes out of scope; destroying a thread that
        // is still joinable would end the program.
        stopper.join();
        EXPECT_EQ(result.status, ProcessStatus::Cancelled);
        EXPECT_EQ(result.out, "started\n") << "what came before the stop is kept";
        EXPECT_LT(elapsed, 10s);
        expect_process_tree_gone(dir.path());

        // A request stopped before it runs starts nothing.
        std::filesystem::remove(dir / "child.pid");
        // The token stays stopped for good, so the same request can be used again. The id file was
        // removed first, so finding it now would mean a child had run.
        EXPECT_EQ(make_native_host()->run(request).status, ProcessStatus::Cancelled);
        EXPECT_FALSE(std::filesystem::exists(dir / "child.pid"));
    }
}

TEST(ProcessRunner, ABackgroundProcessHoldingThePipesDoesNotHoldTheResult) {
    // The shell leaves a sleeper behind that still has its standard output and error; the run ends with
    // the shell, keeps what it wrote, and the sleeper lives on until the test ends it.
    const auto result = run_shell("sleep 120 & echo $!; echo done >&2; exit 4", 30s);
    ASSERT_EQ(result.status, ProcessStatus::Exited) << result.error_text;
    EXPECT_EQ(result.exit_code, 4);
    EXPECT_EQ(result.err, "done\n");
    const pid_t sleeper = static_cast<pid_t>(std::stol(result.out));
    // kill() takes 0 or a negative id as a whole group of processes, which could include the test
    // itself, so the id is checked before any signal is sent.
    ASSERT_GT(sleeper, 0);
    // Signal 0 delivers nothing and only asks whether the process exists.
    EXPECT_EQ(::kill(sleeper, 0), 0) << "the background process was ended with the run";
    ::kill(sleeper, SIGKILL);
}

TEST(ProcessRunner, MegabytesOnBothPipesDoNotHang) {
    // Both amounts are far beyond what a pipe holds, and the error output comes second. Reading
    // standard output to its end first would deadlock: the shell keeps it open while its child is
    // blocked writing errors.
    const auto result =
        run_shell("head -c 4000000 /dev/zero | tr '\\0' a; head -c 3000000 /dev/zero | tr '\\0' b >&2");
    ASSERT_EQ(result.status, ProcessStatus::Exited);
    EXPECT_EQ(result.out.size(), 4'000'000u);
    EXPECT_EQ(result.err.size(), 3'000'000u);
}

TEST(ProcessRunner, UndecodableBytesAreReplacedOrFailStrictly) {
    // Octal 377 is the byte 0xFF, which cannot occur in UTF-8. By default it becomes U+FFFD, the
    // bytes EF BF BD.
    auto request = ProcessRequest::shell("printf 'ok \\377 end'");
    request.decoding = Decoding::Utf8;
    const auto replaced = make_native_host()->run(request);
    EXPECT_EQ(replaced.out, "ok \xEF\xBF\xBD end");
    request.errors = DecodeErrors::Strict;
    EXPECT_EQ(make_native_host()->run(request).status, ProcessStatus::DecodeFailed);
    // Errors are still strict here, yet the run succeeds: octal 351 (0xE9) is not valid UTF-8 at
    // the end of the text, so the fallback reads it as é.
    request.decoding = Decoding::Utf8ElseAnsi;
    request.command_line = "printf 'caf\\351'";
    EXPECT_EQ(make_native_host()->run(request).out, "café");
}

TEST(ProcessRunner, ChildGetsNoTerminalInputAndTheRequestedEnvironment) {
    // cat returns at once only if its input is already at end of file; with the terminal's input
    // it would wait for typing.
    auto request = ProcessRequest::shell("cat; printf '%s' \"$PEXLO_TEST_VALUE\"; pwd");
    request.environment = {{"PEXLO_TEST_VALUE", "v1"}};
    testing_support::TempDir dir;
    request.working_directory = dir.path();
    const auto result = make_native_host()->run(request);
    // The temporary folder may be reached through a link, so the expected path is resolved first.
    EXPECT_EQ(result.out, "v1" + std::filesystem::canonical(dir.path()).string() + "\n");
}

// The child goes on only once the caller has seen its first line: output that came only at the end
// would leave it waiting until the time-out.
TEST(ProcessRunner, OutputReachesTheCallerWhileTheChildRuns) {
    testing_support::TempDir dir;
    const auto seen = dir.path() / "seen";
    // After -c and the script, sh takes the next word as $0. "child" fills that place, which makes
    // the path of the seen file $1.
    auto request = ProcessRequest::args(
        {"/bin/sh", "-c", "echo first; echo noise >&2; while [ ! -e \"$1\" ]; do sleep 0.01; done; echo second",
         "child", seen.string()});
    request.timeout = 10s;
    std::string pieces;
    request.on_output = [&](std::string_view piece) {
        pieces.append(piece);
        // A piece may end in the middle of a line, so the search runs over everything collected so
        // far.
        if (pieces.find("first\n") != std::string::npos) std::ofstream(seen).put('x');
    };
    const auto result = make_native_host()->run(request);
    EXPECT_EQ(result.status, ProcessStatus::Exited) << result.error_text;
    EXPECT_EQ(result.out, "first\nsecond\n");
    EXPECT_EQ(pieces, result.out) << "the error stream is not standard output";
}

// The default handler's opener is a fake xdg-open first on PATH: its exit status is the answer, a
// handler still running after the wait has started, and no opener at all is a failure.
class DefaultHandler : public ::testing::Test {
  protected:
    // PATH belongs to the whole test process, so the old value is kept for TearDown. An optional
    // tells an unset PATH, which must be unset again, from an empty one.
    void SetUp() override {
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        bin_ = dir_ / "bin";
        std::filesystem::create_directories(bin_);
        ::setenv("PATH", (bin_.string() + ":" + old_path_.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    void TearDown() override {
        if (old_path_) {
            ::setenv("PATH", old_path_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }
    // The script writes its argument count and first argument before the body runs, so the record
    // exists even when the body exits or replaces the shell.
    void fake_opener(const std::string& body) {
        const auto script = bin_ / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << (dir_ / "args").string() << "'\n"
                              << body << "\n";
        // Without the execute permission the script could not be started.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    std::string arguments() const {
        std::ifstream in(dir_ / "args");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testing_support::TempDir dir_;
    std::filesystem::path bin_;
    std::optional<std::string> old_path_;
};

TEST_F(DefaultHandler, TheOpenersExitStatusDecides) {
    for (const auto& [body, opened] : {std::pair{"exit 0", true}, std::pair{"exit 4", false},
                                       std::pair{"exit 3", false}, std::pair{"exit 1", false}}) {
        fake_opener(body);
        const std::string target = "/tmp/a report; $(id).html";
        // Only exit status 0 counts as opened. The target holds spaces, a semicolon and $(id),
        // which a shell would split or expand.
        EXPECT_EQ(make_native_host()->open_with_default_handler(target), opened) << body;
        EXPECT_EQ(arguments(), "1|" + target) << body;  // one argument, never through a shell
    }
}

TEST_F(DefaultHandler, AHandlerStillRunningAfterTheWaitHasStartedAndIsLeftRunning) {
    const auto pid_file = dir_ / "pid";
    // exec keeps the process id, so the id written by the shell is that of the sleep.
    fake_opener("echo $$ > '" + pid_file.string() + "'\nexec sleep 30");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(make_native_host()->open_with_default_handler("https://support.example.test/"));
    // Well under the 30 s sleep, so the call must have returned while the handler was running.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    std::ifstream in(pid_file);
    pid_t pid = 0;
    ASSERT_TRUE(in >> pid);
    EXPECT_EQ(::kill(pid, 0), 0) << "the handler was ended";
    ::kill(-pid, SIGKILL);  // it leads a session of its own
}

TEST_F(DefaultHandler, NoOpenerIsAFailure) {
    ::setenv("PATH", bin_.c_str(), 1);  // an empty folder
    // This test writes no fake opener and PATH names no other folder, so the search finds nothing.
    EXPECT_FALSE(make_native_host()->open_with_default_handler("https://support.example.test/"));
}

// Administrator on Linux is the effective user id 0, whatever the real one.
TEST(NativeHost, AdministratorIsTheEffectiveUserIdZero) {
    if (::getuid() != 0) {
        EXPECT_FALSE(make_native_host()->is_user_admin());
        GTEST_SKIP() << "not run as root: only the unprivileged side is checked";
    }
    EXPECT_TRUE(make_native_host()->is_user_admin());
    // Only the effective id changes; the real one stays 0, which lets the process switch back. The
    // answer is kept and checked after the switch, so that later tests run as root again even if
    // it is wrong.
    ASSERT_EQ(::seteuid(65534), 0);
    const bool as_nobody = make_native_host()->is_user_admin();
    ASSERT_EQ(::seteuid(0), 0);
    EXPECT_FALSE(as_nobody);
}

}  // namespace
}  // namespace pexlo::platform
