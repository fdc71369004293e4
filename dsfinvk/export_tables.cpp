/*
 * Builds the rows of all export tables in memory from the journal. collect_export reads the
 * closings of the range, the shop's fiscal records and, where the journal has them, the TSE
 * answers and keys. The Collector then takes one closing at a time: master data first, then each
 * fiscal record as a receipt or a movement, and last the tables summed over the closing. Devices
 * and sales are noted while the records are handled, so their tables can only be written
 * afterwards. A failure ends the work and leaves the export partly filled.
 */
#include "dsfinvk/export_tables.h"

#include <array>
#include <cstring>
#include <map>

#include "dsfinvk/csv_file.h"
#include "journal/journal_fiscal.h"
#include "journal/journal_tse.h"
#include "platform/cp437.h"
#include "tse/qr_code_text.h"

namespace kasse::dsfinvk {

namespace {

constexpr int cents = 2;  // the journal's amounts are cents
constexpr const char* taxonomy_version = "2.3";
constexpr const char* base_currency = "EUR";
// The key listed as "Nicht Steuerbar" in vat.csv; cash movements and differences are booked under
// it.
constexpr int not_taxable_key = 5;

// The journal's record kinds (fiscal_records.h).
constexpr int kind_beleg = 1, kind_storno = 2, kind_abbruch = 3, kind_first_movement = 10,
              kind_differenz = 16;

// Indexed by record kind minus kind_first_movement (kind 13 gives "Geldtransit") and also by the
// position in a closing's movements, so the order must fit both.
const char* const movement_cases[] = {"Anfangsbestand", "Privateinlage", "Privatentnahme",
                                      "Geldtransit",    "Einzahlung",    "Auszahlung"};

std::string money(std::int64_t value, int places = 2) { return decimal_text(value, cents, places); }

// "YYYY-MM-DD hh:mm:ss" as "YYYY-MM-DDThh:mm:ss".
std::string local_time(const char* stamp) {
  std::string text(stamp);
  if (text.size() > 10) text[10] = 'T';
  return text;
}

// Every cash payment of a closing: the receipts', the movements' and the difference's.
std::int64_t closing_cash(const journal::JournalClosing& c) {
  // Movements and difference go in with the sign the journal gives them, so a negative one lowers
  // the cash.
  std::int64_t cash = c.cash + c.difference;
  for (std::int64_t m : c.movements) cash += m;
  return cash;
}

// The key of a closing, which RowMaker puts at the front of every row made for it.
struct ZKeys {
  std::string till, created, number;
};

// A row of a table, its fields set by column name.
class RowMaker {
 public:
  // Relies on each table starting with till, creation time and closing number in this order.
  // Fields that are not set later stay empty.
  RowMaker(const Table& table, const ZKeys& z) : table_(table), fields_(table.columns.size()) {
    fields_[0] = z.till;
    fields_[1] = z.created;
    fields_[2] = z.number;
  }
  // A column name the table does not have is passed over without notice, so a misspelt name shows
  // only as an empty field.
  RowMaker& set(const char* column, std::string value) {
    int k = column_index(table_, column);
    if (k >= 0) fields_[static_cast<std::size_t>(k)] = std::move(value);
    return *this;
  }
  // Moves the fields out, so a RowMaker yields one row and is not used again after add().
  std::vector<std::string> take() { return std::move(fields_); }

 private:
  const Table& table_;
  std::vector<std::string> fields_;
};

// Gross and VAT in cents. The net is not kept but taken as gross minus VAT when a row is written.
struct Sums {
  std::int64_t gross = 0, vat = 0;
};

// Fills the tables for one closing after another. The answers and keys must be in place before the
// first call of closing(), and settings and export are held by reference, so both must outlive the
// collector.
class Collector {
 public:
  Collector(const fiscal::FiscalSettings& settings, Export& out) : settings_(settings), out_(out) {}

  // The device's answers by fiscal number, and its keys by serial number.
  std::map<std::int32_t, journal::JournalTse> answers;
  std::map<std::string, std::string> keys;

  void closing(journal::Journal& journal, const journal::JournalClosing& c,
               const std::vector<journal::JournalFiscalRow>& rows, Status& status);

