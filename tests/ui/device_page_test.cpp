/*
 * Drives the device page and the support actions in a window, with the device collection, the
 * browser and the host's commands replaced by scripted ones; only the last test reads the real
 * machine. A collection runs on a worker thread and takes its answer from a queue in the fixture,
 * and the page fills once the event loop delivers the result. Tests therefore queue answers and
 * install the replay host before opening the page, then wait with a turning event loop before they
 * read widgets. Where a busy state has to be seen, a promise holds the worker back until the test
 * releases it.
 */
#include <gtest/gtest.h>
#include <mutex>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>

#include "app/constants.h"
#include "device/builder.h"
#include "device/collect.h"
#include "support/replay.h"
#include "ui/device/device_page.h"
#include "ui/device/trend_chart.h"
#include "ui/support/support_page.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {
namespace {

using probe::Json;
using testing_support::ReplayGuard;

// Sends a recorded probe result through the real builder, so the tests also cover how raw values
// become sections and rows. The partial flag is passed on and decides whether the page shows its
// note.
device::DeviceInfo recorded(const std::string& name, bool partial = false) {
    std::ifstream file(std::string(PEXLO_FIXTURES_DIR) + "/device/" + name + ".json");
    device::DeviceFacts facts;
    facts.usable_memory = 16869380096;
    return device::build_device_info(Json::parse(file), partial, facts);
}

// A Windows notebook's figures for the live tiles; the script is not run (the collector is replaced).
Json machine(double memory_percent, double battery_percent, bool battery = true) {
    // The percentages are given separately from the byte counts and are not derived from them, so
    // a test can pick a threshold value without recomputing the sizes.
    Json metrics = {{"cpu_percent", {{"default", 12.0}}},
                    {"virtual_memory",
                     {{"total", 17179869184}, {"available", 4294967296}, {"used", 12884901888}, {"free", 4294967296},
                      {"percent", memory_percent}}},
                    {"disk_usage", {{"C:\\", {{"total", 536870912000}, {"used", 1}, {"free", 128849018880}, {"percent", 76.0}}}}},
                    {"boot_time", 1000000000}};
    // For a desktop the key is left out altogether rather than set to zero; the page then shows an
    // uptime tile in place of the battery.
    if (battery) metrics["sensors_battery"] = {{"percent", battery_percent}, {"power_plugged", true}, {"seconds_left", "unlimited"}};
    // The data folder the fixture chose: there the sharing question is answered, so it never comes up
    // in a test that runs longer than its 800 ms (a slow build).
    const char* data = std::getenv("LOCALAPPDATA");
    // getenv gives null for an unset variable, and a JSON string cannot be built from a null
    // pointer, hence the empty string.
    return {{"os", "windows"}, {"metrics", metrics}, {"env", {{"LOCALAPPDATA", data != nullptr ? data : ""}}}};
}

// Replaces the page's collector with a queue of answers and counts the collections, so tests
// decide what each one returns, when it returns and whether it throws.
class DevicePageTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // collector() hands out a reference to one function object shared by the pages, so it is
        // set before a test creates its window.
        DevicePage::collector() = [this] {
            ++collections_;
            // Runs on the collecting thread. The answer is copied out before its slot is erased,
            // and the queue has no lock: tests add answers only while no collection is running.
            auto next = results_.empty() ? std::function<device::DeviceInfo()>([] { return recorded("notebook-two-gpus"); })
                                         : results_.front();
            if (!results_.empty()) results_.erase(results_.begin());
            // Called after the answer has left the queue, so one that throws is used up as well
            // and the next collection gets the one after it.
            return next();
        };
    }
    // The base class goes first, while the collector is still in place. Then the collector is
    // emptied, because its lambda points to this fixture and would outlive it.
    void TearDown() override {
        WindowTest::TearDown();
        DevicePage::collector() = {};
    }

    // The window is shown first because later checks ask for visibility. Opening the page also
    // starts the first collection. EXPECT is used since a function returning a reference cannot
    // contain ASSERT.
    DevicePage& open_device_page(VorquilUi& window) {
        window.show();
        window.show_my_vorquil_device();
        auto* page = window.page<DevicePage>();
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // The page has no worker thread once a collection has ended. The event loop turns meanwhile,
    // but updates of the page may still be queued afterwards, so some tests wait a little longer.
    static bool wait_idle(DevicePage& page) {
        return QTest::qWaitFor([&] { return page.worker_thread() == nullptr; }, 5000);
    }
    // isVisibleTo(root) asks whether a label would show if root did, so labels hidden inside the
    // page are left out even when the window itself is not on screen.
    static QStringList texts_of(QWidget* root) {
        QStringList texts;
        for (auto* found : root->findChildren<QLabel*>()) {
            if (found->isVisibleTo(root)) texts << found->text();
        }
        return texts;
    }

    // Counted on the worker thread and read by the test, hence atomic. It goes up when a
    // collection starts, not when it ends.
    std::atomic<int> collections_{0};
    std::vector<std::function<device::DeviceInfo()>> results_;  // answered in turn, then the notebook
};

