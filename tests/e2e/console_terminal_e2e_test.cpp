// Both console programs in a real terminal (a detached tmux session), typed at as a person would: the
// menu shows, a choice runs, a wrong choice is refused, "0" and the end of input (Ctrl-D) end with code 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TempDir;

bool tmux_available() {
    auto request = platform::ProcessRequest::args({"tmux", "-V"});
    request.timeout = 10s;
    const auto result = platform::host().run(request);
    return result.status == platform::ProcessStatus::Exited && result.exit_code == 0;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// One program running in a detached tmux session of a private server (its socket in the test's folder, so
// nothing is left behind), in its own working folder. The
// pane stays after the program ends so that its last screen can be read; the exit code goes to a file.
class Terminal {
  public:
    Terminal(const std::string& program, const std::string& machine) {
        std::ofstream(dir_ / "tmux.conf") << "set -g remain-on-exit on\n"
                                             "set -g history-limit 10000\n"
                                             "set -g default-shell /bin/sh\n";
        const std::string profile = std::string(PEXLO_FIXTURES_DIR) + "/machines/" + machine + ".json";
        // No public host is contacted and no settings of the person running the tests are read.
        const std::string command = "env PEXLO_MACHINE_PROFILE='" + profile +
                                    "' PEXLO_CONNECTIVITY_HOST=127.0.0.1 LOCALAPPDATA='" +
                                    (dir_ / "appdata").string() + "' PEXLO_SPEED_TEST_URL= '" + program +
                                    "'; echo EXIT=$? > '" + exit_file().string() + "'";
        const auto started = tmux({"-f", (dir_ / "tmux.conf").string(), "new-session", "-d", "-s", "console",
                                   "-x", "160", "-y", "50", "-c", dir_.path().string(), command});
        if (started.status != platform::ProcessStatus::Exited || started.exit_code != 0) {
            throw std::runtime_error("tmux did not start: " + started.err + started.error_text);
        }
    }
    ~Terminal() { tmux({"kill-server"}); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const TempDir& folder() const { return dir_; }

    // Types the text and presses Enter.
    void type_line(const std::string& text) {
        tmux({"send-keys", "-t", "console", "-l", text});
        tmux({"send-keys", "-t", "console", "Enter"});
    }
    void press(const std::string& key) { tmux({"send-keys", "-t", "console", key}); }

    // Everything the pane showed, scrolled-off lines included, wrapped lines joined.
    std::string screen() { return tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", "console"}).out; }

    // The screen once the condition holds, or the last screen after a generous bound (a hang is then
    // seen as a failed expectation, not as a stuck test).
    std::string screen_when(const std::function<bool(const std::string&)>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::string text = screen();
        while (!condition(text) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            text = screen();
        }
        return text;
    }
    std::string screen_with_prompts(const std::string& prompt, std::size_t n) {
        return screen_when([&](const std::string& text) { return count(text, prompt) >= n; });
    }

    // The program's exit code once it has ended.
    std::optional<int> exit_code() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(exit_file());
            std::string line;
            if (std::getline(in, line) && line.rfind("EXIT=", 0) == 0) return std::stoi(line.substr(5));
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

  private:
    fs::path exit_file() const { return dir_ / "exit.txt"; }

    platform::ProcessResult tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-S", (dir_ / "tmux.sock").string()});
        auto request = platform::ProcessRequest::args(std::move(args));
        request.environment = {{"TERM", "xterm-256color"}};
        request.timeout = 30s;
        request.decoding = platform::Decoding::Utf8;
        return platform::host().run(request);
    }

    TempDir dir_;
};

class ConsoleTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
    }
};

constexpr const char* SCENARIO_PROMPT = "Select an option: ";
constexpr const char* COMPONENT_PROMPT = "Enter choice: ";

