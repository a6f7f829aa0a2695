// The Windows path end to end on a replayed machine: the one PowerShell run, the metrics figures, the
// support look-ups and the live tiles.
#include "device/collect.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/constants.h"
#include "device/copy_text.h"
#include "device/live_tiles.h"
#include "device/script.h"
#include "device/support_lookup.h"
#include "platform/output.h"
#include "support/replay.h"

namespace pexlo::device {
namespace {

using probe::Json;
using testing_support::ReplayGuard;

// Returns the raw text so that the replayed script output still passes through the parsing under
// test. A missing fixture gives an empty string here, which would look like partial output and not
// like a missing file.
std::string recorded_text(const std::string& name) {
    std::ifstream file(std::string(PEXLO_FIXTURES_DIR) + "/device/" + name + ".json");
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A Windows notebook whose script answers with the recorded output.
Json notebook(Json script_answer) {
    // Tests pass only the outcome of the script (stdout, start_failure or timeout), and the rest
    // of the machine is the same for all of them. The system drive is D: so that a result relying
    // on a fixed C: would fail. E: has readable usage but is a CD drive, and F: has no file
    // system, so neither may be listed.
    Json profile = {
        {"os", "windows"},
        {"env", {{"SystemDrive", "D:"}, {"PROCESSOR_IDENTIFIER", "Intel64 Family 6"}}},
        {"platform", {{"release", "11"}, {"version", "10.0.22631"}, {"node", "ADA-NB-0042"}}},
        {"commands", Json::array()},
        {"metrics",
         {{"cpu_percent", {{"default", 37.4}}},
          {"cpu_count", {{"logical", 12}, {"physical", 10}}},
          {"virtual_memory",
           {{"total", 17179869184}, {"available", 4294967296}, {"used", 12884901888}, {"free", 4294967296},
            {"percent", 75.0}}},
          {"disk_partitions",
           Json::parse(R"([{"device":"D:\\","mountpoint":"D:\\","fstype":"NTFS","options":"rw,fixed"},
                           {"device":"E:\\","mountpoint":"E:\\","fstype":"CDFS","options":"ro,cdrom"},
                           {"device":"F:\\","mountpoint":"F:\\","fstype":"","options":"rw,removable"}])")},
          {"disk_usage",
           {{"D:\\", {{"total", 536870912000}, {"used", 408021893120}, {"free", 128849018880}, {"percent", 76.0}}},
            {"E:\\", {{"total", 1}, {"used", 1}, {"free", 0}, {"percent", 100.0}}}}},
          {"sensors_battery", {{"percent", 30.0}, {"power_plugged", false}, {"seconds_left", 5400}}},
          {"boot_time", 1000000000}}}};
    // Adds the text by which the replay recognises the script run, so the tests need not repeat
    // it.
    script_answer["contains"] = Json::array({"-EncodedCommand"});
    profile["commands"].push_back(std::move(script_answer));
    return profile;
}

TEST(DeviceScript, EncodesAsPowerShellExpects) {
    // PowerShell takes the command as Base64 over UTF-16LE: "ab" becomes the bytes 61 00 62 00,
    // which encode to YQBiAA==.
    EXPECT_EQ(encode_powershell_command("ab"), "YQBiAA==");
    EXPECT_EQ(encode_powershell_command("é€"), "6QCsIA==");  // UTF-16LE, not the UTF-8 bytes
    EXPECT_EQ(encode_powershell_command("😀"), "PdgA3g==");   // a surrogate pair
}

TEST(DeviceScript, TheScriptNamesEveryKeyOfTheOutput) {
    // This is a plain text search, so it includes the space before each equals sign. Reformatting
    // the script fails it just as removing a key would.
    for (const char* key : {"cs =", "os =", "osDisplayVersion =", "osUBR =", "bios =", "board =", "product =",
                            "smbios =", "cpu =", "mem =", "gpu =", "disks =", "net =", "ip =", "battery =",
                            "batDesign =", "batFull =", "batCycle =", "ConvertTo-Json -Depth 4 -Compress",
                            "HardwareInformation.qwMemorySize", "Remove-TypeData System.Array"})
        EXPECT_NE(DEVICE_SCRIPT.find(key), std::string_view::npos) << key;
}

TEST(DeviceCollect, OneEncodedPowerShellRunOnWindows) {
    ReplayGuard replay(notebook({{"stdout", recorded_text("notebook-two-gpus")}}));
    const auto info = collect_device_info();
    // The replay records each command that was started, which lets the test require that the whole
    // collection costs a single PowerShell start.
    const auto runs = replay->runs();
    ASSERT_EQ(runs.size(), 1u);
    const auto& argv = runs.front().argv;
    // Checked with an assertion that ends the test, since the indexes up to 4 below rely on five
    // arguments.
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[0], "powershell");
    EXPECT_EQ(argv[3], "-EncodedCommand");
    EXPECT_EQ(argv[4], encode_powershell_command(DEVICE_SCRIPT));
    EXPECT_EQ(runs.front().timeout, std::chrono::seconds(90));

    EXPECT_EQ(info.summary.model, "PX15 Gen 2");
    EXPECT_FALSE(info.summary.partial);
    // Only the fixed drive with a file system and readable usage is listed.
    const auto* storage = info.section("Storage");
    ASSERT_NE(storage, nullptr);
    // One physical disk from the recording and one drive from the metrics make two rows. The drive
    // follows the disk, hence index 1.
    ASSERT_EQ(storage->rows.size(), 2u);
    EXPECT_EQ(storage->rows[1], (DeviceRow{"Drive D:", "120 GB free of 500 GB (NTFS)"}));
    // Usable memory is the replayed total, 17179869184 / 1024³ = 16, so here it equals the
    // installed size.
    EXPECT_EQ(info.section("Memory")->rows.front().value, "16 GB (16 GB usable)");
}

TEST(DeviceCollect, EmptyOutputIsPartialNotAnError) {
    // Wine's PowerShell is a stub that prints nothing: the same path.
    ReplayGuard replay(notebook({{"stdout", ""}}));
    const auto info = collect_device_info();
    EXPECT_TRUE(info.summary.partial);
    // With no script output, the model falls back to the node name, the processor to
    // PROCESSOR_IDENTIFIER and the edition to the release in the profile.
    EXPECT_EQ(info.summary.model, "ADA-NB-0042");
    EXPECT_EQ(info.section("Processor")->rows.front().value, "Intel64 Family 6");
    EXPECT_EQ(info.section("Operating System")->rows.front().value, "Windows 11");
}

TEST(DeviceCollect, PowerShellThatCannotStartOrHangsIsAnError) {
    {
        // The inner block ends the first replay before the second one is set up.
        ReplayGuard replay(notebook({{"start_failure", true}}));
        EXPECT_THROW(collect_device_info(), std::runtime_error);
    }
    ReplayGuard replay(notebook({{"timeout", true}}));
    try {
        collect_device_info();
        // FAIL leaves the test by returning, so the handler below does not mistake it for the
        // expected error.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The message names the time limit that the run was given, so changing the limit means
        // changing both tests.
        EXPECT_NE(std::string(error.what()).find("90 seconds"), std::string::npos);
    }
}

TEST(DeviceCopyText, LinesOfEverySection) {
    DeviceInfo info;
    info.summary.model = "PX15 Gen 2";
    info.summary.manufacturer = "VORQUIL";
    info.sections = {{"⚙️", "Processor", {{"Model", "Imagined i7"}, {"Cores / threads", "4 cores / 8 threads"}}},
                     {"🧾", "System & BIOS", {{"Serial number", "VQ7"}}}};
    std::tm now{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026. The
    // single-digit day, hour and minute check that the text pads them with zeros.
    now.tm_year = 126, now.tm_mon = 11, now.tm_mday = 4, now.tm_hour = 9, now.tm_min = 5;
    // Sections are separated by an empty line and rows are indented by two spaces. The icons are
    // left out and there is no line break at the end.
    EXPECT_EQ(device_info_text(info, now),
              "VORQUIL Device Information - 2026-12-04 09:05\n"
              "PX15 Gen 2 (VORQUIL)\n"
              "\n"
              "Processor\n"
              "  Model: Imagined i7\n"
              "  Cores / threads: 4 cores / 8 threads\n"
              "\n"
              "System & BIOS\n"
              "  Serial number: VQ7");
}

TEST(DeviceLiveTiles, ReadsEveryTileFromTheMetrics) {
    ReplayGuard replay(notebook({{"stdout", ""}}));
    DeviceSummary summary;
    summary.cores = 10;
    summary.threads = 12;
    // The boot time plus 2 days, 3 hours, 15 minutes and 59 seconds: the tile must say 15m,
    // because leftover seconds are dropped and not rounded up.
    const double now = 1000000000 + 2 * 86400 + 3 * 3600 + 15 * 60 + 59;
    const auto figures = read_live_figures(*replay, &summary, now);
    EXPECT_EQ(figures.failure, "");
    // Each tile is optional, so all are required to be present before the checks below dereference
    // them.
    ASSERT_TRUE(figures.cpu && figures.memory && figures.disk && figures.uptime && figures.battery);
    EXPECT_EQ(figures.cpu->value, "37%");
    EXPECT_EQ(figures.cpu->detail, "10 cores · 12 threads");
    EXPECT_EQ(figures.memory->value, "75%");
    // Used memory is 12884901888 / 1024³ = 12.0 and the total is 16.0, which agrees with the 75%
    // above.
    EXPECT_EQ(figures.memory->detail, "12.0 GB of 16.0 GB in use");
    EXPECT_EQ(figures.disk->value, "76%");
    EXPECT_EQ(figures.disk->detail, "120 GB free of 500 GB (D:)");  // the drive named by SystemDrive
    EXPECT_EQ(figures.uptime->value, "2d 3h 15m");
    EXPECT_EQ(figures.uptime->detail, "Since last restart");
    EXPECT_FALSE(figures.uptime->percent);
    EXPECT_EQ(figures.battery->value, "30%");
    // 5400 seconds are 1h 30m. The remaining time is shown because the battery is discharging and
    // the figure is a number.
    EXPECT_EQ(figures.battery->detail, "On battery · 1h 30m left");

    // Without a summary the tile still shows the load, and only the core and thread counts become
    // question marks.
    EXPECT_EQ(read_live_figures(*replay, nullptr, now).cpu->detail, "? cores · ? threads");
}

TEST(DeviceLiveTiles, ABootTimeLaterThanTheClockLeavesTheUptimeTileEmptyWithTheReason) {
    ReplayGuard replay(notebook({{"stdout", ""}}));
    // The clock is set 2.3 hours before the boot time, which would make the uptime negative. The
    // reason goes into failure under the tile's name, and the other tiles are still filled.
    const auto figures = read_live_figures(*replay, nullptr, 1000000000 - 2.3 * 3600);
    EXPECT_FALSE(figures.uptime);
    EXPECT_EQ(figures.failure, "uptime: the boot time is later than the system clock");
    EXPECT_TRUE(figures.cpu && figures.memory && figures.disk && figures.battery);
}

TEST(DeviceLiveTiles, BatteryDetails) {
    // The step to full lies at 99 percent: 99 counts as charged and 98 as charging. The remaining
    // time may be a word instead of a number, and then no time is added to the text.
    const std::vector<std::tuple<Json, std::string>> cases = {
        {{{"percent", 99.0}, {"power_plugged", true}, {"seconds_left", "unlimited"}}, "Fully charged"},
        {{{"percent", 98.0}, {"power_plugged", true}, {"seconds_left", "unlimited"}}, "Plugged in, charging"},
        {{{"percent", 50.0}, {"power_plugged", false}, {"seconds_left", "unknown"}}, "On battery"},
    };
    for (const auto& [battery, detail] : cases) {
        auto profile = notebook({{"stdout", ""}});
        profile["metrics"]["sensors_battery"] = battery;
        ReplayGuard replay(profile);
        // A clock of 0 lies before the replayed boot time, so the uptime tile stays empty here,
        // which does not affect the battery tile.
        EXPECT_EQ(read_live_figures(*replay, nullptr, 0).battery->detail, detail) << battery.dump();
    }
}

TEST(DeviceLiveTiles, BarColours) {
    // The pairs sit on both sides of each step. For load, the colour changes at 75 and again at
    // 90; for a battery the scale runs the other way, with 15 and below red, 16 to 30 amber and 31
    // upwards green.
    const std::vector<std::tuple<bool, int, std::string>> cases = {
        {false, 0, "#0053b3"},  {false, 74, "#0053b3"}, {false, 75, "#f0ad4e"}, {false, 89, "#f0ad4e"},
        {false, 90, "#dc3545"}, {true, 15, "#dc3545"},  {true, 16, "#f0ad4e"},  {true, 30, "#f0ad4e"},
        {true, 31, "#28a745"},  {true, 100, "#28a745"},
    };
    for (const auto& [battery, percent, colour] : cases)
        EXPECT_EQ(tile_bar_color(battery, percent), colour) << battery << " " << percent;
}

TEST(SupportLookup, PageAddressesAreEncodedAndOnTheMakersHost) {
    const std::string host = "https://" + std::string(app::WEB_HOST);
    EXPECT_EQ(driver_page_url("ABC123456"), host + "/driver/?driver_no=ABC123456&submit=Search+Drivers");
    // Without a serial number the address has no query at all, instead of one with an empty
    // parameter.
    EXPECT_EQ(driver_page_url(std::nullopt), host + "/driver/");
    EXPECT_EQ(warranty_page_url("4C4C-0042"), host + "/warranty-details/?deviceid=4C4C-0042&submit1=submit");
    EXPECT_EQ(warranty_page_url(std::nullopt), host + "/warranty-details/");
    // Nothing from outside can add a parameter or leave the path.
    EXPECT_EQ(percent_encode("VQ 1/2&x=é#?+~._-"), "VQ%201/2%26x%3D%C3%A9%23%3F%2B~._-");
}

TEST(SupportLookup, SerialNumberFromTheCollectedDevice) {
    ReplayGuard replay(Json{{"os", "windows"}});
    DeviceInfo info;
    info.summary.serial = "ABC 123-45_6";
    // Spaces, hyphens and underscores are removed from the serial number, so ABC 123-45_6 becomes
    // ABC123456.
    EXPECT_EQ(get_serial_number(&info).value, "ABC123456");
    // A serial number that was already collected must not cost a PowerShell start.
    EXPECT_TRUE(replay->runs().empty());
}

TEST(SupportLookup, SerialNumberFromPowerShellSkipsPlaceholders) {
    // One command asks several sources and prints an answer per line, in order of preference. The
    // placeholder and the blank line are passed over, VQ-77 12_a is taken and reduced to VQ7712a,
    // and BRD-1 is not reached.
    ReplayGuard replay(Json{{"os", "windows"},
                            {"commands",
                             {{{"contains", {"(Get-CimInstance Win32_BIOS).SerialNumber",
                                             "IdentifyingNumber", "Win32_BaseBoard"}},
                               {"stdout", "Default string\r\n  \r\nVQ-77 12_a\r\nBRD-1\r\n"}}}}});
    DeviceInfo without_serial;
    EXPECT_EQ(get_serial_number(&without_serial).value, "VQ7712a");
    const auto runs = replay->runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().argv[1], "-NoProfile");
    EXPECT_EQ(runs.front().timeout, std::chrono::seconds(15));
}

TEST(SupportLookup, NoSerialAnywhere) {
    ReplayGuard replay(Json{{"os", "windows"},
                            {"commands", {{{"contains", {"SerialNumber"}}, {"stdout", "To Be Filled By O.E.M.\r\n"}}}}});
    // The only answer is a placeholder, so the result is no value instead of the placeholder text.
    EXPECT_EQ(get_serial_number(nullptr).value, std::nullopt);
}

TEST(SupportLookup, APowerShellThatFailsIsPrintedAndCountsAsNone) {
    ReplayGuard replay(Json{{"os", "windows"}});  // no PowerShell at all
    // The capture has to exist before the two look-ups, because their messages are printed and not
    // returned.
    platform::OutputCapture capture;
    EXPECT_EQ(get_serial_number(nullptr).value, std::nullopt);
    EXPECT_EQ(get_unique_device_id(nullptr).value, std::nullopt);
    EXPECT_NE(capture.text().find("Error getting serial number: "), std::string::npos);
    EXPECT_NE(capture.text().find("Error getting unique device ID: "), std::string::npos);
}

TEST(SupportLookup, DeviceIdentifierFallsThroughAPlaceholderUuid) {
    ReplayGuard replay(Json{{"os", "windows"},
                            {"commands",
                             {{{"contains", {"Win32_ComputerSystemProduct).UUID", "Win32_BIOS", "Win32_BaseBoard"}},
                               {"stdout", "00000000-0000-0000-0000-000000000000\r\nVQ-5000\r\nBRD-2\r\n"}}}}});
    DeviceInfo info;  // collected, but without a real UUID
    // The all-zero UUID is skipped and the next line is used. Unlike a serial number, the
    // identifier keeps its hyphen.
    EXPECT_EQ(get_unique_device_id(&info).value, "VQ-5000");
    EXPECT_EQ(replay->runs().at(0).timeout, std::chrono::seconds(20));
    info.summary.uuid = "4C4C4544-0042";
    EXPECT_EQ(get_unique_device_id(&info).value, "4C4C4544-0042");
    // The count is still 1 after the second look-up, so a UUID in the summary is used without
    // asking PowerShell again.
    EXPECT_EQ(replay->runs().size(), 1u);
}

}  // namespace
}  // namespace pexlo::device