TEST_F(DevicePageTest, FillsFromTheWorkerWhileTheEventLoopTurns) {
    ReplayGuard replay(machine(40, 80));
    std::promise<void> release;
    // A std::function needs a copyable lambda. A shared_future can be copied into it, a plain
    // future cannot.
    auto released = release.get_future().share();
    results_.push_back([released] {
        released.wait();
        return recorded("notebook-two-gpus");
    });
    auto& window = make_window();
    auto& page = open_device_page(window);
    EXPECT_EQ(window.windowTitle(), "VORQUIL - My Device");

    // The collection is blocked, yet timers fire and the loading card is up.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // Five ticks of a 10 ms timer can only arrive if the event loop keeps turning while the
    // collector is blocked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 5000));
    EXPECT_TRUE(texts_of(page.body()).contains("Reading your device details…"));
    EXPECT_FALSE(page.refresh_button()->isEnabled());
    EXPECT_EQ(page.refresh_button()->text(), "Refreshing…");
    EXPECT_EQ(window.device_info(), nullptr);

    // Everything above had to be seen in the loading state; from here the worker can finish.
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.device_info() != nullptr; }, 5000));
    EXPECT_TRUE(wait_idle(page));
    EXPECT_TRUE(page.refresh_button()->isEnabled());
    EXPECT_EQ(page.refresh_button()->text(), "⟳  Refresh");
    const auto texts = texts_of(page.body());
    EXPECT_TRUE(texts.contains("PX15 Gen 2"));
    EXPECT_TRUE(texts.contains("VORQUIL · Windows 11 Pro 23H2"));
    EXPECT_TRUE(texts.contains("Specifications"));
    EXPECT_TRUE(texts.contains("Imagined RTX 4070 Laptop GPU"));
    EXPECT_FALSE(texts.contains("Reading your device details…"));
    EXPECT_EQ(page.body()->findChild<QLabel*>("partialNote"), nullptr);
}

// Three collections in a row: one fails, the retry gets the default notebook, and a refresh fails
// again. Only the first failure may show the error card, because later there is a sheet worth
// keeping.
TEST_F(DevicePageTest, AFailedFirstCollectionShowsTheErrorCardAndAFailedRefreshKeepsTheSheet) {
    ReplayGuard replay(machine(40, 80));
    // The return type is spelled out because a lambda that only throws would return void, which
    // does not fit the queue's function type.
    results_.push_back([]() -> device::DeviceInfo { throw std::runtime_error("PowerShell could not be started"); });
    auto& window = make_window();
    auto& page = open_device_page(window);
    ASSERT_TRUE(wait_idle(page));
    auto texts = texts_of(page.body());
    EXPECT_TRUE(texts.contains("Couldn't read device details"));
    EXPECT_TRUE(texts.contains("PowerShell could not be started"));
    // Takes the first button found in the body, which has to be the error card's own one.
    auto* again = page.body()->findChild<QPushButton*>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), "Try again");

    again->click();  // the notebook answers
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.device_info() != nullptr; }, 5000));
    ASSERT_TRUE(wait_idle(page));

    results_.push_back([]() -> device::DeviceInfo { throw std::runtime_error("timed out"); });
    page.refresh_button()->click();
    // The count shows that the third collection has begun, wait_idle that it is over, and the
    // short wait lets queued updates reach the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return collections_ == 3; }, 5000));
    ASSERT_TRUE(wait_idle(page));
    QTest::qWait(20);
    texts = texts_of(page.body());
    EXPECT_TRUE(texts.contains("PX15 Gen 2"));
    EXPECT_FALSE(texts.contains("Couldn't read device details"));
    EXPECT_TRUE(page.refresh_button()->isEnabled());
}

