// A window whose host records what would be opened or started, with message boxes answered in turn by
// a list of standard buttons or button texts, as a user would click them.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <variant>

#include "support/replay.h"
#include "ui/history/history_page.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {

// A replay host whose default handler can be made to fail for some targets, and held: the openings
// then wait until released, as a handler that takes its time (a browser starting).
class DesktopHost : public platform::ReplayHost {
  public:
    explicit DesktopHost(nlohmann::ordered_json profile) : ReplayHost(std::move(profile)) {}
    bool open_with_default_handler(const std::string& target) override {
        {
            std::unique_lock lock(gate_);
            attempted_.push_back(target);
            ++waiting_;
            // Bounded, so that a caller blocked on the opening makes its test fail instead of hang.
            released_.wait_for(lock, std::chrono::seconds(5), [this] { return !held_; });
            --waiting_;
        }
        if (refuse && refuse(target)) return false;
        return ReplayHost::open_with_default_handler(target);
    }
    // Runs the child for real when this says so (a test's own child process), else replays it.
    std::function<bool(const platform::ProcessRequest&)> run_for_real;
    platform::ProcessResult run(const platform::ProcessRequest& request) override {
        if (run_for_real && run_for_real(request)) return native_->run(request);
        return ReplayHost::run(request);
    }
    void hold() {
        std::lock_guard lock(gate_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(gate_);
            held_ = false;
        }
        released_.notify_all();
    }
    // The openings waiting to be released.
    int waiting() const {
        std::lock_guard lock(gate_);
        return waiting_;
    }
    // Every target asked for, the refused ones included.
    std::vector<std::string> attempted() const {
        std::lock_guard lock(gate_);
        return attempted_;
    }
    std::function<bool(const std::string&)> refuse;

  private:
    std::unique_ptr<platform::Host> native_ = platform::make_native_host();
    mutable std::mutex gate_;
    std::condition_variable released_;
    bool held_ = false;
    int waiting_ = 0;
    std::vector<std::string> attempted_;
};

class PageTest : public WindowTest {
  protected:
    using Answer = std::variant<QMessageBox::StandardButton, QString>;

    VorquilUi& make_page_window(const std::string& os = "linux") {
        // The data folder stays the one the fixture chose.
        auto profile =
            nlohmann::ordered_json{{"os", os}, {"env", {{"LOCALAPPDATA", (data_ / "appdata").string()}}}};
        profile.update(profile_extras_);
        auto host = std::make_unique<DesktopHost>(std::move(profile));
        host_ = host.get();
        replay_.reset();  // the previous guard restores its host first
        replay_ = std::make_unique<testing_support::ReplayGuard>(std::move(host));
        auto& window = make_window();
        window.set_message_box_runner([this](QMessageBox& box) {
            boxes_.push_back({box.windowTitle(), box.text()});
            if (answers_.empty()) return static_cast<int>(QMessageBox::Ok);
            const Answer answer = answers_.front();
            answers_.pop_front();
            if (const auto* text = std::get_if<QString>(&answer)) {
                for (QAbstractButton* button : box.buttons()) {
                    if (button->text() == *text) {
                        button->click();
                        return box.result();
                    }
                }
                ADD_FAILURE() << "no button " << text->toStdString() << " in "
                              << box.windowTitle().toStdString();
                return static_cast<int>(QMessageBox::Cancel);
            }
            return static_cast<int>(std::get<QMessageBox::StandardButton>(answer));
        });
        return window;
    }

    void TearDown() override {
        // A test that stopped early must not leave the window waiting for a held opening.
        if (host_) host_->release();
        WindowTest::TearDown();
        replay_.reset();
    }

    // Lets posted work finish: deferred deletions, queued signals, the openings and the history
    // operations, the history page's refresh included.
    static void settle() {
        const auto refreshing = [] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<VorquilUi*>(top);
                    window && (!window->history_queue().idle() || !window->openings().idle()))
                    return true;
                for (const HistoryPage* page : top->findChildren<HistoryPage*>()) {
                    if (page->refreshing()) return true;
                }
            }
            return false;
        };
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (!QTest::qWaitFor([&] { return !refreshing(); }, 10000))
            ADD_FAILURE() << "the history refresh or an opening did not end";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void write_file(const std::filesystem::path& path, const std::string& content) const {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string read(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    DesktopHost* host_ = nullptr;
    std::unique_ptr<testing_support::ReplayGuard> replay_;
    std::deque<Answer> answers_;
    // A first start: no settings.json, so the sharing question has not been answered yet.
    // More of the imagined machine ("executable", "platform", ...), merged into the host's profile.
    nlohmann::ordered_json profile_extras_ = nlohmann::ordered_json::object();
};

}  // namespace pexlo::ui::testing
