// The real Windows runner: cmd.exe command lines, argument vectors, time-outs, pipes and decoding, with
// a helper program beside this test as the child.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <stop_token>
#include <thread>

#include "platform/host.h"
#include "support/temp_dir.h"

namespace pexlo::platform {
namespace {

using namespace std::chrono_literals;

std::string helper() {
    return (make_native_host()->executable_path().parent_path() / "windows_test_helper.exe").string();
}

ProcessResult run(ProcessRequest request, std::chrono::milliseconds timeout = 30s) {
    request.timeout = timeout;
    return make_native_host()->run(request);
}

ProcessResult run_helper(std::vector<std::string> args, Decoding decoding = Decoding::Utf8,
                         DecodeErrors errors = DecodeErrors::Replace) {
    args.insert(args.begin(), helper());
    auto request = ProcessRequest::args(std::move(args));
    request.decoding = decoding;
    request.errors = errors;
    return run(request);
}

TEST(WindowsProcessRunner, CommandLinesRunThroughCmdWithTheirExitCodes) {
    struct Case {
        const char* line;
        int exit_code;
        const char* out;
        const char* err;
    };
    for (const auto& c : {Case{"echo hello", 0, "hello\r\n", ""}, Case{"exit 3", 3, "", ""},
                          Case{"echo oops>&2& exit 5", 5, "", "oops\r\n"}, Case{"exit 255", 255, "", ""},
                          Case{"echo a& echo b", 0, "a\r\nb\r\n", ""}}) {
        const auto result = run(ProcessRequest::shell(c.line));
        EXPECT_EQ(result.status, ProcessStatus::Exited) << c.line << ": " << result.error_text;
        EXPECT_EQ(result.exit_code, c.exit_code) << c.line;
        EXPECT_EQ(result.out, c.out) << c.line;
        EXPECT_EQ(result.err, c.err) << c.line;
    }
}

TEST(WindowsProcessRunner, AQuotedProgramAndQuotedArgumentsSurviveTheShell) {
    // An unquoted & ends the command for cmd (the next one, "d", does not exist); inside quotes it is
    // an argument's character.
    const auto result = run(ProcessRequest::shell("\"" + helper() + "\" args \"a b\" c&d \"x&y\""));
    EXPECT_EQ(result.out, R"(["a b","c"])");
    EXPECT_NE(result.exit_code, 0);
    const auto quoted = run(ProcessRequest::shell("\"" + helper() + "\" args \"x&y\" \"1 2\""));
    EXPECT_EQ(quoted.out, R"(["x&y","1 2"])");
}

TEST(WindowsProcessRunner, ArgumentVectorsReachTheChildUnchanged) {
    const std::vector<std::string> tricky = {"plain",
                                             "two words",
                                             "",
                                             "quote\"inside",
                                             "back\\slash",
                                             "trailing\\",
                                             "trailing space\\ ",
                                             "\\\\server\\share\\",
                                             "\"",
                                             "%PATH%",
                                             "a&b|c<d>e^f",
                                             "tab\there",
                                             "Grüße €"};
    auto args = tricky;
    args.insert(args.begin(), "args");
    const auto result = run_helper(args);
    ASSERT_TRUE(result.succeeded()) << result.error_text;
    EXPECT_EQ(nlohmann::json::parse(result.out).get<std::vector<std::string>>(), tricky);
}

TEST(WindowsProcessRunner, ProgramsThatCannotRunAreStartFailures) {
    const auto missing = run(ProcessRequest::args({"pexlo-no-such-program-xyz"}));
    EXPECT_EQ(missing.status, ProcessStatus::StartFailed);
    EXPECT_NE(missing.error_text.find("pexlo-no-such-program-xyz"), std::string::npos);

    // A batch file's arguments are re-read by cmd.exe's own rules, so it runs only as a command line.
    testing_support::TempDir dir;
    const auto script = dir.write("script.bat", "@echo should not run\r\n");
    const auto batch = run(ProcessRequest::args({script.string(), "x"}));
    EXPECT_EQ(batch.status, ProcessStatus::StartFailed);
    EXPECT_EQ(batch.out, "");
}

TEST(WindowsProcessRunner, BareNamesAreFoundInTheSystemFolderNotTheWorkingDirectory) {
    testing_support::TempDir dir;
    // A program planted in the working directory under a system tool's name must not run.
    std::filesystem::copy_file(helper(), dir / "whoami.exe");
    auto request = ProcessRequest::args({"whoami", "exit", "42"});
    request.working_directory = dir.path();
    testing_support::ScopedCurrentPath inside(dir.path());
    const auto result = run(request);
    EXPECT_NE(result.exit_code, 42);

    const auto found = run(ProcessRequest::args({"cmd", "/c", "exit 7"}));
    EXPECT_EQ(found.exit_code, 7) << found.error_text;
}

// Waits up to 10 s for a process to end; true when it has ended or is gone.
bool ends_soon(DWORD id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return true;
    const bool ended = ::WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

TEST(WindowsProcessRunner, TimeOutEndsTheChildsChildToo) {
    testing_support::TempDir dir;
    const auto pid_file = dir / "grandchild.pid";
    // cmd starts the helper, which starts a sleeping helper of its own and sleeps too. The time-out
    // leaves a loaded machine time to start all three.
    const auto started = std::chrono::steady_clock::now();
    const auto result =
        run(ProcessRequest::shell("\"" + helper() + "\" spawn \"" + pid_file.string() + "\" 60000"), 8s);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.status, ProcessStatus::TimedOut);
    EXPECT_NE(result.error_text.find("timed out"), std::string::npos);
    EXPECT_LT(elapsed, 30s);
    std::ifstream in(pid_file);
    DWORD grandchild = 0, child = 0;
    ASSERT_TRUE(in >> grandchild >> child) << "the helper did not start its child in time";
    EXPECT_TRUE(ends_soon(child)) << "child " << child << " still runs";
    EXPECT_TRUE(ends_soon(grandchild)) << "grandchild " << grandchild << " still runs";
}

TEST(WindowsProcessRunner, AStopFromAnotherThreadEndsTheChildAndItsChild) {
    // The grandchild either shares the child's job or sits in a job of its own, as the commands do that
    // the engine child starts through its own runner.
    for (const bool own_job : {false, true}) {
        SCOPED_TRACE(own_job ? "grandchild in its own job" : "grandchild in the child's job");
        testing_support::TempDir dir;
        const auto pid_file = dir / "tree.pid";
        std::vector<std::string> args = {helper(), "spawn", pid_file.string(), "60000"};
        if (own_job) args.push_back("job");
        auto request = ProcessRequest::args(args);
        request.timeout = 120s;
        std::stop_source stop;
        request.stop = stop.get_token();
        DWORD grandchild = 0, child = 0;
        std::thread stopper([&] {
            // Once the helper has written both ids, the tree is complete.
            const auto give_up = std::chrono::steady_clock::now() + 60s;
            while (std::chrono::steady_clock::now() < give_up) {
                std::ifstream in(pid_file);
                if (in >> grandchild >> child) break;
                std::this_thread::sleep_for(50ms);
            }
            stop.request_stop();
        });
        const auto result = make_native_host()->run(request);
        stopper.join();
        EXPECT_EQ(result.status, ProcessStatus::Cancelled) << result.error_text;
        ASSERT_NE(grandchild, 0u) << "the helper did not start its child in time";
        EXPECT_TRUE(ends_soon(child)) << "child " << child << " still runs";
        EXPECT_TRUE(ends_soon(grandchild)) << "grandchild " << grandchild << " still runs";
    }

    // A request stopped before it runs starts nothing.
    auto request = ProcessRequest::args({helper(), "exit", "0"});
    std::stop_source stop;
    stop.request_stop();
    request.stop = stop.get_token();
    EXPECT_EQ(make_native_host()->run(request).status, ProcessStatus::Cancelled);
}

TEST(WindowsProcessRunner, ADescendantHoldingThePipesDoesNotHoldTheResult) {
    // The helper leaves a sleeping child behind that keeps its standard handles, as a program does that
    // brings up a service process. The run ends with the helper, not with the time-out.
    const auto result = run_helper({"linger", "120000"});
    ASSERT_EQ(result.status, ProcessStatus::Exited) << result.error_text;
    EXPECT_EQ(result.exit_code, 0);
    const DWORD lingering = std::strtoul(result.out.c_str(), nullptr, 10);
    ASSERT_NE(lingering, 0u) << result.out;
    // It outlives the run, as descendants of a child that ended normally do; the test ends it.
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, lingering);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(::WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ::TerminateProcess(process, 0);
    ::CloseHandle(process);
}

TEST(WindowsProcessRunner, MegabytesOnBothPipesDoNotHang) {
    const auto result = run_helper({"flood", "4000000", "3000000"});
    ASSERT_EQ(result.status, ProcessStatus::Exited) << result.error_text;
    EXPECT_EQ(result.out.size(), 4'000'000u);
    EXPECT_EQ(result.err.size(), 3'000'000u);
}

TEST(WindowsProcessRunner, OutputIsDecodedByTheRequestedCodePage) {
    struct Case {
        const char* hex;
        Decoding decoding;
        DecodeErrors errors;
        ProcessStatus status;
        std::string out;
    };
    std::vector<Case> cases = {
        {"636166C3A9", Decoding::Utf8, DecodeErrors::Strict, ProcessStatus::Exited, "café"},
        {"636166E9", Decoding::Utf8, DecodeErrors::Replace, ProcessStatus::Exited, "caf\xEF\xBF\xBD"},
        {"636166E9", Decoding::Utf8, DecodeErrors::Strict, ProcessStatus::DecodeFailed, ""},
        {"636166C3A9", Decoding::Utf8ElseAnsi, DecodeErrors::Strict, ProcessStatus::Exited, "café"},
    };
    // The ANSI and OEM code pages of a Western European installation (wine's default too).
    if (::GetACP() == 1252) {
        cases.push_back(
            {"636166E9", Decoding::Utf8ElseAnsi, DecodeErrors::Strict, ProcessStatus::Exited, "café"});
        cases.push_back(
            {"636166E980", Decoding::SystemDefault, DecodeErrors::Replace, ProcessStatus::Exited, "café€"});
    }
    if (::GetOEMCP() == 437 || ::GetOEMCP() == 850) {
        cases.push_back(
            {"6361668281", Decoding::ConsoleOem, DecodeErrors::Replace, ProcessStatus::Exited, "caféü"});
    }
    for (const auto& c : cases) {
        const auto result = run_helper({"bytes", c.hex}, c.decoding, c.errors);
        EXPECT_EQ(result.status, c.status) << c.hex;
        EXPECT_EQ(result.out, c.out) << c.hex;
    }
}

TEST(WindowsProcessRunner, ChildGetsTheRequestedEnvironmentAndWorkingDirectory) {
    ::SetEnvironmentVariableW(L"PEXLO_TEST_CASE", L"old");
    auto request = ProcessRequest::args({helper(), "env", "PEXLO_TEST_CASE"});
    // Windows compares variable names without case: the request's value replaces ours.
    request.environment = {{"pexlo_test_case", "new €"}};
    request.decoding = Decoding::Utf8;
    EXPECT_EQ(run(request).out, "new €");
    EXPECT_EQ(run_helper({"env", "PEXLO_TEST_CASE"}).out, "old");
    ::SetEnvironmentVariableW(L"PEXLO_TEST_CASE", nullptr);

    testing_support::TempDir dir;
    request = ProcessRequest::args({helper(), "cwd"});
    request.working_directory = dir.path();
    const auto result = run(request);
    ASSERT_TRUE(result.succeeded()) << result.error_text;
    EXPECT_TRUE(std::filesystem::equivalent(result.out, dir.path())) << result.out;
}

TEST(WindowsProcessRunner, APromptCannotStallTheRun) {
    // The child's input is empty, so a question is answered at once instead of waiting for the time-out.
    const auto result = run(ProcessRequest::shell("set /p ANSWER=Continue? & echo done"), 20s);
    EXPECT_EQ(result.status, ProcessStatus::Exited) << result.error_text;
}

}  // namespace
}  // namespace pexlo::platform
