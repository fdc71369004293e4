// The content of the receipt's QR code as the DSFinV-K defines it, from a finished
// transaction's answer: 12 fields joined by ";",
//   V0;<client id>;<process type>;<process data>;<transaction number>;<signature counter>;
//   <start time>;<end time>;<signature algorithm>;<time format>;<signature>;<public key>
// the times ISO 8601 in UTC with milliseconds ("2027-01-02T09:15:00.000Z"), signature and public
// key in base64.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"
#include "tse/device.h"

namespace kasse::tse {

inline constexpr int qr_field_count = 12;

std::string qr_code_text(const Answer& finish);

// What a QR text holds; the parser of the independent check.
struct QrContent {
  std::string client_id, process_type, process_data;
  std::int64_t transaction_number = 0, signature_counter = 0;
  std::int64_t start_time = 0, end_time = 0;  // seconds UTC
  std::string signature_algorithm, time_format;
  std::string signature, public_key;  // decoded bytes
};
[[nodiscard]] Result<QrContent> parse_qr_code_text(const std::string& text);

// Seconds since 1970 UTC as "YYYY-MM-DDTHH:MM:SS.000Z", and back (false for another text).
std::string iso_utc_time(std::int64_t seconds);
[[nodiscard]] bool read_iso_utc_time(const std::string& text, std::int64_t& seconds);

std::string base64_encode(const std::string& bytes);
[[nodiscard]] bool base64_decode(const std::string& text, std::string& bytes);
// Bytes as lower-case hex digits, as a serial number is shown.
std::string hex_digits(const std::string& bytes);
// Back: the bytes of hex digits in either case (false for another text).
[[nodiscard]] bool bytes_of_hex_digits(const std::string& hex, std::string& bytes);

}  // namespace kasse::tse
