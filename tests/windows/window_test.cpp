// The window built for Windows, driven under wine: its pages, a component check through wine's real
// WMI, the full scan through pexlo.exe as the engine child, and quitting during a scan.
#include <windows.h>

#include <tlhelp32.h>

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <iterator>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/components/runtime.h"
#include "platform/host.h"
#include "platform/output.h"
#include "support/temp_dir.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"

namespace pexlo::ui::windows_window {

namespace fs = std::filesystem;

// Sets both the C runtime's copy of the environment and the one Win32 calls read, so std::getenv
// and GetEnvironmentVariable agree. An empty value removes the variable in both: _putenv_s deletes
// on an empty string, SetEnvironmentVariableA on a null pointer.
void set_variable(const char* name, const std::string& value) {
    _putenv_s(name, value.c_str());
    ::SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
}

// A window in a fresh data folder whose message boxes and result dialogs are recorded, not shown.
class WineWindow : public ::testing::Test {
  protected:
    // Redirects the application data folder and the working directory and writes the settings, but
    // makes no window. Each test calls make_window() itself, so the window finds the settings file
    // already in place when it is built.
    void SetUp() override {
        if (const char* value = std::getenv("LOCALAPPDATA")) previous_app_data_ = value;
        set_variable("LOCALAPPDATA", (data_ / "appdata").string());
        // The tests look for the history and the reports under data_, so relative paths have to
        // resolve there before a window exists.
        cwd_ = std::make_unique<testing_support::ScopedCurrentPath>(data_.path());
        const auto settings = data_ / "appdata" / "VORQUIL" / "PEXLO" / "settings.json";
        fs::create_directories(settings.parent_path());
        // Both first-run questions answered: no box waits for a user, no report opens in a browser.
        std::ofstream(settings) << R"({"share_reports": false, "open_report_after_scan": false})";
    }

    // The window goes first, while the folder and the variable it was built with still hold. The
    // working directory is left next, because Windows does not delete a folder that is a process's
    // current one, and data_ is destroyed after this.
    void TearDown() override {
        window_.reset();
        cwd_.reset();
        // If LOCALAPPDATA was not set before the test, previous_app_data_ is still empty and this
        // call removes the variable again.
        set_variable("LOCALAPPDATA", previous_app_data_);
    }

    // Builds the window, replaces its modal parts by recorders and then shows it. The new window
    // is constructed before the assignment destroys an old one, so a test that needs several in
    // turn resets window_ between them.
    VorquilUi& make_window() {
        window_ = std::make_unique<VorquilUi>();
        // answer_ is read when a box comes up, not when the runner is installed, so a test can
        // change the reply between two boxes of the same window.
        window_->set_message_box_runner([this](QMessageBox& box) {
            boxes_.push_back(box.windowTitle() + ": " + box.text());
            return static_cast<int>(answer_);
        });
        // Returns at once instead of blocking in a modal loop. A title is recorded for each
        // dialog, a body just for those holding a text view named resultSummary, so the two lists
        // can differ in length.
        window_->set_dialog_runner([this](QDialog& dialog) {
            dialogs_.push_back(dialog.windowTitle());
            if (auto* view = dialog.findChild<QTextEdit*>(QStringLiteral("resultSummary"))) {
                dialog_bodies_.push_back(view->toPlainText());
            }
        });
        // Quitting must not end the test program; the exit code is kept for the test to compare.
        window_->set_end_process([this](int code) { exit_codes_.push_back(code); });
        window_->show();
        return *window_;
    }

    // Runs the event loop until the scan is over and its thread has finished, or gives false after
    // ms milliseconds. With no scan started it succeeds at once, so a caller has to know that the
    // scan has begun.
    bool wait_until_idle(int ms) {
        return QTest::qWaitFor(
            [this] {
                const QThread* thread = window_->main_widget()->worker_thread();
                return !window_->scan_active() && (thread == nullptr || thread->isFinished());
            },
            ms);
    }

    // Waits for the queued history operations first, since the file could otherwise be read before
    // the new entry is in it. A missing file gives an empty array, so a test then fails on its
    // count of entries rather than on a parse error.
    nlohmann::ordered_json history() {
        if (!QTest::qWaitFor([this] { return window_->history_queue().idle(); }, 10000))
            ADD_FAILURE() << "the history operations did not finish";
        std::ifstream file(data_ / "diagnosis_logs" / "diagnosis_history.json");
        if (!file) return nlohmann::ordered_json::array();
        return nlohmann::ordered_json::parse(file);
    }

    std::string boxes_text() const {
        std::string text;
        for (const auto& box : boxes_) text += box.toStdString() + "\n";
        return text;
    }