// Opening the page makes one collection. The two direct starts and the click together may add only
// one more, so the count ends at 2.
TEST_F(DevicePageTest, TwoQuickRefreshesStartOneCollection) {
    ReplayGuard replay(machine(40, 80));
    auto& window = make_window();
    auto& page = open_device_page(window);
    ASSERT_TRUE(wait_idle(page));
    ASSERT_EQ(collections_, 1);
    page.start_device_info_worker();
    page.start_device_info_worker();
    page.refresh_button()->click();  // disabled while collecting
    ASSERT_TRUE(wait_idle(page));
    QTest::qWait(20);
    EXPECT_EQ(collections_, 2);
    // Switching back builds nothing and collects nothing.
    window.show_system_diagnosis();
    window.show_my_vorquil_device();
    EXPECT_EQ(collections_, 2);
}

// Checks the tiles' texts and colours against the scripted figures, then the timer that refreshes
// them, then that a hidden page is not refreshed.
TEST_F(DevicePageTest, LiveTilesOfANotebook) {
    ReplayGuard replay(machine(75, 30));
    auto& window = make_window();
    auto& page = open_device_page(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.live_tiles().size() == 4; }, 5000));
    // A reference to the page's own tiles, so the later checks see refreshed values without
    // fetching them again.
    const auto& tiles = page.live_tiles();
    ASSERT_TRUE(tiles.contains("battery"));
    // The fourth place goes to the battery, so uptime appears in the chip instead of a tile.
    EXPECT_FALSE(tiles.contains("uptime"));
    EXPECT_EQ(tiles.at("cpu").value->text(), "12%");
    // The core counts come from the collected device details, whereas the percentage comes from
    // the scripted metrics.
    EXPECT_EQ(tiles.at("cpu").detail->text(), "10 cores · 12 threads");
    EXPECT_EQ(tiles.at("memory").value->text(), "75%");
    EXPECT_EQ(tiles.at("memory").bar->value(), 75);
    EXPECT_TRUE(tiles.at("memory").bar->styleSheet().contains("#f0ad4e"));  // exactly 75 %: amber
    // 128849018880 / 1024³ = 120 and 536870912000 / 1024³ = 500, so the sizes are counted in units
    // of 1024³ bytes.
    EXPECT_EQ(tiles.at("disk").detail->text(), "120 GB free of 500 GB (C:)");
    EXPECT_EQ(tiles.at("battery").value->text(), "30%");
    EXPECT_TRUE(tiles.at("battery").bar->styleSheet().contains("#f0ad4e"));  // exactly 30 %: amber
    EXPECT_EQ(tiles.at("battery").detail->text(), "Plugged in, charging");
    EXPECT_TRUE(page.uptime_chip()->text().contains("Up"));

    // The timer refreshes them every two seconds.
    EXPECT_EQ(page.live_timer()->interval(), 2000);
    EXPECT_TRUE(page.live_timer()->isActive());
    // A marker that only a refresh can replace. Three seconds leave room for one full interval of
    // two seconds.
    tiles.at("memory").value->setText("stale");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles.at("memory").value->text() == "75%"; }, 3000));

    // A hidden page leaves its tiles alone.
    window.show_system_diagnosis();
    // The same marker with the opposite outcome: refresh_live_tiles() is called directly, and the
    // hidden page must leave it in place.
    tiles.at("memory").value->setText("stale");
    page.refresh_live_tiles();
    EXPECT_EQ(tiles.at("memory").value->text(), "stale");
}

