/*
 * Converts the device record between its struct and its 64-byte file image, loads, saves and
 * creates that file, and selects the screen for output. Loading decodes into printer_record, then
 * rebuilds and selects the screen record. Saving and creating hand write_device_record to
 * config_files.cpp; that callback receives only the file, so printer_record must hold the values
 * to be written before either is called. current_record is a copy, so a later change to the screen
 * record reaches it only through a new selection.
 */
#include "config/device_record.h"

#include "config/config_files.h"
#include "config/path_settings.h"
#include "platform/codec.h"
#include "platform/printer.h"
#include "toolkit/messages.h"

namespace kasse::config {

using namespace platform;
using namespace toolkit;

DeviceRecord printer_record;
DeviceRecord screen_record;
DeviceRecord current_record;
OutputStream current_stream = OutputStream::screen;

namespace {

// Adds no terminating 0: it relies on the caller having cleared the record, and on at most
// control_code_max codes, so that a 0 remains behind them.
void set_slot(DeviceRecord& record, int slot, std::initializer_list<int> codes) {
  int n = 0;
  for (int code : codes) record.control[slot][n++] = static_cast<std::uint8_t>(code);
}

bool write_device_record(DosFile& file) {
  unsigned char data[device_record_size];
  encode_device_record(printer_record, data);
  return file.write(data, sizeof data);
}

void device_record_path(char* path, std::size_t size) {
  make_data_path(path, size, device_record_name);
}

}  // namespace

void encode_device_record(const DeviceRecord& record, unsigned char out[device_record_size]) {
  put_le16(out + 0, record.lines_per_page);
  put_le16(out + 2, record.left_margin);
  put_le16(out + 4, record.characters_per_line);
  // Slot 1 starts at offset 11 and slot 9 fills 51 to 55, so the slots end right before the
  // character set at 56.
  for (int k = 0; k < control_slot_count; ++k)
    for (int b = 0; b < control_slot_size; ++b)
      out[6 + control_slot_size * k + b] = record.control[k][b];
  put_le16(out + 56, record.character_set);
  put_le16(out + 58, record.current_line);
  put_le16(out + 60, record.reserved);
  put_le16(out + 62, record.end_of_sheet);
}

// Takes the values as they stand; load_device_record corrects the character set afterwards.
void decode_device_record(const unsigned char in[device_record_size], DeviceRecord& record) {
  record.lines_per_page = get_le16(in + 0);
  record.left_margin = get_le16(in + 2);
  record.characters_per_line = get_le16(in + 4);
  for (int k = 0; k < control_slot_count; ++k)
    for (int b = 0; b < control_slot_size; ++b)
      record.control[k][b] = in[6 + control_slot_size * k + b];
  record.character_set = get_le16(in + 56);
  record.current_line = get_le16(in + 58);
  record.reserved = get_le16(in + 60);
  record.end_of_sheet = get_le16(in + 62);
}

void fill_screen_record() {
  screen_record = DeviceRecord{};
  screen_record.lines_per_page = 24;
  screen_record.left_margin = 0;
  screen_record.characters_per_line = 80;
  set_slot(screen_record, control_new_line, {13, 10});
  screen_record.character_set = charset_screen;
  screen_record.current_line = 1;
  screen_record.reserved = 1;
  screen_record.end_of_sheet = 0;
}

void fill_default_printer_record(DeviceRecord& record) {
  record = DeviceRecord{};
  record.lines_per_page = 72;
  record.left_margin = 2;
  record.characters_per_line = 72;
  set_slot(record, control_new_line, {13, 10});
  set_slot(record, control_bold_on, {27, 69});
  set_slot(record, control_bold_off, {27, 70});
  set_slot(record, control_wide_on, {14});
  set_slot(record, control_wide_off, {20});
  set_slot(record, control_condensed_on, {15});
  set_slot(record, control_condensed_off, {18});
  record.character_set = charset_ibm;
  record.current_line = 1;
  record.reserved = 2;
  record.end_of_sheet = 1;
}

void select_screen_record() {
  // A job that runs while the printer values are loaded anew is given up; the output channel
  // ends the jobs whose outcome counts (daybook/output_channel.h) before it comes here.
  if (printer_in_job()) printer_end_job().ignore();
  screen_record.current_line = 1;
  current_record = screen_record;
  current_stream = OutputStream::screen;
}

Status load_device_record() {
  char path[data_path_size];
  device_record_path(path, sizeof path);
  DosFile file;
  if (!file.open(path, FileMode::read_binary))
    return file_error(file.not_found() ? error_missing : error_access, path);
  // Taken from the open file rather than from the path, so that a later save can tell whether the
  // path still leads to the content read here.
  remember_loaded_file(path, file);
  unsigned char data[device_record_size];
  // Decoding waits for all 64 bytes, so a short file leaves printer_record as it was.
  if (file.read(data, sizeof data) != device_record_size) return file_error(error_read, path);
  decode_device_record(data, printer_record);
  // Any character set but Epson is IBM: another value (a damaged file) must not make the
  // printer look like the screen, whose set is 0.
  if (printer_record.character_set != charset_epson) printer_record.character_set = charset_ibm;
  fill_screen_record();
  select_screen_record();
  return Status();
}

Status save_device_record() {
  char path[data_path_size];
  device_record_path(path, sizeof path);
  return replace_config_file(path, false, error_access, write_device_record);
}

Status create_device_record() {
  char path[data_path_size];
  device_record_path(path, sizeof path);
  // The defaults must be in printer_record before the file is created, because the callback
  // encodes that global; this copy allows the way back.
  DeviceRecord previous = printer_record;
  fill_default_printer_record(printer_record);
  Status result = create_config_file(path, false, write_device_record);
  // With these two codes the values in use before the call return; after error_write the defaults
  // stay in memory, as they do on success.
  if (result.code() == error_exists || result.code() == error_access) printer_record = previous;
  return result;
}

}  // namespace kasse::config
