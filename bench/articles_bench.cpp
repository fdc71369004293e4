// The article files against SQLite on the same keys, at 1 000, 100 000 and 1 000 000 articles.
// SQLite holds the articles in one WITHOUT ROWID table keyed by the folded article number, with
// the record number and the article's fields; every statement is prepared once.
//   lookup_N   the lookup of one article in the key index: find_article (number -> slot and
//              record number) against a SELECT of the record number by key.
//   article_N  the lookup with the article itself, as the sale does it: find_article and
//              read_article against a SELECT of description, price and VAT key by key.
//   batch50_N  one batch of 50 new articles: insert_article_batch against 50 INSERTs in one
//              transaction (SQLite's default journal and synchronous setting).
// Both stores lie on disk in the same temporary directory; the same numbers are looked up in the
// same order. Each figure is the median of several repetitions. One line per measurement:
//   NAME ours=MICROSECONDS sqlite=MICROSECONDS ratio=OURS/SQLITE
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/files.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace {

constexpr int repetitions = 7;
constexpr int batch_size = 50;
constexpr int batches_per_repetition = 3;

void die(const std::string& why) {
  std::fprintf(stderr, "bench/articles: %s\n", why.c_str());
  std::exit(1);
}

// Article numbers as EAN-13 codes: 13 random digits, distinct.
class Keys {
 public:
  explicit Keys(unsigned seed) : random_(seed) {}
  std::string fresh() {
    for (;;) {
      char text[14];
      for (int k = 0; k < 13; ++k) text[k] = static_cast<char>('0' + random_() % 10);
      text[13] = 0;
      if (used_.insert(text).second) return text;
    }
  }
  std::mt19937_64& random() { return random_; }

 private:
  std::mt19937_64 random_;
  std::set<std::string> used_;
};

struct Stock {
  int size = 0;
  std::string directory;  // host directory of both stores; drive C: while it is measured
  std::string index_path = "C:/DATEN.SCH", data_path = "C:/DATEN.DAT";
  std::string database;   // host path of the SQLite file
  std::vector<std::string> queries;                 // stored numbers in random order
  std::vector<std::vector<std::string>> new_batches;  // 50 new numbers each
  sqlite3* db = nullptr;
  sqlite3_stmt* select_record = nullptr;
  sqlite3_stmt* select_article = nullptr;
  sqlite3_stmt* insert = nullptr;
  std::int32_t next_record = 0;  // SQLite's record numbers follow ours
};

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    die(std::string(what) + ": " + sqlite3_errmsg(db));
}

void put32(unsigned char* out, std::int32_t v) {
  for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
}

std::string description_of(std::int32_t record) { return "Artikel " + std::to_string(record); }

