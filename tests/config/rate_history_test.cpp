// MWST.HIS, the history of the VAT rates and the quantity decimals: what a save of MWST.SYS
// records, and which values a moment of the past gets from it.
#include "config/rate_history.h"
#include "config/rate_records.h"

#include <cstdio>
#include <string>

#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "platform/clock.h"
#include "tests/config/config_fixture.h"
#include "tests/support/intercepts.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::testing;
using kasse::Status;

namespace {

using RateHistoryFile = ConfigTest;

// Values as the file writes them: the decimals in 2 columns, then key 0 to 9 in 6 each.
std::string values(int decimals, int key1, int key2) {
  char text[80];
  std::snprintf(text, sizeof text, "%2d%6d%6d%6d%6d%6d%6d%6d%6d%6d%6d", decimals, 0, key1, key2, 0,
                0, 0, 0, 0, 0, 0);
  return text;
}
std::string change_line(const char* moment, const std::string& before, const std::string& after) {
  return std::string(moment) + " " + before + " " + after + "\r\n";
}

std::string vat_file(int key1, int key2) {
  return le16(0) + le16(static_cast<std::int16_t>(key1)) + le16(static_cast<std::int16_t>(key2)) +
         std::string(14, '\0');
}

}  // namespace

// The change goes into MWST.HIS with its moment and the values before it (the decimals of
// BELVIN.SYS beside the rates); a save without a change adds nothing; a damaged history stops
// the save before MWST.SYS is touched.
TEST_F(RateHistoryFile, ASaveOfChangedRatesRecordsTheOldOnesFirst) {
  write_host_file(data("BELVIN.SYS"), crlf_lines({"EUR", "2", "36"}));
  write_host_file(data("MWST.SYS"), vat_file(1400, 700));
  ASSERT_EQ(load_vat_table(), 0);
  {
    ScopedFixedClock clock({1991, 3, 5, 2}, {10, 15, 30, 0});
    vat_table.rates[1] = 1600;
    ASSERT_EQ(save_vat_table(), 0);
    ASSERT_EQ(save_vat_table(), 0);
  }
  std::string history = change_line("1991-03-05 10:15:30", values(2, 1400, 700),
                                    values(2, 1600, 700));
  EXPECT_EQ(read_host_file(data("MWST.HIS")), history);
  EXPECT_EQ(read_host_file(data("MWST.SYS")), vat_file(1600, 700));

  write_host_file(data("MWST.HIS"), history.substr(0, 100));
  vat_table.rates[2] = 1900;
  Status status = save_vat_table();
  EXPECT_EQ(status, 12);
  EXPECT_EQ(status.text(), "Fehler beim Lesen von C:/DATEN/MWST.HIS");
  EXPECT_EQ(read_host_file(data("MWST.SYS")), vat_file(1600, 700));
}

// BELVIN.SYS or MWST.SYS made anew after it was lost: the created values hold from then on.
TEST_F(RateHistoryFile, FilesMadeAnewRecordTheirValuesWhenAHistoryIsThere) {
  // Without a history nothing is recorded: the values have not changed as far as it knows.
  ASSERT_EQ(create_vat_table(), 0);
  ASSERT_EQ(create_shop_settings(2), 0);
  EXPECT_FALSE(host_file_exists(data("MWST.HIS")));
  std::string first = change_line("1991-03-01 08:00:00", values(1, 1400, 700),
                                  values(1, 1600, 500));
  write_host_file(data("MWST.HIS"), first);
  ::unlink(data("MWST.SYS").c_str());
  ::unlink(data("BELVIN.SYS").c_str());
  ScopedFixedClock clock({1991, 3, 5, 2}, {9, 0, 0, 0});
  ASSERT_EQ(create_vat_table(), 0);
  ASSERT_EQ(create_shop_settings(2), 0);
  EXPECT_EQ(read_host_file(data("MWST.HIS")),
            first + change_line("1991-03-05 09:00:00", values(1, 1600, 500), values(1, 1400, 700)) +
                change_line("1991-03-05 09:00:00", values(1, 1400, 700), values(2, 1400, 700)));
}

