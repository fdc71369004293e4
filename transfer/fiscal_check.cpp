/*
 * Checks the journal's legal records, prints a line for what deviates and ends with a verdict. The
 * rows are first read and grouped by shop, kept both as rows and as rebuilt records. The journal
 * then verifies its chains, the receipt rows are loaded into a map by hash, and each shop's
 * numbers, receipts and closings are compared with it and with each other. Findings pass through
 * one object that prints and counts them, and that count decides the verdict. The signing device's
 * answers are checked last, after the verdict line.
 */
#include "transfer/fiscal_check.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "daybook/day_file.h"
#include "daybook/day_totals.h"
#include "fiscal/closing.h"
#include "journal/journal_fiscal.h"
#include "platform/cp437.h"
#include "transfer/fiscal_rows.h"
#include "transfer/tse_check.h"

namespace kasse::vonrumo {

using namespace journal;

namespace {

constexpr int line_size = 320;

// What one shop's rows hold: its records rebuilt, and the rows themselves.
struct ShopRecords {
  // Both forms are needed: closings_not_matching takes a FiscalLog, while the link to the receipt
  // row (receipt_hash) is in the row only, as transaction_of does not carry it over.
  fiscal::FiscalLog log;
  std::vector<JournalFiscal> rows;
  std::vector<JournalClosing> closings;
};

// The receipt rows by their hashes, with their positions.
using ReceiptsByHash = std::map<std::string, JournalChainRow>;

// A hash as the key of the map: its bytes.
std::string key_of(const unsigned char (&hash)[journal_hash_size]) {
  // The length is passed because a hash may hold 0 bytes, at which a string built from the pointer
  // alone would end.
  return std::string(reinterpret_cast<const char*>(hash), journal_hash_size);
}

// Only such rows are given a link to a receipt row when they are transferred; looking up the
// others would report receipts that never existed.
bool booked_receipt(const JournalFiscal& f) {
  auto kind = static_cast<fiscal::Kind>(f.kind);
  return (kind == fiscal::Kind::beleg || kind == fiscal::Kind::storno) &&
         f.outcome == journal_outcome_booked;
}

class FiscalFindings {
 public:
  FiscalFindings(const CheckLine& line, CheckSummary& summary) : line_(line), summary_(summary) {}
  // The values go to snprintf as variable arguments, so callers cast numbers to the exact type the
  // format names. A ready-made text is passed through "%s", so that a percent sign in it is not
  // read as a format. A line longer than 319 characters is cut, but counts all the same.
  void say(const char* format, auto... values) {
    char text[line_size];
    std::snprintf(text, sizeof text, format, values...);
    line_(text);
    ++summary_.fiscal_findings;
  }

