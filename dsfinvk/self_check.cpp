/*
 * Checks the rows of an export in memory, in two passes that stop at the first fault. check_export
 * runs fields() first, which tests each row's field count and the form of its values, and then
 * sums(), which compares amounts across the tables. The order matters, because sums() picks fields
 * by position and relies on the row lengths that fields() has accepted. Both passes describe a
 * fault in the same CheckFault, from which check_export makes the text of the failure.
 */
#include "dsfinvk/self_check.h"

#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace kasse::dsfinvk {

namespace {

// Integers in one common unit compare exactly, and amounts with different numbers of places can be
// added: 1.50 and 1.50000 both become 150000.
constexpr int sum_places = 5;  // sums are made in units of 10^-5

const char* const receipt_types[] = {"Beleg",       "AVTransfer",    "AVBestellung",
                                     "AVTraining",  "AVBelegstorno", "AVBelegabbruch",
                                     "AVSachbezug", "AVSonstige",    "AVRechnung"};
const char* const business_cases[] = {
    "Anfangsbestand",
    "Umsatz",
    "Pfand",
    "PfandRueckzahlung",
    "MehrzweckgutscheinKauf",
    "MehrzweckgutscheinEinloesung",
    "EinzweckgutscheinKauf",
    "EinzweckgutscheinEinloesung",
    "Forderungsentstehung",
    "Forderungsaufloesung",
    "Anzahlungseinstellung",
    "Anzahlungsaufloesung",
    "Privateinlage",
    "Privatentnahme",
    "Geldtransit",
    "Lohnzahlung",
    "Einzahlung",
    "Auszahlung",
    "DifferenzSollIst",
    "TrinkgeldAG",
    "TrinkgeldAN",
    "Rabatt",
    "Aufschlag",
    "ZuschussEcht",
    "ZuschussUnecht",
};
const char* const payment_types[] = {"Bar",          "Unbar",       "Keine",
                                     "ECKarte",      "Kreditkarte", "ElZahlungsdienstleister",
                                     "Guthabenkarte"};

// The array's length is deduced from the argument, so a list can grow without a count to keep in
// step. The comparison is by content and case-sensitive.
template <std::size_t N>
bool listed(const char* const (&list)[N], const std::string& value) {
  for (const char* item : list)
    if (value == item) return true;
  return false;
}

// A number of exactly `places` places (none: no point) in units of 10^-sum_places.
bool parse_number(const std::string& text, int places, std::int64_t& value) {
  std::size_t k = 0;
  bool negative = k < text.size() && text[k] == '-';
  if (negative) ++k;
  std::int64_t whole = 0;
  std::size_t digits = 0;
  for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k, ++digits) {
    if (digits >= 14) return false;
    whole = whole * 10 + (text[k] - '0');
  }
  // At least one digit must stand before the point, so an empty text, "-" and ".50" are refused.
  if (digits == 0) return false;
  std::int64_t fraction = 0;
  if (places > 0) {
    if (k >= text.size() || text[k] != '.') return false;
    ++k;
    for (int p = 0; p < places; ++p, ++k) {
      if (k >= text.size() || text[k] < '0' || text[k] > '9') return false;
      // Places beyond the fifth must still be digits but do not enter the value.
      if (p < sum_places) fraction = fraction * 10 + (text[k] - '0');
    }
    // Fills the fraction up to five places: "12.34" with two places has the fraction 34, which
    // becomes 34000; the whole part 12 becomes 1200000 below, together 1234000.
    for (int p = places; p < sum_places; ++p) fraction *= 10;
  } else {
    for (int p = 0; p < sum_places; ++p) whole *= 10;
  }
  // Anything left over refuses the text, such as the third decimal of "1.234" in a column of two
  // places. value is written only after this test, so a refusal leaves it unchanged.
  if (k != text.size()) return false;
  if (places > 0)
    for (int p = 0; p < sum_places; ++p) whole *= 10;
  // The sign is applied last, to both parts together, because the whole part of "-0.50" is 0 and
  // could not carry it.
  value = negative ? -(whole + fraction) : whole + fraction;
  return true;
}

// A time in the column's format: "YYYY-MM-DDThh:mm:ss" or "YYYY-MM-DD".
bool date_fits(const std::string& text, const char* format) {
  // A "d" in the pattern stands for one digit, and other characters must match literally. This
  // tests the shape of the text, not whether the day exists. A format other than day_format is
  // taken as the one with a time.
  const char* pattern = std::strcmp(format, day_format) == 0 ? "dddd-dd-dd" : "dddd-dd-ddTdd:dd:dd";
  if (text.size() != std::strlen(pattern)) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    bool digit = text[k] >= '0' && text[k] <= '9';
    if (pattern[k] == 'd' ? !digit : text[k] != pattern[k]) return false;
  }
  return true;
}

