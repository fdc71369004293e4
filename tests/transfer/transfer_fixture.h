// A shop for the transfer: its data directory with day files written byte for byte, the VAT
// rates of 14 % (key 1) and 7 % (key 2), and the journal either SQLite in the data directory or
// a fresh database of the PostgreSQL server that the test scripts started (KASSE_PG_CONNINFO names
// it; without it the PostgreSQL cases are skipped).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/journal.h"
#include "platform/cp437.h"
#include "tests/config/config_fixture.h"
#include "tests/daybook/day_file_fixture.h"

using kasse::operator""_cp;

enum class JournalKind { sqlite, postgres };

// The code of a transfer that worked (Status::code() when ok).
inline constexpr int transfer_ok = 0;

std::string journal_kind_name(const ::testing::TestParamInfo<JournalKind>& info);

// The server's connection text from the environment, or empty.
std::string postgres_test_server();
// A new empty database on that server (dropped first when it is there); its connection text.
std::string fresh_postgres_database(const std::string& name);

class TransferTest : public ConfigTest, public ::testing::WithParamInterface<JournalKind> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the journal of the settings (the test's SQLite file or its PostgreSQL database).
  void open(kasse::journal::Journal& journal);
  // Receipts and positions of the journal for the business date 05.03.91, all shops.
  kasse::journal::JournalTotals day_totals(kasse::journal::Journal& journal);
  void write_day(const std::string& bytes, const char* name = "T_050391.DAT");
  // "Kette ..." of the shop's chain as the journal holds it now.
  std::string head_line(kasse::journal::Journal& journal, std::int32_t shop = 0);
  std::string read_day(const char* name = "T_050391.DAT");
  std::string connection;  // empty for SQLite
};

inline const FixturePosition scent = {"4711", "Kölnisch Wasser"_cp, 1295, 1, 1295, 0, '1'};
inline const FixturePosition bread = {"1002", "Brötchen"_cp, 35, 3, 105, 0, '2'};
inline const FixturePosition cereal = {"3003", "Müsli"_cp, 379, 1, 379, -19, '2'};

// A receipt of shop 0 in T_050391.DAT at `slot` with the one position `position` (its total the
// receipt's sum), as the journal takes it.
kasse::journal::JournalReceipt one_position_receipt(
    std::int32_t slot, std::int32_t number, const kasse::journal::JournalPosition& position);

inline FixturePosition marked(FixturePosition p, int marker = 1) {
  p.booked_marker = marker;
  return p;
}
