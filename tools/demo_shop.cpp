// demo-shop-files SHOPDIR [N]: lays out the base files of a demo shop through the programs' own
// create and save operations. SHOPDIR is the installation directory (drive C:) with its PARAM.SYS
// and the data directory it names. Files that are there already are left as they are; the tool
// can be run again at any time.
//
// The demo shop is one of today: prices in euro, VAT 19 % (key 1) and 7 % (key 2), the address
// and receipt texts of a small food shop (a made-up one), and a receipt printer for 80 mm rolls
// (ESC/POS: the receipt in the small font, 64 columns, after a margin of 1; no feed to a sheet's
// end, and blank lines after each receipt to bring it past the tear-off edge).
//
// With N (1 to 10 000 000) the article files hold N generated articles instead of the few demo
// ones, to try the register with a large stock: the article numbers 1 to N written with leading
// zeros to the width of N ("0000001" to "1000000" for a million), so that they sort as numbers;
// the description "Artikel " and the number, prices from 1.00 to 99.99, VAT keys 1 and 2.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "articles/article_files.h"
#include "articles/stock_extension.h"
#include "config/configuration.h"
#include "config/rate_records.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/process.h"
#include "toolkit/messages.h"
#include "toolkit/text.h"
#include "tools/article_stock.h"

namespace kasse::tools {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace articles;

namespace {

// Quantities without decimal places, as most shops sell them.
constexpr int demo_quantity_decimals = 0;

// BELVIN.SYS: the euro, the shop's address and its receipt texts, and 5 blank lines after a
// receipt on the roll (a negative receipt format).
constexpr std::int16_t demo_receipt_format = -5;
const char* const demo_address[address_line_count] = {
    "Feinkost & Backwaren am Lindenplatz",
    "Lindenplatz 7 · 10969 Berlin"_cp,
    "Tel. 030 23125456 · USt-IdNr. DE123456789"_cp,
};
const char* const demo_texts[receipt_text_count] = {
    "Vielen Dank für Ihren Einkauf!"_cp,
    "Umtausch innerhalb von 14 Tagen nur mit Kassenbon.",
    "Öffnungszeiten: Mo-Fr 7-19 Uhr, Sa 7-14 Uhr"_cp,
    "Alle Preise in EUR inkl. MwSt.",
    "Einen schönen Tag noch!"_cp,
};

// MWST.SYS: the rates in hundredths of a percent.
constexpr std::int16_t demo_standard_rate = 1900, demo_reduced_rate = 700;

// DRUCK.SYS: an ESC/POS receipt printer for 80 mm rolls. Its small font (ESC M 1) gives 64
// columns, room for the receipt's 62 after the margin (the receipt goes into that font only
// with a margin). A code slot ends at its first 0 byte, so the switches use the digits "1"
// and "0", which ESC/POS takes for 1 and 0.
void fill_demo_printer_record(DeviceRecord& record) {
  fill_default_printer_record(record);
  record.left_margin = 1;
  record.characters_per_line = 64;
  const std::uint8_t bold_on[] = {27, 'E', '1'}, bold_off[] = {27, 'E', '0'};
  const std::uint8_t small_on[] = {27, 'M', '1'}, small_off[] = {27, 'M', '0'};
  auto set = [&record](int slot, const std::uint8_t(&codes)[3]) {
    std::memset(record.control[slot], 0, control_slot_size);
    std::memcpy(record.control[slot], codes, sizeof codes);
  };
  set(control_bold_on, bold_on);
  set(control_bold_off, bold_off);
  set(control_condensed_on, small_on);
  set(control_condensed_off, small_off);
  record.character_set = charset_ibm;  // code page 437, the printer's first table
  record.end_of_sheet = 0;             // no sheets on a roll
}

int failures = 0;

// Reports the result of one create (and save) operation; an existing file is no failure.
void report(const char* name, const Status& result) {
  if (result.ok()) {
    std::printf("%s angelegt\n", name);
  } else if (result.code() == error_exists) {
    std::printf("%s ist schon vorhanden\n", name);
  } else {
    std::fprintf(stderr, "%s\n", cp437_to_utf8(result.text()).c_str());
    ++failures;
  }
}

// A handful of articles, so that a sale can be keyed at once: German names, VAT keys 1 and 2,
// and one article number in lower case. Each has stock data for the stock program (unit,
// minimum and target stock in thousandths, supplier, goods group) and no stock yet: no movement
// is needed for the extension to agree with the journal, and the Bestellvorschlag lists them
// until goods come in.
struct DemoArticle {
  const char* number;
  const char* description;
  std::int32_t price;
  char vat_key;
  const char* unit;
  std::int32_t minimum, target, supplier;
  std::int16_t goods_group;
};
const DemoArticle demo_articles[] = {
    {"1001", "Äpfel 1 kg"_cp, 299, '2', "Stk", 5000, 20000, 10, 1},
    {"1002", "Brötchen"_cp, 45, '2', "Stk", 20000, 80000, 11, 1},
    {"2001", "Röstkaffee 500 g"_cp, 799, '2', "Stk", 4000, 12000, 12, 2},
    {"4711", "Kölnisch Wasser"_cp, 1295, '1', "Stk", 2000, 6000, 13, 3},
    {"müsli"_cp, "Müsli mit Früchten"_cp, 379, '2', "Stk", 3000, 10000, 12, 2},
    {"ZU100", "Zündhölzer"_cp, 119, '1', "Stk", 10000, 30000, 13, 3},
};
constexpr int demo_article_count = sizeof demo_articles / sizeof demo_articles[0];

// The article files; the demo articles go only into files created just now, so that the
// articles of a shop in use stay as they are.
void create_article_files() {
  Status index = create_article_index(article_index_path);
  report("DATEN.SCH", index);
  Status data = create_article_data(article_data_path);
  report("DATEN.DAT", data);
  if (!index.ok() || !data.ok()) return;

  NewArticle rows[demo_article_count] = {};
  for (int k = 0; k < demo_article_count; ++k) {
    const DemoArticle& article = demo_articles[k];
    copy_cut(rows[k].article_number, article.number, article_number_length);
    copy_cut(rows[k].description, article.description, description_length);
    rows[k].price = article.price;
    rows[k].vat_key = article.vat_key;
  }
  Status result = open_article_index(article_index_path, article_update);
  if (result.ok()) result = open_article_data(article_data_path, article_update);
  if (result.ok()) result = insert_article_batch(rows, demo_article_count);
  std::int32_t records[demo_article_count] = {};
  StockExtension extensions[demo_article_count] = {};
  for (int k = 0; k < demo_article_count && result.ok(); ++k) {
    const DemoArticle& article = demo_articles[k];
    IndexCursor cursor{};
    copy_cut(cursor.article_number, article.number, article_number_length);
    result = find_article(cursor);
    records[k] = cursor.record_number;
    StockExtension& e = extensions[k];
    e.present = true;
    copy_cut(e.unit, article.unit, stock_unit_length);
    e.minimum = article.minimum;
    e.target = article.target;
    e.supplier = article.supplier;
    e.goods_group = article.goods_group;
  }
  if (result.ok()) result = write_stock_extensions(records, extensions, demo_article_count);
  close_article_files();
  if (result.ok()) {
    std::printf("%d Artikel eingetragen\n", demo_article_count);
  } else {
    std::fprintf(stderr, "%s\n", cp437_to_utf8(result.text()).c_str());
    ++failures;
  }
}

// The base files: each created as the programs create it and, when it was made just now, given
// the demo shop's values at once. Either step leaves a whole file.
Status create_demo_shop_settings() {
  if (Status result = create_shop_settings(demo_quantity_decimals); !result.ok()) return result;
  copy_cut(shop_settings.currency, "EUR", currency_width);
  shop_settings.receipt_format = demo_receipt_format;
  for (int i = 0; i < address_line_count; ++i)
    copy_cut(shop_settings.address[i], demo_address[i], address_width);
  for (int i = 0; i < receipt_text_count; ++i)
    copy_cut(shop_settings.texts[i], demo_texts[i], receipt_text_width);
  return save_shop_settings();
}

// Made with the demo shop's rates at once: a table first made with other rates and then saved
// would leave a change in MWST.HIS, and the transfer would book receipts of that minute with the
// rates the shop never had.
Status create_demo_vat_table() {
  VatTable rates{};
  rates.rates[1] = demo_standard_rate;
  rates.rates[2] = demo_reduced_rate;
  return create_vat_table_of(rates);
}

Status create_demo_device_record() {
  if (Status result = create_device_record(); !result.ok()) return result;
  fill_demo_printer_record(printer_record);
  return save_device_record();
}

constexpr long generated_most = 10000000;

// The generated stock of `count` articles, into article files that are not there yet.
void generate_article_files(std::int32_t count) {
  for (const char* path : {article_index_path, article_data_path}) {
    if (dos_file_exists(path)) {
      std::printf("%s ist schon vorhanden\n", path);
      return;
    }
  }
  const int width = static_cast<int>(std::to_string(count).size());
  auto entry = [width](std::int32_t slot, char* number, std::int32_t& record) {
    std::snprintf(number, article_number_size, "%0*d", width, slot);
    record = slot;
  };
  auto article = [width](std::int32_t record, ArticleRecord& part) {
    std::snprintf(part.description, sizeof part.description, "Artikel %0*d", width, record);
    pad_to_length(part.description, description_length);
    part.price = 100 + (record * 37) % 9900;
    part.vat_key = record % 3 == 0 ? '1' : '2';
  };
  if (!write_article_stock(article_index_path, article_data_path, count, entry, article)) {
    std::fprintf(stderr, "Fehler beim Schreiben auf %s\n", article_index_path);
    ++failures;
    return;
  }
  std::printf("DATEN.SCH und DATEN.DAT mit %d Artikeln angelegt\n", count);
}

int demo_shop_main(int argc, char** argv) {
  long generated = 0;
  if (argc == 3) {
    char* end = nullptr;
    generated = std::strtol(argv[2], &end, 10);
    if (*end != 0 || generated < 1 || generated > generated_most) generated = -1;
  }
  if ((argc != 2 && argc != 3) || generated < 0) {
    std::fprintf(stderr, "usage: %s SHOPDIR [N]   (N generated articles, 1 to %ld)\n", argv[0],
                 generated_most);
    return 2;
  }
  if (!process_enter_directory(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  reset_configuration();
  if (Status loaded = load_path_settings(); !loaded.ok()) {
    std::fprintf(stderr, "%s\n", cp437_to_utf8(loaded.text()).c_str());
    return 1;
  }

  report(shop_settings_name, create_demo_shop_settings());
  report(vat_table_name, create_demo_vat_table());
  report(device_record_name, create_demo_device_record());

  form_article_paths();
  if (generated > 0)
    generate_article_files(static_cast<std::int32_t>(generated));
  else
    create_article_files();

  return failures == 0 ? 0 : 1;
}

}  // namespace

}  // namespace kasse::tools

int main(int argc, char** argv) { return kasse::tools::demo_shop_main(argc, argv); }
