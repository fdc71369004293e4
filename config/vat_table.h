// MWST.SYS in the data directory: ten 16-bit little-endian VAT rates in hundredths of a percent,
// entry k for VAT key k; key 0 means no VAT. Exactly 20 bytes.
#pragma once

#include <cstdint>

#include "config/config_files.h"
#include "platform/status.h"

namespace kasse::config {

inline constexpr const char* vat_table_name = "MWST.SYS";
inline constexpr int vat_key_count = 10;
inline constexpr int vat_table_size = 2 * vat_key_count;
// The highest rate that BELVINAN's editor takes (99.99 %), in hundredths of a percent; rates of
// keys 1 to 9 outside 0 to it are refused at loading.
inline constexpr int max_vat_rate = 9999;

struct VatTable {
  std::int16_t rates[vat_key_count];
};

// The program's single VatTable.
extern VatTable vat_table;

void encode_vat_table(const VatTable& table, unsigned char out[vat_table_size]);
void decode_vat_table(const unsigned char in[vat_table_size], VatTable& table);

// The VAT contained in a gross amount at `rate` (hundredths of a percent), in hundredths:
// amount x rate / (rate + 10000) in double precision, rounded half away from zero.
std::int32_t vat_contained(std::int32_t amount, std::int16_t rate);

// Ok; 14 missing; 12 fewer than 20 bytes, or a rate of keys 1 to 9 outside 0 to max_vat_rate
// (the message names the key). The table in memory is only changed by a load that succeeds.
Status load_vat_table();
// For the editor that mends such a file: the same, but rates outside the range are taken as 0
// and give a Status of code vat_rates_set_to_zero (the table is loaded), its text naming the first.
inline constexpr int vat_rates_set_to_zero = -1;
Status load_vat_table_for_editing();
// The file alone; the programs save and create it through config/rate_records.h, which keeps
// its history as well.
// Ok; 19 cannot be opened for writing; 11 writing or replacing failed (old file kept); or the
// error of `before` (config/config_files.h), which then leaves MWST.SYS as it was.
Status replace_vat_table(ReplaceStep before);
// Ok; 13 already there (left unchanged); 19 cannot be created; 11. The table in memory becomes
// `rates` (it stays as it was when the file is there or cannot be created).
Status create_vat_table_file(const VatTable& rates);
// The rates of a table made by "Grund-Dateien anlegen".
inline constexpr VatTable created_vat_rates{{0, 1400, 700, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace kasse::config
