/*
 * Builds small shop files for the fault tests and reads them back through the kasse loaders as
 * text. The write functions put files below DATEN/, while the state functions open, walk and close
 * them, and put a refusal or a mismatch into the returned text instead of failing the test, so a
 * caller can compare two states as strings. They work on globals such as day_file, receipt_header,
 * line_table and path_settings, so a call can replace what was loaded before. The article paths
 * must be formed before article_state runs: SetUp does it, and configuration_state and
 * base_file_state do it themselves.
 */
#include "tests/faults/shop_state.h"

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "articles/article_files.h"
#include "config/device_record.h"
#include "config/path_settings.h"
#include "config/rate_history.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "daybook/line_table.h"
#include "tests/support/test_support.h"
#include "toolkit/messages.h"

using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::articles;
using namespace kasse::daybook;
using namespace kasse::testing;
using kasse::Status;

std::string data_path(const char* name) { return std::string("DATEN/") + name; }

void ShopFiles::SetUp() {
  ConfigTest::SetUp();
  write_host_file(root + "/PARAM.SYS", crlf_lines({"C:/", "C:/DATEN/"}));
  std::strcpy(path_settings.program_directory, "C:/");
  form_article_paths();
  day_file_name("050391");
}

// A test may end with files still open, so both kinds are closed before the base class tears down.
// The result of closing the day file is dropped because it says nothing about the test.
void ShopFiles::TearDown() {
  close_day_file().ignore();
  close_article_files();
  ConfigTest::TearDown();
}

void write_configuration() {
  write_host_file(data_path("BELVIN.SYS"), shop_settings_file());
  write_host_file(data_path("MWST.SYS"), vat_table_file());
  write_host_file(data_path("DRUCK.SYS"), printer_file());
}

// Index and data must come from the same list, since each index entry points at its article by
// record number.
void write_articles(const std::vector<TestArticle>& articles) {
  write_host_file(data_path("DATEN.SCH"), index_file(articles));
  write_host_file(data_path("DATEN.DAT"), data_file(articles));
}

// A directory that cannot be opened gives an empty list, just like an empty one. The names come in
// the order of readdir, which is not sorted.
std::vector<std::string> directory_entries(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

namespace {

// Copies the bytes as they lie in memory, so the result is little-endian only on a little-endian
// host.
std::string le_double(double value) {
  unsigned char bytes[8];
  std::memcpy(bytes, &value, 8);
  return std::string(reinterpret_cast<char*>(bytes), 8);
}

// The text must not be longer than width: the difference is unsigned and would wrap to a huge
// count.
std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), '\0');
}

// The tests look for this word at the start of a state, so it has to stay the first one.
std::string refused(const Status& failure) { return "refused: " + failure.text(); }

}  // namespace

std::string one_receipt_day_file() {
  // The counts must fit what follows: 2 slots (the receipt and its one position), 1 receipt, and
  // 2.50 for the 250 cents of the receipt.
  std::string header = le16(56) + le32(2) + le16(1) + le_double(2.50) + le_double(0.0) + le32(0);
  std::string receipt = le16(1) + le32(250) + le32(0) + le16(0) + padded("0915", 6) + le16(1) +
                        le16(1);
  // The fields add up to 56 bytes (14 + 22 + four times 4 + 1 + 1 + 2), so the position fills its
  // slot without padding.
  std::string position = padded("1001", 14) + padded("Brot", 22) + le32(250) + le32(1) + le32(250) +
                         le32(0) + "2" + std::string(1, '\0') + le16(0);
  return padded(header, 56) + padded(receipt, 56) + position;
}

// Clearing both entries first leaves the second with an empty article number and zero in the
// fields not set here. Reading a receipt fills the same table, so call this directly before
// booking.
void fill_receipt_positions() {
  std::memset(&line_table[1], 0, 2 * sizeof line_table[1]);
  std::strcpy(line_table[1].article_number, "2002");
  std::strcpy(line_table[1].description, "Kaffee");
  line_table[1].price = 899;
  line_table[1].quantity = 2;
  line_table[1].total = 1798;
  line_table[1].vat_key = '1';
  std::strcpy(line_table[2].description, "Tüte");
  line_table[2].price = 10;
  line_table[2].quantity = 1;
  line_table[2].total = 10;
  line_table[2].vat_key = '2';
}

