// The signing device (TSE) of the legal mode, as the till sees it: one interface, behind which
// stands a certified device or cloud service, or the simulator of this tree (tse/simulator.h).
// The device sets the transaction number, the times and the signature counter and signs each
// start, update and finish of a transaction; every call states how long the caller waits for
// it, and a back end that does not answer within that time fails with error_timeout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "toolkit/text.h"

namespace kasse::tse {

// What a receipt prints where a device's answer would stand when the simulator signed it.
inline constexpr char test_mode_mark[] = "TESTBETRIEB - keine zertifizierte TSE";

// The failures of a device (Status::code()); the texts are German, CP437.
inline constexpr int error_unreachable = 201;   // no connection to the device
inline constexpr int error_timeout = 202;       // no answer within the caller's time
inline constexpr int error_time_not_set = 203;  // the device's clock is not set
inline constexpr int error_certificate = 204;   // its certificate has expired
inline constexpr int error_not_open = 205;      // no such open transaction
inline constexpr int error_refused = 206;       // data the device does not take
inline constexpr int error_state = 207;         // its own files cannot be read or written
inline constexpr int error_signing = 208;       // signing failed in the device

enum class Operation { start, update, finish };
// TR-03151's names: "StartTransaction", "UpdateTransaction", "FinishTransaction".
const char* operation_name(Operation operation);

// What the till gives the device with each call.
struct TransactionData {
  std::string
      client_id;  // the till's serial number: 1 to 30 of toolkit::printable_string_character
  std::string process_type;  // "Kassenbeleg-V1", "SonstigerVorgang" (tse/process_data.h)
  std::string process_data;  // up to 4000 bytes
};

// The device's answer to one signed call, to be stored at once: it cannot be made again.
struct Answer {
  Operation operation = Operation::start;
  std::int64_t transaction_number = 0;
  std::int64_t start_time = 0;  // the transaction's start, seconds since 1970 UTC
  std::int64_t log_time = 0;    // this call's time (the end time for a finish), the same scale
  std::int64_t signature_counter = 0;
  std::string signature;            // plain r || s, 64 bytes for P-256
  std::string serial_number;        // SHA-256 of the public key, 32 bytes
  std::string signature_algorithm;  // "ecdsa-plain-SHA256"
  std::string public_key;           // the uncompressed point, 65 bytes
  std::string time_format;          // "unixTime"
  TransactionData data;             // what was signed
};

// A range of the log to export: transaction numbers, or log times (seconds UTC), both ends in.
struct ExportRange {
  bool by_time = false;
  std::int64_t first = 0, last = 0;
};

struct DeviceStatus {
  std::string serial_number;
  std::string public_key;
  std::int64_t transaction_number = 0;  // the last one given
  std::int64_t signature_counter = 0;   // the last one given
  std::vector<std::int64_t> open_transactions;
  bool time_set = true;
  bool certified = false;  // false: the simulator (receipts print test_mode_mark)
};

class Device {
 public:
  virtual ~Device() = default;

  [[nodiscard]] virtual Result<Answer> start_transaction(const TransactionData& data,
                                                         int timeout_ms) = 0;
  [[nodiscard]] virtual Result<Answer> update_transaction(std::int64_t transaction_number,
                                                          const TransactionData& data,
                                                          int timeout_ms) = 0;
  // The final process data; the transaction is closed after it.
  [[nodiscard]] virtual Result<Answer> finish_transaction(std::int64_t transaction_number,
                                                          const TransactionData& data,
                                                          int timeout_ms) = 0;
  // The log of the range as TR-03151's TAR, written as a new file into the DOS directory
  // `dos_directory`; its DOS path.
  [[nodiscard]] virtual Result<std::string> export_log(const ExportRange& range,
                                                       const char* dos_directory,
                                                       int timeout_ms) = 0;
  [[nodiscard]] virtual Status self_test(int timeout_ms) = 0;
  [[nodiscard]] virtual Result<DeviceStatus> status(int timeout_ms) = 0;
  // Whether the device is a certified one; false: its receipts print test_mode_mark.
  virtual bool certified() const = 0;
};

}  // namespace kasse::tse
