// Internal to tse/.
// The simulator's side of TR-03151's transaction log message: the signed data, a sequence of
// DER objects not wrapped in a SEQUENCE, and the log file that the export holds, the same
// objects and the signature in one SEQUENCE.
//
//   version                INTEGER 2                                   02 01 02
//   certifiedDataType      OBJECT IDENTIFIER 0.4.0.127.0.7.3.7.1.1     06 09 ...
//   operationType      [0] IMPLICIT PrintableString                    80
//   clientId           [1] IMPLICIT PrintableString                    81
//   processData        [2] IMPLICIT OCTET STRING                       82
//   processType        [3] IMPLICIT PrintableString                    83
//   transactionNumber  [5] IMPLICIT INTEGER                            85
//   serialNumber           OCTET STRING (SHA-256 of the public key)    04 20
//   signatureAlgorithm     SEQUENCE { OBJECT IDENTIFIER 0.4.0.127.0.7.1.1.4.1.3 }   30 0C 06 0A
//   signatureCounter       INTEGER                                     02
//   logTime                INTEGER (unixTime, seconds UTC)             02
//   signatureValue         OCTET STRING (the log file only)            04 40
#pragma once

#include <cstdint>
#include <string>

#include "tse/device.h"

namespace kasse::tse {

struct LogFields {
  Operation operation = Operation::start;
  TransactionData data;
  std::int64_t transaction_number = 0;
  std::string serial_number;
  std::int64_t signature_counter = 0;
  std::int64_t log_time = 0;
};

std::string signed_log_data(const LogFields& fields);
std::string log_file_content(const LogFields& fields, const std::string& signature);
// TR-03151's name of the log file:
// "Unixt_<log time>_Sig-<counter>_Log-Tra_No-<number>_<Start|Update|Finish>_Client-<id>.log".
std::string log_file_name(const LogFields& fields);
// The log time and transaction number that a log file's name gives; false for another name.
[[nodiscard]] bool read_log_file_name(const std::string& name, std::int64_t& log_time,
                                      std::int64_t& transaction_number);

}  // namespace kasse::tse
