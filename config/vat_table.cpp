/*
 * Converts the VAT rates between vat_table and their 20-byte file form, and works out the VAT
 * inside a gross amount. Both loads go through load_checked, which decodes into a local table and
 * copies it to vat_table only at the end. Saving and creating pass write_vat_table to the
 * config-file helpers; it encodes what vat_table holds when it is called.
 */
#include "config/vat_table.h"

#include <cstdio>

#include "config/path_settings.h"
#include "platform/codec.h"
#include "platform/cp437.h"
#include "toolkit/messages.h"
#include "toolkit/numbers.h"

namespace kasse::config {

using namespace platform;
using namespace toolkit;

VatTable vat_table;

namespace {

bool write_vat_table(DosFile& file) {
  unsigned char data[vat_table_size];
  encode_vat_table(vat_table, data);
  return file.write(data, sizeof data);
}

}  // namespace

void encode_vat_table(const VatTable& table, unsigned char out[vat_table_size]) {
  for (int k = 0; k < vat_key_count; ++k) put_le16(out + 2 * k, table.rates[k]);
}

void decode_vat_table(const unsigned char in[vat_table_size], VatTable& table) {
  for (int k = 0; k < vat_key_count; ++k) table.rates[k] = get_le16(in + 2 * k);
}

std::int32_t vat_contained(std::int32_t amount, std::int16_t rate) {
  // 1000 at rate 1400 gives 1000 x 1400 / 11400 = 122.8, so 123; -1000 gives -123, because the
  // cast cuts toward zero after the half is subtracted.
  double x = amount * (rate / (rate + 10000.0));
  return static_cast<std::int32_t>(x >= 0 ? x + 0.5 : x - 0.5);
}

namespace {

Status load_checked(bool out_of_range_as_zero) {
  char path[data_path_size];
  make_data_path(path, sizeof path, vat_table_name);
  DosFile file;
  if (!file.open(path, FileMode::read_binary))
    return file_error(file.not_found() ? error_missing : error_access, path);
  remember_loaded_file(path, file);
  unsigned char data[vat_table_size];
  if (file.read(data, sizeof data) != vat_table_size) return file_error(error_read, path);
  VatTable loaded;
  decode_vat_table(data, loaded);
  // A hand-edited rate that the editor would not take (-100 % divides by zero, 327 % or a
  // negative one books nonsense) is refused; key 0 carries no VAT whatever it holds.
  static_assert(max_vat_rate == 9999, "the message names the highest rate");
  Status refused;
  for (int k = 1; k < vat_key_count; ++k) {
    if (loaded.rates[k] >= 0 && loaded.rates[k] <= max_vat_rate) continue;
    // Only the first bad rate sets the Status; when editing, the loop goes on and zeroes later
    // ones too.
    if (refused.ok()) {
      char text[message_buffer_size];
      std::snprintf(text, sizeof text, "%s: Satz %s für Schlüssel %d außerhalb 0.00 bis 99.99"_cp,
                    path, amount_text(loaded.rates[k]).text, k);
      refused = Status::failure(out_of_range_as_zero ? vat_rates_set_to_zero : error_read, text,
                                path);
    }
    if (!out_of_range_as_zero) return refused;
    loaded.rates[k] = 0;
  }
  vat_table = loaded;
  return refused;
}

}  // namespace

Status load_vat_table() { return load_checked(false); }

Status load_vat_table_for_editing() { return load_checked(true); }

Status replace_vat_table(ReplaceStep before) {
  char path[data_path_size];
  make_data_path(path, sizeof path, vat_table_name);
  return replace_config_file(path, false, error_access, write_vat_table, before);
}

Status create_vat_table_file(const VatTable& rates) {
  char path[data_path_size];
  make_data_path(path, sizeof path, vat_table_name);
  // The new rates must be in vat_table before the file is written, so the old ones are kept here.
  // They return only on error_exists or error_access; after another failure the new rates stay in
  // memory.
  VatTable previous = vat_table;
  vat_table = rates;
  Status result = create_config_file(path, false, write_vat_table);
  if (result.code() == error_exists || result.code() == error_access) vat_table = previous;
  return result;
}

}  // namespace kasse::config