TEST_F(DevicePageTest, ADesktopShowsUptimeWithoutBarAndThePartialNote) {
    ReplayGuard replay(machine(50, 0, false));
    // Marks the collection as partial, which is what brings up the note checked below.
    results_.push_back([] { return recorded("desktop-oem-placeholders", true); });
    auto& window = make_window();
    auto& page = open_device_page(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.live_tiles().size() == 4; }, 5000));
    QTest::qWait(20);  // new widgets show once the event loop turns
    ASSERT_TRUE(page.live_tiles().contains("uptime"));
    const auto& uptime = page.live_tiles().at("uptime");
    // A widget that has not been shown yet is invisible too, so this check proves something only
    // after the wait above.
    EXPECT_FALSE(uptime.bar->isVisible());
    EXPECT_EQ(uptime.detail->text(), "Since last restart");
    EXPECT_NE(page.body()->findChild<QLabel*>("partialNote"), nullptr);
    EXPECT_TRUE(texts_of(page.body()).contains("BUILD-PC-07"));
}

// Uses made-up sections with 3, 6, 2, 4, 2, 6 and 7 rows, so the expected columns depend only on
// the row counts.
TEST_F(DevicePageTest, SpecificationCardsFillTwoBalancedColumns) {
    ReplayGuard replay(machine(40, 80));
    results_.push_back([] {
        device::DeviceInfo info;
        for (int rows : {3, 6, 2, 4, 2, 6, 7}) {
            // The name carries the section's index, Section 0 to Section 6, so that a card can be
            // matched to its section later.
            device::DeviceSection section{"•", "Section " + std::to_string(info.sections.size()), {}};
            for (int i = 0; i < rows; ++i) section.rows.push_back({"Label", "Value"});
            info.sections.push_back(section);
        }
        return info;
    });
    auto& window = make_window();
    auto& page = open_device_page(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.device_info() != nullptr; }, 5000));
    // A section whose card is missing keeps -1 and fails the comparison.
    std::vector<int> sides(7, -1);
    for (auto* card : page.body()->findChildren<QFrame*>("deviceCard")) {
        // Other cards share the object name; only the specification cards carry the column
        // property.
        if (!card->property("sectionColumn").isValid()) continue;
        // The last word of the card's first label is the index: Section 3 gives 3.
        const int index = card->findChild<QLabel*>()->text().section(' ', -1).toInt();
        sides.at(index) = card->property("sectionColumn").toInt();
    }
    // The sides fit a rule where each card goes to the shorter column and costs slightly more than
    // its rows. Counting rows plus two, the columns grow 5 | 8, 9 | 8, 9 | 14, 13 | 14, 21 | 14,
    // 21 | 23. Counting rows alone, the fourth card would go left, as 5 is less than 6.
    EXPECT_EQ(sides, (std::vector<int>{0, 1, 0, 1, 0, 0, 1}));
}

// Covers copying before and after the details arrive. Before, the call returns false and must
// leave the clipboard as it was.
TEST_F(DevicePageTest, CopyDeviceInfoPutsTheTextOnTheClipboard) {
    ReplayGuard replay(machine(40, 80));
    std::promise<void> release;
    auto released = release.get_future().share();
    results_.push_back([released] {
        released.wait();
        return recorded("notebook-two-gpus");
    });
    auto& window = make_window();
    auto& page = open_device_page(window);
    QApplication::clipboard()->setText("before");
    EXPECT_FALSE(page.copy_device_info());  // nothing collected yet
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.device_info() != nullptr; }, 5000));

    QPushButton* copy = nullptr;
    // Found by its text, which changes on the click, so the pointer is fetched first and kept.
    for (auto* button : page.body()->findChildren<QPushButton*>()) {
        if (button->text() == "Copy Device Info") copy = button;
    }
    ASSERT_NE(copy, nullptr);
    copy->click();
    const auto text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith("VORQUIL Device Information - "));
    EXPECT_TRUE(text.contains("PX15 Gen 2 (VORQUIL)\n\nProcessor\n  Model: Imagined(R) Core(TM) i7-1365U CPU"));
    EXPECT_TRUE(text.endsWith("  Device UUID: 4C4C4544-0042-3510-8036-B2C04F4A3032"));
    EXPECT_EQ(copy->text(), "Copied ✓");
    // The confirmation is temporary: the button has to get its old text back within three seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return copy->text() == "Copy Device Info"; }, 3000));
}

