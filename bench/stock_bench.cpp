// The stock program's take-over of one day file of 10 000 receipts with 10 positions each into
// stock (ZEP's "Verkäufe übernehmen" after VONRUMO's transfer): positions per second, the
// movements committed to the SQLite journal (synchronous FULL) and the extensions written and
// synced, as ZEP runs them; once with the 10 articles the positions repeat and once with 100 000
// distinct articles (every position its own). Then the Bestandsliste of 1 000 000 articles with
// stock data to the printer file: the article files read in article order, the lines written.
//
// Each figure is the best of three runs, each into a fresh journal and fresh article files.
//
//   bench_stock
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "articles/article_files.h"
#include "articles/stock_extension.h"
#include "bench/day_file_bytes.h"
#include "bench/sync_wait.h"
#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "platform/files.h"
#include "reports/output_channel.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "tools/article_stock.h"
#include "transfer/day_transfer.h"
#include "transfer/transfer_settings.h"
#include "zep/stock_booking.h"
#include "zep/stock_lists.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::articles;
using namespace kasse::journal;
using namespace kasse::vonrumo;
using namespace kasse::zep;

namespace {

constexpr int receipts = 10000, positions_per_receipt = 10;
constexpr long all_positions = static_cast<long>(receipts) * positions_per_receipt;
constexpr int record_bytes = 68;

// The article number of a position: one of 10, or its own of 100 000.
std::string number_of(long position, bool distinct) {
  char text[24];
  std::snprintf(text, sizeof text, "%06ld", distinct ? position + 1 : position % 10 + 1);
  return text;
}

std::vector<unsigned char> day_file_bytes(bool distinct) {
  return kasse::bench::day_file_bytes(receipts, positions_per_receipt, [distinct](long number) {
    return number_of(number, distinct);
  });
}

// Article files of `count` articles "000001" ..., each with stock data when `with_stock`
// (written into the file's bytes: a sync for each would take the run's time).
bool write_articles(std::int32_t count, bool with_stock) {
  for (const char* name : {"C:/DATEN/DATEN.SCH", "C:/DATEN/DATEN.DAT"})
    static_cast<void>(dos_remove_file(name));
  auto entry = [](std::int32_t slot, char* number, std::int32_t& record) {
    std::snprintf(number, article_number_size, "%06d", slot);
    record = slot;
  };
  auto article = [](std::int32_t record, ArticleRecord& part) {
    std::snprintf(part.description, sizeof part.description, "Artikel %06d", record);
    pad_to_length(part.description, description_length);
    part.price = 100 + (record * 37) % 9900;
    part.vat_key = '1';
  };
  if (!kasse::tools::write_article_stock(article_index_path, article_data_path, count, entry,
                                         article))
    return false;
  if (!with_stock) return true;
  std::fstream file("DATEN/DATEN.DAT", std::ios::in | std::ios::out | std::ios::binary);
  std::vector<char> bytes(static_cast<std::size_t>(count + 1) * record_bytes);
  if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  for (std::int32_t r = 1; r <= count; ++r) {
    StockExtension e{};
    e.present = true;
    std::memcpy(e.unit, "Stk", 4);
    e.stock = 1000 * (r % 50);
    e.average_price = (50 + r % 400) * stock_average_scale;
    e.last_price = 50 + r % 400;
    e.goods_group = static_cast<std::int16_t>(r % 20);
    encode_stock_extension(e,
                           reinterpret_cast<unsigned char*>(bytes.data()) + r * record_bytes + 28);
  }
  file.seekp(0);
  return static_cast<bool>(file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) &&
                           file.flush());
}

