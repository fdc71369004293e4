// Internal to tse/.
// The simulator's counters and open transactions as its state file ZUSTAND.DAT holds them, a
// text of lines:
//   KASSE-TSE-SIMULATOR 1
//   SERIE <serial number, 64 hex digits, or "-" before the key is made>
//   TRANSAKTION <the last transaction number given>
//   SIGNATUR <the last signature counter given>
//   OFFEN <number> <start, seconds UTC> <client id>     (one line per open transaction)
//   ENDE
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kasse::tse {

struct OpenTransaction {
  std::int64_t number = 0;
  std::int64_t start_time = 0;
  std::string client_id;
};

struct SimulatorState {
  std::string serial_hex;
  std::int64_t transaction_number = 0;
  std::int64_t signature_counter = 0;
  std::vector<OpenTransaction> open;
};

std::string encode_simulator_state(const SimulatorState& state);
// False for a text that is not a whole state.
[[nodiscard]] bool decode_simulator_state(const std::string& text, SimulatorState& state);

}  // namespace kasse::tse
