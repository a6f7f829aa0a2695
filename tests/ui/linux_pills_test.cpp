// The window's fifteen pills on a recorded Linux notebook: each double-click opens its result dialog
// and its technical details with what Linux's own sources say, never a Windows source or a check that
// could not run for want of Windows.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "diagnostics/components/runtime.h"
#include "platform/output.h"
#include "support/replay.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {
namespace {

using namespace std::chrono_literals;

// One dialog as the runner saw it; text stays empty when the dialog has none of the views it looks
// for.
struct Opened {
    QString title;
    QString text;
};

class LinuxPills : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        machine_ = std::make_unique<testing_support::ReplayGuard>(testing_support::machine("linux-notebook"));
        (*machine_)->set_env("LOCALAPPDATA", (data_ / "appdata").string());
        platform::OutputCapture quiet;
        components::start_component_diagnostics();
    }

    // Runs in the reverse order of SetUp: the replayed machine is dropped last, so it is still in
    // place while the base class tears down.
    void TearDown() override {
        WindowTest::TearDown();
        machine_.reset();
    }

    // Records every dialog with its text, follows the technical details once, then closes it.
    DiagnosisPage& page() {
        auto& w = make_window();
        // The runner is entered again from inside itself: a click on the details link opens the
        // second dialog before the first one is closed. The entry is therefore pushed before the
        // click, which puts the result at index 0 and its technical details at index 1.
        w.set_dialog_runner([this](QDialog& dialog) {
            Opened opened{dialog.windowTitle(), {}};
            // Each view found overwrites the text, so with several present the last name in this
            // list wins.
            for (const char* name : {"resultSummary", "resultListing", "technicalView"}) {
                if (auto* view = dialog.findChild<QTextEdit*>(QString::fromLatin1(name))) opened.text = view->toPlainText();
            }
            opened_.push_back(opened);
            // PEXLO_LINUX_DIALOG_SCREENSHOT=file.png keeps a picture of the battery's result.
            if (const char* picture = std::getenv("PEXLO_LINUX_DIALOG_SCREENSHOT");
                picture != nullptr && opened.title == QStringLiteral("Diagnostic Result - Battery")) {
                dialog.resize(640, 560);
                dialog.show();
                QTest::qWait(50);
                dialog.grab().save(QString::fromLocal8Bit(picture));
            }
            if (auto* link = dialog.findChild<QLabel*>(QStringLiteral("detailsLink"))) {
                QTest::mouseClick(link, Qt::LeftButton);
            }
            dialog.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        });
        auto& diagnosis = *w.main_widget();
        // Cuts the pace to 10 ms and six times 1 ms, so that the stress test does not use up the
        // test's waiting time.
        diagnosis.set_stress_test_pace({10ms, 1ms, 1ms, 1ms, 1ms, 1ms, 1ms});
        return diagnosis;
    }

    std::unique_ptr<testing_support::ReplayGuard> machine_;
    std::vector<Opened> opened_;
};

// Finds part anywhere in the text and in any case, so "wmi" inside a longer word counts as well.
bool has(const QString& text, const char* part) {
    return text.contains(QString::fromUtf8(part), Qt::CaseInsensitive);
}

TEST_F(LinuxPills, EveryPillShowsLinuxResultsAndTheirTechnicalDetails) {
    auto& diagnosis = page();
    window_->show();
    ASSERT_EQ(diagnosis.custom_checkboxes().size(), 15u);
    for (const auto& [key, button] : diagnosis.custom_checkboxes()) {
        SCOPED_TRACE(key);
        // Emptied for each pill, so that the indices 0 and 1 below belong to the current pill
        // alone.
        opened_.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
        // Handles events while it waits, up to 60 s a pill. A timeout ends the whole test, and the
        // pills after it are not tried.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->scan_active(); }, 60000));
        ASSERT_EQ(opened_.size(), 2u) << "the result and its technical details";
        EXPECT_TRUE(opened_[0].title.startsWith(QStringLiteral("Diagnostic Result - ")));
        EXPECT_TRUE(opened_[1].title.startsWith(QStringLiteral("Technical Details - ")));
        for (const auto& shown : opened_) {
            SCOPED_TRACE(shown.title.toStdString() + ":\n" + shown.text.toStdString());
            EXPECT_FALSE(shown.text.trimmed().isEmpty());
            for (const char* windows : {"WMI", "PowerShell", "Registry", "netsh", "Administrator", "Device Manager",
                                        "Linux's sources yet", "not implemented"}) {
                EXPECT_FALSE(has(shown.text, windows)) << windows;
            }
        }
    }
}

}  // namespace
}  // namespace pexlo::ui::testing
