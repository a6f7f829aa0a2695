// What the history page and its cards share.
#pragma once

#include <QString>
#include <string>

#include "history/history.h"

namespace pexlo::ui::history_cards {

// The one style sheet of every card, given to the list that holds them: a sheet per card would be parsed
// and applied once per card.
QString card_style_sheet();

// Everything a card shows and does: a card built for an item with the same key can stand for it.
std::string card_key(const history::HistoryListItem& item);

// Whether the report opens in the browser: only ".html", case-sensitive (".HTML" goes to the default app).
bool is_html_path(const QString& path);

}  // namespace pexlo::ui::history_cards
