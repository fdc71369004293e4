// The stock counts (Inventur) in the journal database, beside the stock movements: a count's head
// with its snapshot (the shop's last movement number at its start), every counted quantity as a
// row of its own (several rows of one article add up), and at the booking, in the one transaction
// that appends the count's difference movements, the figures it was booked with and the mark that
// closes it. Every table is append only: a count is closed by the row that says so, and its kept
// figures are never changed. A count is booked at most once (the mark's key is the count's).
#pragma once

#include <cstdint>
#include <functional>

#include "journal/journal.h"
#include "journal/stock_movements.h"
#include "platform/status.h"

namespace kasse::journal {

inline constexpr int count_day_size = 11;      // "YYYY-MM-DD" and the terminator
inline constexpr int count_counter_size = 31;  // 30 characters and the terminator

// What a count covers.
enum class CountArea : std::int16_t { all = 0, goods_group = 1, supplier = 2 };

struct StockCount {
  std::int32_t shop;
  std::int32_t number;               // given by count_begin: 1, 2, 3, ... per shop
  char stichtag[count_day_size];     // the day the count is dated
  std::int16_t area;                 // CountArea
  std::int32_t area_key;             // the goods group's or the supplier's number; 0 for all
  char counter[count_counter_size];  // who leads the count
  char begun_at[journal_stamp_size];
  std::int64_t snapshot;  // given by count_begin: the last movement's number at the start
  // Read back: whether it is booked, and when.
  bool closed;
  char closed_at[journal_stamp_size];
};

// One counted quantity.
struct StockCountEntry {
  std::int32_t shop;
  std::int32_t count_number;
  std::int32_t entry_number;  // given by count_add_entry: 1, 2, 3, ... per count
  std::int32_t record_number;
  char article_number[journal_article_size];
  std::int64_t quantity;  // thousandths of the unit
  char counter[count_counter_size];
  char entered_at[journal_stamp_size];
  std::int64_t as_of;  // given by count_add_entry: the last movement's number at the entry
};

// An article's figures as the count was booked with them.
struct StockCountResult {
  std::int32_t shop;
  std::int32_t count_number;
  std::int32_t record_number;
  char article_number[journal_article_size];
  std::int64_t book_quantity;     // thousandths: at the snapshot plus the movements up to the count
  std::int64_t counted_quantity;  // thousandths
  std::int64_t difference;        // counted - book
  std::int64_t average;           // the moving average at the booking (the unit value)
  std::int64_t value;             // hundredths: the difference at the average
};

// The tables, their indexes and append-only guards, made when missing; in the open transaction of
// the journal's schema step.
[[nodiscard]] bool count_create_tables(SqlConnection& connection);
// Whether the count tables are there (journal_error_schema naming VONRUMO.EXE /S when not).
[[nodiscard]] Status count_check_tables(Journal& journal);

// Begins a count of count.shop: its number the next one, its snapshot the shop's last movement
// number, both read under the shop's lock for movements, written in a transaction of its own.
[[nodiscard]] Status count_begin(Journal& journal, StockCount& count);
// Notes a counted quantity of an open count (journal_error_state when the count is closed or not
// there), with the last movement number at that moment.
[[nodiscard]] Status count_add_entry(Journal& journal, StockCountEntry& entry);

// The counts of a shop by number; the entries of one count by entry number; the kept figures of
// a booked count by record number. The visitor returns false to stop.
using StockCountVisitor = std::function<bool(const StockCount& count)>;
[[nodiscard]] Status stock_counts(Journal& journal, std::int32_t shop,
                                  const StockCountVisitor& visit);
using StockCountEntryVisitor = std::function<bool(const StockCountEntry& entry)>;
[[nodiscard]] Status count_entries(Journal& journal, std::int32_t shop, std::int32_t number,
                                   const StockCountEntryVisitor& visit);
using StockCountResultVisitor = std::function<bool(const StockCountResult& result)>;
[[nodiscard]] Status count_results(Journal& journal, std::int32_t shop, std::int32_t number,
                                   const StockCountResultVisitor& visit);

// In the transaction stock_begin opened for the count's shop (its difference movements appended
// in it): keeps one result and, by count_close, closes the count. count_close is refused with
// journal_error_exists when the count is booked already (the transaction then only to be rolled
// back). journal_commit makes the booking whole.
[[nodiscard]] Status count_keep_result(Journal& journal, const StockCountResult& result);
[[nodiscard]] Status count_close(Journal& journal, std::int32_t shop, std::int32_t number,
                                 const char* closed_at);

}  // namespace kasse::journal