// The values that a minute of the past gets. Changes at 10:00:30 (key 1 from 14 to 16 %, two
// quantity decimals from one) and at 12:00:00 (key 2 from 7 to 5 %) of 05.03.1991; a receipt of
// 12:00 was booked after the second, one of 10:00 before or after the first.
TEST_F(RateHistoryFile, AMinuteGetsTheValuesInForceAndDoubtIsNamed) {
  const std::string ten = change_line("1991-03-05 10:00:30", values(1, 1400, 700),
                                      values(2, 1600, 700));
  const std::string noon = change_line("1991-03-05 12:00:00", values(2, 1600, 700),
                                       values(2, 1600, 500));
  struct Case {
    const char* what;
    std::string file;
    int current_key2;  // MWST.SYS now: key 1 16 %, key 2 this; two quantity decimals
    int hour, minute;
    unsigned keys;
    int key1, key2, decimals;
    bool certain;
  };
  const Case cases[] = {
      {"before the first change", ten + noon, 500, 9, 59, 6, 1400, 700, 1, true},
      {"between", ten + noon, 500, 10, 1, 6, 1600, 700, 2, true},
      {"after the last", ten + noon, 500, 12, 1, 6, 1600, 500, 2, true},
      {"in the minute of a change", ten + noon, 500, 10, 0, 6, 1400, 700, 1, false},
      // Key 2 keeps its rate over 10:00, but the decimals change.
      {"its minute, key 2 only", ten + noon, 500, 10, 0, 4, 1400, 700, 1, false},
      {"the minute of a change of key 2, key 1 only", ten, 700, 12, 0, 2, 1600, 700, 2, true},
      // The save of 12:00 did not reach MWST.SYS: nothing changed then.
      {"a save that did not get through", ten + noon, 700, 13, 0, 6, 1600, 700, 2, true},
      // MWST.SYS changed by other means after 12:00: when is not known.
      {"a change by other means", ten + noon, 900, 13, 0, 4, 1600, 500, 2, false},
      {"a change by other means, other key", ten + noon, 900, 13, 0, 2, 1600, 500, 2, true},
      // The clock was set back two hours before the second save.
      {"the clock set back",
       ten + change_line("1991-03-05 08:00:00", values(2, 1600, 700), values(2, 1600, 500)), 500, 9,
       0, 4, 1400, 700, 1, false},
      {"no history", "", 500, 9, 0, 6, 1600, 500, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file.empty())
      ::unlink(data("MWST.HIS").c_str());
    else
      write_host_file(data("MWST.HIS"), c.file);
    RateHistory history;
    int bad_line = -1;
    ASSERT_EQ(load_rate_history(history, bad_line), 0);
    EXPECT_EQ(bad_line, 0);
    RateState current{2, VatTable{{0, 1600, static_cast<std::int16_t>(c.current_key2)}}};
    std::int64_t from = rate_moment(1991, 3, 5, c.hour, c.minute, 0);
    bool certain = !c.certain;
    RateState state = rates_in_force(history, current, from, from + 60, c.keys, certain);
    EXPECT_EQ(state.rates.rates[1], c.key1);
    EXPECT_EQ(state.rates.rates[2], c.key2);
    EXPECT_EQ(state.decimals, c.decimals);
    EXPECT_EQ(certain, c.certain);
  }
}

// A line that is not one of the file makes the whole history unusable, with its number.
TEST_F(RateHistoryFile, ADamagedLineIsNamed) {
  const std::string good = change_line("1991-03-05 10:00:00", values(1, 1400, 700),
                                       values(2, 1600, 700));
  std::string wrong_digit = good;
  wrong_digit[30] = 'x';
  std::string bad_date = good;
  bad_date.replace(5, 2, "13");
  const struct {
    std::string file;
    int line;
  } cases[] = {
      {good + good.substr(0, good.size() - 2), 2},  // no line end
      {good + good.substr(1), 2},                   // a character short
      {wrong_digit, 1},
      {good + bad_date, 2},
      {good + std::string(1, '\0') + good.substr(1), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    write_host_file(data("MWST.HIS"), c.file);
    RateHistory history;
    int bad_line = 0;
    EXPECT_EQ(load_rate_history(history, bad_line), 12);
    EXPECT_EQ(bad_line, c.line);
    EXPECT_TRUE(history.changes.empty());
  }
}
