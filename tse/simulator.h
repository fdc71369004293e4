// The simulator of a signing device, behind the same interface as a certified one: ECDSA on
// P-256 with SHA-256 (OpenSSL), the signed data TR-03151's transaction log message
// (tse/log_message.h). NOT a certified device: receipts signed by it print test_mode_mark.
//
// Its state directory (a DOS path, "C:/DATEN/TSE/") holds:
//   SCHLUESS.DER  the private key (DER, mode 0600), made at the first use
//   ZUSTAND.DAT   the counters and the open transactions (tse/simulator_state.h)
//   *.log         every signed log message, named as TR-03151 names them, for the export
//   STOERUNG.SYS  optional: a fault to show, its first line one of UNERREICHBAR (not
//                 reachable), ZEITUEBERSCHREITUNG (answers later than any caller waits),
//                 ZEIT-NICHT-GESETZT (time not set), ZERTIFIKAT-ABGELAUFEN (certificate
//                 expired); read at every call, so that it may be put and taken away at any time
//
// Every signing call first writes its new counters (and the opened transaction) and only then
// signs and keeps the log message; each write reaches the device before the call answers. A
// call cut off anywhere leaves at most a counter never given out, never one given twice.
// Programs that use one simulator at the same time take turns at it (a lock of the directory).
#pragma once

#include <memory>
#include <string>

#include "tse/device.h"

namespace kasse::tse {

class Simulator final : public Device {
 public:
  // The simulator of the state directory, made (directory, key and counters) when there is
  // none. A directory with counters but without its key, or with another key than its serial
  // number names, is refused: counters are never begun anew.
  [[nodiscard]] static Result<std::unique_ptr<Simulator>> open(const std::string& dos_directory);
  ~Simulator() override;
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  Result<Answer> start_transaction(const TransactionData& data, int timeout_ms) override;
  Result<Answer> update_transaction(std::int64_t transaction_number, const TransactionData& data,
                                    int timeout_ms) override;
  Result<Answer> finish_transaction(std::int64_t transaction_number, const TransactionData& data,
                                    int timeout_ms) override;
  Result<std::string> export_log(const ExportRange& range, const char* dos_directory,
                                 int timeout_ms) override;
  Status self_test(int timeout_ms) override;
  Result<DeviceStatus> status(int timeout_ms) override;
  bool certified() const override { return false; }

 private:
  struct Key;
  Simulator(std::string directory, std::unique_ptr<Key> key);
  Result<Answer> sign(Operation operation, std::int64_t number, const TransactionData& data,
                      int timeout_ms);

  std::string directory_;  // ends with "/"
  std::unique_ptr<Key> key_;
};

}  // namespace kasse::tse
