/*
 * Drives the main window and its widgets with the clicks and calls a user's actions cause, and
 * compares what then shows. The window tests take a window from the fixture's make_window(), find
 * sidebar buttons with menu_item() and read the marked one with selected_item(). Pages other than
 * System Diagnosis are built on first use, so their accessors are read before and after a click.
 * Tests of visibility, geometry or pixels must show the window first. The logo, label and emoji
 * tests need no window and measure the widgets and pictures directly.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/emoji.h"
#include "ui/window/style.h"
#include "ui/window/widgets.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {
namespace {

// Gives the label of the marked sidebar item, or an empty string when none is marked. With two
// marks it records a failure and returns the later label. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value.
QString selected_item(const VorquilUi& window) {
    QString selected;
    for (const auto& [label, button] : window.menu_buttons()) {
        // The look follows the mark: a style sheet that was not applied again would leave the old one.
        EXPECT_EQ(button->font().weight() >= QFont::DemiBold, button->property("selected").toBool())
            << label.toStdString();
        if (button->property("selected").toBool()) {
            EXPECT_TRUE(selected.isEmpty()) << "two sidebar items are selected";
            selected = label;
        }
    }
    return selected;
}

// The label must match exactly, emoji included. An unknown label gives null, and the callers click
// the result directly, so a renamed item has to be renamed in the tests too.
QPushButton* menu_item(const VorquilUi& window, const QString& label) {
    for (const auto& [item_label, button] : window.menu_buttons()) {
        if (item_label == label) return button;
    }
    return nullptr;
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, StartsOnSystemDiagnosisWithTheSixSidebarItems) {
    auto& window = make_window();
    EXPECT_EQ(window.windowTitle(), "VORQUIL - System Diagnosis");
    EXPECT_EQ(window.size(), QSize(1360, 840));
    EXPECT_TRUE(std::filesystem::is_directory(data_ / "reports"));

    QStringList labels;
    for (const auto& [label, button] : window.menu_buttons()) labels << label;
    EXPECT_EQ(labels, QStringList({"🛠️ System Diagnosis", "🔄 System Update", "💻 My VORQUIL Device",
                                   "🗂️ Diagnosis History", "📞 Customer Support", "⚙️ Settings"}));
    EXPECT_EQ(selected_item(window), "🛠️ System Diagnosis");
    EXPECT_EQ(window.main_widget()->oneclick_btn()->text(), "Run Full System Scan");
    EXPECT_TRUE(window.main_widget()->progress_bar()->isHidden());
    EXPECT_TRUE(window.main_widget()->progress_label()->isHidden());
    // These five pages do not exist before they are first opened, so a fresh window returns null
    // for each.
    for (QWidget* page : {window.update_widget(), window.device_widget(), window.history_widget(),
                          window.support_widget(), window.settings_widget()}) {
        EXPECT_EQ(page, nullptr);
    }
}

TEST_F(MainWindowTest, EachPageIsBuiltOnceAndTheSelectionFollowsTheVisiblePage) {
    auto& window = make_window();
    window.show();
    struct Case {
        QString label;
        QString title;
        // Pointer to the page's accessor, called as (window.*c.slot)(), so that one loop can serve
        // all five pages.
        Page* (VorquilUi::*slot)() const;
    };
    const Case cases[] = {
        {"🔄 System Update", "VORQUIL - System Update", &VorquilUi::update_widget},
        {"💻 My VORQUIL Device", "VORQUIL - My Device", &VorquilUi::device_widget},
        {"🗂️ Diagnosis History", "VORQUIL - Diagnosis History", &VorquilUi::history_widget},
        {"📞 Customer Support", "VORQUIL - Customer Support", &VorquilUi::support_widget},
        {"⚙️ Settings", "VORQUIL - Settings", &VorquilUi::settings_widget},
    };
    const int children_before = window.content_container()->layout()->count();
    // Round 0 builds the pages, round 1 visits them again and must meet the same objects.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label.toStdString());
            // A QPointer turns null when its page is destroyed. A page deleted and built again at
            // the same address would therefore still fail the comparison in round 1, which a raw
            // pointer could miss.
            QPointer<QWidget> before = (window.*c.slot)();
            menu_item(window, c.label)->click();
            QWidget* page = (window.*c.slot)();
            ASSERT_NE(page, nullptr);
            if (round == 1) {
                EXPECT_EQ(page, before.data()) << "the page was built again";
            }
            EXPECT_TRUE(page->isVisible());
            EXPECT_FALSE(window.main_widget()->isVisible());
            EXPECT_EQ(window.windowTitle(), c.title);
            EXPECT_EQ(selected_item(window), c.label);
            for (const auto& other : cases) {
                if (QWidget* other_page = (window.*other.slot)();
                    other_page != nullptr && other_page != page) {
                    EXPECT_FALSE(other_page->isVisible());
                }
            }
            // Clicking the selected item again keeps everything as it is.
            menu_item(window, c.label)->click();
            EXPECT_EQ(selected_item(window), c.label);
            EXPECT_TRUE(page->isVisible());
        }
    }
    // Five pages were opened through twenty clicks, two for each page in each round. Exactly five
    // new layout entries show that neither the second round nor a click on the selected item added
    // a page again.
    EXPECT_EQ(window.content_container()->layout()->count(), children_before + 5);

    menu_item(window, "🛠️ System Diagnosis")->click();
    EXPECT_TRUE(window.main_widget()->isVisible());
    EXPECT_EQ(window.windowTitle(), "VORQUIL - System Diagnosis");
    EXPECT_EQ(selected_item(window), "🛠️ System Diagnosis");
    for (const auto& c : cases) {
        ASSERT_NE((window.*c.slot)(), nullptr) << "pages stay built";
        EXPECT_FALSE((window.*c.slot)()->isVisible());
    }
}

TEST_F(MainWindowTest, SwitchingToSystemDiagnosisFirstBuildsNothing) {
    auto& window = make_window();
    window.show();
    // Called while the other pages are still null: the switch has to cope with that and must not
    // build them just to hide them.
    window.show_system_diagnosis();
    EXPECT_TRUE(window.main_widget()->isVisible());
    EXPECT_EQ(window.windowTitle(), "VORQUIL - System Diagnosis");
    EXPECT_EQ(window.update_widget(), nullptr);
    EXPECT_EQ(window.settings_widget(), nullptr);
}

// Replaces the consent question with a record of when it was asked and whether the window was
// visible, so that no dialog holds up the test.
class ConsentProbe : public VorquilUi {
  public:
    // Starts only after the base class constructor has finished, so the times read slightly
    // shorter than those counted from a timer the base started.
    ConsentProbe() { since_construction.start(); }
    void ask_report_sharing_consent() override {
        calls.push_back({since_construction.elapsed(), isVisible()});
    }
    struct Call {
        qint64 after_ms;
        bool window_visible;
    };
    QElapsedTimer since_construction;
    std::vector<Call> calls;
};

TEST_F(MainWindowTest, ConsentQuestionComesAbout800msAfterConstructionOnceTheWindowIsShown) {
    auto& window = make_window<ConsentProbe>();
    window.show();
    QTest::qWait(600);
    EXPECT_TRUE(window.calls.empty()) << "asked before 800 ms";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.calls.empty(); }, 3000));
    // Allows 10 ms below the nominal 800, as the probe's clock starts a little after the window's
    // construction began.
    EXPECT_GE(window.calls[0].after_ms, 790);
    EXPECT_TRUE(window.calls[0].window_visible);
    // Longer than the 800 ms delay, so a repeating timer would show: asked at about 800 ms, it
    // would ask again at 1600, before this wait ends at about 1700.
    QTest::qWait(900);
    EXPECT_EQ(window.calls.size(), 1u) << "the question is scheduled once";
}

TEST_F(MainWindowTest, ScenarioCardsFillThreeColumnsAndTheSeventhSitsAloneInRowTwo) {
    auto& window = make_window();
    window.resize(1360, 840);
    window.show();
    // Card positions are final only after the window is exposed and the pending layout events have
    // run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    const auto& scenario_buttons = window.main_widget()->scenario_buttons();
    ASSERT_EQ(scenario_buttons.size(), 7u);
    // Two steps up: from the button to its card, then to the area that holds the cards.
    const QWidget* area = scenario_buttons[0]->parentWidget()->parentWidget();
    // Rows and columns as the cards are placed: the first three cards start the rows and columns.
    const auto at = [&](int i) { return scenario_buttons[static_cast<std::size_t>(i)]->parentWidget()->geometry(); };
    for (int i = 0; i < 7; ++i) {
        // Integer division gives the first card of the row: card 5 is compared with card 3 (5 / 3
        // * 3) for its top and with card 2 (5 % 3) for its left edge. Card 6 starts its own row
        // and shares the left edge of card 0.
        EXPECT_EQ(at(i).top(), at(i / 3 * 3).top()) << "card " << i;
        EXPECT_EQ(at(i).left(), at(i % 3).left()) << "card " << i;
        EXPECT_LE(at(i).right(), area->contentsRect().right()) << "card " << i;
    }
    EXPECT_LT(at(0).top(), at(3).top());
    EXPECT_LT(at(3).top(), at(6).top());
    EXPECT_LT(at(0).left(), at(1).left());
    EXPECT_LT(at(1).left(), at(2).left());
    // The card's emoji is a picture beside its text, or stays in the text where no font draws it in colour.
    QStringList texts;
    bool picture = false;
    for (const QLabel* label : scenario_buttons[2]->parentWidget()->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            picture = true;
        } else {
            texts << label->text();
        }
    }
    // Compares the whole list, so the card may hold just this one text label, with the name cut to
    // its short form.
    EXPECT_EQ(texts, QStringList{picture ? QStringLiteral("Wireless connectivity pr...")
                                         : QStringLiteral("📶 Wireless connectivity pr...")});
}

TEST_F(MainWindowTest, ScenarioButtonPassesTheFullName) {
    auto& window = make_window();
    std::vector<std::string> names;
    // Answers each name with an empty function, so there is no scenario diagnostic to run and the
    // click leads to a single dialog.
    window.main_widget()->set_scenario_lookup([](const std::string&) { return ui::ScenarioDiagnosticFn{}; });
    // Only notes the title and returns without running the dialog, so click() below does not
    // block.
    window.set_dialog_runner([&](QDialog& dialog) { names.push_back(dialog.windowTitle().toStdString()); });
    window.main_widget()->scenario_buttons()[2]->click();
    ASSERT_EQ(names.size(), 1u);
    // The card shows the name cut short, while the dialog title must carry all of it.
    EXPECT_NE(names[0].find("Wireless Connectivity Problems"), std::string::npos) << names[0];
}

TEST(Logo, IsScaledForTheScreensDevicePixelRatio) {
    const QString logo = QStringLiteral(PEXLO_SOURCE_DIR "/assets/vorquil_logo.png");
    for (const qreal ratio : {1.0, 2.0}) {
        // The logo covers 40 x 40 logical pixels. At ratio 2 the pixmap holds 80 x 80 device
        // pixels and still reports 40 x 40 independent of the device.
        const QPixmap pixmap = logo_pixmap(logo, ratio);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(qRound(40 * ratio), qRound(40 * ratio)));
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(40, 40));
    }
    EXPECT_TRUE(logo_pixmap(QStringLiteral("/nonexistent/logo.png"), 1.0).isNull());
}

TEST_F(MainWindowTest, MessageBoxesGiveNoAndCancelTheSecondaryLook) {
    auto& window = make_window();
    QMessageBox* box = window.create_styled_message_box(
        QMessageBox::Question, "Q", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::No);
    EXPECT_EQ(box->parent(), &window);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_FALSE(box->button(QMessageBox::Yes)->property("secondary").toBool());
    EXPECT_TRUE(box->button(QMessageBox::No)->property("secondary").toBool());
    EXPECT_TRUE(box->button(QMessageBox::Cancel)->property("secondary").toBool());
    // The window is the box's parent. Deleting the box here also takes it off the window's list of
    // children, so it is not deleted twice.
    delete box;
}

}  // namespace
}  // namespace pexlo::ui::testing

namespace pexlo::ui::testing {
namespace {

// Renders the window as a user first sees it. With PEXLO_SCREENSHOT set, the picture is written there
// (docs/main-window.png is made this way).
TEST_F(MainWindowTest, RendersTheSystemDiagnosisPageAt1360x840) {
    auto& window = make_window();
    window.resize(1360, 840);
    window.show();
    QTest::qWait(50);
    const QPixmap shot = window.grab();
    // The picture is in device pixels: at a ratio of 2 it measures 2720 x 1680.
    ASSERT_EQ(shot.size(), QSize(1360, 840) * shot.devicePixelRatio());
    // The sidebar is white and the content area has the window background.
    const QImage image = shot.toImage();
    // At any scale factor (QT_SCALE_FACTOR=2 draws docs/main-window-scale2.png).
    const auto at = [&](int x, int y) { return image.pixelColor(QPointF(QPointF(x, y) * shot.devicePixelRatio()).toPoint()); };
    EXPECT_EQ(at(5, 800), QColor(SIDEBAR_BG));
    EXPECT_EQ(at(1350, 830), QColor(BG));
    // Without the variable nothing is written; with it, a picture that cannot be saved fails the
    // test.
    if (const char* target = std::getenv("PEXLO_SCREENSHOT")) {
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(target), "PNG")) << target;
    }
}

// The remembered heights follow every change that moves the text: a stale one would cut a card's text
// off or leave a gap under it.
TEST(WrappedLabelTest, HeightForAWidthIsTheLabelsOwnAfterEachChange) {
    const QString text = QStringLiteral("\U0001F4BB Wireless connectivity problems with a long name");
    WrappedLabel wrapped(text);
    // The reference is an ordinary QLabel that gets the same text and changes; it must wrap as
    // well, or its height would not follow the width.
    QLabel plain(text);
    plain.setWordWrap(true);
    const std::vector<std::pair<const char*, std::function<void(QLabel&)>>> changes = {
        {"as built", [](QLabel&) {}},
        {"longer text", [](QLabel& l) { l.setText(l.text() + QStringLiteral(" that wraps once more")); }},
        {"larger font", [](QLabel& l) { l.setFont(QFont(l.font().family(), 19)); }},
        {"style padding", [](QLabel& l) { l.setStyleSheet(QStringLiteral("padding: 9px;")); }},
        {"margins", [](QLabel& l) { l.setContentsMargins(4, 12, 4, 12); }},
    };
    // The changes add up: the padding is tested with the longer text and larger font already in
    // place, on both labels alike.
    for (const auto& [name, change] : changes) {
        change(wrapped);
        change(plain);
        // 140 is asked twice in a row to get a remembered height, and 60 comes back at the end to
        // see that the widths between did not disturb it.
        for (const int width : {60, 140, 140, 400, 60}) {
            EXPECT_EQ(wrapped.heightForWidth(width), plain.heightForWidth(width)) << name << " at " << width;
        }
    }
}

TEST(EmojiTest, TheLeadingEmojiIsSplitFromItsText) {
    // Each case is the text, the expected emoji and the expected rest. The space after the emoji
    // belongs to neither part, an emoji with a variation selector stays whole, and one that does
    // not lead stays in the text.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {QStringLiteral("🔌 Adapter"), QStringLiteral("🔌"), QStringLiteral("Adapter")},
        {QStringLiteral("🛠️ System Diagnosis"), QStringLiteral("🛠️"), QStringLiteral("System Diagnosis")},
        {QStringLiteral("⚙ Settings"), QStringLiteral("⚙"), QStringLiteral("Settings")},
        {QStringLiteral("Checkup"), QString(), QStringLiteral("Checkup")},
        {QStringLiteral("Wi-Fi 📶"), QString(), QStringLiteral("Wi-Fi 📶")},
        {QStringLiteral("📶"), QStringLiteral("📶"), QString()},
        {QString(), QString(), QString()},
    };
    for (const auto& [text, emoji, rest] : cases) {
        const LeadingEmoji split = split_leading_emoji(text);
        EXPECT_EQ(split.emoji, emoji) << text.toStdString();
        EXPECT_EQ(split.rest, rest) << text.toStdString();
    }
}

// Drawn once per emoji, size and pixel ratio; a letter never becomes a picture.
TEST(EmojiTest, PicturesAreSharedAndSizedToTheirFont) {
    const QFont small(QString::fromLatin1(UI_FONT), 10);
    const QFont large(QString::fromLatin1(UI_FONT), 20);
    const QPixmap first = emoji_pixmap(QStringLiteral("🔋"), small, 1.0);
    // A null picture means that no installed font can draw it, which is a property of the machine,
    // so the test is skipped instead of failed.
    if (first.isNull()) GTEST_SKIP() << "no font here draws colour emoji";
    // Equal cache keys mean that both pixmaps share the same data; a picture drawn anew would have
    // a key of its own.
    EXPECT_EQ(emoji_pixmap(QStringLiteral("🔋"), small, 1.0).cacheKey(), first.cacheKey());
    const QPixmap sharp = emoji_pixmap(QStringLiteral("🔋"), small, 2.0);
    // At ratio 2 the picture has more device pixels but the same logical size. first has ratio 1,
    // so its width() is already logical, and one pixel is allowed for rounding.
    EXPECT_NEAR(sharp.deviceIndependentSize().width(), first.width(), 1.0);
    EXPECT_NEAR(sharp.deviceIndependentSize().height(), first.height(), 1.0);
    EXPECT_GT(sharp.width(), first.width());
    EXPECT_GT(emoji_pixmap(QStringLiteral("🔋"), large, 1.0).height(), first.height());
    // The height may differ from the font's line height by a third: for a line of 18 pixels, 12 to
    // 24 pass.
    EXPECT_NEAR(first.height(), QFontMetrics(small).height(), QFontMetrics(small).height() / 3.0);
    EXPECT_TRUE(emoji_pixmap(QStringLiteral("A"), small, 1.0).isNull());
    EXPECT_EQ(emoji_label(QStringLiteral("A"), small, 1.0), nullptr);
}

// The button keeps its whole text for everything that reads it, and makes room for the picture.
TEST(EmojiTest, AButtonKeepsItsTextAndRoomForTheEmoji) {
    EmojiButton button(QStringLiteral("🔋 Battery health"));
    QPushButton plain(QStringLiteral("Battery health"));
    EXPECT_EQ(button.text(), QStringLiteral("🔋 Battery health"));
    // The plain button has the same words without the emoji, so the extra width is the room kept
    // for the picture.
    EXPECT_GT(button.sizeHint().width(), plain.sizeHint().width());
    const QSize before = button.sizeHint();
    button.setText(QStringLiteral("🔋 Battery health and power supply"));
    // The hint has to be worked out again after setText; one remembered from the old text would be
    // too narrow.
    EXPECT_GT(button.sizeHint().width(), before.width());
    button.setStyleSheet(QStringLiteral("QPushButton { padding: 20px; }"));
    // 20 px above and below the text add 40 px, but the style sheet also replaces the button's
    // former margins, so the check asks only for more than 20.
    EXPECT_GT(button.sizeHint().height(), before.height() + 20);
}

}  // namespace
}  // namespace pexlo::ui::testing
