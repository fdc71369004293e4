// Reading the shops' chains back and checking them, and the texts of what the check found.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "journal/chain_check.h"
#include "journal/chain_hash.h"
#include "journal/journal.h"
#include "journal/journal_failure.h"
#include "journal/journal_rows.h"
#include "journal/journal_schema.h"
#include "platform/cp437.h"

namespace kasse::journal {

using namespace platform;

// Every negative shop is bound as -1, so the statement sees one single value for all of them; a
// journal without a connection is refused before anything is read.
Status journal_read_chain(Journal& journal, std::int32_t shop, const JournalChainVisitor& visit) {
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  SqlValueList list;
  list.add(shop < 0 ? -1 : shop);
  return read_receipt_rows(journal, statement_chain, list, visit);
}

// The statement must deliver the rows of one receipt next to each other, since only a change of
// shop or sequence ends a receipt. For rows (7,1), (7,1), (7,2) the third row hands on receipt 1
// with two positions and then starts receipt 2.
Status read_receipt_rows(Journal& journal, int statement, const SqlValueList& list,
                         const JournalChainVisitor& visit) {
  // The rows of one receipt arrive together (receipt columns repeated, one position each);
  // a receipt is handed on when the next one starts.
  JournalChainRow current;
  // `have` says that `current` holds a receipt not yet handed on; `going` keeps the visitor's last
  // answer, so that nothing more is handed on after it has stopped.
  bool have = false, going = true;
  auto hand_on = [&] {
    if (have) going = visit(current);
    have = false;
    return going;
  };
  JournalRowReader read;
  SqlRowVisitor each = [&](const SqlRow& row) {
    std::int64_t shop_number = 0, sequence = 0;
    (void)read.receipt_key(row, shop_number, sequence);  // an unreadable key starts a receipt
    if (have && (shop_number != current.receipt.shop || sequence != current.receipt.sequence) &&
        !hand_on())
      return false;
    if (!have) {
      current.positions.clear();
      // Assigned, not and-ed: damage found in the receipt before must not carry over to this one.
      current.well_formed = read.receipt(row, current.receipt);
      have = true;
    }
    if (read.has_position(row)) {
      JournalPosition position;
      int number = 0;
      bool ok = read.position(row, position, number);
      // Positions number 1 to n without a gap, at most as many as a receipt holds.
      ok &= number == static_cast<int>(current.positions.size()) + 1 &&
            number <= journal_max_positions;
      // One bad position marks the whole receipt, but it is still collected. With positions 1, 2,
      // 4 the third row finds two collected and expects 3, so the receipt is not well formed.
      current.well_formed &= ok;
      // Rows beyond the limit are dropped so that a damaged receipt cannot grow without bound; the
      // number check above has already failed for them.
      if (current.positions.size() < static_cast<std::size_t>(journal_max_positions))
        current.positions.push_back(position);
    }
    return true;
  };
  if (!journal.connection->run(statement, journal_statement_sql(statement), list.values.data(),
                               static_cast<int>(list.values.size()), &each))
    return journal_database_failure(journal);
  // No following row hands on the last receipt, so it is done here, unless the visitor has
  // stopped. After a database failure the receipt in progress is not handed on.
  if (going) hand_on();
  return {};
}

// Hashes each receipt anew from its stored fields and gives the result, with the stored and the
// previous hash, to ChainCheck. The visitor returns true for every row, so reading goes on behind
// a broken receipt.
Status journal_verify(Journal& journal, std::int32_t shop, JournalVerification& verification,
                      const std::vector<JournalNotedHead>& noted) {
  ChainCheck check(verification, noted);
  Status result = journal_read_chain(journal, shop, [&](const JournalChainRow& row) {
    ChainLink link{};
    link.shop = row.receipt.shop;
    link.sequence = row.receipt.sequence;
    std::memcpy(link.previous, row.receipt.previous_hash, journal_hash_size);
    std::memcpy(link.stored, row.receipt.hash, journal_hash_size);
    bool computed = receipt_hash(row.receipt, row.positions.data(),
                                 static_cast<int>(row.positions.size()), link.computed);
    // A receipt that was not well formed counts as not intact even if its hash fits, and the
    // hashes are compared only when one could be computed.
    link.intact = row.well_formed && computed &&
                  std::memcmp(link.computed, link.stored, journal_hash_size) == 0;
    std::memcpy(link.day_file, row.receipt.day_file, journal_day_file_size);
    link.slot = row.receipt.slot;
    check.add(link);
    return true;
  });
  check.finish();
  // The check is finished also after a failed read, but a chain read only in part must not pass as
  // intact.
  if (!result.ok()) {
    verification.intact = false;
    return result;
  }
  return {};
}

void journal_finding_text(const JournalFinding& f, char* text, int size) {
  if (size <= 0) return;
  auto out = static_cast<std::size_t>(size);
  int shop = static_cast<int>(f.shop);
  long long sequence = f.sequence;
  switch (f.kind) {
    case JournalFindingKind::changed:
      std::snprintf(text, out, "Filiale %d, Satz %lld (%s, Platz %ld): verändert"_cp, shop,
                    sequence, f.day_file, static_cast<long>(f.slot));
      break;
    case JournalFindingKind::inserted:
      std::snprintf(text, out, "Filiale %d, Satz %lld (%s, Platz %ld): eingefügt"_cp, shop,
                    sequence, f.day_file, static_cast<long>(f.slot));
      break;
    // `sequence` is the first missing number: sequence 5 with count 3 reads "Sätze 5 bis 7
    // fehlen". With a count of zero or less no range is named, and `sequence` stands for the
    // record before which rows are missing.
    case JournalFindingKind::deleted:
      if (f.count == 1)
        std::snprintf(text, out, "Filiale %d, Satz %lld fehlt (vor %s, Platz %ld)"_cp, shop,
                      sequence, f.day_file, static_cast<long>(f.slot));
      else if (f.count > 1)
        std::snprintf(text, out, "Filiale %d, Sätze %lld bis %lld fehlen (vor %s, Platz %ld)"_cp,
                      shop, sequence, sequence + f.count - 1, f.day_file,
                      static_cast<long>(f.slot));
      else
        std::snprintf(text, out, "Filiale %d, vor Satz %lld (%s, Platz %ld): Sätze fehlen"_cp, shop,
                      sequence, f.day_file, static_cast<long>(f.slot));
      break;
  }
}

void journal_verdict_text(const JournalVerification& v, char* text, int size) {
  if (size <= 0) return;
  auto out = static_cast<std::size_t>(size);
  long long receipts = v.receipts;
  // A noted head that the chain no longer runs through is a finding too: rows went that the
  // chain alone cannot miss (its tail, or the whole chain written anew).
  int findings = static_cast<int>(v.findings.size());
  for (const JournalHeadCheck& check : v.noted)
    if (!check.held) ++findings;
  // Both conditions are needed: a failed read clears `intact` without adding a finding, so the
  // text can also report 0 findings.
  if (v.intact && findings == 0)
    std::snprintf(text, out, "Journal unversehrt: %lld Bons in %d Filiale(n) geprüft"_cp, receipts,
                  static_cast<int>(v.heads.size()));
  else
    std::snprintf(text, out, "Journal NICHT unversehrt: %d Befund(e) in %lld Bons"_cp, findings,
                  receipts);
}

Status journal_chain_heads(Journal& journal, std::int32_t shop,
                           std::vector<JournalChainHead>& heads) {
  heads.clear();
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  SqlValue value = sql_integer(shop < 0 ? -1 : shop);
  bool readable = true;
  SqlRowVisitor each = [&](const SqlRow& row) {
    JournalChainHead head{};
    std::int64_t number = 0;
    // The first unreadable field ends the reading of this row and leaves the later fields zero.
    // The row is still added and the others are still read; the error returned at the end tells
    // the caller not to rely on `heads`.
    readable &= row.integer(0, number) && row.integer(1, head.receipts) &&
                row.integer(2, head.last_sequence) && hash_from_hex(row.text(3), head.last_hash);
    head.shop = static_cast<std::int32_t>(number);
    heads.push_back(head);
    return true;
  };
  if (!journal.connection->run(statement_heads, journal_statement_sql(statement_heads), &value, 1,
                               &each))
    return journal_database_failure(journal);
  if (!readable) return journal_fail(journal_error_damaged, "Journal: Satz nicht lesbar"_cp);
  return {};
}

void journal_head_text(const JournalChainHead& head, char* text, int size) {
  JournalNotedHead noted{head.shop, head.last_sequence, head.receipts, {}};
  // Each byte becomes two digits, 0x0a giving "0a". The terminator snprintf adds is overwritten by
  // the next pair, and the last one lands behind the digits, so the field needs room for it.
  for (int k = 0; k < journal_head_digits / 2; ++k)
    std::snprintf(noted.hash_digits + 2 * k, 3, "%02x", head.last_hash[k]);
  journal_noted_head_text(noted, text, size);
}

// journal_noted_head reads this form back, so the two must change together. Shop 7, sequence 120
// and 118 receipts give "Kette 7/120/118/" and then the digits.
void journal_noted_head_text(const JournalNotedHead& head, char* text, int size) {
  if (size <= 0) return;
  std::snprintf(text, static_cast<std::size_t>(size), "Kette %ld/%lld/%lld/%s",
                static_cast<long>(head.shop), static_cast<long long>(head.sequence),
                static_cast<long long>(head.receipts), head.hash_digits);
}

namespace {

// Digits up to the next '/' (or the end) as a number of at most `most` digits.
bool head_number(const char*& p, std::int64_t& value, int most) {
  value = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Leading zeros count as digits too. The callers' limits of 6 and 18 digits keep the value
    // within 32 and 64 bits, so the multiplication cannot overflow.
    if (++digits > most) return false;
    value = value * 10 + (*p - '0');
  }
  return digits > 0;
}

}  // namespace

// The word in front may be missing or start with a small letter. When the result is false, `head`
// may be partly filled.
bool journal_noted_head(const char* text, JournalNotedHead& head) {
  head = JournalNotedHead{};
  const char* p = text;
  if (std::strncmp(p, "Kette ", 6) == 0 || std::strncmp(p, "kette ", 6) == 0) p += 6;
  std::int64_t shop = 0;
  // The order of the tests keeps `p` inside the text: a terminator is not a '/', so a text that
  // ends early returns before anything behind it is read.
  if (!head_number(p, shop, 6) || *p++ != '/' || !head_number(p, head.sequence, 18) ||
      *p++ != '/' || !head_number(p, head.receipts, 18) || *p++ != '/')
    return false;
  head.shop = static_cast<std::int32_t>(shop);
  for (int k = 0; k < journal_head_digits; ++k, ++p) {
    // Capital digits are folded to small ones, the form journal_head_text writes. A hash that is
    // too short fails at its terminator.
    char ch = *p >= 'A' && *p <= 'F' ? static_cast<char>(*p - 'A' + 'a') : *p;
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    head.hash_digits[k] = ch;
  }
  // Anything behind the last digit, even a space, makes the text invalid.
  return *p == 0;
}

}  // namespace kasse::journal