// Both article files and the SQLite table with the same articles.
void build(Stock& stock, Keys& keys) {
  std::vector<std::string> numbers;
  for (int k = 0; k < stock.size; ++k) numbers.push_back(keys.fresh());
  std::vector<std::int32_t> records(numbers.size());
  for (std::size_t k = 0; k < records.size(); ++k) records[k] = static_cast<std::int32_t>(k + 1);
  std::shuffle(records.begin(), records.end(), keys.random());  // entered in any order
  std::vector<std::size_t> order(numbers.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });

  // DATEN.SCH and DATEN.DAT, entry by entry in the shop's format.
  std::vector<unsigned char> index(static_cast<std::size_t>(stock.size + 1) * index_record_length, 0);
  index[0] = index_record_length;
  put32(&index[2], stock.size);
  std::vector<unsigned char> data(static_cast<std::size_t>(stock.size + 1) * article_record_length, 0);
  data[0] = article_record_length;
  put32(&data[2], stock.size);
  for (std::size_t slot = 1; slot <= order.size(); ++slot) {
    std::size_t k = order[slot - 1];
    encode_index_entry(numbers[k].c_str(), records[k], &index[slot * index_record_length]);
    ArticleRecord record{};
    std::snprintf(record.description, sizeof record.description, "%-20s", description_of(records[k]).c_str());
    record.price = 100 + records[k] % 5000;
    record.vat_key = '1';
    encode_article_part(record, &data[static_cast<std::size_t>(records[k]) * article_record_length]);
  }
  DosFile file;
  if (!file.open(stock.index_path.c_str(), FileMode::create_binary) || !file.write(index.data(), index.size()) || !file.close())
    die("cannot write " + stock.index_path);
  if (!file.open(stock.data_path.c_str(), FileMode::create_binary) || !file.write(data.data(), data.size()) || !file.close())
    die("cannot write " + stock.data_path);

  // SQLite: the folded key (the same 13 digits) as the primary key of a WITHOUT ROWID table.
  std::remove(stock.database.c_str());
  check(sqlite3_open(stock.database.c_str(), &stock.db), stock.db, "open");
  check(sqlite3_exec(stock.db,
                     "CREATE TABLE articles (number_key TEXT PRIMARY KEY, number TEXT, record INTEGER, "
                     "description TEXT, price INTEGER, vat_key TEXT) WITHOUT ROWID",
                     nullptr, nullptr, nullptr),
        stock.db, "create");
  check(sqlite3_prepare_v2(stock.db, "INSERT INTO articles VALUES (?1, ?1, ?5, ?2, ?3, ?4)", -1, &stock.insert,
                           nullptr),
        stock.db, "prepare insert");
  check(sqlite3_prepare_v2(stock.db, "SELECT record FROM articles WHERE number_key = ?1", -1,
                           &stock.select_record, nullptr),
        stock.db, "prepare select");
  check(sqlite3_prepare_v2(stock.db, "SELECT description, price, vat_key FROM articles WHERE number_key = ?1", -1,
                           &stock.select_article, nullptr),
        stock.db, "prepare select");
  check(sqlite3_exec(stock.db, "BEGIN", nullptr, nullptr, nullptr), stock.db, "begin");
  for (std::size_t k : order) {
    std::string description = description_of(records[k]);
    sqlite3_bind_text(stock.insert, 1, numbers[k].c_str(), 13, SQLITE_TRANSIENT);
    sqlite3_bind_text(stock.insert, 2, description.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stock.insert, 3, 100 + records[k] % 5000);
    sqlite3_bind_text(stock.insert, 4, "1", 1, SQLITE_STATIC);
    sqlite3_bind_int(stock.insert, 5, records[k]);
    check(sqlite3_step(stock.insert), stock.db, "insert");
    sqlite3_reset(stock.insert);
  }
  check(sqlite3_exec(stock.db, "COMMIT", nullptr, nullptr, nullptr), stock.db, "commit");
  stock.next_record = stock.size + 1;

  stock.queries = numbers;
  std::shuffle(stock.queries.begin(), stock.queries.end(), keys.random());
  if (stock.queries.size() > 200000) stock.queries.resize(200000);
  for (int b = 0; b < repetitions * batches_per_repetition + 4; ++b) {
    std::vector<std::string> batch;
    for (int k = 0; k < batch_size; ++k) batch.push_back(keys.fresh());
    std::sort(batch.begin(), batch.end());
    stock.new_batches.push_back(batch);
  }
}

void open_ours(const Stock& stock) {
  if (chdir(stock.directory.c_str()) != 0) die("cannot enter " + stock.directory);
  if (open_article_index(stock.index_path.c_str(), article_update) != 0 ||
      open_article_data(stock.data_path.c_str(), article_update) != 0)
    die(message_buffer);
}

// Ours: the search of the key index; with `article`, the article record too.
bool lookup_ours(const std::string& number, bool article, std::int32_t& record_number,
                 ArticleRecord& record) {
  IndexCursor cursor{};
  std::memcpy(cursor.article_number, number.c_str(), 13);
  if (find_article(cursor) != 0) return false;
  record_number = cursor.record_number;
  return !article || read_article(cursor.record_number, record) == 0;
}

