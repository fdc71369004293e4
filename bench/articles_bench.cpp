// The article files against SQLite on the same articles, at 10 000, 1 000 000 and 10 000 000
// articles (BENCH_SIZES=10000,1000000 picks others). SQLite holds them as article maintenance does:
// a table keyed by the record number (description, price, VAT key, the article number and its
// folded key) with a unique index on the folded key; every statement is prepared once.
//   lookup_N    find_article (number -> slot and record number) against a SELECT of the record
//               number by key.
//   article_N   find_article and read_found_article, as the sale does (the files opened read only
//               and kept open), against a SELECT of description, price and VAT key by key.
//   cold_N      the same with the pages of both stores dropped before each lookup
//               (posix_fadvise POSIX_FADV_DONTNEED on every file of both, and SQLite's own page
//               cache emptied by sqlite3_db_release_memory), so that each reads from the device.
//   insert50_N  one batch of 50 new articles: insert_article_batch against 50 INSERTs in one
//               transaction.
//   change_N    the search and the change of description, price and VAT key of one article
//               against one UPDATE by key.
//   delete_N    the search and the deletion of the article with the smallest key (the whole index
//               behind it moves) against one DELETE by key.
//   renumber_N  the search and a new number for a random article against one UPDATE of the
//               number and key by the old key.
// Every change is measured twice, like for like: "synced", with the article files syncing every
// change to the device and SQLite in WAL mode with synchronous=FULL; and "unsynced", with the
// syncs of the article files off (set_file_syncs) and SQLite with synchronous=OFF. Both stores lie
// in one directory on the same file system and see the same operations in the same order. Each
// measurement runs in rounds, ours and SQLite's taking turns (ours, SQLite, ours, SQLite, ...),
// so that a change of the machine's pace during the run (a virtual disk's syncs vary manyfold
// within minutes) falls on both alike; each figure is the median of its rounds. One line per
// measurement:
//   NAME.MODE ours=MICROSECONDS sqlite=MICROSECONDS ratio=OURS/SQLITE
// and first the time of one wait for the device (sync_wait), before and after the measurements.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "articles/article_files.h"
#include "bench/sync_wait.h"
#include "platform/files.h"
#include "tests/support/file_faults.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "tools/article_stock.h"

using namespace kasse::toolkit;
using namespace kasse::articles;
using namespace kasse::testing;
using namespace kasse::tools;
using kasse::Status;