    // Declared first and therefore destroyed last: members go in reverse order, so the folder
    // outlives the window and the working directory guard that use it.
    testing_support::TempDir data_;
    std::unique_ptr<testing_support::ScopedCurrentPath> cwd_;
    std::string previous_app_data_;
    std::unique_ptr<VorquilUi> window_;
    std::vector<QString> boxes_;
    std::vector<QString> dialogs_;
    std::vector<QString> dialog_bodies_;
    std::vector<int> exit_codes_;
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
};

// Reads the dynamic property "selected" of the sidebar buttons and returns the label of the first
// that has it set, or an empty string when none has.
QString selected_item(const VorquilUi& window) {
    for (const auto& [label, button] : window.menu_buttons()) {
        if (button->property("selected").toBool()) return label;
    }
    return {};
}

TEST_F(WineWindow, EveryPageIsBuiltAndTheSidebarSwitchesBetweenThem) {
    auto& window = make_window();
    struct Case {
        QString label;
        QString title;
        // A pointer to the window's getter for this page, so one loop can check the different
        // pages; it is called after the click, as (window.*c.page)().
        Page* (VorquilUi::*page)() const;
    };
    const Case cases[] = {
        {"🔄 System Update", "VORQUIL - System Update", &VorquilUi::update_widget},
        {"💻 My VORQUIL Device", "VORQUIL - My Device", &VorquilUi::device_widget},
        {"🗂️ Diagnosis History", "VORQUIL - Diagnosis History", &VorquilUi::history_widget},
        {"📞 Customer Support", "VORQUIL - Customer Support", &VorquilUi::support_widget},
        {"⚙️ Settings", "VORQUIL - Settings", &VorquilUi::settings_widget},
    };
    // The extra button is the diagnosis entry at the front of the menu, which has no case because
    // it leads to main_widget(): five cases, six buttons.
    ASSERT_EQ(window.menu_buttons().size(), std::size(cases) + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        for (const auto& [label, button] : window.menu_buttons()) {
            if (label == c.label) button->click();
        }
        Page* page = (window.*c.page)();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible());
        EXPECT_FALSE(window.main_widget()->isVisible());
        EXPECT_EQ(window.windowTitle(), c.title);
        EXPECT_EQ(selected_item(window), c.label);
    }
    window.menu_buttons().front().second->click();
    EXPECT_TRUE(window.main_widget()->isVisible());
    EXPECT_EQ(window.windowTitle(), "VORQUIL - System Diagnosis");
    for (const auto& c : cases) EXPECT_FALSE((window.*c.page)()->isVisible()) << c.label.toStdString();
    // Leaves the background collection of the pages (device facts, update check) time to end cleanly.
    QTest::qWait(200);
}

TEST_F(WineWindow, ComponentCheckRunsThroughWmiAndOpensItsResultDialog) {
    ASSERT_TRUE(platform::host().wmi_available());
    {
        platform::OutputCapture quiet;
        components::start_component_diagnostics();
    }
    auto& window = make_window();
    QPushButton* display = nullptr;
    for (const auto& [key, button] : window.main_widget()->custom_checkboxes()) {
        if (key == "display") display = button;
    }
    ASSERT_NE(display, nullptr);
    QTest::mouseClick(display, Qt::LeftButton);
    QTest::mouseDClick(display, Qt::LeftButton);
    // Checked straight after the clicks, before the event loop runs again. Were the scan not
    // active yet, wait_until_idle() could return true before it had started.
    EXPECT_TRUE(window.scan_active());
    ASSERT_TRUE(wait_until_idle(120000));
    EXPECT_EQ(dialogs_, std::vector<QString>{"Diagnostic Result - Display"}) << boxes_text();

    const auto entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "Display Scan");
    EXPECT_EQ(entries[0]["status"], "Completed");
    // The report names the display adapter as wine's WMI has it (which now and then answers a null name
    // while other queries run: asked again then).
    std::string adapter;
    // Asks up to three times and stops at the first name that is a string. A failed query or an
    // empty result ends the test at once; just a null name is worth another round.
    for (int round = 0; round < 3 && adapter.empty(); ++round) {
        const auto adapters = platform::host().wmi_query("root\\cimv2", "SELECT Name FROM Win32_VideoController");
        ASSERT_TRUE(adapters.ok()) << *adapters.error;
        ASSERT_FALSE(adapters.instances.empty());
        if (adapters.instances[0]["Name"].is_string()) adapter = adapters.instances[0]["Name"].get<std::string>();
    }
    ASSERT_FALSE(adapter.empty());
    // The history stores the report's path relative to the data folder. If the file cannot be
    // opened, text stays empty and the search below fails.
    std::ifstream report(data_ / entries[0]["report_file"].get<std::string>());
    const std::string text{std::istreambuf_iterator<char>(report), {}};
    EXPECT_NE(text.find(adapter), std::string::npos) << text;
}