// Must agree with fill_receipt_positions: two positions, and 1798 + 10 = 1808 cents.
ReceiptHeader test_receipt_header() {
  ReceiptHeader header{};
  header.position_count = 2;
  header.sum = 1808;
  header.discount = 0;
  std::strcpy(header.time, "1234");
  header.payment_kind = 1;
  header.text_number = 1;
  return header;
}

std::string day_file_state() {
  day_file_name("050391");
  if (!host_file_exists(data_path(day_file.name))) return "no day file";
  if (Status failure = open_day_file(DayFileMode::read_only); !failure.ok())
    return refused(failure);
  // The copy is still needed for the comparison after the file has been closed.
  const DayFileHeader counts = day_file.header;
  char line[160];
  std::snprintf(line, sizeof line, "slots %d receipts %d total %.2f discounts %.2f booked %d\n",
                counts.slot_count, counts.receipt_count, counts.sum_total, counts.discount_total,
                counts.booked_count);
  std::string out = line;
  long slot = 1;
  int receipts = 0;
  double total = 0;
  while (slot <= counts.slot_count) {
    // A receipt has at least one position. Refusing smaller counts also keeps the walk moving, as
    // a count of -1 would leave slot where it is.
    if (read_receipt(slot) != 0 || receipt_header.position_count < 1) {
      close_day_file().ignore();
      return out + "torn at slot " + std::to_string(slot);
    }
    std::snprintf(line, sizeof line, "receipt at %ld: %d positions, sum %d, time %s\n", slot,
                  receipt_header.position_count, receipt_header.sum, receipt_header.time);
    out += line;
    for (int i = 1; i <= receipt_header.position_count; ++i) {
      std::snprintf(line, sizeof line, "  %s %s %d x %d = %d\n", line_table[i].article_number,
                    line_table[i].description, line_table[i].quantity, line_table[i].price,
                    line_table[i].total);
      out += line;
    }
    total += receipt_header.sum / 100.0;
    ++receipts;
    // A receipt takes one slot for itself and one for each position. With 5 slots, a receipt of
    // one position at 1 leads to 3, and one of two positions there leads to 6.
    slot += receipt_header.position_count + 1;
  }
  close_day_file().ignore();
  // The walk must end exactly one past the last slot; a receipt reaching beyond the counted slots
  // ends further on. Half a cent of tolerance absorbs the rounding of sums added up as doubles.
  if (slot != counts.slot_count + 1L || receipts != counts.receipt_count ||
      std::fabs(total - counts.sum_total) > 0.005)
    return out + "torn: the counts do not describe the receipts";
  return out;
}

std::string article_state() {
  if (!host_file_exists(data_path("DATEN.SCH")) || !host_file_exists(data_path("DATEN.DAT")))
    return "no article files";
  Status opened = open_article_index(article_index_path, article_read_only);
  if (opened.ok()) opened = open_article_data(article_data_path, article_read_only);
  // The index may be open although the data file was refused, so both are closed on this path.
  if (!opened.ok()) {
    close_article_files();
    return refused(opened);
  }
  std::int32_t entries = 0, records = 0, deleted = 0;
  Status counted = read_index_count(entries);
  // The two data counts do not appear in the text; reading them only shows whether the file yields
  // them.
  if (counted.ok()) counted = read_data_counts(records, deleted);
  if (!counted.ok()) {
    close_article_files();
    return refused(counted);
  }
  std::string out = "entries " + std::to_string(entries) + "\n";
  std::set<std::int32_t> used;
  std::string previous_key;
  for (std::int32_t slot = 1; slot <= entries; ++slot) {
    IndexCursor cursor;
    ArticleRecord record;
    Status read = read_index_entry(slot, cursor);
    if (read.ok()) read = read_article(cursor.record_number, record);
    if (!read.ok()) {
      close_article_files();
      return out + "torn at slot " + std::to_string(slot) + ": " + read.text();
    }
    std::string key = cursor.folded_key;
    // Keys must rise strictly, so two equal keys count as out of order too. Unlike an unreadable
    // entry, this does not end the walk.
    if (slot > 1 && !(previous_key < key)) out += "torn: out of order\n";
    if (!used.insert(cursor.record_number).second) out += "torn: a record of two entries\n";
    previous_key = key;
    char line[120];
    // A zero key is shown as a dash, because a null character would end the line early and lose
    // its newline.
    std::snprintf(line, sizeof line, "%s|%s|%d|%c\n", cursor.article_number, record.description,
                  record.price, record.vat_key ? record.vat_key : '-');
    out += line;
  }
  close_article_files();
  // Article maintenance opens them for update, finishing what an interruption left.
  Status update = open_article_index(article_index_path, article_update);
  if (update.ok()) update = open_article_data(article_data_path, article_update);
  if (!update.ok()) out += "refused for update: " + update.text();
  close_article_files();
  return out;
}

