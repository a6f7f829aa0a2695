// The window's pages: one row per page drives the sidebar, the window titles and page switching.
#pragma once

#include <QString>
#include <vector>

#include "app/window_texts.h"

namespace pexlo::ui {

class Page;
class VorquilUi;

struct PageRow {
    app::PageTexts texts;              // icon, sidebar name and window title
    int stretch = 0;                   // the page's stretch in the content column
    Page* (*make)(VorquilUi& window);  // builds the page (hidden until it is switched to)

    QString label() const;  // the sidebar item: icon and name
    QString window_title() const;
};

// In sidebar order. The first page is built with the window and shown first; the others are built on
// their first switch and live until the window closes.
const std::vector<PageRow>& page_table();

}  // namespace pexlo::ui
