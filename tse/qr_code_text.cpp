/*
 * Writes the text of a receipt's QR code from the device's answer to a finish, and takes such a
 * text apart again into its fields. Times pass through the calendar functions and binary fields
 * through base64, each with a reader that refuses malformed input. Parsing tests the form of the
 * text only; whether the signature matches is not decided here. The hex functions at the end
 * convert bytes to digits and back.
 */
#include "tse/qr_code_text.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

#include "platform/cp437.h"
#include "tse/decimal_text.h"

namespace kasse::tse {

namespace {

// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last.
  y -= m <= 2;
  // Division truncates toward zero, so the 399 makes negative years round down and keeps yoe
  // within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The day of the year from 1 March as 0; the fraction with 153 yields the uneven month lengths,
  // as five months from March have 153 days.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and
  // doe 135080; 584388 + 135080 - 719468 gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of days_from_civil, by way of the same eras and years that begin in March.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365; without them the last days of a
  // year could fall into the next one.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp 0 is March and 10 is January; the next line adds the year back for January and February.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

Status refused(const char* what) {
  return Status::failure(error_refused, std::string("QR-Code: ") + what + " ungültig"_cp);
}

}  // namespace

std::string iso_utc_time(std::int64_t seconds) {
  // Rounds down for times before 1970 too: -1 gives day -1 and second 86399 of it, thus
  // 1969-12-31T23:59:59.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  std::int64_t of_day = seconds - days * 86400;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(days, year, month, day);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.000Z",
                static_cast<long long>(year), month, day, static_cast<int>(of_day / 3600),
                static_cast<int>(of_day / 60 % 60), static_cast<int>(of_day % 60));
  return text;
}

// The separators are tested at fixed places first, so the substrings below lie within the text.
// `seconds` is set only on success.
bool read_iso_utc_time(const std::string& text, std::int64_t& seconds) {
  // YYYY-MM-DDTHH:MM:SS.mmmZ
  if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
    return false;
  }
  std::int64_t y, mo, d, h, mi, s, ms;
  // read_decimal_count takes digits alone, so a sign or blank within a field is refused.
  if (!read_decimal_count(text.substr(0, 4), y) || !read_decimal_count(text.substr(5, 2), mo) ||
      !read_decimal_count(text.substr(8, 2), d) || !read_decimal_count(text.substr(11, 2), h) ||
      !read_decimal_count(text.substr(14, 2), mi) || !read_decimal_count(text.substr(17, 2), s) ||
      !read_decimal_count(text.substr(20, 3), ms)) {
    return false;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
  // The milliseconds had to be digits but do not enter the result.
  seconds = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
            h * 3600 + mi * 60 + s;
  return true;
}

std::string base64_encode(const std::string& bytes) {
  // Four characters for every three bytes begun, and one for the zero that EVP_EncodeBlock appends
  // and does not count: 64 bytes need 88 + 1.
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

bool base64_decode(const std::string& text, std::string& bytes) {
  // Padded base64 comes in groups of four; an empty text passes and gives no bytes.
  if (text.size() % 4 != 0) return false;
  std::vector<unsigned char> out(text.size() / 4 * 3 + 1);
  int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()));
  if (length < 0) return false;
  // EVP_DecodeBlock counts the padding's bytes as zeros.
  std::size_t padding = 0;
  // 88 characters ending in "==" decode to 66 bytes, of which the last 2 are dropped, leaving 64.
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  bytes.assign(reinterpret_cast<const char*>(out.data()),
               static_cast<std::size_t>(length) - padding);
  return true;
}

// The order of the fields is the one parse_qr_code_text expects; change both together. The last
// field has no ';' after it, as that would open a thirteenth.
std::string qr_code_text(const Answer& finish) {
  std::string text = "V0;";
  text += finish.data.client_id + ';';
  text += finish.data.process_type + ';';
  text += finish.data.process_data + ';';
  text += std::to_string(finish.transaction_number) + ';';
  text += std::to_string(finish.signature_counter) + ';';
  text += iso_utc_time(finish.start_time) + ';';
  text += iso_utc_time(finish.log_time) + ';';
  text += finish.signature_algorithm + ';';
  text += finish.time_format + ';';
  text += base64_encode(finish.signature) + ';';
  text += base64_encode(finish.public_key);
  return text;
}

Result<QrContent> parse_qr_code_text(const std::string& text) {
  // Starts with one empty field, so empty fields are kept and the count is one more than the
  // number of ';'.
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == ';') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  // This test must come before the fields are used by index.
  if (fields.size() != qr_field_count) {
    return Status::failure(error_refused, "QR-Code: nicht 12 Felder");
  }
  if (fields[0] != "V0") return refused("Version");
  QrContent content;
  content.client_id = fields[1];
  content.process_type = fields[2];
  content.process_data = fields[3];
  // From here each refusal names the first field that does not read.
  if (!read_decimal_count(fields[4], content.transaction_number))
    return refused("Transaktionsnummer");
  if (!read_decimal_count(fields[5], content.signature_counter))
    return refused("Signaturzähler"_cp);
  if (!read_iso_utc_time(fields[6], content.start_time)) return refused("Startzeit");
  if (!read_iso_utc_time(fields[7], content.end_time)) return refused("Endzeit");
  content.signature_algorithm = fields[8];
  content.time_format = fields[9];
  if (!base64_decode(fields[10], content.signature)) return refused("Signatur");
  if (!base64_decode(fields[11], content.public_key)) return refused("öffentlicher Schlüssel"_cp);
  return content;
}

std::string hex_digits(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // The unsigned type keeps the shift within 0 to 15 for bytes from 0x80 on; a signed char could
  // give a negative index.
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Takes digits of either case in pairs: "3F" gives 3 * 16 + 15 = 63. After a bad digit `bytes`
// holds the pairs read before it, so it counts only with a true result.
bool bytes_of_hex_digits(const std::string& hex, std::string& bytes) {
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t k = 0; k < hex.size(); k += 2) {
    int high = value(hex[k]), low = value(hex[k + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

}  // namespace kasse::tse
