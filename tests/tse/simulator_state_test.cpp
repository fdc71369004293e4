// The simulator's state file ZUSTAND.DAT: what it writes reads back, and nothing less than a
// whole state is taken.
#include "tse/simulator_state.h"

#include <gtest/gtest.h>

#include <string>

using namespace kasse::tse;

namespace {

// Checks the text form of the simulator's state: a version line, the serial number, the two
// counters, one OFFEN line for each open transaction, and ENDE. The sample is encoded, compared
// with the exact text and decoded again. Then shortened and damaged texts must be refused, because
// counters read from half a file could be given out a second time.
SimulatorState sample() {
  SimulatorState state;
  state.serial_hex = std::string(64, 'a');
  state.transaction_number = 12;
  state.signature_counter = 40;
  state.open = {{11, 1798880100, "KASSE-01"}, {12, 1798880165, "KASSE-02"}};
  return state;
}

TEST(SimulatorState, WrittenAndReadBack) {
  const std::string text = encode_simulator_state(sample());
  EXPECT_EQ(text, "KASSE-TSE-SIMULATOR 1\nSERIE " + std::string(64, 'a') +
                      "\nTRANSAKTION 12\nSIGNATUR 40\nOFFEN 11 1798880100 KASSE-01\n"
                      "OFFEN 12 1798880165 KASSE-02\nENDE\n");
  SimulatorState back;
  ASSERT_TRUE(decode_simulator_state(text, back));
  EXPECT_EQ(back.serial_hex, sample().serial_hex);
  EXPECT_EQ(back.transaction_number, 12);
  EXPECT_EQ(back.signature_counter, 40);
  ASSERT_EQ(back.open.size(), 2u);
  EXPECT_EQ(back.open[1].number, 12);
  EXPECT_EQ(back.open[1].start_time, 1798880165);
  EXPECT_EQ(back.open[1].client_id, "KASSE-02");
  // Before the key is made: no serial number.
  SimulatorState fresh;
  // back still holds the sample's serial number and two open transactions, so decoding has to
  // replace them, not add to them. An empty serial number is written as '-'.
  ASSERT_TRUE(decode_simulator_state(encode_simulator_state(fresh), back));
  EXPECT_EQ(back.serial_hex, "");
  EXPECT_TRUE(back.open.empty());
}

TEST(SimulatorState, OnlyAWholeStateIsTaken) {
  const std::string text = encode_simulator_state(sample());
  SimulatorState back;
  // Runs through each proper prefix, up to the one that lacks just the newline after ENDE.
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_FALSE(decode_simulator_state(text.substr(0, length), back)) << length;
  }
  // Each text has one fault: another version, a serial number of three digits, a negative counter,
  // a letter after a number, an OFFEN line without its client. In the last, offset 40 is the final
  // N of TRANSAKTION, which becomes a zero byte.
  const std::string damaged[] = {
      "KASSE-TSE-SIMULATOR 2\nSERIE -\nTRANSAKTION 0\nSIGNATUR 0\nENDE\n",
      "KASSE-TSE-SIMULATOR 1\nSERIE abc\nTRANSAKTION 0\nSIGNATUR 0\nENDE\n",
      "KASSE-TSE-SIMULATOR 1\nSERIE -\nTRANSAKTION -1\nSIGNATUR 0\nENDE\n",
      "KASSE-TSE-SIMULATOR 1\nSERIE -\nTRANSAKTION 0\nSIGNATUR 0x\nENDE\n",
      "KASSE-TSE-SIMULATOR 1\nSERIE -\nTRANSAKTION 0\nSIGNATUR 0\nOFFEN 1 2\nENDE\n",
      std::string("KASSE-TSE-SIMULATOR 1\nSERIE -\nTRANSAKTION 0\nSIGNATUR 0\nENDE\n")
          .replace(40, 1, 1, '\0'),
  };
  for (const std::string& text_of_case : damaged) {
    EXPECT_FALSE(decode_simulator_state(text_of_case, back)) << text_of_case;
  }
}

}  // namespace