// The support actions, with the browser replaced by a recorder.
class SupportActionsTest : public DevicePageTest {
  protected:
    // Records each address instead of opening it. With opens set to false it reports a failure, as
    // a browser that cannot start would.
    VorquilUi& window_with_opener(bool opens = true) {
        auto& window = make_window();
        // Called on the openings' workers, two at once when two look-ups answer together.
        window.set_url_opener([this, opens](const std::string& url) {
            const std::lock_guard lock(opened_mutex_);
            opened_.push_back(url);
            return opens;
        });
        return window;
    }
    // The order matters: a look-up that ends can start an opening, so the look-ups are awaited
    // first, then the openings, then a short pause lets message boxes arrive. A failed ASSERT
    // leaves only this helper, not the test.
    void wait_for_lookups(VorquilUi& window) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.running_threads().empty(); }, 5000));
        wait_for_openings();
        QTest::qWait(20);
    }
    std::mutex opened_mutex_;
    std::vector<std::string> opened_;  // read once the openings have ended
};

// Adds scripted output for the two look-up commands, told apart by a fragment of their PowerShell
// text. Each output holds one candidate per line, in the order in which they are tried.
Json windows_with_lookups(const std::string& serial_lines, const std::string& id_lines) {
    auto profile = machine(40, 80);
    profile["commands"] = {
        {{"contains", {"(Get-CimInstance Win32_BIOS).SerialNumber; (Get-CimInstance Win32_ComputerSystemProduct)"}},
         {"stdout", serial_lines}},
        {{"contains", {"(Get-CimInstance Win32_ComputerSystemProduct).UUID"}}, {"stdout", id_lines}}};
    return profile;
}

TEST_F(SupportActionsTest, DriverPageWithTheCollectedSerialEncoded) {
    ReplayGuard replay(windows_with_lookups("", ""));
    results_.push_back([] {
        auto info = recorded("notebook-two-gpus");
        // Holds a space, a hyphen, an underscore, a slash and a non-ASCII letter, to cover both
        // the characters that are dropped and those that are encoded.
        info.summary.serial = "ABC 123-45_6/é";
        return info;
    });
    auto& window = window_with_opener();
    auto& page = open_device_page(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.device_info() != nullptr; }, 5000));
    wait_for_lookups(window);
    (void)page;
    window.show_customer_support();
    auto* support = window.page<SupportPage>();
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(window.windowTitle(), "VORQUIL - Customer Support");
    support->driver_download_btn->click();
    support->driver_download_btn->click();  // ignored while the look-up runs
    wait_for_lookups(window);
    ASSERT_EQ(opened_.size(), 1u);
    // Space, hyphen and underscore are removed, giving ABC123456; the slash stays; the é becomes
    // its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(opened_[0], std::string(app::DRIVER_URL) + "?driver_no=ABC123456/%C3%A9&submit=Search+Drivers");
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(replay->runs().empty());  // the collected serial served
}

// Both lines are filler texts rather than serials, so the look-up finds nothing. The driver page
// still opens, without a query, and one box explains why.
TEST_F(SupportActionsTest, DriverPageWithoutSerialTellsTheUser) {
    ReplayGuard replay(windows_with_lookups("Default string\r\nTo Be Filled By O.E.M.\r\n", ""));
    auto& window = window_with_opener();
    window.open_driver_downloads();
    window.open_driver_downloads();
    wait_for_lookups(window);
    EXPECT_EQ(replay->runs().size(), 1u);  // one look-up for two clicks
    EXPECT_EQ(opened_, (std::vector<std::string>{std::string(app::DRIVER_URL)}));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Serial Number Not Found");
}

