/*
 * Connects typed input and files to the signing device and to the signature check, and returns
 * results as text ready for an 80-column screen. A range is parsed and checked before it can reach
 * the device, and the device is opened separately and passed in by the caller. Checking a receipt
 * needs no device at all, since it works from the QR text alone. Failures travel back as a Status,
 * except that a bad receipt signature is an ordinary answer with its own lines.
 */
#include "transfer/tse_audit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/path_settings.h"
#include "platform/cp437.h"
#include "platform/error_table.h"
#include "platform/files.h"
#include "tse/backend_setting.h"
#include "tse/qr_code_text.h"
#include "tse/signature_check.h"

namespace kasse::vonrumo {

using namespace platform;

namespace {

// The longest QR text a file may hold: the process data's 4000 bytes and the other fields.
constexpr long longest_qr_file = 8192;

Status range_refused(const char* what) {
  return Status::failure(tse::error_refused, std::string("Bereich: ") + what);
}

// An empty text is not a number, and neither is one with a sign, so both go on to the date reading
// and are refused there.
bool all_digits(const char* text) {
  if (!*text) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// "TT.MM.JJJJ" as the seconds UTC of that day's start; false for another text or no such day.
bool read_day(const char* text, std::int64_t& seconds) {
  // Tests only the length and the two dots; whether the rest are digits is left to the ISO reader
  // below.
  if (std::strlen(text) != 10 || text[2] != '.' || text[5] != '.') return false;
  const std::string t = text;
  // "05.03.2024" becomes "2024-03-05".
  const std::string iso = t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2);
  // A day the calendar does not have (31.02.) reads back as another one.
  return tse::read_iso_utc_time(iso + "T00:00:00.000Z", seconds) &&
         tse::iso_utc_time(seconds).compare(0, 10, iso) == 0;
}

// Text of nothing but blanks gives an empty string. The carriage return counts as a blank, which
// removes what is left of a DOS line end.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// The caller owns the opened device through the pointer; a failure to read the setting is passed
// on before any device is tried.
Result<std::unique_ptr<tse::Device>> open_shop_device() {
  Result<tse::BackendSetting> setting = tse::read_backend_setting(
      config::path_settings.data_directory);
  if (!setting.ok()) return setting.status();
  return tse::open_device(setting.value());
}

Result<tse::ExportRange> export_range_of(const char* first, const char* last) {
  tse::ExportRange range;
  // Both ends must be numbers to be taken as numbers. A number paired with a date falls into the
  // other branch and is refused there.
  if (all_digits(first) && all_digits(last)) {
    // Eighteen digits always fit into 64 bits, whose largest value has nineteen, so atoll cannot
    // overflow. Leading zeros count towards the length.
    if (std::strlen(first) > 18 || std::strlen(last) > 18) return range_refused("Nummer zu lang");
    range.first = std::atoll(first);
    range.last = std::atoll(last);
  } else {
    std::int64_t from = 0, to = 0;
    if (!read_day(first, from) || !read_day(last, to)) {
      return range_refused("Transaktionsnummern oder Daten TT.MM.JJJJ erwartet");
    }
    range.by_time = true;
    range.first = from;
    // read_day gives 00:00:00 of the last day, and 86399 seconds more is its 23:59:59. The same
    // date typed twice therefore covers that whole day.
    range.last = to + 86399;
  }
  // Equal ends are allowed and mean a single transaction.
  if (range.first > range.last) return range_refused("Anfang nach dem Ende");
  return range;
}

Result<std::string> export_device_log(tse::Device& device, const tse::ExportRange& range,
                                      const char* directory) {
  // Looked at first, so a missing directory is reported by name and the device is not kept busy
  // with an export that has nowhere to go.
  if (!dos_directory_exists(directory)) return file_error(error_missing, directory);
  return device.export_log(range, directory, tse_export_wait_ms);
}

Result<std::string> read_qr_text_file(const char* path) {
  DosFile file;
  if (!file.open(path, FileMode::read_binary)) {
    return file_error(file.not_found() ? error_missing : error_read, path);
  }
  std::string content(static_cast<std::size_t>(longest_qr_file), '\0');
  // Fewer bytes than asked for is the normal case, and the buffer is shrunk to them; only a
  // negative count is a failure. Anything past 8192 bytes is not read.
  long got = file.read_up_to_at(0, content.data(), content.size());
  if (got < 0) return file_error(error_read, path);
  content.resize(static_cast<std::size_t>(got));
  // Without a line feed, find gives npos and the whole content is taken as the line.
  return trimmed(content.substr(0, content.find('\n')));
}

// Parsing and verifying are separate steps on the same trimmed text: parsing supplies the lines to
// show, verifying alone decides valid.
ReceiptCheck check_receipt(const std::string& qr_text) {
  ReceiptCheck check;
  const std::string text = trimmed(qr_text);
  char line[160];
  Result<tse::QrContent> parsed = tse::parse_qr_code_text(text);
  if (parsed.ok()) {
    const tse::QrContent& qr = parsed.value();
    std::snprintf(line, sizeof line, "Transaktion: %lld   Signaturzähler: %lld"_cp,
                  static_cast<long long>(qr.transaction_number),
                  static_cast<long long>(qr.signature_counter));
    check.lines.push_back(line);
    check.lines.push_back("Beginn (UTC): " + tse::iso_utc_time(qr.start_time));
    check.lines.push_back("Ende (UTC):   " + tse::iso_utc_time(qr.end_time));
    check.lines.push_back(("Kasse: " + qr.client_id).substr(0, 80));
    check.lines.push_back(("Vorgang: " + qr.process_type + " " + qr.process_data).substr(0, 80));
    check.lines.push_back("TSE: " + tse::hex_digits(tse::serial_number_of(qr.public_key)));
  }
  // Runs even when parsing failed, so a text that cannot be read still ends in a verdict and a
  // reason.
  Status verdict = tse::verify_qr_code_text(text);
  check.valid = verdict.ok();
  check.lines.push_back(check.valid ? "Signatur gültig"_cp : "Signatur UNGÜLTIG"_cp);
  if (!check.valid) check.lines.push_back(("Grund: " + verdict.text()).substr(0, 80));
  return check;
}

Result<std::vector<std::string>> device_status_lines(tse::Device& device) {
  Result<tse::DeviceStatus> read = device.status(tse_wait_ms);
  if (!read.ok()) return read.status();
  const tse::DeviceStatus& status = read.value();
  std::vector<std::string> lines;
  lines.push_back("Seriennummer: " + tse::hex_digits(status.serial_number));
  char line[160];
  std::snprintf(line, sizeof line, "Letzte Transaktion: %lld   Signaturzähler: %lld"_cp,
                static_cast<long long>(status.transaction_number),
                static_cast<long long>(status.signature_counter));
  lines.push_back(line);
  std::string open;
  // Open transactions 12 and 15 give "12, 15"; none gives "keine". A long list is cut at 80
  // columns.
  for (std::int64_t number : status.open_transactions)
    open += (open.empty() ? "" : ", ") + std::to_string(number);
  lines.push_back(
      ("Offene Transaktionen: " + (open.empty() ? std::string("keine") : open)).substr(0, 80));
  lines.push_back(status.time_set ? "Zeit: gesetzt" : "Zeit: NICHT gesetzt");
  lines.push_back(status.certified ? std::string("Betrieb: zertifizierte TSE")
                                   : std::string("Betrieb: ") + tse::test_mode_mark);
  return lines;
}

}  // namespace kasse::vonrumo