// The scenario looks for hung windows through the window's own process, as a user starts it there.
TEST_F(WineWindow, NotRespondingScenarioAsksWindowsForHungWindows) {
    auto& window = make_window();
    window.main_widget()->run_scenario_diagnostic("system_not_responding", "System Not Responding");
    EXPECT_TRUE(window.scan_active());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.scan_active(); }, 120000));
    ASSERT_EQ(dialog_bodies_.size(), 1u) << boxes_text();
    EXPECT_TRUE(dialog_bodies_[0].contains("No hung processes detected.")) << dialog_bodies_[0].toStdString();
    // The line break may be written as CR LF or as LF alone, hence the optional \r.
    EXPECT_TRUE(window.raw_technical_data().contains(QRegularExpression("Applications Not Responding:\r?\nNone")))
        << window.raw_technical_data().toStdString();
    // Wine's registry lacks some of what the scenario reads besides (Windows Update): partly checked.
    const auto entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0]["status"] == "Completed" || entries[0]["status"] == "Partly checked") << entries[0]["status"];
}

// Links go to the shell. The tests' wine starts no browser of the host (wine-run.sh turns winebrowser
// off), so the shell refuses and the window says where to go instead.
TEST_F(WineWindow, ALinkTheShellCannotOpenIsNamedInstead) {
    auto& window = make_window();
    for (const auto& [label, button] : window.menu_buttons()) {
        // Matches part of the label, since the full one starts with an emoji.
        if (label.contains("Customer Support")) button->click();
    }
    ASSERT_NE(window.support_widget(), nullptr);
    QPushButton* ticket = nullptr;
    for (auto* button : window.support_widget()->findChildren<QPushButton*>()) {
        if (button->text().contains("Raise Ticket")) ticket = button;
    }
    ASSERT_NE(ticket, nullptr);
    ticket->click();
    // The refusal may arrive after click() has returned, so the event loop runs until a box has
    // been recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.empty(); }, 10000));
    EXPECT_TRUE(boxes_.back().contains("Please visit: https://")) << boxes_text();
}

// Gives the function that turns the scan's arguments into a command line: the arguments {"x"}
// become the executable, "--scan-engine", "x".
EngineCommandFn built_engine() {
    return [](const std::vector<std::string>& args) {
        std::vector<std::string> command = {PEXLO_EXECUTABLE, "--scan-engine"};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    };
}

TEST_F(WineWindow, FullScanRunsInTheEngineChildAndIsRecorded) {
    auto& window = make_window();
    window.main_widget()->set_engine_command(built_engine());
    window.main_widget()->oneclick_btn()->click();
    EXPECT_TRUE(window.main_widget()->progress_bar()->isVisible());
    ASSERT_TRUE(wait_until_idle(500000));
    EXPECT_TRUE(boxes_.empty()) << boxes_text();

    const auto entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "Full System Scan");
    EXPECT_EQ(entries[0]["status"], "Completed");
    const std::string report = entries[0]["report_file"].get<std::string>();
    // Joined through fs::path so that the expected prefix has the native separator, reports\PEXLO_
    // on Windows.
    EXPECT_TRUE(report.starts_with((fs::path("reports") / "PEXLO_").string())) << report;
    ASSERT_TRUE(fs::is_regular_file(data_ / report)) << report;
    EXPECT_EQ(entries[0]["file_size"].get<std::uintmax_t>(), fs::file_size(data_ / report));
    EXPECT_TRUE(window.main_widget()->oneclick_btn()->isEnabled());
}

// The processes descending from `root`, as the system lists them now: id -> executable name.
std::map<DWORD, std::string> descendants(DWORD root) {
    std::vector<PROCESSENTRY32W> all;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return {};
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        all.push_back(entry);
    }
    ::CloseHandle(snapshot);
    std::map<DWORD, std::string> found;
    std::set<DWORD> ids{root};
    // The list need not name parents before children, so it is walked until a pass adds nothing.
    // With root 10 and the entries 30 (parent 20), 20 (parent 10), the first pass finds 20, the
    // second 30, and the third ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& process : all) {
            // The id is inserted just when its parent is known, and .second is false for one
            // already present. So the root never appears in the result, and a loop of parent ids
            // cannot keep the search going.
            if (ids.contains(process.th32ParentProcessID) && ids.insert(process.th32ProcessID).second) {
                found[process.th32ProcessID] = QString::fromWCharArray(process.szExeFile).toStdString();
                grew = true;
            }
        }
    }
    return found;
}

