#include "transfer/csv_export.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/files.h"
#include "transfer/money_text.h"
#include "transfer/transfer_status.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace journal;

namespace {

constexpr const char* byte_order_mark = "\xEF\xBB\xBF";

// A spreadsheet takes a cell that begins so as a formula (or, for a tab or CR, may drop the
// blank and take the rest as one): such a text gets a leading apostrophe, which keeps it text.
bool starts_like_formula(const char* text) {
  return text[0] != 0 && std::strchr("=+-@\t\r", text[0]) != nullptr;
}

// How a text cell keeps what it says: a description as it is; an article number, which a
// spreadsheet would turn into a number ("0000007" into 7), behind a tab, which keeps it text.
enum class TextCell { description, article_number };

void add_text(std::string& line, const char* cp437, TextCell cell) {
  line += '"';
  if (starts_like_formula(cp437))
    line += '\'';
  else if (cell == TextCell::article_number && cp437[0] != 0)
    line += '\t';
  for (char ch : cp437_to_utf8(cp437)) {
    if (ch == '"') line += '"';
    line += ch;
  }
  line += '"';
}

// Neither quotes nor converts, so it suits only text free of semicolons, quotes and non-ASCII
// letters.
void add_field(std::string& line, const char* text) {
  line += text;
  line += ';';
}

void add_number(std::string& line, long long value) {
  line += std::to_string(value);
  line += ';';
}

void add_amount(std::string& line, std::int64_t value, int decimals) {
  add_field(line, fixed_text(value, decimals, ',').text);
}

}  // namespace

void export_file_name(const JournalDate& from, char name[export_file_name_size]) {
  // The unsigned remainder keeps each part to two digits even for a bad date, so the name is 12
  // characters and fits with its terminator. 5 March 2024 gives E_050324.CSV.
  auto two = [](int value) { return static_cast<unsigned>(value) % 100u; };
  std::snprintf(name, export_file_name_size, "E_%02u%02u%02u.CSV", two(from.day), two(from.month),
                two(from.year));
}

std::string csv_head_line() {
  return cp437_to_utf8(
      "Filiale;Datum;Tages-Datei;Generation;Bon;Zeit;Zahlart;Position;Artikelnummer;"
      "Bezeichnung;Preis;Menge;Betrag;Rabattanteil;MwSt-Schlüssel;MwSt-Satz;MwSt;Netto;Rabatt-MwSt\r\n"_cp);
}

std::string csv_position_line(const JournalReceipt& receipt, const JournalPosition& position,
                              int number) {
  std::string line;
  char text[32];
  add_number(line, receipt.shop);
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", receipt.business_date.day % 100,
                receipt.business_date.month % 100, receipt.business_date.year % 10000);
  add_field(line, text);
  add_field(line, receipt.day_file);
  add_number(line, receipt.generation);
  add_number(line, receipt.receipt_number);
  std::snprintf(text, sizeof text, "%.2s:%.2s", receipt.time, receipt.time + 2);
  add_field(line, text);
  add_field(line, receipt.payment_kind == 1 ? "Bar" : receipt.payment_kind == 2 ? "Scheck" : "");
  add_number(line, number);
  add_text(line, position.article_number, TextCell::article_number);
  line += ';';
  add_text(line, position.description, TextCell::description);
  line += ';';
  add_amount(line, position.price, 2);
  add_amount(line, position.quantity, receipt.quantity_decimals);
  add_amount(line, position.total, 2);
  add_amount(line, position.discount_share, 2);
  text[0] = position.vat_key >= '0' && position.vat_key <= '9' ? position.vat_key : '0';
  text[1] = 0;
  add_field(line, text);
  add_amount(line, position.vat_rate, 2);
  add_amount(line, position.vat, 2);
  add_amount(line, static_cast<std::int64_t>(position.total) - position.vat, 2);
  // The VAT that the discount share takes back, so that the paid VAT is MwSt + Rabatt-MwSt.
  add_amount(line, position.discount_vat, 2);
  line.back() = '\r';
  line += '\n';
  return line;
}

Result<long> export_positions(Journal& journal, const JournalRange& range, const char* dos_path) {
  long rows = 0;
  std::string content = byte_order_mark + csv_head_line();
  Status result = journal_positions(journal, range,
                                    [&](const JournalReceipt& receipt,
                                        const JournalPosition& position, int number) {
                                      content += csv_position_line(receipt, position, number);
                                      ++rows;
                                      return true;
                                    });
  if (!result.ok()) return result;
  FileReplacement replacement;
  if (!replacement.begin(dos_path, false) ||
      !replacement.file().write(content.data(), content.size()) || !replacement.commit()) {
    char reason[transfer_message_size];
    std::snprintf(reason, sizeof reason, "Fehler beim Schreiben auf %s", dos_path);
    return Status::failure(transfer_export_unwritten, reason, dos_path);
  }
  return rows;
}

}  // namespace kasse::vonrumo
