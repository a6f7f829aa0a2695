// Technical details on Windows (wine): real WMI answers through COM, the registry and processes.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/technical/technical.h"
#include "platform/host.h"

namespace pexlo {
namespace {

// Checks the technical details text by looking for headings, labels and error phrases in what the
// real Windows backend returns. One test takes the system-wide dump, the other asks for single
// components by name and reads the groups within each. Values that depend on the machine are left
// open, while headings and fixed labels must match exactly.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(WindowsTechnicalDetails, SystemWideDumpFromTheRealBackend) {
    const auto text = technical::get_comprehensive_technical_details();
    // Attaches the whole dump to each failure below, as has only reports true or false.
    SCOPED_TRACE(text);
    EXPECT_FALSE(has(text, "Error gathering"));
    // The text stops after "Windows ", so any release passes.
    EXPECT_TRUE(has(text, "=== SYSTEM INFORMATION ===\nOperating System: Windows "));
    EXPECT_TRUE(has(text, "\nArchitecture: 64bit\n"));
    EXPECT_TRUE(has(text, "\nMachine: AMD64\n"));
    EXPECT_FALSE(has(text, "System information error"));
    EXPECT_FALSE(has(text, "CPU information error"));
    EXPECT_FALSE(has(text, "Memory information error"));
    // Joining the heading to the first line requires drive C: to be listed first.
    EXPECT_TRUE(has(text, "=== DISK INFORMATION ===\nDevice: C:\\"));
    EXPECT_TRUE(has(text, "Total running processes: "));
}

TEST(WindowsTechnicalDetails, SectionsFilledFromRealWmiAnswers) {
    ASSERT_TRUE(platform::host().wmi_available());
    const auto display = technical::get_raw_technical_details("display");
    // A heading alone is not enough: "Name: " must follow at once, so a group without a first
    // entry fails.
    EXPECT_TRUE(display.starts_with("=== WMI Video Controllers (Graphics) ===\nName: ")) << display;
    EXPECT_TRUE(has(display, "Current Resolution: ")) << display;
    EXPECT_TRUE(has(display, "=== WMI Monitor Information ===\nName: ")) << display;
    EXPECT_TRUE(has(display, "=== Registry Display Information ===\nGraphics driver entries: ")) << display;

    const auto usb = technical::get_raw_technical_details("usb");
    // Wine lists no USB controllers class: then the group is not checked, never a crash.
    EXPECT_TRUE(usb.starts_with("=== WMI USB Controllers ===\nName: ") ||
                usb.starts_with("=== WMI USB Controllers ===\nWMI: Not checked: not available on this system"))
        << usb;
    // Only the heading is required here, so the group's content may vary.
    EXPECT_TRUE(has(usb, "=== Registry USB Information ===\n")) << usb;

    const auto keyboard = technical::get_raw_technical_details("keyboard");
    EXPECT_TRUE(keyboard.starts_with("=== WMI Keyboard Devices (PnP) ===\n")) << keyboard;
    // Wine has no Win32_Keyboard class: the group ends there, not checked, the others run.
    EXPECT_TRUE(has(keyboard, "=== WMI Keyboard Devices (Win32_Keyboard) ===\nWMI: Not checked: not available on this "
                              "system"))
        << keyboard;
    EXPECT_TRUE(has(keyboard, "=== Registry Keyboard Information ===\n")) << keyboard;
    // The leading newline pins the label to the start of a line.
    EXPECT_TRUE(has(keyboard, "\nUser keyboard preloads: ")) << keyboard;

    const auto audio = technical::get_raw_technical_details("audio");
    EXPECT_TRUE(audio.starts_with("=== WMI Sound Device Information ===\nName: ")) << audio;
    // The two spaces are part of the check, as the status is an indented line of its own.
    EXPECT_TRUE(has(audio, "\n  Status: OK\n")) << audio;
    EXPECT_TRUE(has(audio, "=== Windows Audio Service Status ===\n")) << audio;

}

}  // namespace
}  // namespace pexlo
