// FISKAL.SYS in the data directory: whether the shop runs the legal mode (Fiskalmodus), and the
// fiscal master data it needs. Without the file the mode is off and nothing of the suite changes.
//
// A text file of CP437 lines, each ended by CR LF, one value a line (a last line without a line
// end is read whole; lines after line 18 are ignored):
//    1      the legal mode: 1 on, 0 off
//    2      the shop's name as printed on a receipt (up to 40 characters)
//    3      its street and house number (up to 40)
//    4      its postcode: empty or five digits
//    5      its town (up to 34: "PLZ Ort" fits the receipt's 40 columns)
//    6      the Steuernummer (10 to 13 digits, "/" between them allowed) or the USt-IdNr.
//           ("DE" and 9 digits), or empty
//    7      the till's serial number (Kassen-Seriennummer): printable ASCII, up to 30
//    8..17  the DSFinV-K VAT key (UST_SCHLUESSEL, 1 to 8) of the register's VAT keys 0 to 9
//   18      exempt from the receipt duty (Belegausgabepflicht befreit): 1 yes, 0 no
// With the mode on, name, street, postcode, town, tax number and serial number must be given.
//
// A file that is there but does not read as above (a line missing, too long, with a control
// character or a value out of its shape) is refused with its line named; it is never taken as
// "off", whatever its first line says: a program that gets the refusal must not go on as if the
// legal mode were off (it may be on), but shows it and stops (BELVINAN's entry mends the file).
#pragma once

#include <cstdint>

#include "platform/status.h"

namespace kasse::fiscal {

inline constexpr const char* fiscal_settings_name = "FISKAL.SYS";

inline constexpr int shop_name_width = 40;
inline constexpr int street_width = 40;
inline constexpr int postcode_width = 5;
inline constexpr int town_width = 34;
inline constexpr int tax_number_width = 20;
inline constexpr int till_serial_width = 30;
inline constexpr int register_vat_key_count = 10;  // MWST.SYS's keys 0 to 9

// The file's lines (1-based), also the fields of BELVINAN's form in their order.
inline constexpr int line_mode = 1, line_shop_name = 2, line_street = 3, line_postcode = 4,
                     line_town = 5, line_tax_number = 6, line_till_serial = 7,
                     line_first_vat_key = 8, line_exempt = 18;
inline constexpr int fiscal_line_count = 18;

// DSFinV-K's VAT keys (UST_SCHLUESSEL).
enum class DsfinvkVatKey : std::uint8_t {
  general = 1,         // Regelsteuersatz, 19 %
  reduced = 2,         // ermäßigter Steuersatz, 7 %
  average_10_7 = 3,    // Durchschnittssatz § 24 (1) Nr. 3 UStG, 10,7 %
  average_5_5 = 4,     // Durchschnittssatz § 24 (1) Nr. 1 UStG, 5,5 %
  not_taxable = 5,     // nicht steuerbar
  tax_free = 6,        // umsatzsteuerfrei
  not_determined = 7,  // Umsatzsteuer nicht ermittelbar
  zero_rate = 8,       // § 12 (3) UStG, 0 %
};
inline constexpr int dsfinvk_vat_key_min = 1, dsfinvk_vat_key_max = 8;

struct FiscalSettings {
  bool legal_mode;
  char shop_name[shop_name_width + 1];
  char street[street_width + 1];
  char postcode[postcode_width + 1];
  char town[town_width + 1];
  char tax_number[tax_number_width + 1];
  char till_serial[till_serial_width + 1];
  DsfinvkVatKey vat_keys[register_vat_key_count];  // by the register's key 0 to 9
  bool receipt_exempt;
};

// What the settings are without the file: the mode off, no master data, the register's key 0
// (the rate 0) not taxable, key 1 the general and key 2 the reduced rate (as the shop's VAT
// table has them when it is made), keys 3 to 9 "nicht ermittelbar" until the shop sets them.
FiscalSettings default_fiscal_settings();

// The program's settings, as the last load took them or as the editor sets them for a save.
extern FiscalSettings fiscal_settings;

// What a tax number line holds.
enum class TaxNumberKind { none, steuernummer, ust_id, invalid };
TaxNumberKind tax_number_kind(const char* text);

// The settings checked as the load checks a file: ok, or a failure (code 12) whose text names
// the value; `line` (when given) is set to the line of the first value that is wrong.
[[nodiscard]] Status check_fiscal_settings(const FiscalSettings& settings, int* line = nullptr);

// Loads FISKAL.SYS of the data directory (PARAM.SYS loaded) into fiscal_settings: ok, also
// without the file (the defaults, mode off); 19 when it is there but cannot be opened; 12 when
// it cannot be read or is refused (the text names the file and the line). On a failure
// fiscal_settings holds the defaults.
[[nodiscard]] Status load_fiscal_settings();

// Writes fiscal_settings as FISKAL.SYS, replacing the file as a whole (a crash leaves the old
// file or the whole new one; a file that another program saved since this one loaded it is not
// overwritten): ok; 12 when the settings do not pass check_fiscal_settings (nothing written);
// the failures of a configuration save otherwise (19, 11, 22, 23).
[[nodiscard]] Status save_fiscal_settings();

// Whether the legal mode is on: fiscal_settings as the last load or save left them.
bool legal_mode_on();

}  // namespace kasse::fiscal