bool lookup_sqlite(Stock& stock, const std::string& number, bool article, std::int32_t& record_number,
                   ArticleRecord& record) {
  sqlite3_stmt* select = article ? stock.select_article : stock.select_record;
  sqlite3_bind_text(select, 1, number.c_str(), 13, SQLITE_STATIC);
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
  open_ours(*stock);
  std::size_t next = 0;
  ArticleRecord record{};
  std::int32_t record_number = 0;
  for (auto _ : state) {
    const std::string& number = stock->queries[next];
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

void batch_benchmark(benchmark::State& state, Stock* stock, bool ours, std::size_t* used) {
  open_ours(*stock);
  NewArticle rows[batch_size];
  for (auto _ : state) {
    state.PauseTiming();
    if (*used >= stock->new_batches.size()) die("out of new numbers");
    const std::vector<std::string>& batch = stock->new_batches[(*used)++];
    for (int k = 0; k < batch_size; ++k) {
      rows[k] = NewArticle{};
      std::memcpy(rows[k].article_number, batch[k].c_str(), 13);
      std::snprintf(rows[k].description, sizeof rows[k].description, "Neu %d", k);
      rows[k].price = 199;
      rows[k].vat_key = '1';
    }
    state.ResumeTiming();
    if (ours) {
      if (insert_article_batch(rows, batch_size) != 0) die(message_buffer);
    } else {
      check(sqlite3_exec(stock->db, "BEGIN", nullptr, nullptr, nullptr), stock->db, "begin");
      for (int k = 0; k < batch_size; ++k) {
        sqlite3_bind_text(stock->insert, 1, rows[k].article_number, 13, SQLITE_STATIC);
        sqlite3_bind_text(stock->insert, 2, rows[k].description, -1, SQLITE_STATIC);
        sqlite3_bind_int(stock->insert, 3, rows[k].price);
        sqlite3_bind_text(stock->insert, 4, "1", 1, SQLITE_STATIC);
        sqlite3_bind_int(stock->insert, 5, stock->next_record++);
        check(sqlite3_step(stock->insert), stock->db, "insert");
        sqlite3_reset(stock->insert);
      }
      check(sqlite3_exec(stock->db, "COMMIT", nullptr, nullptr, nullptr), stock->db, "commit");
    }
  }
}

// Collects the medians instead of printing the library's table.
class MedianReporter : public benchmark::BenchmarkReporter {
 public:
  std::map<std::string, double> micros;
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) die(run.run_name.function_name + ": " + run.error_message);
      if (run.aggregate_name != "median") continue;
      micros[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  start_toolkit();  // the error texts of the file operations

  char pattern[] = "/tmp/kasse-bench-XXXXXX";
  const char* base = std::getenv("TMPDIR");
  std::string temp = base && *base ? std::string(base) + "/kasse-bench-XXXXXX" : pattern;
  if (!mkdtemp(temp.data())) die("cannot make a temporary directory");

  std::vector<int> sizes = {1000, 100000, 1000000};
  std::vector<std::unique_ptr<Stock>> stocks;
  // One directory per size holds both stores: our files as the data directory C:/ and the
  // SQLite database beside them.
  std::vector<std::size_t> used(sizes.size() * 2, 0);
  Keys keys(20240611);
  for (int size : sizes) {
    auto stock = std::make_unique<Stock>();
    stock->size = size;
    stock->directory = temp + "/N" + std::to_string(size);
    if (!std::filesystem::create_directory(stock->directory)) die("cannot make " + stock->directory);
    if (chdir(stock->directory.c_str()) != 0) die("cannot enter " + stock->directory);
    stock->database = stock->directory + "/articles.db";
    build(*stock, keys);
    // Both give the same article for the same number.
    open_ours(*stock);
    for (int k = 0; k < 100; ++k) {
      ArticleRecord a{}, b{};
      std::int32_t ra = 0, rb = 0;
      const std::string& number = stock->queries[k];
      if (!lookup_ours(number, true, ra, a) || !lookup_sqlite(*stock, number, true, rb, b) ||
          !lookup_sqlite(*stock, number, false, rb, b) || ra != rb ||
          std::string(a.description).substr(0, std::strlen(b.description)) != b.description ||
          a.price != b.price)
        die("the two stores disagree on " + number);
    }
    stocks.push_back(std::move(stock));
  }

  for (std::size_t s = 0; s < stocks.size(); ++s) {
    Stock* stock = stocks[s].get();
    std::string n = std::to_string(stock->size);
    for (bool article : {false, true}) {
      for (bool ours : {true, false}) {
        std::string name = (article ? "article_" : "lookup_") + n + (ours ? ".ours" : ".sqlite");
        benchmark::RegisterBenchmark(name.c_str(), lookup_benchmark, stock, ours, article)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
      }
    }
    for (bool ours : {true, false}) {
      const char* who = ours ? "ours" : "sqlite";
      benchmark::RegisterBenchmark(("batch50_" + n + "." + who).c_str(), batch_benchmark, stock, ours,
                                   &used[s * 2 + (ours ? 0 : 1)])
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime()
          ->Iterations(batches_per_repetition)
          ->Repetitions(repetitions)
          ->ReportAggregatesOnly(true);
    }
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  for (const char* what : {"lookup_", "batch50_", "article_"}) {
    for (const auto& stock : stocks) {
      std::string name = what + std::to_string(stock->size);
      auto ours = reporter.micros.find(name + ".ours");
      auto sqlite = reporter.micros.find(name + ".sqlite");
      if (ours == reporter.micros.end() || sqlite == reporter.micros.end()) continue;
      std::printf("%s ours=%.2f sqlite=%.2f ratio=%.2f\n", name.c_str(), ours->second, sqlite->second,
                  ours->second / sqlite->second);
    }
  }
  for (const auto& stock : stocks) {
    sqlite3_finalize(stock->select_record);
    sqlite3_finalize(stock->select_article);
    sqlite3_finalize(stock->insert);
    sqlite3_close(stock->db);
  }
  std::error_code ignored;
  if (chdir("/") != 0) die("cannot leave " + temp);
  std::filesystem::remove_all(temp, ignored);
  return 0;
}
