// The output device record: DRUCK.SYS in the data directory (the printer), and the records of
// RUMO's output channel (the built-in screen record and the current record). 64 bytes,
// 16-bit values little-endian.
#pragma once

#include <cstdint>

#include "platform/status.h"

namespace kasse::config {

inline constexpr const char* device_record_name = "DRUCK.SYS";
inline constexpr int device_record_size = 64;
inline constexpr int control_slot_count = 10;
inline constexpr int control_slot_size = 5;  // up to 4 code bytes and a terminating 0
inline constexpr int control_code_max = control_slot_size - 1;

// Control-sequence slots.
inline constexpr int control_new_line = 1;
inline constexpr int control_bold_on = 2;
inline constexpr int control_bold_off = 3;
inline constexpr int control_wide_on = 4;
inline constexpr int control_wide_off = 5;
inline constexpr int control_condensed_on = 6;
inline constexpr int control_condensed_off = 7;
inline constexpr int control_special_on = 8;
inline constexpr int control_special_off = 9;

// Character sets.
inline constexpr int charset_screen = 0;
inline constexpr int charset_ibm = 1;
inline constexpr int charset_epson = 2;

struct DeviceRecord {
  std::int16_t lines_per_page;       // offset 0; 0 counts as an endless page
  std::int16_t left_margin;          // 2
  std::int16_t characters_per_line;  // 4
  std::uint8_t control[control_slot_count][control_slot_size];  // 6 + 5 * k
  std::int16_t character_set;                                   // 56
  std::int16_t current_line;                                    // 58, from 1
  std::int16_t reserved;                                        // 60, carried unchanged
  std::int16_t end_of_sheet;  // 62, 1 feed to the end of the sheet after a report
};

// The printer record (DRUCK.SYS), the built-in screen record, and the current record, a copy of
// the one selected for output.
extern DeviceRecord printer_record;
extern DeviceRecord screen_record;
extern DeviceRecord current_record;

// Where the output channel writes: standard output (the console) or the DOS printer.
enum class OutputStream { screen, printer };
extern OutputStream current_stream;

void encode_device_record(const DeviceRecord& record, unsigned char out[device_record_size]);
void decode_device_record(const unsigned char in[device_record_size], DeviceRecord& record);

// The screen values: 24 lines, margin 0, 80 characters, slot 1 = 13 10, character set 0,
// line 1, reserved 1, end of sheet 0.
void fill_screen_record();
// The create values of DRUCK.SYS (Epson codes).
void fill_default_printer_record(DeviceRecord& record);

// Selects the screen without clearing it: the screen record's current line becomes 1, the
// current record a copy of it, and standard output the current stream (a print job that runs
// is ended).
void select_screen_record();

// Ok; 14 missing; 12 fewer than 64 bytes (a longer file loads its first 64). On success also
// builds the screen record and selects the screen.
Status load_device_record();
// Ok; 19 cannot be opened for writing; 11 writing or replacing failed (old file kept).
Status save_device_record();
// Ok; 13 already there (left unchanged); 19 cannot be created; 11.
Status create_device_record();

}  // namespace kasse::config
