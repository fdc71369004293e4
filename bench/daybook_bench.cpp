// The day file: its totals against SQLite, and a booking at three sizes of the file.
//
//   totals   total_day_file over a day file of 32 767 receipts (1 to 10 positions each, 180 000
//            positions), opened, totalled and closed as the report does, against a prepared
//            SELECT ... GROUP BY VAT key and payment kind over the same positions in a SQLite
//            table (WAL) in the same directory. Both are run three times before anything is
//            measured, so that the pages of both files are in the page cache; then they take
//            turns run by run, each first in every other run. The median of 31 runs each.
//   booking  one receipt of five positions booked as the sale books it (the file opened for
//            update, book_receipt, closed) into day files of 10, 10 000 and 32 000 receipts,
//            the three sizes in turn booking by booking; synced (as the register runs) and with
//            the syncs off (set_file_syncs(false), for measurements only: the cost of the
//            program and its system calls alone). The median of 41 bookings each.
// One line per measurement:
//   totals_32767 ours=MICROSECONDS sqlite=MICROSECONDS ratio=OURS/SQLITE
//   booking_N.MODE micros=MICROSECONDS ratio_to_10=THIS/THAT_AT_10
// and first the time of one wait for the device (sync_wait), before and after the measurements.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/sync_wait.h"
#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "daybook/day_totals.h"
#include "platform/files.h"
#include "tests/support/file_faults.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::testing;
using kasse::Status;

namespace {

constexpr int total_receipts = 32767;
constexpr int total_runs = 31, booking_runs = 41, warm_runs = 3;
const int booking_sizes[] = {10, 10000, 32000};

void die(const std::string& why) {
  std::fprintf(stderr, "bench/daybook: %s\n", why.c_str());
  std::exit(1);
}

// A failure of the files ends the benchmark with its message.
void check(const Status& status) {
  if (!status.ok()) die(status.text());
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    die(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) {
  check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

double micros_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A receipt as the sale fills it: 1 to 10 positions (`positions` 0) or exactly `positions`,
// keys 0 to 2, cash or cheque, a discount of 0 or 10 %.
struct Receipt {
  ReceiptHeader header;
  LineRecord lines[max_receipt_positions];
};

Receipt random_receipt(std::mt19937_64& random, int positions = 0) {
  Receipt r{};
  int n = positions > 0 ? positions : 1 + static_cast<int>(random() % 10);
  bool discounted = random() % 4 == 0;
  r.header.position_count = static_cast<std::int16_t>(n);
  std::snprintf(r.header.time, sizeof r.header.time, "%02d%02d",
                8 + static_cast<int>(random() % 10), static_cast<int>(random() % 60));
  r.header.payment_kind = static_cast<std::int16_t>(random() % 3 == 0 ? payment_cheque
                                                                      : payment_cash);
  r.header.text_number = 1;
  for (int i = 0; i < n; ++i) {
    LineRecord& line = r.lines[i];
    std::snprintf(line.article_number, sizeof line.article_number, "%d",
                  1000 + static_cast<int>(random() % 9000));
    std::snprintf(line.description, sizeof line.description, "Artikel %s", line.article_number);
    line.price = 10 + static_cast<std::int32_t>(random() % 5000);
    line.quantity = 1 + static_cast<std::int32_t>(random() % 3);
    line.total = line.price * line.quantity;
    line.discount_share = discounted ? -((line.total + 5) / 10) : 0;
    line.vat_key = static_cast<char>('0' + random() % 3);
    r.header.sum += line.total;
    r.header.discount += line.discount_share;
  }
  return r;
}

// A new day file T_<short>.DAT in the data directory with `count` receipts, booked through
// book_receipt with the syncs off; with `table` the same positions go into it as well.
void make_day_file(const char* short_form, int count, std::mt19937_64& random, sqlite3* db,
                   sqlite3_stmt* insert) {
  day_file_name(short_form);
  set_file_syncs(false);
  check(create_day_file());
  for (int k = 0; k < count; ++k) {
    Receipt r = random_receipt(random);
    check(book_receipt(r.header, r.lines));
    for (int i = 0; insert && i < r.header.position_count; ++i) {
      const LineRecord& line = r.lines[i];
      sqlite3_bind_int(insert, 1, k + 1);
      sqlite3_bind_int(insert, 2, r.header.payment_kind);
      sqlite3_bind_int(insert, 3, totals_key_index(line.vat_key));
      sqlite3_bind_int(insert, 4, line.total);
      sqlite3_bind_int(insert, 5, line.discount_share);
      check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
    }
  }
  close_day_file().ignore();
  set_file_syncs(true);
}

// What both give: the gross amounts and discounts per key, the money per payment kind.
struct Sums {
  long long gross[vat_key_count] = {}, discount[vat_key_count] = {};
  long long cash = 0, cheque = 0;
  bool operator==(const Sums&) const = default;
};

Sums total_ours(const char* short_form) {
  day_file_name(short_form);
  check(open_day_file(DayFileMode::read_only));
  DayTotals totals;
  if (!total_day_file(totals, vat_table).ok()) die("totals refused");
  close_day_file().ignore();
  Sums sums;
  for (int k = 0; k < vat_key_count; ++k) {
    sums.gross[k] = totals.gross[k];
    sums.discount[k] = totals.discount[k];
  }
  sums.cash = totals.cash_gross + totals.cash_discount;
  sums.cheque = totals.cheque_gross + totals.cheque_discount;
  return sums;
}

Sums total_sqlite(sqlite3* db, sqlite3_stmt* select) {
  Sums sums;
  int rc;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    int key = sqlite3_column_int(select, 0), kind = sqlite3_column_int(select, 1);
    long long gross = sqlite3_column_int64(select, 2), discount = sqlite3_column_int64(select, 3);
    sums.gross[key] += gross;
    sums.discount[key] += discount;
    (kind == payment_cash ? sums.cash : sums.cheque) += gross + discount;
  }
  check(rc, db, "select");
  sqlite3_reset(select);
  return sums;
}

void totals_benchmark(const std::string& directory) {
  const std::string database = directory + "/positions.db";
  sqlite3* db = nullptr;
  check(sqlite3_open(database.c_str(), &db), db, "open");
  exec(db, "PRAGMA journal_mode=WAL");
  exec(db, "CREATE TABLE positions(receipt INTEGER, payment_kind INTEGER, vat_key INTEGER, "
           "total INTEGER, discount_share INTEGER)");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO positions VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr),
        db, "prepare insert");
  std::mt19937_64 random(20261224);
  exec(db, "BEGIN");
  make_day_file("010191", total_receipts, random, db, insert);
  exec(db, "COMMIT");
  sqlite3_finalize(insert);
  exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_stmt* select = nullptr;
  check(sqlite3_prepare_v2(db,
                           "SELECT vat_key, payment_kind, SUM(total), SUM(discount_share) "
                           "FROM positions GROUP BY vat_key, payment_kind",
                           -1, &select, nullptr),
        db, "prepare select");
  day_file_name("010191");
  std::fprintf(stderr, "day file of %d receipts: %ld bytes\n", total_receipts,
               dos_file_size(day_file.path));