 private:
  const CheckLine& line_;
  CheckSummary& summary_;
};

// Numbers 1, 2, 3, ... without a gap (`what` names them in the line).
template <typename Rows, typename Number>
void check_numbers(std::int32_t shop, const Rows& rows, Number number, const char* what,
                   FiscalFindings& findings) {
  std::int64_t expected = 1;
  for (const auto& row : rows) {
    std::int64_t n = number(row);
    if (n != expected)
      findings.say("Filiale %d: %s nicht lückenlos ab 1: %lld statt %lld"_cp,
                   static_cast<int>(shop), what, static_cast<long long>(n),
                   static_cast<long long>(expected));
    // Goes on from the number found, so one gap gives one finding: 1, 2, 5, 6 reports 5 instead of
    // 3 and accepts 6. With 1, 2, 2, 3 only the second 2 is reported. This relies on the rows
    // coming in ascending order.
    expected = n + 1;
  }
}

// A booked receipt's row against the receipt row it links to.
void check_receipts(std::int32_t shop, const ShopRecords& records, const ReceiptsByHash& receipts,
                    FiscalFindings& findings) {
  for (const JournalFiscal& f : records.rows) {
    if (!booked_receipt(f)) continue;
    auto at = receipts.find(key_of(f.receipt_hash));
    if (at == receipts.end()) {
      findings.say("Filiale %d, Fiskalsatz %ld: Bon (%s, Platz %ld) nicht im Journal"_cp,
                   static_cast<int>(shop), static_cast<long>(f.number), f.day_file,
                   static_cast<long>(f.slot));
      continue;
    }
    const JournalReceipt& r = at->second.receipt;
    // The map holds the receipts of all shops, so the shop is compared too: a hash found says only
    // that some shop has the receipt.
    if (r.shop != shop || r.sum != f.sum || r.discount != f.discount ||
        r.payment_kind != f.payment_kind || std::strcmp(r.day_file, f.day_file) != 0 ||
        r.slot != f.slot)
      findings.say("Filiale %d, Fiskalsatz %ld: Bon im Journal (%s, Platz %ld) weicht ab"_cp,
                   static_cast<int>(shop), static_cast<long>(f.number), r.day_file,
                   static_cast<long>(r.slot));
  }
}

// Each closing against its transactions, and against the receipt rows of its booked receipts.
void check_closings(std::int32_t shop, const ShopRecords& records, const ReceiptsByHash& receipts,
                    FiscalFindings& findings) {
  for (std::int32_t z : fiscal::closings_not_matching(records.log))
    findings.say("Filiale %d, Abschluss Z %ld: Zahlen stimmen nicht mit seinen Fiskalsätzen"_cp,
                 static_cast<int>(shop), static_cast<long>(z));
  for (const JournalClosing& z : records.closings) {
    std::int64_t vat[journal_vat_keys] = {};
    std::int64_t cash = 0, non_cash = 0;
    for (const JournalFiscal& f : records.rows) {
      if (f.number < z.first_number || f.number > z.last_number || !booked_receipt(f)) continue;
      // When the receipt is missing, its amounts are missing from the sums as well, so the closing
      // can be reported in addition to the receipt.
      auto at = receipts.find(key_of(f.receipt_hash));
      if (at == receipts.end()) continue;  // named among the receipts
      for (const JournalPosition& p : at->second.positions) {
        // Widened first, so that the addition runs in 64 bits. The share is added, not subtracted:
        // a total of 1000 with a share of -100 counts as 900.
        std::int64_t amount = static_cast<std::int64_t>(p.total) + p.discount_share;
        vat[daybook::totals_key_index(p.vat_key)] += amount;
        (at->second.receipt.payment_kind == daybook::payment_cash ? cash : non_cash) += amount;
      }
    }
    bool same = cash == z.cash && non_cash == z.non_cash;
    for (int k = 0; k < journal_vat_keys; ++k) same &= vat[k] == z.vat_totals[k];
    if (!same)
      findings.say("Filiale %d, Abschluss Z %ld: Zahlen stimmen nicht mit den Bons des Journals"_cp,
                   static_cast<int>(shop), static_cast<long>(z.z_number));
  }
}

}  // namespace

Status check_fiscal_records(Journal& journal, const CheckLine& line, CheckSummary& summary) {
  if (!journal.fiscal_tables) return {};
  std::map<std::int32_t, ShopRecords> shops;
  bool readable = true;
  Status read = journal_read_fiscal(journal, journal_all_shops, [&](const JournalFiscalRow& row) {
    ShopRecords& records = shops[row.fiscal.shop];
    fiscal::Transaction t;
    // The &= still converts every row after a first unreadable time. The record is pushed even
    // then, so that log.transactions and rows stay in step and the closing's figures can still be
    // compared.
    readable &= transaction_of(row.fiscal, t);
    records.log.transactions.push_back(t);
    records.rows.push_back(row.fiscal);
    return true;
  });
  if (read.ok())
    read = journal_read_closings(journal, journal_all_shops, [&](const JournalClosingRow& row) {
      ShopRecords& records = shops[row.closing.shop];
      fiscal::Closing c;
      readable &= closing_of(row.closing, c);
      records.log.closings.push_back(c);
      records.closings.push_back(row.closing);
      return true;
    });
  if (!read.ok()) return read;
  if (shops.empty()) return {};

  FiscalFindings findings(line, summary);
  char text[line_size];
  JournalFiscalVerification verification;
  if (Status result = journal_verify_fiscal(journal, journal_all_shops, verification); !result.ok())
    return result;
  for (const JournalFinding& finding : verification.fiscal.findings) {
    journal_fiscal_finding_text(finding, false, text, sizeof text);
    findings.say("%s", text);
  }
  for (const JournalFinding& finding : verification.closings.findings) {
    journal_fiscal_finding_text(finding, true, text, sizeof text);
    findings.say("%s", text);
  }
  for (const auto& [shop, z] : verification.unlinked)
    findings.say("Filiale %d, Abschluss Z %ld: nicht mit dem Fiskalsatz seiner letzten Nummer"
                 " verkettet",
                 static_cast<int>(shop), static_cast<long>(z));
  // In these results `receipts` is the number of rows in the chain, here fiscal rows and closings,
  // not sales.
  summary.fiscal_rows = static_cast<long>(verification.fiscal.receipts +
                                          verification.closings.receipts);
  // Said once, however many times could not be read.
  if (!readable) findings.say("Fiskalsätze: eine Zeit nicht lesbar"_cp);

  // Whole rows with their positions are held for all shops, because check_closings adds up the
  // positions per VAT key.
  ReceiptsByHash receipts;
  if (Status result = journal_read_chain(journal, journal_all_shops,
                                         [&](const JournalChainRow& row) {
                                           receipts[key_of(row.receipt.hash)] = row;
                                           return true;
                                         });
      !result.ok())
    return result;
  for (const auto& [shop, records] : shops) {
    check_numbers(
        shop, records.rows, [](const JournalFiscal& f) { return f.number; }, "Fiskalnummern"_cp,
        findings);
    check_numbers(
        shop, records.closings, [](const JournalClosing& z) { return z.z_number; }, "Z-Nummern",
        findings);
    check_receipts(shop, records, receipts, findings);
    check_closings(shop, records, receipts, findings);
  }
  long long rows = static_cast<long long>(verification.fiscal.receipts);
  long long closings = static_cast<long long>(verification.closings.receipts);
  // "1 Satz und 1 Abschluss", "8 Sätze und 2 Abschlüsse".
  const char* row_word = rows == 1 ? "Satz" : "Sätze"_cp;
  const char* closing_word = closings == 1 ? "Abschluss" : "Abschlüsse"_cp;
  // The count is the one in `summary`, so it has to be 0 at the call if the verdict is to speak of
  // these rows alone. What check_tse_answers finds comes after this line and cannot change it.
  if (summary.fiscal_findings == 0)
    std::snprintf(text, sizeof text, "Fiskalsätze unversehrt: %lld %s und %lld %s geprüft"_cp, rows,
                  row_word, closings, closing_word);
  else
    std::snprintf(text, sizeof text,
                  "Fiskalsätze NICHT unversehrt: %ld Befund(e) in %lld %s und %lld %s"_cp,
                  summary.fiscal_findings, rows, rows == 1 ? "Satz" : "Sätzen"_cp, closings,
                  closings == 1 ? "Abschluss" : "Abschlüssen"_cp);
  line(text);
  return check_tse_answers(journal, line, summary);
}

}  // namespace kasse::vonrumo
