// BELVIN.SYS in the data directory: currency, quantity decimals, receipt format, address lines,
// receipt texts, sale-sequence settings and quantity presets, one value a line.
#pragma once

#include <cstdint>

#include "platform/status.h"

namespace kasse::config {

inline constexpr const char* shop_settings_name = "BELVIN.SYS";

// Reader widths of the lines (the values are written cut to them).
inline constexpr int currency_width = 4;
inline constexpr int decimals_width = 1;
inline constexpr int receipt_format_width = 3;
inline constexpr int address_width = 63;
inline constexpr int receipt_text_width = 65;
inline constexpr int sale_sequence_width = 10;
inline constexpr int preset_count_width = 3;
inline constexpr int preset_code_width = 3;
inline constexpr int preset_width = 10;

inline constexpr int max_quantity_decimals = 3;
inline constexpr int max_receipt_lines = 72;  // of a fixed page, or blank lines after a receipt

inline constexpr int address_line_count = 3;
inline constexpr int receipt_text_count = 5;
inline constexpr int text_buffer_size = 80;  // address lines and receipt texts
// Preset slot 0 holds the number of coded presets (code) and the general preset; slots 1 and 2
// the coded presets.
inline constexpr int preset_slot_count = 3;
inline constexpr int max_coded_presets = preset_slot_count - 1;

// Positions of the sale-sequence settings (0-based index into sale_sequence).
inline constexpr int sequence_ask_discount = 0;
inline constexpr int sequence_ask_payment_kind = 1;
inline constexpr int sequence_receipt_text = 2;  // '0' no question, '1'..'5' preselected text
inline constexpr int sequence_ask_amount_paid = 3;
inline constexpr int sequence_closing_choice = 4;  // '1' print and save, '2' print, '3' save

// How the sale reads a position of the in-memory sale-sequence settings: its question is asked
// unless the position holds "0"; its digit as an entry 1 to `highest`, or `fallback` for any other
// character.
bool sale_sequence_asks(int position);
int sale_sequence_entry(int position, int highest, int fallback);

struct PresetSlot {
  char code[preset_code_width + 1];  // upper case
  char preset[preset_width + 1];
};

struct ShopSettings {
  char currency[currency_width + 1];
  std::int16_t decimal_places;  // 0 .. 3
  std::int16_t receipt_format;  // n > 0 fixed page of n lines; -n: n blank lines after
  char address[address_line_count][text_buffer_size];
  char texts[receipt_text_count][text_buffer_size];
  char sale_sequence[sale_sequence_width + 1];
  PresetSlot presets[preset_slot_count];
};

// The program's single ShopSettings, and the default copy of the sale-sequence settings
// ("1111100000") from which the load repairs a file of an older release.
extern ShopSettings shop_settings;
extern char default_sale_sequence[sale_sequence_width + 1];

// Ok; 14 with "Grund-Dateien fehlen. Bitte anlegen" (no file name); 12 when the file ends before
// line 12; or the result of the repair save (a file that ends after line 11 or inside the
// presets is rewritten in the full format with default presets). More than 2 coded presets in
// a hand-edited file are read as 2; the lines beyond them are ignored. Values outside their
// ranges are taken as the nearest valid ones (quantity decimals 0 to 3, a closing choice outside
// 1 to 3 as 1, ...); the file itself is not changed for them.
Status load_shop_settings();
// Ok; 19 when the file cannot be opened for writing; 11 when writing or replacing fails. The
// file is replaced as a whole: a failed save leaves the old BELVIN.SYS as it was.
Status save_shop_settings();
// Ok; 13 when the file is there (left unchanged, also when another program creates it at the
// same moment); 19 when it cannot be created; 11 when writing fails. Sets the in-memory
// ShopSettings to the create values with the given quantity decimals. The file alone: the
// programs create it through config/rate_records.h, which keeps the decimals' history as well.
Status create_shop_settings_file(int decimal_places);

// The number of coded presets that the preset slots hold for the count text of slot 0: 0 to 2.
int coded_preset_count(const char* count_text);

// Sets the presets as create and repair do: slot 0 "2" and "1", slots 1 and 2 empty.
void reset_presets();

}  // namespace kasse::config