std::string configuration_state() {
  std::string out;
  // Each failure returns the text gathered so far, so the result also shows how far loading came.
  if (Status failure = load_path_settings(); !failure.ok()) return refused(failure);
  out += std::string("PARAM.SYS ") + path_settings.program_directory + " " +
         path_settings.data_directory + "\n";
  form_article_paths();
  if (Status failure = load_shop_settings(); !failure.ok()) return out + refused(failure);
  out += std::string("BELVIN.SYS ") + shop_settings.currency + " " + shop_settings.address[0] +
         " " + shop_settings.sale_sequence + "\n";
  if (Status failure = load_vat_table(); !failure.ok()) return out + refused(failure);
  out += "MWST.SYS";
  for (std::int16_t rate : vat_table.rates) out += " " + std::to_string(rate);
  // The rates as the transfer takes them for a receipt of long ago and of today: MWST.HIS holds
  // each change that MWST.SYS shows.
  RateHistory history;
  int bad_line = 0;
  if (Status failure = load_rate_history(history, bad_line); !failure.ok())
    return out + " MWST.HIS " + refused(failure);
  // Needs the shop settings and the VAT table loaded above, as it takes the decimal places from
  // one and the rates from the other.
  RateState current{shop_settings.decimal_places, vat_table};
  for (std::int64_t moment : {std::int64_t{0}, rate_moment(2099, 12, 31, 23, 59, 0)}) {
    bool certain = false;
    RateState state = rates_in_force(history, current, moment, moment + 60, ~0u, certain);
    // A bar marks rates reported as certain, a question mark those that are not.
    out += certain ? " |" : " ?";
    for (std::int16_t rate : state.rates.rates) out += " " + std::to_string(rate);
  }
  if (Status failure = load_device_record(); !failure.ok()) return out + refused(failure);
  out += "\nDRUCK.SYS " + std::to_string(printer_record.lines_per_page) + " " +
         std::to_string(printer_record.left_margin) + "\n";
  return out;
}

// Each file is tried by itself, so a missing or refused one does not hide the state of the next,
// whereas configuration_state stops at the first failure.
std::string base_file_state() {
  std::string out;
  form_article_paths();
  // The loader is a plain function pointer, so the lambdas passed below cannot capture anything
  // and use the global article paths.
  auto file = [&](const char* name, Status (*load)()) {
    out += name;
    if (!host_file_exists(data_path(name))) {
      out += " missing\n";
      return;
    }
    Status loaded = load();
    out += loaded.ok() ? " loads\n" : " " + refused(loaded) + "\n";
  };
  file("DATEN.SCH", [] {
    // The status is kept before closing, so the files are closed whether or not the opening
    // worked.
    Status result = open_article_index(article_index_path, article_update);
    close_article_files();
    return result;
  });
  file("DATEN.DAT", [] {
    Status result = open_article_data(article_data_path, article_read_only);
    close_article_files();
    return result;
  });
  file("DRUCK.SYS", load_device_record);
  file("MWST.SYS", load_vat_table);
  file("BELVIN.SYS", load_shop_settings);
  return out;
}