namespace {

using Number = std::array<char, article_number_size>;  // 13 digits and the terminator

constexpr int batch_size = 50;

void die(const std::string& why) {
  std::fprintf(stderr, "bench/articles: %s\n", why.c_str());
  std::exit(1);
}

// A failure of the files ends the benchmark with its message.
void check(const Status& status) {
  if (!status.ok()) die(status.text());
}

Number random_number(std::mt19937_64& random) {
  Number n{};
  for (int k = 0; k < article_number_length; ++k) n[k] = static_cast<char>('0' + random() % 10);
  return n;
}

std::string text_of(const Number& n) { return std::string(n.data(), article_number_length); }

std::string description_of(std::int32_t record) { return "Artikel " + std::to_string(record); }

// How often an operation runs at a size: iterations per repetition, repetitions.
struct Runs {
  int iterations;
  int repetitions;
};
Runs change_runs(int size) {
  if (size >= 10000000) return {1, 5};
  if (size >= 1000000) return {3, 7};
  return {10, 7};
}

// What each change takes, prepared before anything is measured so that both stores see the same.
struct Work {
  std::vector<std::vector<Number>> batches;        // 50 new numbers each, sorted
  std::vector<Number> changes;                     // stored numbers to change
  std::vector<Number> fronts;                      // the smallest keys, in order
  std::vector<std::pair<Number, Number>> renames;  // stored number -> fresh number
};

struct Stock {
  int size = 0;
  std::string directory;  // host directory of both stores; drive C: while it is measured
  std::string index_path = "C:/DATEN.SCH", data_path = "C:/DATEN.DAT";
  std::string database;
  std::vector<Number> queries;       // stored numbers in random order
  std::vector<Number> cold_queries;  // stored numbers that no change removes or renumbers
  Work work;
  sqlite3* db = nullptr;
  sqlite3_stmt* select_record = nullptr;
  sqlite3_stmt* select_article = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* rename = nullptr;
  std::int32_t next_record = 0;  // SQLite's record numbers follow ours
  // The next piece of work of each kind, per store (0 ours, 1 SQLite).
  std::size_t next_batch[2] = {}, next_change[2] = {}, next_front[2] = {}, next_rename[2] = {};
};

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    die(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) {
  check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

void prepare(sqlite3* db, const char* sql, sqlite3_stmt** statement) {
  check(sqlite3_prepare_v2(db, sql, -1, statement, nullptr), db, sql);
}

void step(sqlite3* db, sqlite3_stmt* statement, const char* what) {
  int rc = sqlite3_step(statement);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) die(std::string(what) + ": " + sqlite3_errmsg(db));
  if (sqlite3_changes(db) != 1 && rc == SQLITE_DONE) die(std::string(what) + ": no row changed");
  sqlite3_reset(statement);
}

// Both stores with the same articles, and the work of the changes.
void build(Stock& stock, std::mt19937_64& random) {
  const int runs = change_runs(stock.size).iterations * change_runs(stock.size).repetitions + 8;
  std::vector<Number> numbers;
  numbers.reserve(static_cast<std::size_t>(stock.size) + 64L * runs);
  while (numbers.size() < static_cast<std::size_t>(stock.size)) {
    while (numbers.size() < static_cast<std::size_t>(stock.size))
      numbers.push_back(random_number(random));
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  }
  // Records entered in any order: the record of slot s.
  std::vector<std::int32_t> record_of(numbers.size());
  for (std::size_t k = 0; k < record_of.size(); ++k)
    record_of[k] = static_cast<std::int32_t>(k + 1);
  std::shuffle(record_of.begin(), record_of.end(), random);
  std::vector<std::int32_t> slot_of(numbers.size() + 1);
  for (std::size_t k = 0; k < record_of.size(); ++k)
    slot_of[record_of[k]] = static_cast<std::int32_t>(k + 1);

  auto entry = [&](std::int32_t slot, char* number, std::int32_t& record) {
    std::memcpy(number, numbers[slot - 1].data(), article_number_size);
    record = record_of[slot - 1];
  };
  auto article = [](std::int32_t record, ArticleRecord& part) {
    std::snprintf(part.description, sizeof part.description, "%-20s",
                  description_of(record).c_str());
    part.price = 100 + record % 5000;
    part.vat_key = '1';
  };
  if (!write_article_stock(stock.index_path.c_str(), stock.data_path.c_str(), stock.size, entry,
                           article))
    die("cannot write the article files in " + stock.directory);

  std::remove(stock.database.c_str());
  check(sqlite3_open(stock.database.c_str(), &stock.db), stock.db, "open");
  exec(stock.db, "PRAGMA journal_mode=OFF");
  exec(stock.db, "PRAGMA synchronous=OFF");
  exec(stock.db,
       "CREATE TABLE articles (record INTEGER PRIMARY KEY, number TEXT NOT NULL, number_key TEXT "
       "NOT NULL, description TEXT, price INTEGER, vat_key TEXT)");
  prepare(stock.db, "INSERT INTO articles VALUES (?1, ?2, ?2, ?3, ?4, ?5)", &stock.insert);
  exec(stock.db, "BEGIN");
  for (std::int32_t record = 1; record <= stock.size; ++record) {
    std::string description = description_of(record);
    sqlite3_bind_int(stock.insert, 1, record);
    sqlite3_bind_text(stock.insert, 2, numbers[slot_of[record] - 1].data(), article_number_length,
                      SQLITE_STATIC);
    sqlite3_bind_text(stock.insert, 3, description.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stock.insert, 4, 100 + record % 5000);
    sqlite3_bind_text(stock.insert, 5, "1", 1, SQLITE_STATIC);
    step(stock.db, stock.insert, "insert");
  }
  exec(stock.db, "COMMIT");
  exec(stock.db, "CREATE UNIQUE INDEX articles_by_key ON articles (number_key)");
  check(sqlite3_exec(stock.db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), stock.db,
        "wal");
  prepare(stock.db, "SELECT record FROM articles WHERE number_key = ?1", &stock.select_record);
  prepare(stock.db, "SELECT description, price, vat_key FROM articles WHERE number_key = ?1",
          &stock.select_article);
  prepare(stock.db,
          "UPDATE articles SET description = ?2, price = ?3, vat_key = ?4 WHERE number_key = ?1",
          &stock.update);
  prepare(stock.db, "DELETE FROM articles WHERE number_key = ?1", &stock.erase);
  prepare(stock.db, "UPDATE articles SET number = ?2, number_key = ?2 WHERE number_key = ?1",
          &stock.rename);
  stock.next_record = stock.size + 1;

  // The lookups: stored numbers in random order.
  std::vector<std::size_t> picks(std::min<std::size_t>(numbers.size(), 200000));
  for (std::size_t& p : picks) p = random() % numbers.size();
  for (std::size_t p : picks) stock.queries.push_back(numbers[p]);

  // The changes, twice each (synced and unsynced) and more than the runs take. Fresh numbers are
  // none of the stored ones; no number is used by two kinds of change.
  // New numbers sort behind the fronts, so that each front is in slot 1 when it is deleted.
  const std::size_t front_count = static_cast<std::size_t>(2 * runs);
  for (std::size_t k = 0; k < front_count; ++k) stock.work.fronts.push_back(numbers[k]);
  std::set<Number> taken;
  auto fresh = [&]() {
    for (;;) {
      Number n = random_number(random);
      if (n > numbers[front_count] && !std::binary_search(numbers.begin(), numbers.end(), n) &&
          taken.insert(n).second)
        return n;
    }
  };
  auto stored_after_fronts = [&]() {
    for (;;) {
      std::size_t k = front_count + random() % (numbers.size() - front_count);
      if (taken.insert(numbers[k]).second) return numbers[k];
    }
  };
  for (int k = 0; k < 2 * runs; ++k) {
    std::vector<Number> batch;
    for (int j = 0; j < batch_size; ++j) batch.push_back(fresh());
    std::sort(batch.begin(), batch.end());
    stock.work.batches.push_back(batch);
    stock.work.changes.push_back(stored_after_fronts());
    Number old_number = stored_after_fronts();
    stock.work.renames.push_back({old_number, fresh()});
  }
  // The cold lookups run after the changes (which would otherwise find the pages dropped).
  while (stock.cold_queries.size() < 1000) {
    const Number& n = numbers[front_count + random() % (numbers.size() - front_count)];
    if (!taken.count(n)) stock.cold_queries.push_back(n);
  }
}

// The article files opened as article maintenance opens them, or (`sale`) read only, as the sale
// opens them for its lookups.
void open_ours(const Stock& stock, bool sale = false) {
  if (chdir(stock.directory.c_str()) != 0) die("cannot enter " + stock.directory);
  close_article_files();
  const int mode = sale ? article_read_only : article_update;
  check(open_article_index(stock.index_path.c_str(), mode));
  check(open_article_data(stock.data_path.c_str(), mode));
}

// The pages of both stores leave the system's cache (written to the device first, since dirty
// pages would stay), and SQLite's own cache of pages is emptied.
void drop_pages(const Stock& stock) {
  for (const char* name : {"DATEN.SCH", "DATEN.DAT", "articles.db", "articles.db-wal"}) {
    std::string path = stock.directory + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::fdatasync(fd) != 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
      die("cannot drop the pages of " + path);
    ::close(fd);
  }
  sqlite3_db_release_memory(stock.db);
}

// Both stores with the syncs of the mode.
void set_syncs(Stock& stock, bool synced) {
  set_file_syncs(synced);
  exec(stock.db, synced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
}

IndexCursor cursor_of(const Number& number) {
  IndexCursor cursor{};
  std::memcpy(cursor.article_number, number.data(), article_number_size);
  return cursor;
}

bool lookup_ours(const Number& number, bool article, std::int32_t& record_number,
                 ArticleRecord& record) {
  IndexCursor cursor = cursor_of(number);
  if (!find_article(cursor).ok()) return false;
  record_number = cursor.record_number;
  return !article || read_found_article(cursor, record).ok();
}

bool lookup_sqlite(Stock& stock, const Number& number, bool article, std::int32_t& record_number,
                   ArticleRecord& record) {
  sqlite3_stmt* select = article ? stock.select_article : stock.select_record;
  sqlite3_bind_text(select, 1, number.data(), article_number_length, SQLITE_STATIC);
  bool found = sqlite3_step(select) == SQLITE_ROW;
  if (found && article) {
    std::snprintf(record.description, sizeof record.description, "%s",
                  reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    record.price = sqlite3_column_int(select, 1);
    record.vat_key = static_cast<char>(sqlite3_column_text(select, 2)[0]);
  } else if (found) {
    record_number = sqlite3_column_int(select, 0);
  }
  sqlite3_reset(select);
  return found;
}

void lookup_benchmark(benchmark::State& state, Stock* stock, bool ours, bool article) {
  open_ours(*stock, true);
  std::size_t next = 0;
  ArticleRecord record{};
  std::int32_t record_number = 0;
  for (auto _ : state) {
    const Number& number = stock->queries[next];
    next = next + 1 == stock->queries.size() ? 0 : next + 1;
    bool found = ours ? lookup_ours(number, article, record_number, record)
                      : lookup_sqlite(*stock, number, article, record_number, record);
    if (!found) {
      state.SkipWithError("a stored article was not found");
      break;
    }
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(record_number);
  }
}

// One lookup with its record at a time, each after the pages of both stores were dropped; only
// the lookup is timed.
void cold_benchmark(benchmark::State& state, Stock* stock, bool ours) {
  open_ours(*stock, true);
  std::size_t next = 0;
  ArticleRecord record{};
  std::int32_t record_number = 0;
  for (auto _ : state) {
    const Number& number = stock->cold_queries[next];
    next = next + 1 == stock->cold_queries.size() ? 0 : next + 1;
    drop_pages(*stock);
    auto start = std::chrono::steady_clock::now();
    bool found = ours ? lookup_ours(number, true, record_number, record)
                      : lookup_sqlite(*stock, number, true, record_number, record);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!found) {
      state.SkipWithError("a stored article was not found");
      break;
    }
    benchmark::DoNotOptimize(record);
  }
}

enum class Change { insert50, change, remove_front, renumber };

template <typename T>
const T& next_of(const std::vector<T>& list, std::size_t& next) {
  if (next >= list.size()) die("out of prepared work");
  return list[next++];
}

void change_ours(Stock& stock, Change kind) {
  const int who = 0;
  switch (kind) {
    case Change::insert50: {
      const std::vector<Number>& batch = next_of(stock.work.batches, stock.next_batch[who]);
      NewArticle rows[batch_size];
      for (int k = 0; k < batch_size; ++k) {
        rows[k] = NewArticle{};
        std::memcpy(rows[k].article_number, batch[k].data(), article_number_size);
        std::snprintf(rows[k].description, sizeof rows[k].description, "Neu %d", k);
        rows[k].price = 199;
        rows[k].vat_key = '1';
      }
      check(insert_article_batch(rows, batch_size));
      return;
    }
    case Change::change: {
      IndexCursor cursor = cursor_of(next_of(stock.work.changes, stock.next_change[who]));
      check(find_article(cursor));
      check(change_article(cursor.record_number, "Geaendert", 777, '2'));
      return;
    }
    case Change::remove_front: {
      IndexCursor cursor = cursor_of(next_of(stock.work.fronts, stock.next_front[who]));
      check(find_article(cursor));
      if (cursor.slot != 1) die("the first article is not in slot 1");
      check(delete_article(cursor));
      return;
    }
    case Change::renumber: {
      const auto& rename = next_of(stock.work.renames, stock.next_rename[who]);
      IndexCursor cursor = cursor_of(rename.first);
      check(find_article(cursor));
      check(renumber_article(cursor, rename.second.data()));
      return;
    }
  }
}

void change_sqlite(Stock& stock, Change kind) {
  const int who = 1;
  sqlite3* db = stock.db;
  switch (kind) {
    case Change::insert50: {
      const std::vector<Number>& batch = next_of(stock.work.batches, stock.next_batch[who]);
      exec(db, "BEGIN");
      for (int k = 0; k < batch_size; ++k) {
        std::string description = "Neu " + std::to_string(k);
        sqlite3_bind_int(stock.insert, 1, stock.next_record++);
        sqlite3_bind_text(stock.insert, 2, batch[k].data(), article_number_length, SQLITE_STATIC);
        sqlite3_bind_text(stock.insert, 3, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stock.insert, 4, 199);
        sqlite3_bind_text(stock.insert, 5, "1", 1, SQLITE_STATIC);
        step(db, stock.insert, "insert");
      }
      exec(db, "COMMIT");
      return;
    }
    case Change::change: {
      const Number& number = next_of(stock.work.changes, stock.next_change[who]);
      sqlite3_bind_text(stock.update, 1, number.data(), article_number_length, SQLITE_STATIC);
      sqlite3_bind_text(stock.update, 2, "Geaendert", -1, SQLITE_STATIC);
      sqlite3_bind_int(stock.update, 3, 777);
      sqlite3_bind_text(stock.update, 4, "2", 1, SQLITE_STATIC);
      step(db, stock.update, "update");
      return;
    }
    case Change::remove_front: {
      const Number& number = next_of(stock.work.fronts, stock.next_front[who]);
      sqlite3_bind_text(stock.erase, 1, number.data(), article_number_length, SQLITE_STATIC);
      step(db, stock.erase, "delete");
      return;
    }
    case Change::renumber: {
      const auto& rename = next_of(stock.work.renames, stock.next_rename[who]);
      sqlite3_bind_text(stock.rename, 1, rename.first.data(), article_number_length, SQLITE_STATIC);
      sqlite3_bind_text(stock.rename, 2, rename.second.data(), article_number_length,
                        SQLITE_STATIC);
      step(db, stock.rename, "renumber");
      return;
    }
  }
}

void change_benchmark(benchmark::State& state, Stock* stock, bool ours, Change kind, bool synced) {
  open_ours(*stock);
  set_syncs(*stock, synced);
  for (auto _ : state) {
    if (ours)
      change_ours(*stock, kind);
    else
      change_sqlite(*stock, kind);
  }
  set_syncs(*stock, true);
}

// Collects the time of every round ("NAME#ROUND") instead of printing the library's table; the
// figure of a measurement is the median of its rounds.
class MedianReporter : public benchmark::BenchmarkReporter {
 public:
  std::map<std::string, std::vector<double>> rounds;
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) die(run.run_name.function_name + ": " + run.error_message);
      const std::string& name = run.run_name.function_name;
      rounds[name.substr(0, name.find('#'))].push_back(run.GetAdjustedRealTime());
    }
  }
  // The median, or a negative value when the measurement did not run.
  double median(const std::string& name) const {
    auto found = rounds.find(name);
    if (found == rounds.end() || found->second.empty()) return -1;
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }
};

