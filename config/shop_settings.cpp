#include "config/shop_settings.h"

#include <cstdio>
#include <cstring>

#include "config/config_files.h"
#include "config/path_settings.h"
#include "config/setting_line.h"
#include "toolkit/messages.h"
#include "toolkit/text.h"

namespace kasse::config {

using namespace platform;
using namespace toolkit;

ShopSettings shop_settings;
char default_sale_sequence[sale_sequence_width + 1] = "1111100000";

namespace {

// A hand-edited or foreign file may hold values outside their ranges. They are taken as the
// nearest valid values, so that no column overflows and every sale can be closed: quantity
// decimals 0 to 3, a receipt format of at most 72 lines either way, and a sale sequence of ten
// characters (a short line completed from the default) whose questions are "0" or "1", whose
// receipt text is "0" to "5" (else "1") and whose closing choice is "1" to "3" (else "1",
// "Drucken und speichern").
void take_valid_values(ShopSettings& settings) {
  if (settings.decimal_places < 0) settings.decimal_places = 0;
  if (settings.decimal_places > max_quantity_decimals)
    settings.decimal_places = max_quantity_decimals;
  if (settings.receipt_format > max_receipt_lines) settings.receipt_format = max_receipt_lines;
  if (settings.receipt_format < -max_receipt_lines) settings.receipt_format = -max_receipt_lines;
  char* sequence = settings.sale_sequence;
  for (int k = static_cast<int>(std::strlen(sequence)); k < sale_sequence_width; ++k)
    sequence[k] = default_sale_sequence[k];
  sequence[sale_sequence_width] = '\0';
  for (int k : {sequence_ask_discount, sequence_ask_payment_kind, sequence_ask_amount_paid})
    if (sequence[k] != '0') sequence[k] = '1';
  if (sequence[sequence_receipt_text] < '0' || sequence[sequence_receipt_text] > '5')
    sequence[sequence_receipt_text] = '1';
  if (sequence[sequence_closing_choice] < '1' || sequence[sequence_closing_choice] > '3')
    sequence[sequence_closing_choice] = '1';
}

void reset_preset_slots(ShopSettings& settings) {
  copy_cut(settings.presets[0].code, "2", sizeof settings.presets[0].code - 1);
  copy_cut(settings.presets[0].preset, "1", sizeof settings.presets[0].preset - 1);
  for (int i = 1; i < preset_slot_count; ++i) {
    settings.presets[i].code[0] = '\0';
    settings.presets[i].preset[0] = '\0';
  }
}

bool write_shop_settings(DosFile& file) {
  const ShopSettings& s = shop_settings;
  bool ok = write_setting_line(file, s.currency, currency_width) &&
            write_setting_number(file, s.decimal_places) &&
            write_setting_number(file, s.receipt_format);
  for (int i = 0; ok && i < address_line_count; ++i)
    ok = write_setting_line(file, s.address[i], address_width);
  for (int i = 0; ok && i < receipt_text_count; ++i)
    ok = write_setting_line(file, s.texts[i], receipt_text_width);
  ok = ok && write_setting_line(file, s.sale_sequence, sale_sequence_width) &&
       write_setting_line(file, s.presets[0].code, preset_count_width) &&
       write_setting_line(file, s.presets[0].preset, preset_width);
  int count = coded_preset_count(s.presets[0].code);
  for (int i = 1; ok && i <= count; ++i)
    ok = write_setting_line(file, s.presets[i].code, preset_code_width) &&
         write_setting_line(file, s.presets[i].preset, preset_width);
  return ok;
}

void shop_settings_path(char* path, std::size_t size) {
  make_data_path(path, size, shop_settings_name);
}

}  // namespace

bool sale_sequence_asks(int position) { return shop_settings.sale_sequence[position] != '0'; }

int sale_sequence_entry(int position, int highest, int fallback) {
  int digit = shop_settings.sale_sequence[position] - '0';
  return digit >= 1 && digit <= highest ? digit : fallback;
}

int coded_preset_count(const char* count_text) {
  int count = parse_setting_number(count_text);
  if (count < 0) return 0;
  return count > max_coded_presets ? max_coded_presets : count;
}

void reset_presets() { reset_preset_slots(shop_settings); }

Status load_shop_settings() {
  char path[data_path_size];
  shop_settings_path(path, sizeof path);
  DosFile file;
  if (!file.open(path, FileMode::read_text)) {
    // One that is there but cannot be opened is no reason to create the base files.
    if (!file.not_found()) return file_error(error_access, path);
    return Status::failure(error_missing, "Grund-Dateien fehlen. Bitte anlegen", path);
  }
  remember_loaded_file(path, file);
  ShopSettings loaded{};
  SettingReader reader{&file};
  char number[8];
  read_setting_line(reader, loaded.currency, currency_width);
  read_setting_line(reader, number, decimals_width);
  loaded.decimal_places = static_cast<std::int16_t>(parse_setting_number(number));
  read_setting_line(reader, number, receipt_format_width);
  loaded.receipt_format = static_cast<std::int16_t>(parse_setting_number(number));
  for (char* line : loaded.address) read_setting_line(reader, line, address_width);
  for (char* text : loaded.texts) read_setting_line(reader, text, receipt_text_width);
  // A failing disk is not a file of an older release: nothing is repaired then.
  if (reader.at_end || file.error()) return file_error(error_read, path);

  bool complete = false;
  read_setting_line(reader, loaded.sale_sequence, sale_sequence_width);
  if (reader.at_end) {
    copy_cut(loaded.sale_sequence, default_sale_sequence, sizeof loaded.sale_sequence - 1);
  } else {
    read_setting_line(reader, loaded.presets[0].code, preset_count_width);
    if (!reader.at_end) {
      read_setting_line(reader, loaded.presets[0].preset, preset_width);
      // More coded presets than the slots hold: the first two are read, the rest ignored.
      int count = coded_preset_count(loaded.presets[0].code);
      if (parse_setting_number(loaded.presets[0].code) > max_coded_presets)
        std::snprintf(loaded.presets[0].code, sizeof loaded.presets[0].code, "%d",
                      max_coded_presets);
      complete = !reader.at_end;
      for (int i = 1; complete && i <= count; ++i) {
        read_setting_line(reader, loaded.presets[i].code, preset_code_width);
        read_setting_line(reader, loaded.presets[i].preset, preset_width);
        complete = !reader.at_end;
      }
    }
  }
  if (file.error()) return file_error(error_read, path);
  static_cast<void>(file.close());  // read whole: nothing is lost at its close
  take_valid_values(loaded);
  shop_settings = loaded;
  if (complete) return Status();
  reset_preset_slots(shop_settings);
  return save_shop_settings();
}

Status save_shop_settings() {
  char path[data_path_size];
  shop_settings_path(path, sizeof path);
  return replace_config_file(path, true, error_access, write_shop_settings);
}

Status create_shop_settings_file(int decimal_places) {
  char path[data_path_size];
  shop_settings_path(path, sizeof path);
  ShopSettings created{};
  copy_cut(created.currency, "DM", sizeof created.currency - 1);
  created.decimal_places = static_cast<std::int16_t>(decimal_places);
  created.receipt_format = 36;
  for (int i = 0; i < address_line_count; ++i)
    std::snprintf(created.address[i], sizeof created.address[i], "Adresse %d", i + 1);
  for (int i = 0; i < receipt_text_count; ++i)
    std::snprintf(created.texts[i], sizeof created.texts[i], "Text %d", i + 1);
  copy_cut(created.sale_sequence, default_sale_sequence, sizeof created.sale_sequence - 1);
  reset_preset_slots(created);
  // The in-memory settings stay as they were when the file is there or cannot be created.
  ShopSettings previous = shop_settings;
  shop_settings = created;
  Status result = create_config_file(path, true, write_shop_settings);
  if (result.code() == error_exists || result.code() == error_access) shop_settings = previous;
  return result;
}

}  // namespace kasse::config