TEST_F(ConsoleTerminal, ScenariosMenuRunsAChoiceRefusesOthersAndEndsOnZero) {
    Terminal terminal(PEXLO_SCENARIOS_EXECUTABLE, "win10-desktop-wired");
    auto text = terminal.screen_with_prompts(SCENARIO_PROMPT, 1);
    for (const char* line : {"=== PC Diagnostic Tool ===", "1. Blue Screen Error", "4. Driver Errors",
                             "13. Resource Usage History", "15. Generate HTML Report", "0. Exit"}) {
        EXPECT_THAT(text, HasSubstr(line));
    }

    terminal.type_line("4");
    text = terminal.screen_with_prompts(SCENARIO_PROMPT, 2);
    EXPECT_THAT(text, HasSubstr("=== Diagnosing Driver Errors ==="));
    EXPECT_THAT(text, HasSubstr("Recommendation:"));
    EXPECT_TRUE(fs::exists(terminal.folder() / "driver_error_details.txt"))
        << "written in the working folder";

    terminal.type_line("13");
    text = terminal.screen_with_prompts(SCENARIO_PROMPT, 3);
    EXPECT_THAT(text, HasSubstr("Sample 5: CPU: "));
    EXPECT_THAT(text, HasSubstr("Disk usage history: ["));

    std::size_t prompts = 3;
    for (const char* wrong : {"abc", "16", "", " 0x"}) {
        terminal.type_line(wrong);
        text = terminal.screen_with_prompts(SCENARIO_PROMPT, ++prompts);
        EXPECT_EQ(count(text, "Invalid choice. Try again."), prompts - 3) << "after '" << wrong << "'";
    }

    terminal.type_line(" 0 ");
    EXPECT_EQ(terminal.exit_code(), 0);
    EXPECT_THAT(
        terminal.screen_when([](const std::string& t) { return t.find("Goodbye!") != std::string::npos; }),
        HasSubstr("Goodbye!"));
}

TEST_F(ConsoleTerminal, ComponentsMenuRunsAChoiceRefusesOthersAndEndsOnZero) {
    Terminal terminal(PEXLO_COMPONENTS_EXECUTABLE, "win10-desktop-wired");
    auto text = terminal.screen_with_prompts(COMPONENT_PROMPT, 1);
    for (const char* line : {"=== PEXLO ===", "Select component to diagnose:", "1. Power Adapter",
                             "15. Scan All Components", "19. GPU (Graphics)", "0. Exit"}) {
        EXPECT_THAT(text, HasSubstr(line));
    }

    terminal.type_line("9");
    text = terminal.screen_with_prompts(COMPONENT_PROMPT, 2);
    EXPECT_THAT(text, HasSubstr("=== System Information ==="));
    EXPECT_THAT(text, HasSubstr("OS: Microsoft Windows 10 Pro"));

    terminal.type_line("99");
    text = terminal.screen_with_prompts(COMPONENT_PROMPT, 3);
    EXPECT_THAT(text, HasSubstr("Invalid option."));

    terminal.type_line("0");
    EXPECT_EQ(terminal.exit_code(), 0);
    EXPECT_THAT(terminal.screen_when(
                    [](const std::string& t) { return t.find("Diagnostic complete.") != std::string::npos; }),
                HasSubstr("Diagnostic complete."));
}

// Ctrl-D at the prompt ends the input: both programs leave quietly with code 0.
TEST_F(ConsoleTerminal, EndOfInputEndsBothProgramsWithCodeZero) {
    struct Program {
        const char* path;
        const char* prompt;
        const char* farewell;
    };
    for (const auto& program :
         {Program{PEXLO_SCENARIOS_EXECUTABLE, SCENARIO_PROMPT, "Goodbye!"},
          Program{PEXLO_COMPONENTS_EXECUTABLE, COMPONENT_PROMPT, "Diagnostic complete."}}) {
        SCOPED_TRACE(program.path);
        Terminal terminal(program.path, "win10-desktop-wired");
        terminal.screen_with_prompts(program.prompt, 1);
        terminal.press("C-d");
        EXPECT_EQ(terminal.exit_code(), 0);
        EXPECT_THAT(terminal.screen(), Not(HasSubstr(program.farewell)));
    }
}

}  // namespace
}  // namespace pexlo