// True if the process is gone already, when no handle can be opened, or ends within ten seconds; a
// process handle becomes signalled when the process exits.
bool ends_soon(DWORD id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return true;
    const bool ended = ::WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

std::string helper() {
    return (platform::host().executable_path().parent_path() / "windows_test_helper.exe").string();
}

TEST_F(WineWindow, QuitAnywayDuringAScanEndsTheEnginesWholeTree) {
    // The built engine, and a stand-in whose own child sits in a job of its own, as the commands do
    // that the engine starts.
    struct Case {
        const char* name;
        EngineCommandFn engine;
        // How many processes must be seen before the quit is tried: the engine alone, or the
        // helper together with the sleeper it starts.
        std::size_t least_processes;
    };
    const Case cases[] = {
        {"pexlo.exe --scan-engine", built_engine(), 1},
        {"engine with a child in its own job",
         [](const std::vector<std::string>&) {
             // Ignores the scan's arguments. The helper starts a sleeper in a separate job and
             // both sleep for 120 seconds, far longer than the ten that ends_soon() waits, so a
             // survivor is noticed.
             return std::vector<std::string>{helper(), "spawn", "tree.pid", "120000", "job"};
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by both cases, and the counts below are those of one window.
        boxes_.clear();
        exit_codes_.clear();
        auto& window = make_window();
        window.main_widget()->set_engine_command(c.engine);
        // What runs already (the pages' own look-ups) is not the engine's.
        const auto before = descendants(::GetCurrentProcessId());
        // The current descendants of this process without those noted before the click, which
        // leaves what the scan has started.
        const auto engine_tree = [&] {
            auto tree = descendants(::GetCurrentProcessId());
            std::erase_if(tree, [&](const auto& process) { return before.contains(process.first); });
            return tree;
        };
        window.main_widget()->oneclick_btn()->click();
        auto& page = *window.main_widget();
        std::map<DWORD, std::string> tree;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Keeps the latest snapshot for the checks after the quit. worker() is tested
                // before it is used because it can still be null here.
                tree = engine_tree();
                return page.worker() && page.worker()->child_running() && tree.size() >= c.least_processes;
            },
            60000));

        answer_ = QMessageBox::No;
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(page.worker()->child_running()) << "No leaves the scan running";
        answer_ = QMessageBox::Yes;
        // Adds what the engine has started since the wait ended. It has to happen before the
        // window closes, as ended processes are no longer listed; ids already in the map keep
        // their entry.
        tree.merge(engine_tree());
        EXPECT_TRUE(window.close());
        // One box for the refused close and one for the accepted one.
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_TRUE(boxes_[1].startsWith("Diagnostic in Progress: ")) << boxes_text();
        EXPECT_EQ(exit_codes_, std::vector<int>{0});
        for (const auto& [id, name] : tree) {
            EXPECT_TRUE(ends_soon(id)) << name << " (" << id << ") of the engine's tree still runs";
        }
        ASSERT_TRUE(wait_until_idle(30000));
        // Destroys this window before the next case builds its own, so two are never alive
        // together.
        window_.reset();
    }
}

TEST(WineQt, WarningsReachStandardError) {
    testing_support::TempDir dir;
    const auto file = dir / "stderr.txt";
    // Text buffered so far belongs to the real standard error and is flushed before descriptor 2
    // is pointed at the file.
    std::fflush(stderr);
    const int saved = _dup(2);
    FILE* out = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    _dup2(_fileno(out), 2);
    qWarning("a warning for the test output");
    // Flushed while descriptor 2 still leads to the file; after the next call the text would go to
    // the original target.
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    std::fclose(out);
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("a warning for the test output"), std::string::npos) << text;
}

// pexlo.exe from its build folder as a user starts it: the DLLs and plugins beside it load and the window
// stays up until it is ended.
TEST(WineQt, PexloStartsItsWindowFromTheDeployFolder) {
    testing_support::TempDir dir;
    auto request = platform::ProcessRequest::args({PEXLO_EXECUTABLE});
    request.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"QT_FORCE_STDERR_LOGGING", "1"},
                           {"LOCALAPPDATA", (dir / "appdata").string()}};
    request.working_directory = dir.path();
    // Running into this limit is the expected outcome: the program has no reason to exit by
    // itself, so an earlier end means that it did not start properly.
    request.timeout = std::chrono::seconds(15);
    const auto result = platform::host().run(request);
    EXPECT_EQ(result.status, platform::ProcessStatus::TimedOut) << result.exit_code << "\n" << result.err;
    EXPECT_EQ(result.err.find("platform plugin"), std::string::npos) << result.err;
}

}  // namespace pexlo::ui::windows_window
