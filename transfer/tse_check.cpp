/*
 * Checks the stored answers of the signing device for all shops and reports each fault as a line
 * of text. It first loads the answers, the record numbers they may belong to and the public keys
 * into one ShopAnswers per shop. Then it goes through the answers one by one, verifying signatures
 * and sorting them by device, and only afterwards looks for gaps and duplicates, because that
 * needs the failures of the whole shop. Faults go through TseFindings, which counts them, and that
 * count picks the wording of the closing verdict. A journal that cannot be read ends the check
 * with a failure and no verdict.
 */
#include "transfer/tse_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "journal/journal_fiscal.h"
#include "journal/journal_tse.h"
#include "platform/cp437.h"
#include "transfer/fiscal_rows.h"
#include "tse/qr_code_text.h"
#include "tse/signature_check.h"

namespace kasse::vonrumo {

using namespace journal;

namespace {

constexpr int line_size = 320;

// A device's signed answer, where it stands.
struct Signed {
  // Both numbers are compared within one device; the name is kept so that a finding can say which
  // record it concerns.
  std::int64_t transaction_number, signature_counter;
  std::string name;
};

// What one shop's journal holds for the check.
struct ShopAnswers {
  // Failed numbers are kept per shop and not per device, so a failure fills a gap in any device of
  // that shop.
  std::set<std::int32_t> numbers, z_numbers;           // of its fiscal rows and closings
  std::map<std::string, std::string> keys;             // serial number -> public key (bytes)
  std::map<std::string, std::vector<Signed>> devices;  // serial number -> its answers
  std::set<std::int64_t> failed_numbers;               // device numbers of failures
};

// Ties the printed line and the counter together, so the count cannot drift from what was
// reported. It keeps references, so the line function and the summary must outlive it.
class TseFindings {
 public:
  TseFindings(const CheckLine& line, CheckSummary& summary) : line_(line), summary_(summary) {}
  // The values go to snprintf unchanged, so they must match the format exactly; that is why
  // callers cast to int or long long. A text over 319 characters is cut.
  void say(const char* format, auto... values) {
    char text[line_size];
    std::snprintf(text, sizeof text, format, values...);
    line_(text);
    ++summary_.tse_findings;
  }