// The first line is passed over and the second is used; the third is never needed. Unlike in a
// serial, the space is kept here: VQ 5000&x becomes VQ%205000%26x.
TEST_F(SupportActionsTest, WarrantyPageFallsThroughAPlaceholderUuid) {
    ReplayGuard replay(windows_with_lookups("", "00000000-0000-0000-0000-000000000000\r\nVQ 5000&x\r\nBRD-2\r\n"));
    auto& window = window_with_opener();
    window.show_customer_support();
    window.page<SupportPage>()->warranty_details_btn->click();
    wait_for_lookups(window);
    EXPECT_EQ(opened_, (std::vector<std::string>{std::string(app::WARRANTY_URL) +
                                                 "?deviceid=VQ%205000%26x&submit1=submit"}));
    EXPECT_TRUE(boxes_.empty());
}

// With nothing usable the warranty page is not opened at all, unlike the driver page. The box
// gives the address instead.
TEST_F(SupportActionsTest, WarrantyWithoutAnyIdentifierOnlyWarns) {
    ReplayGuard replay(windows_with_lookups("", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF\r\nDefault string\r\n"));
    auto& window = window_with_opener();
    window.open_warranty_details();
    wait_for_lookups(window);
    EXPECT_TRUE(opened_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Device ID Not Found");
    EXPECT_TRUE(boxes_[0].text.contains(QString::fromStdString(std::string(app::WARRANTY_URL)) + " manually"));
}

// The same action in two states: without collected details it only opens the page, with them it
// also fills the clipboard and shows a box.
TEST_F(SupportActionsTest, TicketBeforeAndAfterTheDevicePage) {
    ReplayGuard replay(machine(40, 80));
    auto& window = window_with_opener();
    QApplication::clipboard()->setText("before");
    window.open_raise_ticket();  // nothing collected: the page opens, no box follows
    wait_for_openings();
    EXPECT_EQ(opened_, (std::vector<std::string>{std::string(app::SUPPORT_URL)}));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    open_device_page(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.device_info() != nullptr; }, 5000));
    window.show_customer_support();
    window.page<SupportPage>()->raise_ticket_btn->click();
    wait_for_openings();
    // Still a single box, so it belongs to the second ticket; the first one showed none.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Raise a Support Ticket");
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("VORQUIL Device Information - "));
}

// The ticket needs no look-up, so its box is expected first and the driver box second. Each
// carries the address the user can type in, including the serial that was found.
TEST_F(SupportActionsTest, ABrowserThatCannotStartShowsTheAddress) {
    ReplayGuard replay(windows_with_lookups("VQ7\r\n", ""));
    auto& window = window_with_opener(false);
    window.open_raise_ticket();
    window.open_driver_downloads();
    wait_for_lookups(window);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].title, "Open Support Ticket");
    EXPECT_TRUE(boxes_[0].text.startsWith("Please visit: " + QString::fromStdString(std::string(app::SUPPORT_URL))));
    EXPECT_EQ(boxes_[1].title, "Open Driver Downloads");
    EXPECT_TRUE(boxes_[1].text.contains("driver_no=VQ7&submit=Search+Drivers"));
}

// A host whose commands wait until the test lets go, so that a look-up stays busy meanwhile; let go at
// the latest when the host goes.
class HeldHost : public platform::ReplayHost {
  public:
    using ReplayHost::ReplayHost;
    // Without this, a command still waiting when the host goes would never return.
    ~HeldHost() override { let_go(); }
    platform::ProcessResult run(const platform::ProcessRequest& request) override {
        // A command that comes after the release passes straight through, since the future stays
        // ready.
        held_.wait();
        return ReplayHost::run(request);
    }
    void let_go() {
        // Setting a promise twice throws. The exchange lets only the first call through, so the
        // destructor may follow an explicit release.
        if (!released_.exchange(true)) release_.set_value();
    }

  private:
    std::promise<void> release_;
    // Initialised from release_, so it has to be declared after it. It is shared because both
    // look-ups may wait on it at once.
    std::shared_future<void> held_ = release_.get_future().share();
    std::atomic<bool> released_{false};
};

