// MWST.SYS in the data directory: ten 16-bit little-endian VAT rates in hundredths of a percent,
// entry k for VAT key k; key 0 means no VAT. Exactly 20 bytes.
#pragma once

#include <cstdint>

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

// 0; 14 missing; 12 fewer than 20 bytes, or a rate of keys 1 to 9 outside 0 to max_vat_rate
// (the message names the key). The table in memory is only changed by a load that succeeds.
[[nodiscard]] int load_vat_table();
// For the editor that mends such a file: the same, but rates outside the range are taken as 0
// and give vat_rates_set_to_zero, with the first of them named in message_buffer.
inline constexpr int vat_rates_set_to_zero = -1;
[[nodiscard]] int load_vat_table_for_editing();
// 0; 19 cannot be opened for writing; 11 writing or replacing failed (old file kept). A change
// of the rates is first recorded in MWST.HIS (config/rate_history.h): 11 or 12 (a damaged
// history, named in the message) then leave MWST.SYS as it was.
int save_vat_table();
// 0; 13 already there (left unchanged); 19 cannot be created; 11. Rates 0, 1400, 700, 0 ...
// A table made anew whose rates differ from the last ones of MWST.HIS is recorded there (11, 12
// or 20 when that fails; MWST.SYS is made then).
int create_vat_table();
// The same with the rates of `rates`: a shop whose first table has other rates never had the
// default ones (no change is recorded when there is no history yet).
[[nodiscard]] int create_vat_table_of(const VatTable& rates);
