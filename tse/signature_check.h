// The independent check of a signed transaction: from what the till stored of the device's
// answer (or from the receipt's QR text) it builds the signed data anew, as TR-03151's
// transaction log message, and verifies the signature with the public key. Written apart from
// the simulator's encoder, so that a fault of the one is not hidden by the same fault in the other.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"
#include "tse/device.h"

namespace kasse::tse {

// What a receipt's record keeps of one signed call.
struct SignedRecord {
  Operation operation = Operation::finish;
  std::string client_id, process_type, process_data;
  std::int64_t transaction_number = 0, signature_counter = 0;
  std::int64_t log_time = 0;  // seconds UTC
  std::string serial_number;  // SHA-256 of the public key, 32 bytes
  std::string public_key;     // uncompressed P-256 point, 65 bytes
  std::string signature;      // plain r || s, 64 bytes
};

SignedRecord signed_record_of(const Answer& answer);

// The serial number of the device that holds this public key: its SHA-256 (empty when the digest
// cannot be made).
std::string serial_number_of(const std::string& public_key);

// Ok when the signature is the device's over the record; otherwise the reason (German, CP437).
[[nodiscard]] Status verify_signed_record(const SignedRecord& record);
// The same for a QR text (the finish of a transaction; the serial number is the public key's
// SHA-256).
[[nodiscard]] Status verify_qr_code_text(const std::string& text);

}  // namespace kasse::tse