// The driver and warranty actions each have a button on two pages. Both buttons of an action must
// turn busy together, while those of the other action stay usable.
TEST_F(SupportActionsTest, TheLookUpButtonsSayTheyAreLookingUpUntilTheAnswerComes) {
    auto held = std::make_unique<HeldHost>(windows_with_lookups("VQ7\r\n", "VQ 5000\r\n"));
    // The guard takes ownership and gives access only to the base type, so this pointer is kept
    // for let_go(). It is valid as long as the guard lives.
    HeldHost* host = held.get();
    ReplayGuard replay(std::move(held));
    results_.push_back([] {
        auto info = recorded("notebook-two-gpus");
        info.summary.serial.clear();  // both look-ups ask the machine
        info.summary.uuid.clear();
        return info;
    });
    auto& window = window_with_opener();
    auto& device = open_device_page(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.device_info() != nullptr; }, 5000));
    const auto hero_button = [&](const QString& text) -> QPushButton* {
        for (auto* button : device.findChildren<QPushButton*>()) {
            if (button->text() == text) return button;
        }
        return nullptr;
    };
    // Fetched before any click, because the search goes by text and a busy button has a different
    // one.
    QPushButton* hero_drivers = hero_button("Driver Downloads");
    QPushButton* hero_warranty = hero_button("Warranty Details");
    ASSERT_TRUE(hero_drivers && hero_warranty);
    window.show_customer_support();
    auto* support = window.page<SupportPage>();
    const QString looking_up = QString::fromUtf8("Looking up\u2026");

    support->driver_download_btn->click();
    for (QPushButton* busy : {support->driver_download_btn, hero_drivers}) {
        EXPECT_FALSE(busy->isEnabled());
        EXPECT_EQ(busy->text(), looking_up);
    }
    for (QPushButton* idle : {support->warranty_details_btn, hero_warranty}) {
        EXPECT_TRUE(idle->isEnabled());
        EXPECT_NE(idle->text(), looking_up);
    }
    // Starts the second look-up while the first is still held, pressing the button on the other
    // page this time.
    hero_warranty->click();
    EXPECT_FALSE(support->warranty_details_btn->isEnabled());
    EXPECT_EQ(support->warranty_details_btn->text(), looking_up);

    host->let_go();
    wait_for_lookups(window);
    // Each answer reaches the window after its thread has ended: under load later than the fixture's pause.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Openings may still be adding addresses while this polls, so it takes the lock.
            const std::lock_guard lock(opened_mutex_);
            return opened_.size() >= 2;
        },
        5000));
    wait_for_openings();
    EXPECT_EQ(opened_.size(), 2u);
    // Each button gets its own label back, and the labels differ between the two pages.
    EXPECT_EQ(support->driver_download_btn->text(), "Download Drivers");
    EXPECT_EQ(support->warranty_details_btn->text(), "Check Warranty");
    EXPECT_EQ(hero_drivers->text(), "Driver Downloads");
    EXPECT_EQ(hero_warranty->text(), "Warranty Details");
    for (QPushButton* button : {support->driver_download_btn, support->warranty_details_btn, hero_drivers, hero_warranty})
        EXPECT_TRUE(button->isEnabled());
}

