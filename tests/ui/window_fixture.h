// A main window in a fresh data folder, with message boxes answered by the test instead of a user.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/window/main_window.h"

namespace pexlo::ui::testing {

struct ShownBox {
    QString title;
    QString text;
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_local_app_data_ = std::getenv("LOCALAPPDATA")
                                       ? std::optional<std::string>(std::getenv("LOCALAPPDATA"))
                                       : std::nullopt;
        ::setenv("LOCALAPPDATA", (data_ / "appdata").string().c_str(), 1);
        cwd_ = std::make_unique<testing_support::ScopedCurrentPath>(data_.path());
    }

    void TearDown() override {
        window_.reset();
        cwd_.reset();
        if (previous_local_app_data_) {
            ::setenv("LOCALAPPDATA", previous_local_app_data_->c_str(), 1);
        } else {
            ::unsetenv("LOCALAPPDATA");
        }
    }

    // Builds the window; every message box is recorded and answered with `answer`.
    template <typename Window = VorquilUi>
    Window& make_window() {
        // The sharing question comes 800 ms after the window is built; unless a test is about the first
        // run, it has been answered, so that it never takes an answer meant for another box (a slow
        // machine easily passes 800 ms).
        const auto settings = data_ / "appdata" / "VORQUIL" / "PEXLO" / "settings.json";
        if (!first_run_ && !std::filesystem::exists(settings)) {
            std::filesystem::create_directories(settings.parent_path());
            std::ofstream(settings) << R"({"share_reports": false})";
        }
        auto window = std::make_unique<Window>();
        window->set_message_box_runner([this](QMessageBox& box) {
            boxes_.push_back({box.windowTitle(), box.text()});
            return static_cast<int>(answer_);
        });
        window->set_end_process([this](int code) { exit_codes_.push_back(code); });
        auto& ref = *window;
        window_ = std::move(window);
        return ref;
    }

    // Lets the window's history operations finish, their completions included.
    void wait_for_history() {
        if (window_ && !QTest::qWaitFor([this] { return window_->history_queue().idle(); }, 10000))
            ADD_FAILURE() << "the history operations did not finish";
    }

    // Lets the openings under way (the system's handler is asked on a worker) end and their outcome,
    // a failure box included, arrive.
    void wait_for_openings() {
        if (window_ && !QTest::qWaitFor([this] { return window_->openings().idle(); }, 10000))
            ADD_FAILURE() << "the openings did not end";
    }

    testing_support::TempDir data_;
    std::unique_ptr<testing_support::ScopedCurrentPath> cwd_;
    std::optional<std::string> previous_local_app_data_;
    std::unique_ptr<VorquilUi> window_;
    std::vector<ShownBox> boxes_;
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
    std::vector<int> exit_codes_;
    // True for a test of the first run: the sharing question has not been answered yet.
    bool first_run_ = false;
};

}  // namespace pexlo::ui::testing
