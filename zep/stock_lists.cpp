/*
 * Reads the articles with their stock data into memory and turns them, and single stock movements,
 * into the text lines of lists and of a CSV file. collect_stock fills the StockLine vector from
 * which stock_list, write_stock_csv and order_proposal work, so none of these touches the article
 * files. stock_list relies on the order by goods group that collect_stock leaves, since it finds a
 * group's start and end by comparing neighbours. The printed lists are in fixed columns built with
 * padded and right; the CSV functions give UTF-8.
 */
#include "zep/stock_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/error_table.h"
#include "platform/files.h"
#include "stock/movement_kinds.h"
#include "stock/stock_figures.h"
#include "toolkit/numbers.h"
#include "toolkit/text.h"

namespace kasse::zep {

using namespace platform;
using namespace toolkit;
using namespace articles;

namespace {

constexpr int index_chunk = 64;

// `target` needs room for width + 1 characters. Cuts first and then drops the trailing blanks that
// pad the stored fields.
void trimmed_copy(char* target, const char* source, int width) {
  copy_cut(target, source, width);
  target[trimmed_length(target)] = 0;
}

std::string amount(std::int64_t hundredths) { return amount_text(hundredths).text; }

std::string average_text(std::int64_t average) {
  // Shown to the cent; the extension keeps four places more.
  std::int64_t half = articles::stock_average_scale / 2;
  // Rounds half away from zero on both signs: 1235000 gives 124 cents and -1235000 gives -124.
  // Adding `half` to a negative average would pull it towards zero.
  std::int64_t cents = average >= 0 ? (average + half) / articles::stock_average_scale
                                    : -((-average + half) / articles::stock_average_scale);
  return amount(cents);
}

// Cuts as well as fills, so a long text cannot push the later columns aside.
std::string padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}
std::string right(const std::string& text, std::size_t width) {
  // A text longer than `width` is left whole: a figure may shift the line but loses no digit.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A text cell as VONRUMO's export writes it: in double quotes, a text that a spreadsheet would
// run as a formula behind an apostrophe, an article number behind a tab.
void add_text(std::string& line, const char* cp437, bool article_number) {
  line += '"';
  // The test for an empty cell comes first because strchr would find the terminator of its own
  // list. The first match wins, so an article number starting with "-" gets the apostrophe and no
  // tab.
  if (cp437[0] != 0 && std::strchr("=+-@\t\r", cp437[0]) != nullptr)
    line += '\'';
  else if (article_number && cp437[0] != 0)
    line += '\t';
  for (char ch : cp437_to_utf8(cp437)) {
    // A quote inside the text is doubled, as CSV wants it. Testing single bytes works after the
    // conversion, since no byte of a multi-byte UTF-8 character equals a quote.
    if (ch == '"') line += '"';
    line += ch;
  }
  line += "\";";
}

std::string cents_with_comma(std::int64_t hundredths) {
  std::string text = amount(hundredths);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

}  // namespace

std::string quantity_text(std::int64_t thousandths, char point) {
  // Adding 1 before the sign change keeps the smallest 64-bit value from overflowing. The sign is
  // printed apart from the digits, because -500 has 0 before the point and would lose it: it
  // becomes "-0.500".
  std::uint64_t size = thousandths < 0 ? static_cast<std::uint64_t>(-(thousandths + 1)) + 1
                                       : static_cast<std::uint64_t>(thousandths);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu%c%03llu", thousandths < 0 ? "-" : "",
                static_cast<unsigned long long>(size / 1000), point,
                static_cast<unsigned long long>(size % 1000));
  return text;
}

std::int64_t stock_value(const StockExtension& extension) {
  return stock::value_at_average(extension.stock, extension.average_price);
}

// Slots count from 1 and are read in chunks of index_chunk; with 100 entries the chunks start at 1
// and 65. `read` says how many were filled.
Status each_article(const std::function<Status(const IndexCursor& entry)>& visit) {
  std::int32_t entries = 0;
  if (Status result = read_index_count(entries); !result.ok()) return result;
  IndexCursor chunk[index_chunk];
  for (std::int32_t slot = 1; slot <= entries; slot += index_chunk) {
    int read = 0;
    if (Status result = read_index_entries(slot, index_chunk, chunk, read); !result.ok())
      return result;
    for (int k = 0; k < read; ++k)
      if (Status result = visit(chunk[k]); !result.ok()) return result;
  }
  return {};
}

// The arrays run in parallel: index k is the same article in chunk, records, parts and extensions.
// The index gives the article number and the record the description. A read error ends both loops,
// and `lines` may then be partly filled.
Status collect_stock(StockSelection selection, std::vector<StockLine>& lines) {
  lines.clear();
  std::int32_t entries = 0;
  if (Status result = read_index_count(entries); !result.ok()) return result;
  IndexCursor chunk[index_chunk];
  std::int32_t records[index_chunk];
  ArticleRecord parts[index_chunk];
  StockExtension extensions[index_chunk];
  Status result;
  for (std::int32_t slot = 1; slot <= entries && result.ok(); slot += index_chunk) {
    int read = 0;
    result = read_index_entries(slot, index_chunk, chunk, read);
    for (int k = 0; k < read; ++k) records[k] = chunk[k].record_number;
    if (result.ok()) result = read_article_records(records, read, parts, extensions);
    for (int k = 0; k < read && result.ok(); ++k) {
      const StockExtension& e = extensions[k];
      if (selection == StockSelection::with_data && !e.present) continue;
      if (selection == StockSelection::negative && !(e.present && e.stock < 0)) continue;
      StockLine& line = lines.emplace_back();
      line.record_number = records[k];
      line.extension = e;
      trimmed_copy(line.article_number, chunk[k].article_number, article_number_length);
      trimmed_copy(line.description, parts[k].description, description_length);
    }
  }
  if (!result.ok()) return result;
  // The sort has to be stable: within a goods group it keeps the article order in which the index
  // was read.
  std::stable_sort(lines.begin(), lines.end(), [](const StockLine& a, const StockLine& b) {
    return a.extension.goods_group < b.extension.goods_group;
  });
  return {};
}

std::string stock_list_head() {
  return "Artikel-Nr.   Bezeichnung               Bestand Einh.  Mittl. EK         Wert";
}

std::string stock_list_line(const StockLine& line) {
  const StockExtension& e = line.extension;
  if (!e.present)
    return padded(line.article_number, 13) + " " + padded(line.description, 20) +
           "   (keine Lagerdaten)";
  return padded(line.article_number, 13) + " " + padded(line.description, 20) + " " +
         right(quantity_text(e.stock), 12) + " " + padded(e.unit, 3) + " " +
         right(average_text(e.average_price), 11) + " " + right(amount(stock_value(e)), 12);
}

// Groups 1, 1, 2 give the head, a blank line and title for group 1, its two lines and sum, the
// same for group 2 and the total. Once `out` returns false nothing more is written, the total
// included. An empty `lines` still gets head and total.
bool stock_list(const std::vector<StockLine>& lines,
                const std::function<bool(const std::string& line)>& out) {
  bool going = out(stock_list_head());
  std::int64_t group_value = 0, total = 0;
  for (std::size_t k = 0; k < lines.size() && going; ++k) {
    const StockLine& line = lines[k];
    if (k == 0 || line.extension.goods_group != lines[k - 1].extension.goods_group) {
      char text[32];
      std::snprintf(text, sizeof text, "Warengruppe %d", line.extension.goods_group);
      going = out("") && out(text);
      group_value = 0;
    }
    if (going) going = out(stock_list_line(line));
    // An article without stock data adds nothing to the sums but is counted in the total line.
    std::int64_t value = line.extension.present ? stock_value(line.extension) : 0;
    group_value += value;
    total += value;
    bool group_ends = k + 1 == lines.size() ||
                      lines[k + 1].extension.goods_group != line.extension.goods_group;
    if (going && group_ends) going = out(group_sum_line(line.extension.goods_group, group_value));
  }
  return going && out("") && out(stock_total_line(static_cast<long>(lines.size()), total));
}

std::string group_sum_line(int group, std::int64_t value) {
  char text[40];
  std::snprintf(text, sizeof text, "Summe Warengruppe %d", group);
  return padded(text, 62) + right(amount(value), 12);
}

std::string stock_total_line(long articles, std::int64_t value) {
  char text[48];
  std::snprintf(text, sizeof text, "Summe gesamt (%ld Artikel)", articles);
  return padded(text, 62) + right(amount(value), 12);
}

// The remainders keep each part to two digits, so the name fills exactly twelve characters and the
// terminator: 31.12.2026 gives B_311226.CSV.
void stock_csv_name(int day, int month, int year, char name[stock_csv_name_size]) {
  std::snprintf(name, stock_csv_name_size, "B_%02u%02u%02u.CSV", static_cast<unsigned>(day) % 100u,
                static_cast<unsigned>(month) % 100u, static_cast<unsigned>(year) % 100u);
}

std::string stock_csv_head() {
  return cp437_to_utf8(
      "Artikelnummer;Bezeichnung;Warengruppe;Lieferant;Bestand;Einheit;Mindestbestand;"
      "Sollbestand;Durchschnitts-EK;Letzter EK;Wert\r\n"_cp);
}

std::string stock_csv_line(const StockLine& line) {
  const StockExtension& e = line.extension;
  std::string out;
  add_text(out, line.article_number, true);
  add_text(out, line.description, false);
  out += std::to_string(e.goods_group) + ";" + std::to_string(e.supplier) + ";";
  out += quantity_text(e.stock, ',') + ";";
  char unit[stock_unit_length + 1];
  trimmed_copy(unit, e.unit, stock_unit_length);
  add_text(out, unit, false);
  out += quantity_text(e.minimum, ',') + ";" + quantity_text(e.target, ',') + ";";
  // The average with its four places beyond the cent, so that the file gives the exact value.
  std::int64_t average = e.average_price;
  // 1000000 units make one whole currency unit here, so an average of 1234567 is written as
  // 1,234567.
  std::uint64_t size = average < 0 ? static_cast<std::uint64_t>(-average)
                                   : static_cast<std::uint64_t>(average);
  char text[40];
  std::snprintf(text, sizeof text, "%s%llu,%06llu", average < 0 ? "-" : "",
                static_cast<unsigned long long>(size / 1000000),
                static_cast<unsigned long long>(size % 1000000));
  out += std::string(text) + ";";
  out += cents_with_comma(e.last_price) + ";";
  out += cents_with_comma(stock_value(e)) + "\r\n";
  return out;
}

// The content is built whole in memory. A failure of begin, write or commit ends the chain there
// and is reported with the path.
Status write_stock_csv(const std::vector<StockLine>& lines, const char* dos_path) {
  std::string content = "\xEF\xBB\xBF" + stock_csv_head();
  for (const StockLine& line : lines) content += stock_csv_line(line);
  FileReplacement replacement;
  if (!replacement.begin(dos_path, false) ||
      !replacement.file().write(content.data(), content.size()) || !replacement.commit())
    return file_error(error_write, dos_path);
  return {};
}

std::vector<OrderLine> order_proposal(const std::vector<StockLine>& stock) {
  std::vector<OrderLine> out;
  for (const StockLine& line : stock) {
    const StockExtension& e = line.extension;
    // With minimum 5.000 and target 20.000 a stock of 5.000 orders 15.000 and one of 5.001
    // nothing. The last test matters where the target is not above the minimum: the quantity could
    // otherwise be zero or negative.
    if (!e.present || e.target <= 0 || e.stock > e.minimum || e.stock >= e.target) continue;
    out.push_back({line, static_cast<std::int64_t>(e.target) - e.stock});
  }
  std::stable_sort(out.begin(), out.end(), [](const OrderLine& a, const OrderLine& b) {
    return a.article.extension.supplier < b.article.extension.supplier;
  });
  return out;
}

std::string order_head() {
  return "Artikel-Nr.   Bezeichnung               Bestand      Minimum     Bestellen Einh.";
}

std::string order_supplier_line(std::int32_t supplier) {
  if (supplier == 0) return "Ohne Lieferant";
  char text[32];
  std::snprintf(text, sizeof text, "Lieferant %ld", static_cast<long>(supplier));
  return text;
}

std::string order_line(const OrderLine& line) {
  const StockExtension& e = line.article.extension;
  return padded(line.article.article_number, 13) + " " + padded(line.article.description, 20) +
         " " + right(quantity_text(e.stock), 12) + " " + right(quantity_text(e.minimum), 12) + " " +
         right(quantity_text(line.quantity), 13) + " " + padded(e.unit, 3);
}

std::string card_head() {
  return "Datum      Zeit  Art                      Menge    Bestand danach  Beleg/Grund";
}

std::string card_line(const journal::StockMovement& m) {
  const stock::MovementKindInfo* kind = stock::movement_kind_info(m.kind);
  // "YYYY-MM-DD hh:mm:ss" as "DD.MM.YYYY hh:mm".
  char when[20];
  std::snprintf(when, sizeof when, "%.2s.%.2s.%.4s %.5s", m.booked_at + 8, m.booked_at + 5,
                m.booked_at, m.booked_at + 11);
  // The reason goes before the document; a movement booked by hand has both, and the card shows
  // its reason.
  std::string tail = m.reason[0] ? m.reason : m.document;
  return padded(when, 16) + " " + padded(kind ? kind->name : "?", 20) + " " +
         right(quantity_text(m.quantity), 10) + " " + right(quantity_text(m.stock_after), 13) +
         "  " + tail;
}

}  // namespace kasse::zep
