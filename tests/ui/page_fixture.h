// A window whose host records what would be opened or started, with message boxes answered in turn by
// a list of standard buttons or button texts, as a user would click them.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <variant>

#include "support/replay.h"
#include "ui/history/history_page.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {

// A replay host whose default handler can be made to fail for some targets.
class DesktopHost : public platform::ReplayHost {
  public:
    explicit DesktopHost(nlohmann::ordered_json profile) : ReplayHost(std::move(profile)) {}
    bool open_with_default_handler(const std::string& target) override {
        attempted.push_back(target);
        if (refuse && refuse(target)) return false;
        return ReplayHost::open_with_default_handler(target);
    }
    std::function<bool(const std::string&)> refuse;
    std::vector<std::string> attempted;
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
        WindowTest::TearDown();
        replay_.reset();
    }

    // Lets posted work finish: deferred deletions, queued signals and the history operations, the
    // history page's refresh included.
    static void settle() {
        const auto refreshing = [] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<VorquilUi*>(top); window && !window->history_queue().idle())
                    return true;
                for (const HistoryPage* page : top->findChildren<HistoryPage*>()) {
                    if (page->refreshing()) return true;
                }
            }
            return false;
        };
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (!QTest::qWaitFor([&] { return !refreshing(); }, 10000)) ADD_FAILURE() << "the history refresh did not end";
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
