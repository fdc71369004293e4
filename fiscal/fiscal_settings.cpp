/*
 * Keeps the shop's fiscal settings in one global struct and moves them between it and a text file
 * with one value a line. A load resets the global to the defaults, parses the file into a local
 * copy, checks that copy and only then assigns it to the global. A save runs the same check on the
 * global before the file is replaced. The mode query just reads the global, so it reflects the
 * file only after a successful load.
 */
#include "fiscal/fiscal_settings.h"

#include <cstdio>
#include <cstring>

#include "config/config_files.h"
#include "config/path_settings.h"
#include "config/setting_line.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "toolkit/messages.h"
#include "toolkit/text.h"

namespace kasse::fiscal {

using namespace platform;
using namespace toolkit;
using namespace config;

FiscalSettings fiscal_settings = default_fiscal_settings();

namespace {

// The widest line of the file; a longer one is refused as it stands.
inline constexpr int line_width = shop_name_width;

void fiscal_settings_path(char* path, std::size_t size) {
  make_data_path(path, size, fiscal_settings_name);
}

// The names of the text lines, as the form labels them.
const char* const line_names[line_till_serial + 1] = {"",
                                                      "",
                                                      "Name des Geschäfts"_cp,
                                                      "Straße und Hausnummer"_cp,
                                                      "Postleitzahl",
                                                      "Ort",
                                                      "Steuernummer oder USt-IdNr.",
                                                      "Kassen-Seriennummer"};

// "C:/DATEN/FISKAL.SYS, Zeile 6: " and the reason, cut to the message box.
Status line_failure(int line, const char* reason) {
  char path[data_path_size];
  fiscal_settings_path(path, sizeof path);
  char number[16];
  std::snprintf(number, sizeof number, ", Zeile %d: ", line);
  char text[message_buffer_size];
  compose_texts(text, sizeof text, path, number, reason);
  return Status::failure(error_read, text, path);
}

// A text shorter than count fails in the loop, as its terminator is below '0', so nothing behind
// it is read; a longer one fails the last test. With count 5, "1234" stops at index 4.
bool is_digits(const char* text, int count) {
  for (int i = 0; i < count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return text[count] == '\0';
}

// Text as a receipt prints it: no control character (a tab included).
bool printable(const char* text) {
  for (const char* p = text; *p; ++p) {
    // Where char is signed, the CP437 letters from 128 up would be negative and count as control
    // characters: 'ä' is 132, not -124.
    unsigned char ch = static_cast<unsigned char>(*p);
    if (ch < 32 || ch == 127) return false;
  }
  return true;
}

// A flag line: "0" or "1".
bool read_flag(const char* text, bool& flag) {
  if (std::strcmp(text, "0") != 0 && std::strcmp(text, "1") != 0) return false;
  flag = text[0] == '1';
  return true;
}

// The second character is looked at only once the first is a digit in range, so an empty text is
// not read past its end; "10" fails there. On failure key keeps its value.
bool read_vat_key(const char* text, DsfinvkVatKey& key) {
  if (text[0] < '0' + dsfinvk_vat_key_min || text[0] > '0' + dsfinvk_vat_key_max || text[1] != 0)
    return false;
  key = static_cast<DsfinvkVatKey>(text[0] - '0');
  return true;
}

bool write_flag(DosFile& file, bool flag) { return write_setting_number(file, flag ? 1 : 0); }

bool write_fiscal_settings(DosFile& file) {
  const FiscalSettings& s = fiscal_settings;
  // The order must match the line numbers load_fiscal_settings reads by: mode, six texts, ten
  // keys, exemption. The first failed write ends the chain.
  bool ok = write_flag(file, s.legal_mode) &&
            write_setting_line(file, s.shop_name, shop_name_width) &&
            write_setting_line(file, s.street, street_width) &&
            write_setting_line(file, s.postcode, postcode_width) &&
            write_setting_line(file, s.town, town_width) &&
            write_setting_line(file, s.tax_number, tax_number_width) &&
            write_setting_line(file, s.till_serial, till_serial_width);
  for (int k = 0; ok && k < register_vat_key_count; ++k)
    ok = write_setting_number(file, static_cast<int>(s.vat_keys[k]));
  return ok && write_flag(file, s.receipt_exempt);
}

}  // namespace

FiscalSettings default_fiscal_settings() {
  FiscalSettings settings{};
  settings.legal_mode = false;
  settings.receipt_exempt = false;
  for (DsfinvkVatKey& key : settings.vat_keys) key = DsfinvkVatKey::not_determined;
  settings.vat_keys[0] = DsfinvkVatKey::not_taxable;
  settings.vat_keys[1] = DsfinvkVatKey::general;
  settings.vat_keys[2] = DsfinvkVatKey::reduced;
  return settings;
}

TaxNumberKind tax_number_kind(const char* text) {
  if (text[0] == '\0') return TaxNumberKind::none;
  if (text[0] == 'D' && text[1] == 'E')
    return is_digits(text + 2, 9) ? TaxNumberKind::ust_id : TaxNumberKind::invalid;
  // Digits in groups parted by single slashes: "21/815/08150", "2181508150".
  int digits = 0;
  // Starting as if a slash stood before the text makes a leading slash fail like a doubled one,
  // and after the loop a trailing slash is caught too. "21/815/08150" passes with 2 + 3 + 5 = 10
  // digits.
  char before = '/';
  for (const char* p = text; *p; before = *p++) {
    if (*p >= '0' && *p <= '9') {
      ++digits;
    } else if (*p != '/' || before == '/') {
      return TaxNumberKind::invalid;
    }
  }
  if (before == '/' || digits < 10 || digits > 13) return TaxNumberKind::invalid;
  return TaxNumberKind::steuernummer;
}

Status check_fiscal_settings(const FiscalSettings& s, int* line) {
  auto failure = [line](int at, const char* a, const char* b = nullptr) {
    if (line) *line = at;
    char text[message_buffer_size];
    compose_texts(text, sizeof text, a, b, nullptr);
    return Status::failure(error_read, text);
  };
  struct TextValue {
    int line;
    const char* value;
  };
  const TextValue texts[] = {{line_shop_name, s.shop_name},   {line_street, s.street},
                             {line_postcode, s.postcode},     {line_town, s.town},
                             {line_tax_number, s.tax_number}, {line_till_serial, s.till_serial}};
  for (TextValue v : texts)
    if (!printable(v.value))
      return failure(v.line, line_names[v.line], " enthält Steuerzeichen"_cp);
  // An empty postcode or tax number passes these shape tests; only the legal mode pass at the end
  // demands them.
  if (s.postcode[0] && !is_digits(s.postcode, postcode_width))
    return failure(line_postcode, "Postleitzahl ist nicht fünfstellig"_cp);
  if (tax_number_kind(s.tax_number) == TaxNumberKind::invalid)
    return failure(line_tax_number, "Steuernummer oder USt-IdNr. ist ungültig"_cp);
  // The serial is the signing device's client id.
  for (const char* p = s.till_serial; *p; ++p)
    if (!toolkit::printable_string_character(*p))
      return failure(line_till_serial, "Kassen-Seriennummer mit unzulässigem Zeichen"_cp);
  for (int k = 0; k < register_vat_key_count; ++k) {
    int key = static_cast<int>(s.vat_keys[k]);
    if (key < dsfinvk_vat_key_min || key > dsfinvk_vat_key_max)
      return failure(line_first_vat_key + k, "DSFinV-K-Schlüssel ist nicht 1 bis 8"_cp);
  }
  if (s.legal_mode)
    for (TextValue v : texts)
      if (v.value[0] == '\0') return failure(v.line, "Im Fiskalmodus fehlt: ", line_names[v.line]);
  if (line) *line = 0;
  return Status();
}

Status load_fiscal_settings() {
  // Any early return below thus leaves the defaults, not the values of an earlier load.
  fiscal_settings = default_fiscal_settings();
  char path[data_path_size];
  fiscal_settings_path(path, sizeof path);
  DosFile file;
  if (!file.open(path, FileMode::read_text)) {
    if (file.not_found()) return Status();
    return file_error(error_access, path);
  }
  remember_loaded_file(path, file);

  FiscalSettings loaded = default_fiscal_settings();
  char* const texts[] = {loaded.shop_name, loaded.street,     loaded.postcode,
                         loaded.town,      loaded.tax_number, loaded.till_serial};
  const int widths[] = {shop_name_width, street_width,     postcode_width,
                        town_width,      tax_number_width, till_serial_width};
  SettingReader reader{&file};
  for (int line = 1; line <= fiscal_line_count; ++line) {
    char value[line_width + 1];
    // Taken before the read, which can itself reach the end: a last line without a line end still
    // counts, while an empty one at the end counts as missing.
    bool missing = reader.at_end;
    read_setting_line(reader, value, line_width);
    if (file.error()) return file_error(error_read, path);
    if (missing || (reader.at_end && value[0] == '\0')) return line_failure(line, "fehlt");
    if (reader.not_text) return line_failure(line, "enthält Steuerzeichen"_cp);
    int text_index = line - line_shop_name;
    bool too_long = reader.cut;
    bool taken = true;
    if (line == line_mode) {
      taken = read_flag(value, loaded.legal_mode);
    } else if (line == line_exempt) {
      taken = read_flag(value, loaded.receipt_exempt);
    } else if (line >= line_first_vat_key) {
      taken = read_vat_key(value, loaded.vat_keys[line - line_first_vat_key]);
    } else {
      // The buffer is as wide as the widest line, 40, so narrower fields are measured here: a town
      // of 35 characters is refused, not shortened by copy_cut.
      too_long = too_long || static_cast<int>(std::strlen(value)) > widths[text_index];
      if (!too_long) copy_cut(texts[text_index], value, widths[text_index]);
    }
    if (too_long) return line_failure(line, "ist zu lang");
    if (!taken) {
      return line_failure(line, line >= line_first_vat_key && line != line_exempt
                                    ? "DSFinV-K-Schlüssel ist nicht 1 bis 8"_cp
                                    : "ist nicht 0 oder 1");
    }
  }
  static_cast<void>(file.close());  // read whole: nothing is lost at its close
  int wrong_line = 0;
  // Catches what the loop does not test: the shapes of postcode, tax number and serial, and values
  // the legal mode requires. The line it sets lets the message name the place in the file.
  if (Status checked = check_fiscal_settings(loaded, &wrong_line); !checked.ok())
    return line_failure(wrong_line, checked.text().c_str());
  fiscal_settings = loaded;
  return Status();
}

Status save_fiscal_settings() {
  if (Status checked = check_fiscal_settings(fiscal_settings); !checked.ok()) return checked;
  char path[data_path_size];
  fiscal_settings_path(path, sizeof path);
  // write_fiscal_settings is handed only the file and reads the global itself, so it writes the
  // settings checked above.
  return replace_config_file(path, true, error_access, write_fiscal_settings);
}

// Also false before any load and after a failed one, so a caller must heed the load's Status
// before relying on it.
bool legal_mode_on() { return fiscal_settings.legal_mode; }

}  // namespace kasse::fiscal