// Holds references only, so the export and the fault must outlive it. When a pass returns false,
// the fault has been filled in.
class Checker {
 public:
  Checker(const Export& e, CheckFault& fault) : e_(e), fault_(fault) {}

  bool fields();
  bool sums();

 private:
  // Returns false in every case, so that a caller can record the fault and leave in one statement.
  // A null column means that the fault concerns the row as a whole.
  bool fail(const ExportFile& f, std::size_t row, const char* column, std::string text) {
    fault_.file = f.table->file;
    // Row index 0 is reported as 2, as fits lines counted from 1 below a heading line.
    fault_.row = static_cast<int>(row) + 2;
    fault_.column = column ? column : "";
    fault_.text = std::move(text);
    return false;
  }
  bool field(const ExportFile& f, std::size_t r, std::size_t k);
  // The value of a column of a row, and its number.
  const std::string& at(const ExportFile& f, std::size_t r, const char* column) const {
    // The column must belong to the table and the row must have its full length; the index is not
    // tested here.
    return f.rows[r][static_cast<std::size_t>(column_index(*f.table, column))];
  }
  // The column's size tells parse_number how many places to expect. A text that does not parse,
  // such as an optional field left empty, counts as 0.
  std::int64_t number(const ExportFile& f, std::size_t r, const char* column) const {
    std::int64_t value = 0;
    int k = column_index(*f.table, column);
    if (!parse_number(at(f, r, column), f.table->columns[static_cast<std::size_t>(k)].size, value))
      return 0;
    return value;
  }
  const Export& e_;
  CheckFault& fault_;
};

// Key columns must be filled, except POS_ZEILE in references.csv, which may stay empty. Other
// columns are matched by name alone, whichever table they occur in, so adding a name here affects
// all tables with such a column.
bool mandatory(const Table& table, const Column& column) {
  if (column.key)
    return std::strcmp(column.name, "POS_ZEILE") != 0 ||
           std::strcmp(table.file, "references.csv") != 0;
  static const char* const names[] = {
      "BON_NR",   "BON_TYP",        "BON_START",         "BON_ENDE",   "UMS_BRUTTO",
      "GV_TYP",   "MENGE",          "BASISWAEH_BETRAG",  "REF_TYP",    "Z_ZAHLART_BETRAG",
      "UST_SATZ", "KASSE_SERIENNR", "TAXONOMIE_VERSION", "Z_START_ID", "Z_ENDE_ID",
      "NAME",     "Z_UMS_BRUTTO",   "POS_BRUTTO",        "BON_BRUTTO", "KASSE_BASISWAEH_CODE"};
  for (const char* name : names)
    if (std::strcmp(column.name, name) == 0) return true;
  return false;
}

// Emptiness is settled first, so an optional empty field passes without a look at its type. A
// filled one must fit its column type and then, for certain column names, a list of permitted
// codes.
bool Checker::field(const ExportFile& f, std::size_t r, std::size_t k) {
  const Column& column = f.table->columns[k];
  const std::string& value = f.rows[r][k];
  if (value.empty()) {
    if (mandatory(*f.table, column)) return fail(f, r, column.name, "Pflichtfeld leer");
    return true;
  }
  switch (column.type) {
    case ColumnType::alphanumeric:
      // In CP437 a character is one byte, so the byte count is the length in characters.
      if (static_cast<int>(value.size()) > column.size)
        return fail(f, r, column.name, "l\x84nger als " + std::to_string(column.size) + " Zeichen");
      // CP437's codes 1 to 31 are glyphs (§ is 21) and are written as such; NUL ends a text.
      if (value.find('\0') != std::string::npos) return fail(f, r, column.name, "Nullzeichen");
      break;
    case ColumnType::numeric: {
      std::int64_t n = 0;
      if (!parse_number(value, column.size, n))
        return fail(f, r, column.name,
                    "keine Zahl mit " + std::to_string(column.size) + " Nachkommastellen");
      break;
    }
    case ColumnType::date:
      if (!date_fits(value, column.format)) return fail(f, r, column.name, "keine Zeit im Format");
      break;
  }
  std::string name = column.name;
  if (name == "BON_TYP" && !listed(receipt_types, value))
    return fail(f, r, column.name, "kein Bontyp der Liste");
  // The message is split after \x84 because a hex escape takes in all hex digits that follow it,
  // and the "f" of the next part is one.
  if (name == "GV_TYP" && !listed(business_cases, value))
    return fail(f, r, column.name,
                "kein Gesch\x84"
                "ftsvorfall der Liste");
  if (name == "ZAHLART_TYP" && !listed(payment_types, value))
    return fail(f, r, column.name, "keine Zahlart der Liste");
  if (name == "UST_SCHLUESSEL" && (value.size() != 1 || value[0] < '1' || value[0] > '8'))
    return fail(f, r, column.name, "kein USt-Schl\x81ssel 1 bis 8");
  return true;
}

