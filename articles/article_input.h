// The article number input of the sale and of article maintenance: edits a number, judges it
// against the key index by its mode, refuses a number that is missing or already taken and
// offers the key list, a paged list of the stored article numbers from a chosen start on.
#pragma once

#include "articles/article_files.h"
#include "platform/status.h"
#include "toolkit/field_editor.h"

namespace kasse::articles {

// Modes: the number must be in the index (number_known...) or must not be (number_new...); the
// ..._required modes refuse an empty number with "Bitte Text eingeben", the others return at once.
inline constexpr int number_known = 10;
inline constexpr int number_known_required = 11;
inline constexpr int number_new = 20;
inline constexpr int number_new_required = 21;

// The search cursor that the input fills: after a search the typed number, its folded key and
// the slot (of the entry found, or where the number would stand), with the record number when
// found; a number that is not found leaves the record number as it was.
extern IndexCursor search_cursor;

// Ok with the number in the descriptor's text and the ending key in key_char (27: ESC). A read
// error of the index returns its failure; the caller shows it with ask_retry and calls the
// input again on CR. "?" opens the key list.
Status article_number_input(toolkit::field_descriptor& field, int mode, int list_row,
                            int list_column, int list_lines);

// The composed file error for the typed number (13: " ist schon vorhanden", 14: " ist nicht
// vorhanden" behind it), then "Schlüssel anzeigen " with Ja/Nein; Ja lists from the number on.
// Ok, or the failure of a read error of the index.
Status offer_key_list(int error_code, const char* number, int list_row, int list_column,
                      int list_lines);

// "Ab: " at (row, column) asks for the start; the stored numbers from there on are listed one
// per row, lines + 1 to a page, each page closed with "CR/ESC-Taste" two rows below its last
// number; ESC ends the list. Ok, or the failure of a read error of the index.
Status show_key_list(int row, int column, int lines, const char* start_text);

}  // namespace kasse::articles