// One take-over: seconds, or a negative value when it failed.
double take_over_run(const std::vector<unsigned char>& bytes, bool distinct) {
  for (const char* name :
       {"C:/DATEN/JOURNAL.DB", "C:/DATEN/JOURNAL.DB-wal", "C:/DATEN/JOURNAL.DB-shm"})
    static_cast<void>(dos_remove_file(name));
  if (!write_articles(distinct ? static_cast<std::int32_t>(all_positions) : 10, false)) return -1;
  {
    DosFile file;
    if (!file.open("C:/DATEN/T_050391.DAT", FileMode::create_binary) ||
        !file.write(bytes.data(), bytes.size()) || !file.flush_to_device())
      return -1;
  }
  Journal journal;
  kasse::Status result = open_transfer_journal(journal);
  TransferCounts counts;
  if (result.ok()) result = transfer_day_file(journal, "T_050391.DAT", counts, nullptr);
  if (result.ok()) result = open_stock_articles();
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.text().c_str());
    return -1;
  }
  TakeOver taken;
  auto start = std::chrono::steady_clock::now();
  result = take_over_sales(journal, taken);
  auto end = std::chrono::steady_clock::now();
  close_article_files();
  if (!result.ok() || taken.booked != all_positions) {
    std::fprintf(stderr, "%s (%ld)\n", result.text().c_str(), taken.booked);
    return -1;
  }
  return std::chrono::duration<double>(end - start).count();
}

void measure_take_over(bool distinct) {
  std::vector<unsigned char> bytes = day_file_bytes(distinct);
  double best = -1;
  for (int k = 0; k < 3; ++k) {
    double seconds = take_over_run(bytes, distinct);
    if (seconds < 0) {
      std::printf("take-over: failed\n");
      return;
    }
    if (best < 0 || seconds < best) best = seconds;
  }
  std::printf("take-over, %s: %ld positions in %.3f s = %.0f positions/s\n",
              distinct ? "100 000 distinct articles" : "10 articles", all_positions, best,
              all_positions / best);
}

// The Bestandsliste of every article with stock data to the printer file, from the open files.
double stock_list_run() {
  static_cast<void>(dos_remove_file("C:/PRINTER.TXT"));
  auto start = std::chrono::steady_clock::now();
  std::vector<StockLine> lines;
  kasse::Status result = collect_stock(StockSelection::with_data, lines);
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.text().c_str());
    return -1;
  }
  kasse::reports::select_printer_output();
  bool written = stock_list(lines, [](const std::string& line) {
    kasse::reports::output_blanks(-1);
    kasse::reports::output_text(line.c_str(), true);
    return kasse::reports::output_new_lines(1) != 27;
  });
  kasse::Status job = kasse::reports::end_printing();
  auto end = std::chrono::steady_clock::now();
  if (!written || !job.ok() || lines.size() != 1000000) return -1;
  return std::chrono::duration<double>(end - start).count();
}

void measure_stock_list() {
  if (!write_articles(1000000, true)) {
    std::printf("Bestandsliste: articles not written\n");
    return;
  }
  if (!open_stock_articles().ok()) return;
  double best = -1;
  for (int k = 0; k < 3; ++k) {
    double seconds = stock_list_run();
    if (seconds < 0) {
      std::printf("Bestandsliste: failed\n");
      break;
    }
    if (best < 0 || seconds < best) best = seconds;
  }
  close_article_files();
  struct stat info {};
  long size = ::stat("PRINTER.TXT", &info) == 0 ? static_cast<long>(info.st_size) : 0;
  std::printf("Bestandsliste, 1 000 000 articles to the printer file (%ld bytes): %.3f s\n", size,
              best);
}

}  // namespace

int main() {
  char directory[] = "/tmp/zep-bench-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 1;
  if (!dos_make_directory("C:/DATEN")) return 1;
  setenv("DOSPRN", "PRINTER.TXT", 1);
  start_toolkit();
  std::snprintf(path_settings.data_directory, sizeof path_settings.data_directory, "C:/DATEN/");
  form_article_paths();
  vat_table.rates[1] = 1900;
  vat_table.rates[2] = 700;
  shop_settings.decimal_places = 0;
  double wait_before = sync_wait_micros(directory);
  measure_take_over(false);
  measure_take_over(true);
  measure_stock_list();
  std::printf("sync_wait (one write of a byte and its sync here): %.0f us before, %.0f us after\n",
              wait_before, sync_wait_micros(directory));
  for (const char* name :
       {"T_050391.DAT", "JOURNAL.DB", "JOURNAL.DB-wal", "JOURNAL.DB-shm", "DATEN.SCH", "DATEN.DAT"})
    static_cast<void>(dos_remove_file((std::string("C:/DATEN/") + name).c_str()));  // cleaning up
  static_cast<void>(dos_remove_file("C:/PRINTER.TXT"));
  rmdir("DATEN");
  if (chdir("/") != 0) return 1;
  rmdir(directory);
  return 0;
}
