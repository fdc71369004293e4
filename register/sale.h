// RUMO's main-menu function "Barverkauf": one cash sale after another on one screen. The
// positions live in line records 1 to 50 of the line table; the completion (discount, payment,
// receipt, booking) is register/completion.h.
#pragma once

#include <cstdint>

namespace kasse::rumo {

// Screen rows of the sale.
inline constexpr int sale_header_row = 3;
inline constexpr int sale_window_top = 4;
inline constexpr int sale_window_bottom = 13;
inline constexpr int sale_rule_row = 14;
inline constexpr int sale_total_row = 15;
inline constexpr int sale_total_column = 41;
inline constexpr int sale_completion_top = 16;
inline constexpr int sale_last_position = 50;

// Called by the main menu with its entry text without the key character ("Barverkauf");
// returns when the cashier leaves the sale.
void run_sale(const char* title);

// The sale title: the menu text, " (", the display form of the business date and ")".
// Lives in a buffer of its own until the next call.
const char* sale_title(const char* menu_text);

// Adds the totals of positions 1 to n with the result guard; on an overflow (message shown,
// result_overflow set) nothing is shown. Otherwise "Gesamtsumme" with the sum at (row, column)
// and, on the row below, a line of "=" under the currency and the amount.
void show_running_total(int row, int column, int n);

// The quantity preset proposed for a position with this article number: the preset of the first
// coded preset whose code begins the upper-cased number, otherwise the general preset.
const char* quantity_preset(const char* article_number);

// A VAT key that a position may carry: 0 (no VAT) or a key whose rate MWST.SYS sets up. The
// article maintenance stores no other, so that every stored article can be sold.
bool vat_key_valid(char key);
// "Bitte gültigen MwSt-Schlüssel eingeben": what the sale and the maintenance say to another key.
extern const char* const text_invalid_vat_key;

// Opens the day file of the business date for update, creating it when it is not there; a
// failure shows its message with the retry question. False when the cashier gave up with ESC.
[[nodiscard]] bool open_sale_day_file();

}  // namespace kasse::rumo
