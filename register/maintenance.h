// RUMO's main-menu function "Artikel eingeben, ändern, löschen": the article master data. A menu
// of four entries: a table of up to 50 new articles, the change of description, price and VAT
// key of one article, the deletion of one article, and a new article number for one article.
// The rows are line records 1 to 50 of the line table (record 0 stays empty, the row above row
// 1); every change goes through the article files (articles/article_files.h) and is on the
// device before the menu shows again.
#pragma once

namespace kasse::rumo {

// Screen rows of the table.
inline constexpr int maintenance_header_row = 3;
inline constexpr int maintenance_top_row = 4;
inline constexpr int maintenance_rule_length = 52;

// Called by the main menu with its entry text without the key character ("Artikel eingeben,
// ändern, löschen"); returns when the user leaves it, with both article files closed, the
// cursor shown and help index 0.
void article_maintenance(const char* title);

}  // namespace kasse::rumo