 private:
  // The table must be present in the export, as the result is not tested for null; empty_export()
  // provides an entry for each table.
  void add(const char* file, RowMaker& row) { out_.file(file)->rows.push_back(row.take()); }
  // The row takes the closing's key from z_ at this moment, so z_ has to be set before any row is
  // made.
  RowMaker row(const char* file) { return RowMaker(*find_table(file), z_); }
  // Translates the register's key digit through the settings: '2' gives vat_keys[2]. Anything
  // outside the table, also the 0 of a position without a key, becomes 7,
  // "UmsatzsteuerNichtErmittelbar".
  int vat_key(char register_key) const {
    int k = register_key - '0';
    if (k < 0 || k >= fiscal::register_vat_key_count) return 7;
    return static_cast<int>(settings_.vat_keys[k]);
  }
  void master_data(const journal::JournalClosing& c);
  void receipt(journal::Journal& journal, const journal::JournalFiscal& f, Status& status);
  void movement(const journal::JournalFiscal& f);
  void head(const journal::JournalFiscal& f, const char* type, std::int64_t gross);
  void payment(const journal::JournalFiscal& f, std::int64_t amount);
  void signing(const journal::JournalFiscal& f);
  void devices();
  void line_vat(const std::string& bon, int line, int key, std::int64_t gross, std::int64_t vat);