 private:
  const CheckLine& line_;
  CheckSummary& summary_;
};

// "Fiskalsatz 12", "Abschluss Z 3", "TSE-Antwort 14" (an answer finished at a later start).
std::string owner_name(const JournalTse& a) {
  char text[64];
  if (a.owner == journal_tse_transaction)
    std::snprintf(text, sizeof text, "Fiskalsatz %ld", static_cast<long>(a.number));
  else if (a.owner == journal_tse_closing)
    std::snprintf(text, sizeof text, "Abschluss Z %ld", static_cast<long>(a.number));
  else
    std::snprintf(text, sizeof text, "TSE-Antwort %ld", static_cast<long>(a.answer_number));
  return text;
}

// A late answer with number 0 belongs to no record and passes; with another number its fiscal row
// must exist. An owner of an unknown kind counts as not held.
bool owner_held(const JournalTse& a, const ShopAnswers& shop) {
  if (a.owner == journal_tse_transaction) return shop.numbers.contains(a.number);
  if (a.owner == journal_tse_closing) return shop.z_numbers.contains(a.number);
  return a.owner == journal_tse_late && (a.number == 0 || shop.numbers.contains(a.number));
}

// The start of the device's serial number, enough to tell devices apart in a line.
std::string short_serial(const std::string& serial) { return tse::hex_digits(serial).substr(0, 8); }

// Transaction numbers without a gap and once each, signature counters once each.
void check_device(std::int32_t shop_number, const std::string& serial, std::vector<Signed>& all,
                  const ShopAnswers& shop, TseFindings& findings) {
  const int shop_id = static_cast<int>(shop_number);
  const std::string device = short_serial(serial);
  // Sorting places equal numbers side by side and turns gaps into jumps between neighbours, so the
  // loop below only has to compare pairs. The caller's vector is reordered.
  std::sort(all.begin(), all.end(), [](const Signed& a, const Signed& b) {
    return a.transaction_number < b.transaction_number;
  });
  for (std::size_t k = 1; k < all.size(); ++k) {
    const Signed& before = all[k - 1];
    const Signed& now = all[k];
    // A number stored three times gives two findings, each naming the answer just before it.
    if (now.transaction_number == before.transaction_number) {
      findings.say("Filiale %d, %s: TSE %s Transaktion %lld doppelt (auch %s)", shop_id,
                   now.name.c_str(), device.c_str(), static_cast<long long>(now.transaction_number),
                   before.name.c_str());
      continue;
    }
    // Reports missing numbers as runs, broken up by failures. With neighbours 10 and 15 and a
    // failure at 12, it reports 11 as missing, skips 12, and then reports 13 to 14.
    for (std::int64_t n = before.transaction_number + 1; n < now.transaction_number; ++n) {
      if (shop.failed_numbers.contains(n)) continue;
      std::int64_t last = n;
      while (last + 1 < now.transaction_number && !shop.failed_numbers.contains(last + 1)) ++last;
      if (last == n)
        findings.say("Filiale %d, TSE %s: Transaktion %lld fehlt (vor %s)", shop_id, device.c_str(),
                     static_cast<long long>(n), now.name.c_str());
      else
        findings.say("Filiale %d, TSE %s: Transaktionen %lld bis %lld fehlen (vor %s)", shop_id,
                     device.c_str(), static_cast<long long>(n), static_cast<long long>(last),
                     now.name.c_str());
      // Jumps to the end of the run just reported; without this, 14 would be reported again by
      // itself.
      n = last;
    }
  }
  // emplace keeps the first holder of a counter, so later duplicates all refer to that one. The
  // pointers stay valid because the vector is not changed any more.
  std::map<std::int64_t, const Signed*> counters;
  for (const Signed& s : all) {
    auto [at, fresh] = counters.emplace(s.signature_counter, &s);
    if (!fresh)
      findings.say("Filiale %d, %s: TSE %s Signaturzähler %lld doppelt (auch %s)"_cp, shop_id,
                   s.name.c_str(), device.c_str(), static_cast<long long>(s.signature_counter),
                   at->second->name.c_str());
  }
}

}  // namespace

Status check_tse_answers(Journal& journal, const CheckLine& line, CheckSummary& summary) {
  if (!journal.tse_tables) return {};
  std::vector<JournalTseRow> rows;
  // The rows are kept in memory, since they can be judged only when the record numbers and keys
  // read further down are known.
  if (Status read = journal_read_tse(journal, journal_all_shops,
                                     [&](const JournalTseRow& row) {
                                       rows.push_back(row);
                                       return true;
                                     });
      !read.ok())
    return read;
  if (rows.empty()) return {};

  std::map<std::int32_t, ShopAnswers> shops;
  if (Status read = journal_read_fiscal(journal, journal_all_shops,
                                        [&](const JournalFiscalRow& row) {
                                          shops[row.fiscal.shop].numbers.insert(row.fiscal.number);
                                          return true;
                                        });
      !read.ok())
    return read;
  if (Status read = journal_read_closings(journal, journal_all_shops,
                                          [&](const JournalClosingRow& row) {
                                            shops[row.closing.shop].z_numbers.insert(
                                                row.closing.z_number);
                                            return true;
                                          });
      !read.ok())
    return read;
  std::vector<JournalTseKey> keys;
  if (Status read = journal_read_tse_keys(journal, journal_all_shops, keys); !read.ok())
    return read;

  TseFindings findings(line, summary);
  char text[line_size];
  for (const JournalTseKey& key : keys) {
    std::string serial, public_key;
    // A key that fails here is reported and not stored, so answers signed by that device are
    // reported as having no key instead of being verified against a doubtful one.
    if (!tse_key_of(key, serial, public_key) || tse::serial_number_of(public_key) != serial)
      findings.say("Filiale %d, Schlüssel der TSE %.8s: passt nicht zur Seriennummer"_cp,
                   static_cast<int>(key.shop), key.serial_number);
    else
      shops[key.shop].keys[serial] = public_key;
  }

  JournalVerification verification;
  // A failed status means the chain could not be examined; damage in the chain arrives as findings
  // and does not stop the check.
  if (Status result = journal_verify_tse(journal, journal_all_shops, verification); !result.ok())
    return result;
  for (const JournalFinding& finding : verification.findings) {
    journal_tse_finding_text(finding, text, sizeof text);
    findings.say("%s", text);
  }

  long valid = 0, without = 0;
  for (const JournalTseRow& row : rows) {
    const JournalTse& a = row.tse;
    ShopAnswers& shop = shops[a.shop];
    const int shop_id = static_cast<int>(a.shop);
    const std::string name = owner_name(a);
    fiscal::TseRecord record;
    // An unreadable answer gets no further checks, and its transaction number is lost to the
    // sequence, so it can show up as a gap as well.
    if (!row.well_formed || !tse_record_of(a, record)) {
      findings.say("Filiale %d, %s: TSE-Antwort nicht lesbar", shop_id, name.c_str());
      continue;
    }
    // Reported without leaving the loop: the signature of an answer without its record is still
    // worth checking.
    if (!owner_held(a, shop))
      findings.say("Filiale %d, %s: TSE-Antwort ohne ihren Satz im Journal", shop_id, name.c_str());
    if (record.failed) {
      ++without;
      // Remembered for the gap search. A failure without a number above 0 has nothing to fill.
      if (record.transaction_number > 0) shop.failed_numbers.insert(record.transaction_number);
      continue;
    }
    auto key = shop.keys.find(record.serial_number);
    // Keys are looked up per shop and serial number, so a device without one has all its answers
    // in that shop left out of the sequence check.
    if (key == shop.keys.end()) {
      findings.say("Filiale %d, %s: kein Schlüssel der TSE %s im Journal"_cp, shop_id, name.c_str(),
                   short_serial(record.serial_number).c_str());
      continue;
    }
    // Rebuilds what the device signed from the stored fields, adding the key that was matched to
    // its serial number above.
    tse::SignedRecord signed_record;
    signed_record.operation = tse::Operation::finish;
    signed_record.client_id = record.client_id;
    signed_record.process_type = record.process_type;
    signed_record.process_data = record.process_data;
    signed_record.transaction_number = record.transaction_number;
    signed_record.signature_counter = record.signature_counter;
    signed_record.log_time = record.log_time;
    signed_record.serial_number = record.serial_number;
    signed_record.public_key = key->second;
    signed_record.signature = record.signature;
    if (Status verdict = tse::verify_signed_record(signed_record); !verdict.ok())
      findings.say("Filiale %d, %s: %s", shop_id, name.c_str(), verdict.text().c_str());
    else
      ++valid;
    // Answers with a bad signature are entered too; otherwise one fault would also be reported as
    // a missing number.
    shop.devices[record.serial_number].push_back(
        {record.transaction_number, record.signature_counter, name});
  }
  // Must come after the loop over the rows, because a failure that closes a gap may stand later
  // than the answers around it.
  for (auto& [shop_number, shop] : shops)
    for (auto& [serial, answers] : shop.devices)
      check_device(shop_number, serial, answers, shop, findings);

  summary.tse_answers = static_cast<long>(rows.size());
  // Three good signatures, one bad one and one failure, with nothing else wrong, give "1
  // Befund(e), 3 gültig, 1 ohne TSE".
  if (summary.tse_findings == 0)
    std::snprintf(text, sizeof text, "TSE-Antworten unversehrt: %ld %s gültig, %ld ohne TSE"_cp,
                  valid, valid == 1 ? "Signatur" : "Signaturen"_cp, without);
  else
    std::snprintf(text, sizeof text,
                  "TSE-Antworten NICHT unversehrt: %ld Befund(e), %ld gültig, %ld ohne TSE"_cp,
                  summary.tse_findings, valid, without);
  // Sent directly and not through say, so the verdict is not counted as a finding.
  line(text);
  return {};
}

}  // namespace kasse::vonrumo