// Registers `rounds` rounds of a measurement, ours and SQLite's in turn; `add` registers one run
// under the name given.
template <typename Add>
void register_rounds(const std::string& name, int rounds, Add add) {
  for (int round = 1; round <= rounds; ++round)
    for (bool ours : {true, false})
      add((name + (ours ? ".ours#" : ".sqlite#") + std::to_string(round)).c_str(), ours);
}

std::vector<int> sizes_from_environment() {
  std::vector<int> sizes;
  const char* text = std::getenv("BENCH_SIZES");
  if (!text || !*text) return {10000, 1000000, 10000000};
  while (*text) {
    char* end = nullptr;
    long size = std::strtol(text, &end, 10);
    if (end == text || size < 100 || size > 50000000)
      die("BENCH_SIZES: sizes from 100 to 50000000");
    sizes.push_back(static_cast<int>(size));
    text = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') die("BENCH_SIZES: sizes separated by commas");
  }
  return sizes;
}

const struct {
  Change kind;
  const char* name;
} change_kinds[] = {{Change::insert50, "insert50_"},
                    {Change::change, "change_"},
                    {Change::remove_front, "delete_"},
                    {Change::renumber, "renumber_"}};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  start_toolkit();  // the error texts of the file operations
  const std::vector<int> sizes = sizes_from_environment();

  char pattern[] = "/tmp/kasse-bench-XXXXXX";
  const char* base = std::getenv("TMPDIR");
  std::string temp = base && *base ? std::string(base) + "/kasse-bench-XXXXXX" : pattern;
  if (!mkdtemp(temp.data())) die("cannot make a temporary directory");

  std::vector<std::unique_ptr<Stock>> stocks;
  std::mt19937_64 random(20240611);
  for (int size : sizes) {
    auto stock = std::make_unique<Stock>();
    stock->size = size;
    stock->directory = temp + "/N" + std::to_string(size);
    if (!std::filesystem::create_directory(stock->directory))
      die("cannot make " + stock->directory);
    if (chdir(stock->directory.c_str()) != 0) die("cannot enter " + stock->directory);
    stock->database = stock->directory + "/articles.db";
    std::fprintf(stderr, "building %d articles\n", size);
    build(*stock, random);
    // Both give the same article for the same number.
    open_ours(*stock);
    for (int k = 0; k < 100; ++k) {
      ArticleRecord a{}, b{};
      std::int32_t ra = 0, rb = 0;
      const Number& number = stock->queries[k];
      if (!lookup_ours(number, true, ra, a) || !lookup_sqlite(*stock, number, true, rb, b) ||
          !lookup_sqlite(*stock, number, false, rb, b) || ra != rb ||
          std::string(a.description).substr(0, std::strlen(b.description)) != b.description ||
          a.price != b.price)
        die("the two stores disagree on " + text_of(number));
    }
    stocks.push_back(std::move(stock));
  }

  for (const auto& owned : stocks) {
    Stock* stock = owned.get();
    std::string n = std::to_string(stock->size);
    for (bool article : {false, true}) {
      register_rounds((article ? "article_" : "lookup_") + n, 7, [&](const char* name, bool ours) {
        benchmark::RegisterBenchmark(name, lookup_benchmark, stock, ours, article)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->MinTime(0.2);
      });
    }
    const Runs runs = change_runs(stock->size);
    for (bool synced : {true, false}) {
      for (const auto& change : change_kinds) {
        register_rounds(change.name + n + (synced ? ".synced" : ".unsynced"), runs.repetitions,
                        [&](const char* name, bool ours) {
                          benchmark::RegisterBenchmark(name, change_benchmark, stock, ours,
                                                       change.kind, synced)
                              ->Unit(benchmark::kMicrosecond)
                              ->UseRealTime()
                              ->Iterations(runs.iterations);
                        });
      }
    }
    register_rounds("cold_" + n, 5, [&](const char* name, bool ours) {
      benchmark::RegisterBenchmark(name, cold_benchmark, stock, ours)
          ->Unit(benchmark::kMicrosecond)
          ->UseManualTime()
          ->Iterations(40);
    });
  }
  MedianReporter reporter;
  const double wait_before = sync_wait_micros(temp);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double wait_after = sync_wait_micros(temp);
  std::printf("sync_wait before=%.1f after=%.1f\n", wait_before, wait_after);

  std::vector<std::string> names = {"lookup_", "article_", "cold_"};
  for (const auto& change : change_kinds) {
    names.push_back(std::string(change.name) + "#.synced");
    names.push_back(std::string(change.name) + "#.unsynced");
  }
  for (const std::string& pattern_name : names) {
    for (const auto& stock : stocks) {
      std::string name = pattern_name;
      std::size_t hash = name.find('#');
      if (hash != std::string::npos)
        name.replace(hash, 1, std::to_string(stock->size));
      else
        name += std::to_string(stock->size);
      const double ours = reporter.median(name + ".ours");
      const double sqlite = reporter.median(name + ".sqlite");
      if (ours < 0 || sqlite < 0) continue;
      std::printf("%s ours=%.1f sqlite=%.1f ratio=%.2f\n", name.c_str(), ours, sqlite,
                  ours / sqlite);
    }
  }
  for (const auto& stock : stocks) {
    for (sqlite3_stmt* statement : {stock->select_record, stock->select_article, stock->insert,
                                    stock->update, stock->erase, stock->rename})
      sqlite3_finalize(statement);
    sqlite3_close(stock->db);
  }
  close_article_files();
  std::error_code ignored;
  if (chdir("/") != 0) die("cannot leave " + temp);
  std::filesystem::remove_all(temp, ignored);
  return 0;
}