  for (int k = 0; k < warm_runs; ++k)
    if (!(total_ours("010191") == total_sqlite(db, select))) die("the two totals disagree");
  std::vector<double> ours, theirs;
  for (int run = 0; run < total_runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      bool mine = (run + turn) % 2 == 0;
      auto start = std::chrono::steady_clock::now();
      Sums sums = mine ? total_ours("010191") : total_sqlite(db, select);
      (mine ? ours : theirs).push_back(micros_since(start));
      if (sums.cash + sums.cheque == -1) die("impossible");  // keeps the work
    }
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  double a = median(ours), b = median(theirs);
  std::printf("totals_%d ours=%.1f sqlite=%.1f ratio=%.3f\n", total_receipts, a, b, a / b);
}

// One booking as the sale makes it: microseconds.
double book_one(const char* short_form, std::mt19937_64& random) {
  Receipt r = random_receipt(random, 5);
  auto start = std::chrono::steady_clock::now();
  day_file_name(short_form);
  check(open_day_file(DayFileMode::update));
  check(book_receipt(r.header, r.lines));
  close_day_file().ignore();
  return micros_since(start);
}

void booking_benchmark() {
  std::mt19937_64 random(19910305);
  const char* names[] = {"020191", "030191", "040191"};
  for (int s = 0; s < 3; ++s) make_day_file(names[s], booking_sizes[s], random, nullptr, nullptr);
  for (bool synced : {true, false}) {
    set_file_syncs(synced);
    std::vector<double> times[3];
    for (int s = 0; s < 3; ++s) book_one(names[s], random);  // warm
    for (int run = 0; run < booking_runs; ++run)
      for (int turn = 0; turn < 3; ++turn) {
        int s = (run + turn) % 3;
        times[s].push_back(book_one(names[s], random));
      }
    double at_10 = median(times[0]);
    for (int s = 0; s < 3; ++s)
      std::printf("booking_%d.%s micros=%.1f ratio_to_10=%.2f\n", booking_sizes[s],
                  synced ? "synced" : "unsynced", median(times[s]), median(times[s]) / at_10);
  }
  set_file_syncs(true);
}

}  // namespace

int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  if (!only.empty() && only != "totals" && only != "booking")
    die("usage: bench_daybook [totals|booking]");
  start_toolkit();  // the error texts of the file operations
  for (int k = 1; k < vat_key_count; ++k) vat_table.rates[k] = 0;
  vat_table.rates[1] = 1900;  // 19 %
  vat_table.rates[2] = 700;   // 7 %

  const char* base = std::getenv("TMPDIR");
  std::string temp = std::string(base && *base ? base : "/tmp") + "/kasse-bench-XXXXXX";
  if (!mkdtemp(temp.data())) die("cannot make a temporary directory");
  if (chdir(temp.c_str()) != 0 || !std::filesystem::create_directory(temp + "/DATEN"))
    die("cannot prepare " + temp);

  const double wait_before = sync_wait_micros(temp);
  if (only.empty() || only == "totals") totals_benchmark(temp);
  if (only.empty() || only == "booking") booking_benchmark();
  const double wait_after = sync_wait_micros(temp);
  std::printf("sync_wait before=%.1f after=%.1f\n", wait_before, wait_after);

  std::error_code ignored;
  if (chdir("/") != 0) die("cannot leave " + temp);
  std::filesystem::remove_all(temp, ignored);
  return 0;
}
