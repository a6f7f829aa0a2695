// The window's pages as the user reads them: the sidebar item and the window title of each page.
#pragma once

#include <string_view>

namespace pexlo::app {

struct PageTexts {
    std::string_view icon;          // leads the sidebar item
    std::string_view name;          // the sidebar item after the icon
    std::string_view window_title;  // the window's title while the page is shown
};

// In sidebar order; the first page is the one the window starts on, under its title.
inline constexpr PageTexts SYSTEM_DIAGNOSIS_PAGE{"🛠️", "System Diagnosis", "VORQUIL - System Diagnosis"};
inline constexpr PageTexts SYSTEM_UPDATE_PAGE{"🔄", "System Update", "VORQUIL - System Update"};
inline constexpr PageTexts MY_DEVICE_PAGE{"💻", "My VORQUIL Device", "VORQUIL - My Device"};
inline constexpr PageTexts DIAGNOSIS_HISTORY_PAGE{"🗂️", "Diagnosis History",
                                                  "VORQUIL - Diagnosis History"};
inline constexpr PageTexts CUSTOMER_SUPPORT_PAGE{"📞", "Customer Support", "VORQUIL - Customer Support"};
inline constexpr PageTexts SETTINGS_PAGE{"⚙️", "Settings", "VORQUIL - Settings"};

}  // namespace pexlo::app
