/*
 * Pairs each page's texts with a function that builds it. Callers pick rows by index, so the order
 * here fixes the sidebar order and the page built at startup.
 */
#include "ui/window/page_table.h"

#include "ui/device/device_page.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/history/history_page.h"
#include "ui/settings/settings_page.h"
#include "ui/support/support_page.h"
#include "ui/update/update_page.h"

namespace pexlo::ui {

namespace {

// Gives every page type a function of the same signature, so that its address fits PageRow::make.
// The page has no parent until build_page() adds it to the layout.
template <typename P>
Page* make(VorquilUi& window) {
    return new P(window);
}

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString PageRow::label() const {
    return from_utf8(texts.icon) + QLatin1Char(' ') + from_utf8(texts.name);
}

QString PageRow::window_title() const {
    return from_utf8(texts.window_title);
}

const std::vector<PageRow>& page_table() {
    // Built once on the first call, so references to rows stay valid.
    static const std::vector<PageRow> rows = {
        {app::SYSTEM_DIAGNOSIS_PAGE, 0, &make<DiagnosisPage>},
        {app::SYSTEM_UPDATE_PAGE, 0, &make<UpdatePage>},
        {app::MY_DEVICE_PAGE, 0, &make<DevicePage>},
        {app::DIAGNOSIS_HISTORY_PAGE, 1, &make<HistoryPage>},
        {app::CUSTOMER_SUPPORT_PAGE, 0, &make<SupportPage>},
        {app::SETTINGS_PAGE, 0, &make<SettingsPage>},
    };
    return rows;
}

}  // namespace pexlo::ui