bool Checker::fields() {
  for (const ExportFile& f : e_.files)
    for (std::size_t r = 0; r < f.rows.size(); ++r) {
      // Comes before the fields are looked at, since field() uses the same index for the row and
      // for the table's columns.
      if (f.rows[r].size() != f.table->columns.size())
        return fail(f, r, nullptr,
                    std::to_string(f.rows[r].size()) + " statt " +
                        std::to_string(f.table->columns.size()) + " Felder");
      for (std::size_t k = 0; k < f.rows[r].size(); ++k)
        if (!field(f, r, k)) return false;
    }
  return true;
}

// Needs an export that has all the tables named here, as empty_export() makes it, because the
// results of file() are dereferenced directly.
bool Checker::sums() {
  using Bon = std::tuple<std::string, std::string, std::string>;  // Z_KASSE_ID, Z_NR, BON_ID
  // Takes the key by position, so the tables it is used on must have these columns at 0, 2 and 3.
  // The parts are compared as text: "7" and "07" would be two receipts.
  auto bon = [](const ExportFile& f, std::size_t r) {
    return Bon{f.rows[r][0], f.rows[r][2], f.rows[r][3]};
  };
  const ExportFile& heads = *e_.file("transactions.csv");
  std::map<Bon, std::int64_t> gross;
  std::map<Bon, std::string> types;
  for (std::size_t r = 0; r < heads.rows.size(); ++r) {
    // emplace does not overwrite, and its second result is false when the key is already there;
    // that is how a repeated receipt is found.
    if (!gross.emplace(bon(heads, r), number(heads, r, "UMS_BRUTTO")).second)
      return fail(heads, r, "BON_ID", "doppelt");
    types[bon(heads, r)] = at(heads, r, "BON_TYP");
  }
  // Each receipt's VAT rows and its payments against its gross.
  struct Part {
    const char* file;
    const char* amount;
  };
  for (const Part& part :
       {Part{"transactions_vat.csv", "BON_BRUTTO"}, Part{"datapayment.csv", "BASISWAEH_BETRAG"}}) {
    const ExportFile& f = *e_.file(part.file);
    const char* amount = part.amount;
    std::map<Bon, std::int64_t> sums;
    std::map<Bon, std::size_t> last;
    for (std::size_t r = 0; r < f.rows.size(); ++r) {
      // Once this has passed, the lookup in gross further down finds an existing entry instead of
      // creating one with 0.
      if (!gross.count(bon(f, r))) return fail(f, r, "BON_ID", "kein Bon dieser Nummer");
      sums[bon(f, r)] += number(f, r, amount);
      // Ends up as the receipt's last row in this table, the place named when its sum is wrong.
      last[bon(f, r)] = r;
    }
    // Two VAT rows of 11.90 and 10.70 add up to 1190000 + 1070000 = 2260000, which matches a
    // UMS_BRUTTO of 22.60.
    for (const auto& [b, sum] : sums)
      if (sum != gross[b])
        return fail(f, last[b], amount, "Summe ungleich UMS_BRUTTO des Bons " + std::get<2>(b));
  }
  // The lines of the receipts of type Beleg per business case and VAT key against the closing's.
  using Case = std::tuple<std::string, std::string, std::string, std::string>;
  // The business case stands in lines.csv but the amount and the VAT key in lines_vat.csv. This
  // map joins the two by till, closing, receipt and line number.
  std::map<std::tuple<std::string, std::string, std::string, std::string>, std::string> line_case;
  const ExportFile& lines = *e_.file("lines.csv");
  for (std::size_t r = 0; r < lines.rows.size(); ++r)
    line_case[{lines.rows[r][0], lines.rows[r][2], lines.rows[r][3], at(lines, r, "POS_ZEILE")}] =
        at(lines, r, "GV_TYP");
  std::map<Case, std::int64_t> cases;
  const ExportFile& line_vat = *e_.file("lines_vat.csv");
  for (std::size_t r = 0; r < line_vat.rows.size(); ++r) {
    const auto& row = line_vat.rows[r];
    auto line = line_case.find({row[0], row[2], row[3], at(line_vat, r, "POS_ZEILE")});
    if (line == line_case.end()) return fail(line_vat, r, "POS_ZEILE", "keine Zeile in lines.csv");
    // Stands after the lookup, so the VAT rows of other receipt types must also have their line,
    // though their amounts are not added.
    if (types[bon(line_vat, r)] != "Beleg") continue;
    cases[{row[0], row[2], line->second, at(line_vat, r, "UST_SCHLUESSEL")}] +=
        number(line_vat, r, "POS_BRUTTO");
  }
  const ExportFile& business = *e_.file("businesscases.csv");
  std::map<Case, std::size_t> seen;
  for (std::size_t r = 0; r < business.rows.size(); ++r) {
    Case c{business.rows[r][0], business.rows[r][2], at(business, r, "GV_TYP"),
           at(business, r, "UST_SCHLUESSEL")};
    seen[c] = r;
    // A combination without any lines yields 0 from the map, so a closing row of 0 is accepted for
    // it.
    if (number(business, r, "Z_UMS_BRUTTO") != cases[c])
      return fail(business, r, "Z_UMS_BRUTTO", "ungleich der Summe der Bonpositionen");
  }
  // The opposite direction: a sum from the lines that has no row in the closing. A sum of 0 needs
  // none. As there is no row to point at, the fault names the one after the last.
  for (const auto& [c, sum] : cases)
    if (sum != 0 && !seen.count(c))
      return fail(business, business.rows.size(), "GV_TYP",
                  "Gesch\x84"
                  "ftsvorfall " +
                      std::get<2>(c) + " fehlt");
  // The closing's payments against its receipts' payments, and its totals against them.
  using Pay = std::tuple<std::string, std::string, std::string>;  // Z_KASSE_ID, Z_NR, type
  // The payments are read a second time because they are now grouped by closing and payment type,
  // across the receipts.
  std::map<Pay, std::int64_t> paid;
  const ExportFile& data = *e_.file("datapayment.csv");
  for (std::size_t r = 0; r < data.rows.size(); ++r)
    paid[{data.rows[r][0], data.rows[r][2], at(data, r, "ZAHLART_TYP")}] +=
        number(data, r, "BASISWAEH_BETRAG");
  const ExportFile& payment = *e_.file("payment.csv");
  std::map<std::pair<std::string, std::string>, std::int64_t> all, cash;
  for (std::size_t r = 0; r < payment.rows.size(); ++r) {
    const auto& row = payment.rows[r];
    std::int64_t amount = number(payment, r, "Z_ZAHLART_BETRAG");
    if (amount != paid[{row[0], row[2], at(payment, r, "ZAHLART_TYP")}])
      return fail(payment, r, "Z_ZAHLART_BETRAG", "ungleich der Summe der Bonzahlungen");
    // Adds up amounts that have just matched the receipts' payments, so the closing's totals below
    // are tied to the receipts as well. With Bar 50.00 and ECKarte 30.00, all holds 80.00 and cash
    // 50.00.
    all[{row[0], row[2]}] += amount;
    if (at(payment, r, "ZAHLART_TYP") == "Bar") cash[{row[0], row[2]}] += amount;
  }
  const ExportFile& closings = *e_.file("cashpointclosing.csv");
  for (std::size_t r = 0; r < closings.rows.size(); ++r) {
    std::pair<std::string, std::string> z{closings.rows[r][0], closings.rows[r][2]};
    // A closing without payment rows gets 0 from both maps, so both of its totals must then be 0.
    if (number(closings, r, "Z_SE_ZAHLUNGEN") != all[z])
      return fail(closings, r, "Z_SE_ZAHLUNGEN", "ungleich der Summe der Zahlarten");
    if (number(closings, r, "Z_SE_BARZAHLUNGEN") != cash[z])
      return fail(closings, r, "Z_SE_BARZAHLUNGEN", "ungleich der Barzahlungen");
  }
  return true;
}

}  // namespace

Status check_export(const Export& e, CheckFault& fault) {
  // Clears what an earlier check may have left, so after a success the fault is empty.
  fault = {};
  Checker checker(e, fault);
  if (checker.fields() && checker.sums()) return Status::success();
  // A fault in the third row of lines.csv gives "lines.csv, Zeile 4", followed by the column, if
  // one is named, and the reason.
  std::string text = fault.file + ", Zeile " + std::to_string(fault.row);
  if (!fault.column.empty()) text += ", " + fault.column;
  return Status::failure(dsfinvk_check_failed, text + ": " + fault.text);
}

}  // namespace kasse::dsfinvk