// This machine for real, drawn as the user sees it. With PEXLO_SCREENSHOT_DIR set, the device and
// support pages are written there (docs/device-page.png and docs/support-page.png are made this way).
TEST_F(DevicePageTest, TrendsOfTheStoredScansAreDrawnBelowTheTechnicalData) {
    // First shows the note for an empty history, then stores two scans on disk and checks the
    // charts that a refresh brings.
    ReplayGuard replay(machine(40, 80));
    auto& window = make_window();
    auto& page = open_device_page(window);
    ASSERT_TRUE(wait_idle(page));
    // The stored scans are read through the history queue, so the test waits for it and then lets
    // the event loop deliver the outcome.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.history_queue().idle(); }, 5000));
    QCoreApplication::processEvents();
    // No stored scans yet.
    auto* note = page.trends()->findChild<QLabel*>("trendsNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains("once two full scans have stored their data")) << note->text().toStdString();
    EXPECT_TRUE(page.trends()->findChildren<TrendChartWidget*>().isEmpty());

    // One recorded document is used twice with another date and battery wear, so wear is the
    // figure that is known to change between the scans.
    std::ifstream in(std::string(PEXLO_FIXTURES_DIR) + "/scan_documents/notebook.json", std::ios::binary);
    const auto document = Json::parse(in);
    auto history = Json::array();
    for (const auto& [name, wear] : {std::pair{"feb", 14}, std::pair{"jan", 10}}) {
        auto scan = document;
        scan["created"] = std::string(name) == "feb" ? "2027-02-01T00:00:00Z" : "2027-01-01T00:00:00Z";
        scan["inventory"]["battery"]["wear_percent"] = wear;
        std::filesystem::create_directories("reports");
        // The figures are in the .json file next to the report; the history entry names only the
        // .html, which has no data in it.
        std::ofstream(std::string("reports/") + name + ".json") << scan.dump();
        std::ofstream(std::string("reports/") + name + ".html") << "<html/>";
        history.push_back({{"timestamp", "2027-01-01T00:00:00"}, {"scan_type", "Full System Scan"},
                           {"report_file", std::string("reports/") + name + ".html"}});
    }
    std::filesystem::create_directories("diagnosis_logs");
    // Has to be on disk before the refresh below, which is what makes the page read it.
    std::ofstream("diagnosis_logs/diagnosis_history.json") << history.dump();

    page.refresh_button()->click();
    ASSERT_TRUE(wait_idle(page));
    // The charts may arrive after the collection has ended, so they get a wait of their own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.trends()->findChildren<TrendChartWidget*>().isEmpty(); }, 5000));
    QStringList titles;
    for (const auto* chart : page.trends()->findChildren<TrendChartWidget*>())
        titles << QString::fromStdString(chart->chart().title);
    EXPECT_EQ(titles, QStringList({"Battery wear", "Disk free space", "Problem devices"}));
    const auto& wear = page.trends()->findChildren<TrendChartWidget*>()[0]->chart().series.at(0).points;
    ASSERT_EQ(wear.size(), 2u);
    // The history lists February first, but the chart runs from old to new: 10 for January, then
    // 14 for February.
    EXPECT_EQ(wear[0].value, 10);
    EXPECT_EQ(wear[1].value, 14);
    // Grabbing makes the widget paint itself, so the drawing code runs as well.
    EXPECT_FALSE(page.trends()->findChildren<TrendChartWidget*>()[0]->grab().isNull());
}

// Uses neither a replay host nor a scripted answer, so it makes no assumption about particular
// values.
TEST_F(DevicePageTest, RendersThisMachine) {
    // Undoes what SetUp installed; with an empty collector the page reads the machine itself.
    DevicePage::collector() = {};
    auto& window = make_window();
    window.resize(1360, 1400);
    auto& page = open_device_page(window);
    // Reading a real machine takes longer than a scripted answer, hence 30 seconds instead of 5.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.device_info() != nullptr; }, 30000));
    QTest::qWait(100);
    page.refresh_live_tiles();
    const auto* processor = window.device_info()->section("Processor");
    ASSERT_NE(processor, nullptr);
    // Compares the page with the details it was built from, which holds on whatever machine the
    // test runs.
    EXPECT_TRUE(texts_of(page.body()).contains(QString::fromStdString(processor->rows.front().value)));
    // Empty when the variable is not set; the pages are then still drawn and checked, but no
    // pictures are written.
    const QString dir = qEnvironmentVariable("PEXLO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        ASSERT_TRUE(window.grab().save(dir + "/device-page.png", "PNG"));
    }
    window.resize(1360, 840);
    window.show_customer_support();
    QTest::qWait(50);
    if (!dir.isEmpty()) {
        ASSERT_TRUE(window.grab().save(dir + "/support-page.png", "PNG"));
    }
}

}  // namespace
}  // namespace pexlo::ui::testing