  const fiscal::FiscalSettings& settings_;
  Export& out_;
  ZKeys z_;
  // The business cases of the receipts of type Beleg: Umsatz per VAT key.
  std::map<int, Sums> sales_;
  // The devices that signed the closing's transactions, in the order met (TSE_ID 1, 2, ...).
  std::vector<std::string> serials_;
};

// Hex digits as base64, as the DSFinV-K writes signatures and keys; empty when not hex.
std::string base64_of_hex(const char* hex) {
  std::string bytes;
  if (!tse::bytes_of_hex_digits(hex, bytes)) return {};
  return tse::base64_encode(bytes);
}

// Writes the TSE row of a fiscal record; a record without an answer gets none. It also gives the
// devices their numbers: the first serial number met in a closing becomes 1, the next new one 2,
// and a serial number met again keeps its number.
void Collector::signing(const journal::JournalFiscal& f) {
  auto found = answers.find(f.number);
  if (found == answers.end()) return;
  const journal::JournalTse& a = found->second;
  // A failure without a device's serial number has no device: TSE_ID 0.
  std::size_t id = 0;
  if (a.serial_number[0]) {
    std::size_t k = 0;
    while (k < serials_.size() && serials_[k] != a.serial_number) ++k;
    if (k == serials_.size()) serials_.push_back(a.serial_number);
    id = k + 1;
  }
  // For a failed answer the transaction number and the counter are written as 0 and the times stay
  // empty, while process type, process data and error text are still passed on.
  bool answered = !a.failed;
  auto t = row("transactions_tse.csv");
  t.set("BON_ID", std::to_string(f.number))
      .set("TSE_ID", std::to_string(id))
      .set("TSE_TANR", std::to_string(answered ? a.transaction_number : 0))
      .set("TSE_TA_START", answered ? tse::iso_utc_time(a.start_time) : "")
      .set("TSE_TA_ENDE", answered ? tse::iso_utc_time(a.log_time) : "")
      .set("TSE_TA_VORGANGSART", a.process_type)
      .set("TSE_TA_SIGZ", std::to_string(answered ? a.signature_counter : 0))
      .set("TSE_TA_SIG", base64_of_hex(a.signature))
      .set("TSE_TA_FEHLER", a.error)
      .set("TSE_VORGANGSDATEN", a.process_data);
  add("transactions_tse.csv", t);
}

// Writes one row per device noted by signing(), with the same numbers k + 1, so that TSE_ID in
// transactions_tse.csv leads to its row here.
void Collector::devices() {
  for (std::size_t k = 0; k < serials_.size(); ++k) {
    // Algorithm and time format come from the device's answer with the highest fiscal number,
    // looked up among all answers read and not only those of this closing.
    const journal::JournalTse* any = nullptr;
    for (const auto& [number, a] : answers)
      if (serials_[k] == a.serial_number) any = &a;
    // A device without a stored key still gets its row, with the public key empty.
    auto key = keys.find(serials_[k]);
    auto t = row("tse.csv");
    t.set("TSE_ID", std::to_string(k + 1))
        .set("TSE_SERIAL", serials_[k])
        .set("TSE_SIG_ALGO", any ? any->signature_algorithm : "")
        .set("TSE_ZEITFORMAT", any ? any->time_format : "")
        .set("TSE_PD_ENCODING", "UTF-8")
        .set("TSE_PUBLIC_KEY", key == keys.end() ? "" : base64_of_hex(key->second.c_str()));
    add("tse.csv", t);
  }
}

// Writes the closing itself and the shop, till and VAT rates as they apply to it. These rows are
// repeated for every closing because each carries that closing's key.
void Collector::master_data(const journal::JournalClosing& c) {
  const fiscal::FiscalSettings& s = settings_;
  std::int64_t cash = closing_cash(c);
  // The one tax number of the settings goes either into the field for the VAT ID or into the one
  // for the tax number, and the other stays empty.
  bool ust_id = fiscal::tax_number_kind(s.tax_number) == fiscal::TaxNumberKind::ust_id;
  auto r = row("cashpointclosing.csv");
  // The first ten characters of the time are the date: "2027-01-02 10:11:12" gives "2027-01-02".
  r.set("Z_BUCHUNGSTAG", std::string(c.time, 10))
      .set("TAXONOMIE_VERSION", taxonomy_version)
      .set("Z_START_ID", std::to_string(c.first_number))
      .set("Z_ENDE_ID", std::to_string(c.last_number))
      .set("NAME", s.shop_name)
      .set("STRASSE", s.street)
      .set("PLZ", s.postcode)
      .set("ORT", s.town)
      .set("LAND", "DEU")
      .set("STNR", ust_id ? "" : s.tax_number)
      .set("USTID", ust_id ? s.tax_number : "")
      .set("Z_SE_ZAHLUNGEN", money(cash + c.non_cash))
      .set("Z_SE_BARZAHLUNGEN", money(cash));
  add("cashpointclosing.csv", r);
  auto l = row("location.csv");
  l.set("LOC_NAME", s.shop_name)
      .set("LOC_STRASSE", s.street)
      .set("LOC_PLZ", s.postcode)
      .set("LOC_ORT", s.town)
      .set("LOC_LAND", "DEU")
      .set("LOC_USTID", ust_id ? s.tax_number : "");
  add("location.csv", l);
  auto k = row("cashregister.csv");
  k.set("KASSE_BRAND", "Kasse")
      .set("KASSE_MODELL", "RUMO")
      .set("KASSE_SERIENNR", s.till_serial)
      .set("KASSE_SW_BRAND", "Kasse")
      .set("KASSE_SW_VERSION", "1")
      .set("KASSE_BASISWAEH_CODE", base_currency)
      .set("KEINE_UST_ZUORDNUNG", "0");
  add("cashregister.csv", k);
  struct Rate {
    int key;
    std::int64_t rate;  // hundredths of a percent
    const char* text;
  };
  // The texts must be CP437 like every other text field, since row_line() converts them to UTF-8;
  // hence the suffix on those with umlauts or a section sign. A rate of 1070 is written as
  // "10.70".
  static constexpr Rate rates[] = {
      {1, 1900, "Regelsteuersatz"},
      {2, 700, "Ermäßigter Steuersatz"_cp},
      {3, 1070, "Durchschnittssatz (§ 24 Abs. 1 Nr. 3 UStG)"_cp},
      {4, 550, "Durchschnittssatz (§ 24 Abs. 1 Nr. 1 UStG)"_cp},
      {5, 0, "Nicht Steuerbar"},
      {6, 0, "Umsatzsteuerfrei"},
      {7, 0, "UmsatzsteuerNichtErmittelbar"},
      {8, 0, "Umsatzsteuerfrei (§ 12 Abs. 3 UStG)"_cp},
  };
  for (const Rate& rate : rates) {
    auto v = row("vat.csv");
    v.set("UST_SCHLUESSEL", std::to_string(rate.key))
        .set("UST_SATZ", decimal_text(rate.rate, 2, 2))
        .set("UST_BESCHR", rate.text);
    add("vat.csv", v);
  }
}

// Writes the transaction row that each fiscal record gets, whatever its kind or outcome.
void Collector::head(const journal::JournalFiscal& f, const char* type, std::int64_t gross) {
  auto t = row("transactions.csv");
  t.set("BON_ID", std::to_string(f.number))
      .set("BON_NR", std::to_string(f.number))
      .set("BON_TYP", type)
      .set("TERMINAL_ID", settings_.till_serial)
      .set("BON_STORNO", "0")
      .set("BON_START", local_time(f.start))
      .set("BON_ENDE", local_time(f.end))
      .set("BEDIENER_ID", "1")
      .set("UMS_BRUTTO", money(gross));
  add("transactions.csv", t);
  // Done here so that aborted receipts and movements also get their TSE row and have their device
  // noted for devices().
  signing(f);
}

// Payment kind 2 is a cheque and counts as "Unbar"; every other value is written as cash. Both
// amounts are equal because the payment currency is the base currency.
void Collector::payment(const journal::JournalFiscal& f, std::int64_t amount) {
  auto p = row("datapayment.csv");
  p.set("BON_ID", std::to_string(f.number))
      .set("ZAHLART_TYP", f.payment_kind == 2 ? "Unbar" : "Bar")
      .set("ZAHLART_NAME", f.payment_kind == 2 ? "Scheck" : "Bar")
      .set("ZAHLWAEH_CODE", base_currency)
      .set("ZAHLWAEH_BETRAG", money(amount))
      .set("BASISWAEH_BETRAG", money(amount));
  add("datapayment.csv", p);
}

// The net is gross minus VAT, so the three fields always add up: 1190 with 190 VAT gives
// "11.90000", "10.00000" and "1.90000".
void Collector::line_vat(const std::string& bon, int line, int key, std::int64_t gross,
                         std::int64_t vat) {
  auto v = row("lines_vat.csv");
  v.set("BON_ID", bon)
      .set("POS_ZEILE", std::to_string(line))
      .set("UST_SCHLUESSEL", std::to_string(key))
      .set("POS_BRUTTO", money(gross, 5))
      .set("POS_NETTO", money(gross - vat, 5))
      .set("POS_UST", money(vat, 5));
  add("lines_vat.csv", v);
}

// Exports a sale, a cancellation or an abort. The fiscal record gives the head and the payment;
// the positions come from the receipt in the journal it points to. On failure the status is set,
// and rows already added stay in the export.
void Collector::receipt(journal::Journal& journal, const journal::JournalFiscal& f,
                        Status& status) {
  // An abort is either a record of that kind or one whose outcome is not booked. It gets a head
  // with amount 0 and no payment or lines.
  bool booked = f.outcome == journal::journal_outcome_booked && f.kind != kind_abbruch;
  if (!booked) {
    head(f, "AVBelegabbruch", 0);
    return;
  }
  std::string bon = std::to_string(f.number);
  head(f, f.kind == kind_storno ? "AVBelegstorno" : "Beleg",
       static_cast<std::int64_t>(f.sum) + f.discount);
  payment(f, static_cast<std::int64_t>(f.sum) + f.discount);
  // A cancellation names the receipt it cancels by its fiscal number, which is that receipt's
  // BON_ID.
  if (f.kind == kind_storno) {
    auto r = row("references.csv");
    r.set("BON_ID", bon)
        .set("REF_TYP", "Transaktion")
        .set("REF_NAME", "Storno")
        .set("REF_KASSE_ID", settings_.till_serial)
        .set("REF_BON_ID", std::to_string(f.reference));
    add("references.csv", r);
  }
  std::vector<journal::JournalChainRow> rows;
  status = journal_receipts_at(journal, f.shop, f.day_file, f.slot, rows);
  if (!status.ok()) return;
  // One slot of a day file can yield several receipts; the generation tells which one the fiscal
  // record means. The pointer leads into rows, which must stay unchanged while it is used.
  const journal::JournalChainRow* found = nullptr;
  for (const auto& r : rows)
    if (r.receipt.generation == f.generation) found = &r;
  // A booked record without its receipt would leave a transaction without lines, so the whole
  // export is refused.
  if (found == nullptr) {
    status = Status::failure(dsfinvk_refused, "Bon " + bon + " fehlt im Journal");
    return;
  }
  // Quantities are scaled by the decimals stored with the receipt, but are written with three
  // places: 15 with one decimal gives "1.500".
  int decimals = found->receipt.quantity_decimals;
  // Summed by export key, not register key: two register keys that the settings map to the same
  // export key share one row.
  std::map<int, Sums> per_key;
  int line = 0;
  for (const journal::JournalPosition& p : found->positions) {
    ++line;
    int key = vat_key(p.vat_key);
    // The line amount is net of its share of the discount: a total of 1000 with a share of -100
    // gives 900. The VAT is reduced the same way, while STK_BR keeps the price before discount.
    std::int64_t gross = static_cast<std::int64_t>(p.total) + p.discount_share;
    std::int64_t vat = static_cast<std::int64_t>(p.vat) + p.discount_vat;
    auto l = row("lines.csv");
    l.set("BON_ID", bon)
        .set("POS_ZEILE", std::to_string(line))
        .set("ARTIKELTEXT", p.description)
        .set("GV_TYP", "Umsatz")
        .set("INHAUS", "0")
        .set("P_STORNO", "0")
        .set("ART_NR", p.article_number)
        .set("MENGE", decimal_text(p.quantity, decimals, 3))
        .set("FAKTOR", "1.000")
        .set("STK_BR", money(p.price, 5));
    add("lines.csv", l);
    line_vat(bon, line, key, gross, vat);
    per_key[key].gross += gross;
    per_key[key].vat += vat;
  }
  for (const auto& [key, sums] : per_key) {
    auto v = row("transactions_vat.csv");
    v.set("BON_ID", bon)
        .set("UST_SCHLUESSEL", std::to_string(key))
        .set("BON_BRUTTO", money(sums.gross, 5))
        .set("BON_NETTO", money(sums.gross - sums.vat, 5))
        .set("BON_UST", money(sums.vat, 5));
    add("transactions_vat.csv", v);
    // Cancellations keep their own lines and VAT rows but do not enter the closing's "Umsatz".
    if (f.kind == kind_beleg) {
      sales_[key].gross += sums.gross;
      sales_[key].vat += sums.vat;
    }
  }
}

// Exports a cash movement or a cash difference as a receipt with a single line of quantity 1 and
// no VAT, so gross and net are the same.
void Collector::movement(const journal::JournalFiscal& f) {
  // closing() passes only kinds 10 to 16 here, and 16 is handled first, so the index stays within
  // 0 to 5.
  const char* gv = f.kind == kind_differenz ? "DifferenzSollIst"
                                            : movement_cases[f.kind - kind_first_movement];
  std::string bon = std::to_string(f.number);
  head(f, "Beleg", f.amount);
  payment(f, f.amount);
  auto l = row("lines.csv");
  l.set("BON_ID", bon)
      .set("POS_ZEILE", "1")
      .set("ARTIKELTEXT", f.text[0] ? f.text : gv)
      .set("GV_TYP", gv)
      .set("INHAUS", "0")
      .set("P_STORNO", "0")
      .set("MENGE", "1.000")
      .set("FAKTOR", "1.000")
      .set("STK_BR", money(f.amount, 5));
  add("lines.csv", l);
  line_vat(bon, 1, not_taxable_key, f.amount, 0);
  auto v = row("transactions_vat.csv");
  v.set("BON_ID", bon)
      .set("UST_SCHLUESSEL", std::to_string(not_taxable_key))
      .set("BON_BRUTTO", money(f.amount, 5))
      .set("BON_NETTO", money(f.amount, 5))
      .set("BON_UST", money(0, 5));
  add("transactions_vat.csv", v);
}

// Writes everything belonging to one closing. The rows are those of the whole shop, from which the
// closing picks its own by number.
void Collector::closing(journal::Journal& journal, const journal::JournalClosing& c,
                        const std::vector<journal::JournalFiscalRow>& rows, Status& status) {
  // Must come before the first row, since row() copies these values into each one.
  z_ = {settings_.till_serial, local_time(c.time), std::to_string(c.z_number)};
  // Sales and device numbers belong to one closing; without clearing, the next one would carry
  // them on.
  sales_.clear();
  serials_.clear();
  master_data(c);
  for (const journal::JournalFiscalRow& r : rows) {
    const journal::JournalFiscal& f = r.fiscal;
    // The record of the cash difference may lie outside the closing's number range and is then let
    // in by its own number; 0 means there is none.
    bool inside = (f.number >= c.first_number && f.number <= c.last_number) ||
                  (c.difference_number != 0 && f.number == c.difference_number);
    if (!inside) continue;
    if (f.kind == kind_beleg || f.kind == kind_storno || f.kind == kind_abbruch) {
      receipt(journal, f, status);
      if (!status.ok()) return;
    } else if (f.kind >= kind_first_movement && f.kind <= kind_differenz) {
      movement(f);
    }
  }
  // Only now are all devices known, because signing() notes them while the records are handled.
  devices();
  auto business = [&](const char* type, int key, std::int64_t gross, std::int64_t vat) {
    auto b = row("businesscases.csv");
    b.set("GV_TYP", type)
        .set("GV_NAME", type)
        .set("AGENTUR_ID", "0")
        .set("UST_SCHLUESSEL", std::to_string(key))
        .set("Z_UMS_BRUTTO", money(gross, 5))
        .set("Z_UMS_NETTO", money(gross - vat, 5))
        .set("Z_UST", money(vat, 5));
    add("businesscases.csv", b);
  };
  for (const auto& [key, sums] : sales_) business("Umsatz", key, sums.gross, sums.vat);
  // Movement kinds that sum to 0 get no row, unlike the two payment rows below, which are written
  // even when their amount is 0.
  for (int k = 0; k < journal::journal_movement_kinds; ++k)
    if (c.movements[k] != 0) business(movement_cases[k], not_taxable_key, c.movements[k], 0);
  if (c.difference != 0) business("DifferenzSollIst", not_taxable_key, c.difference, 0);
  struct Pay {
    const char* type;
    const char* name;
    std::int64_t amount;
  };
  std::int64_t cash = closing_cash(c);
  for (const Pay& p : {Pay{"Bar", "Bar", cash}, Pay{"Unbar", "Scheck", c.non_cash}}) {
    auto r = row("payment.csv");
    r.set("ZAHLART_TYP", p.type)
        .set("ZAHLART_NAME", p.name)
        .set("Z_ZAHLART_BETRAG", money(p.amount));
    add("payment.csv", r);
  }
  auto cur = row("cash_per_currency.csv");
  // Only cash is listed here; cheques appear in payment.csv alone.
  cur.set("ZAHLART_WAEH", base_currency).set("ZAHLART_BETRAG_WAEH", money(cash));
  add("cash_per_currency.csv", cur);
}

}  // namespace

// Finds a table by its exact file name, or gives null. The pointer is valid only as long as the
// list of files is not changed.
ExportFile* Export::file(const char* name) {
  for (ExportFile& f : files)
    if (std::strcmp(f.table->file, name) == 0) return &f;
  return nullptr;
}

const ExportFile* Export::file(const char* name) const {
  for (const ExportFile& f : files)
    if (std::strcmp(f.table->file, name) == 0) return &f;
  return nullptr;
}

// Every table gets an entry even if it stays without rows, so that its CSV file is still written
// with the line of column names.
Export empty_export() {
  Export out;
  for (const Table& table : tables()) out.files.push_back({&table, {}});
  return out;
}

Status collect_export(journal::Journal& journal, const ExportRange& range,
                      const fiscal::FiscalSettings& settings, Export& out) {
  out = empty_export();
  if (range.from_z < 1 || range.to_z < range.from_z)
    return Status::failure(dsfinvk_refused, "Kein Bereich von Abschl\x81ssen");
  std::vector<journal::JournalClosing> closings;
  Status status = journal::journal_read_closings(journal, range.shop,
                                                 [&](const journal::JournalClosingRow& row) {
                                                   if (row.closing.z_number >= range.from_z &&
                                                       row.closing.z_number <= range.to_z)
                                                     closings.push_back(row.closing);
                                                   return true;
                                                 });
  if (!status.ok()) return status;
  // Closing numbers must be present without a gap: Z 3 to 5 needs exactly three closings, and if
  // one is missing the range is refused before any row is built.
  if (closings.size() != static_cast<std::size_t>(range.to_z - range.from_z + 1))
    return Status::failure(dsfinvk_refused, "Abschl\x81sse Z " + std::to_string(range.from_z) +
                                                " bis " + std::to_string(range.to_z) +
                                                " nicht alle im Journal");
  // Read once for the whole shop and passed to each closing, rather than read again per closing.
  std::vector<journal::JournalFiscalRow> rows;
  status = journal::journal_read_fiscal(journal, range.shop,
                                        [&](const journal::JournalFiscalRow& row) {
                                          rows.push_back(row);
                                          return true;
                                        });
  if (!status.ok()) return status;
  Collector collector(settings, out);
  // Without these tables the answers stay empty, so the export has no rows in transactions_tse.csv
  // and tse.csv.
  if (journal.tse_tables) {
    status = journal::journal_read_tse(journal, range.shop, [&](const journal::JournalTseRow& row) {
      // Answers are looked up by fiscal number, so only those owned by a transaction may enter the
      // map. A later row with the same number replaces the earlier one.
      if (row.tse.owner == journal::journal_tse_transaction)
        collector.answers[row.tse.number] = row.tse;
      return true;
    });
    if (!status.ok()) return status;
    std::vector<journal::JournalTseKey> keys;
    status = journal::journal_read_tse_keys(journal, range.shop, keys);
    if (!status.ok()) return status;
    for (const journal::JournalTseKey& key : keys)
      collector.keys[key.serial_number] = key.public_key;
  }
  for (const journal::JournalClosing& c : closings) {
    collector.closing(journal, c, rows, status);
    if (!status.ok()) return status;
  }
  return Status::success();
}

}  // namespace kasse::dsfinvk
