// The legal records' rows: appending them to their chains, reading them back and walking the
// chains.
#include "journal/journal_fiscal.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "journal/chain_check.h"
#include "journal/chain_hash.h"
#include "journal/journal_failure.h"
#include "journal/journal_rows.h"
#include "journal/journal_schema.h"
#include "platform/cp437.h"
#include "toolkit/text.h"

namespace kasse::journal {

using namespace platform;

namespace {

// The connection is tested first, then the fiscal tables, and an open transaction only when
// in_transaction is true, which the two append functions ask for. An empty Status means the
// journal can be used.
Status usable(const Journal& journal, bool in_transaction) {
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  if (!journal.fiscal_tables)
    return journal_fail(journal_error_schema,
                        "Journal ohne Tabellen der Fiskalsätze: einmal VONRUMO.EXE /S als"
                        " Eigentümer des Journals ausführen"_cp);
  if (in_transaction && !journal.in_transaction)
    return journal_fail(journal_error_state, "Journal: keine Übertragung offen"_cp);
  return {};
}

// The number and hash of the last row a statement names (0 and zeros when there is none).
bool last_row(Journal& journal, int statement, std::int32_t shop, std::int64_t& number,
              unsigned char hash[journal_hash_size], bool& readable) {
  number = 0;
  std::memset(hash, 0, journal_hash_size);
  // Stays true when the statement gives no row, so an empty chain is told apart from a last row
  // that cannot be read: number 0 with readable true makes 1 the next number and zeros the
  // previous hash.
  readable = true;
  SqlValueList list;
  list.add(shop);
  SqlRowVisitor last = [&](const SqlRow& row) {
    // A row is readable only with a number above 0 and a hash that decodes. The visitor stops
    // after one row, so the statement must give the last one first.
    readable = row.integer(0, number) && number > 0 && hash_from_hex(row.text(1), hash);
    return false;
  };
  // The result tells only of the database; the caller must test readable as well before it uses
  // number and hash.
  return run_statement(journal, statement, list, &last);
}

Status unreadable_last(std::int32_t shop) {
  char text[96];
  std::snprintf(text, sizeof text, "Journal: letzter Fiskalsatz der Filiale %d nicht lesbar"_cp,
                static_cast<int>(shop));
  return journal_fail(journal_error_damaged, text);
}

Status out_of_turn(const char* what, long number, long expected) {
  char text[120];
  std::snprintf(text, sizeof text, "%s %ld nicht übernehmbar: erwartet %ld"_cp, what, number,
                expected);
  return journal_fail(journal_error_record, text);
}

// Shop, day file (as the journal keeps its name: upper case) and slot.
void place_values(SqlValueList& list, std::int32_t shop, const char* day_file, std::int32_t slot) {
  // The upper-casing works on a copy, so the caller's string stays as it is. The statements that
  // get this list rely on the order shop, day file, slot.
  char name[journal_day_file_size];
  toolkit::copy_cut(name, day_file, journal_day_file_size - 1);
  toolkit::upper_string(name);
  list.add(shop);
  list.add_cp437(name);
  list.add(slot);
}

}  // namespace

// Collects one generation per row, in the order the statement gives them. The vector is emptied
// before the first check, so a journal that cannot be used leaves it empty.
Status journal_fiscal_links(Journal& journal, std::int32_t shop, const char* day_file,
                            std::int32_t slot, std::vector<std::int32_t>& generations) {
  generations.clear();
  if (Status result = usable(journal, false); !result.ok()) return result;
  SqlValueList list;
  place_values(list, shop, day_file, slot);
  SqlRowVisitor each = [&](const SqlRow& row) {
    std::int64_t generation = 0;
    if (row.integer(0, generation)) generations.push_back(static_cast<std::int32_t>(generation));
    return true;
  };
  if (!run_statement(journal, statement_fiscal_links, list, &each))
    return journal_database_failure(journal);
  return {};
}

// Both results are set to 0 first and filled only after the row has passed its checks, so a
// failure leaves 0 in both. Callers must look at the Status to tell that from a shop without
// records.
Status journal_fiscal_end(Journal& journal, std::int32_t shop, std::int32_t& last_number,
                          std::int32_t& last_z_number) {
  last_number = last_z_number = 0;
  if (Status result = usable(journal, false); !result.ok()) return result;
  SqlValueList list;
  list.add(shop);
  // The lock statement takes the same single value as the read below, so one list serves both.
  // Outside a transaction no lock is taken, and another connection may append right after the
  // read.
  if (journal.in_transaction && journal.connection->dialect() == SqlDialect::postgres &&
      !run_statement(journal, statement_lock_shop, list))
    return journal_database_failure(journal);
  std::int64_t number = 0, z = 0;
  // Starts as false, unlike in the append functions: this statement has to give a row even for a
  // shop without records, and no row at all counts as unreadable.
  bool readable = false;
  SqlRowVisitor end = [&](const SqlRow& row) {
    // Both numbers are read as 64 bits and held to 0 to INT32_MAX, so the casts below cannot
    // change them.
    readable = row.integer(0, number) && row.integer(1, z) && number >= 0 && z >= 0 &&
               number <= INT32_MAX && z <= INT32_MAX;
    return false;
  };
  if (!run_statement(journal, statement_fiscal_end, list, &end))
    return journal_database_failure(journal);
  if (!readable) return unreadable_last(shop);
  last_number = static_cast<std::int32_t>(number);
  last_z_number = static_cast<std::int32_t>(z);
  return {};
}

// The order is fixed: check the input, read the chain's last row, compare the number, hash, insert
// the row and then its positions. last_row writes straight into fiscal.previous_hash, so fiscal is
// changed even when a later step fails.
Status journal_append_fiscal(Journal& journal, JournalFiscal& fiscal,
                             const JournalPosition* positions, int count) {
  if (Status result = usable(journal, true); !result.ok()) return result;
  if (fiscal.shop < 0 || !terminated(fiscal.start) || !terminated(fiscal.end) ||
      !terminated(fiscal.day_file) || !terminated(fiscal.text) || count < 0 ||
      count > journal_max_positions || (count > 0 && positions == nullptr))
    return journal_fail(journal_error_record, "Fiskalsatz nicht übernehmbar"_cp);
  // The positions are checked before the first statement runs, so a bad one is refused with
  // nothing written.
  for (int i = 0; i < count; ++i)
    if (!terminated(positions[i].article_number) || !terminated(positions[i].description))
      return journal_fail(journal_error_record, "Fiskalsatz nicht übernehmbar"_cp);
  // Has to come before the hash, so that the hash covers the same spelling that is stored.
  // place_values upper-cases the name it searches for in the same way.
  toolkit::upper_string(fiscal.day_file);
  std::int64_t last = 0;
  bool readable = true;
  if (!last_row(journal, statement_last_fiscal, fiscal.shop, last, fiscal.previous_hash, readable))
    return journal_database_failure(journal);
  if (!readable) return unreadable_last(fiscal.shop);
  // With last at 41 only number 42 passes; on an empty chain last is 0 and only 1 does. A repeated
  // number and a gap are both refused here.
  if (fiscal.number != last + 1)
    return out_of_turn("Fiskalsatz", fiscal.number, static_cast<long>(last + 1));
  // The previous hash must already be in fiscal at this point, since the row's own hash covers it.
  if (!fiscal_hash(fiscal, positions, count, fiscal.hash))
    return journal_fail(journal_error_database, "Journal: Prüfsumme nicht berechenbar"_cp);
  SqlValueList list;
  add_fiscal_values(list, fiscal);
  if (!run_statement(journal, statement_insert_fiscal, list))
    return journal_database_failure(journal);
  for (int i = 0; i < count; ++i) {
    list.clear();
    // Positions are numbered from 1 in array order; journal_read_fiscal expects exactly this run
    // when it reads them back.
    add_fiscal_position_values(list, fiscal, positions[i], i + 1);
    if (!run_statement(journal, statement_insert_fiscal_position, list))
      return journal_database_failure(journal);
  }
  return {};
}

// Follows the steps of journal_append_fiscal with one more link: last_hash ties the closing to a
// fiscal row. Both links are filled in before closing_hash runs, so that the closing's own hash
// covers them.
Status journal_append_closing(Journal& journal, JournalClosing& closing) {
  if (Status result = usable(journal, true); !result.ok()) return result;
  if (closing.shop < 0 || !terminated(closing.time))
    return journal_fail(journal_error_record, "Abschluss nicht übernehmbar"_cp);
  std::int64_t last = 0;
  bool readable = true;
  if (!last_row(journal, statement_last_closing, closing.shop, last, closing.previous_hash,
                readable))
    return journal_database_failure(journal);
  if (!readable) return unreadable_last(closing.shop);
  if (closing.z_number != last + 1)
    return out_of_turn("Abschluss Z", closing.z_number, static_cast<long>(last + 1));
  // The zeros stand when last_number is 0 or less; journal_verify_fiscal expects the same of such
  // a closing.
  std::memset(closing.last_hash, 0, journal_hash_size);
  if (closing.last_number > 0) {
    SqlValueList list;
    list.add(closing.shop);
    list.add(closing.last_number);
    bool found = false;
    SqlRowVisitor hash = [&](const SqlRow& row) {
      // found stays false when the fiscal row is absent and also when its stored hash does not
      // decode; either way the closing is refused.
      found = hash_from_hex(row.text(0), closing.last_hash);
      return false;
    };
    if (!run_statement(journal, statement_fiscal_hash, list, &hash))
      return journal_database_failure(journal);
    if (!found)
      return out_of_turn("Abschluss Z", closing.z_number, static_cast<long>(closing.z_number));
  }
  if (!closing_hash(closing, closing.hash))
    return journal_fail(journal_error_database, "Journal: Prüfsumme nicht berechenbar"_cp);
  SqlValueList list;
  add_closing_values(list, closing);
  if (!run_statement(journal, statement_insert_closing, list))
    return journal_database_failure(journal);
  return {};
}

Status journal_receipts_at(Journal& journal, std::int32_t shop, const char* day_file,
                           std::int32_t slot, std::vector<JournalChainRow>& rows) {
  rows.clear();
  // Only the connection is tested, not the fiscal tables, because receipt rows can be read in a
  // journal without them.
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  SqlValueList list;
  place_values(list, shop, day_file, slot);
  return read_receipt_rows(journal, statement_receipts_at, list, [&](const JournalChainRow& row) {
    rows.push_back(row);
    return true;
  });
}

// Joins the statement's rows into records; a record is complete only when a row with another shop
// or number arrives or the statement ends. For the rows (1, 5, position 1), (1, 5, position 2),
// (1, 6, no position) the visitor gets number 5 with two positions when the third row is read, and
// number 6 after the last row.
Status journal_read_fiscal(Journal& journal, std::int32_t shop, const JournalFiscalVisitor& visit) {
  if (Status result = usable(journal, false); !result.ok()) return result;
  SqlValueList list;
  list.add(shop < 0 ? -1 : shop);
  // The rows of one record arrive together (its columns repeated, one position each).
  JournalFiscalRow current;
  bool have = false, going = true;
  // Clearing have makes the row that triggered the call start a new record below.
  auto hand_on = [&] {
    if (have) going = visit(current);
    have = false;
    return going;
  };
  JournalFiscalReader read;
  SqlRowVisitor each = [&](const SqlRow& row) {
    JournalFiscal fiscal;
    bool ok = read.fiscal(row, fiscal);
    if (have && (fiscal.shop != current.fiscal.shop || fiscal.number != current.fiscal.number) &&
        !hand_on())
      return false;
    if (!have) {
      current.fiscal = fiscal;
      current.positions.clear();
      current.well_formed = ok;
      have = true;
    }
    if (read.positions.has_position(row)) {
      JournalPosition position;
      int number = 0;
      bool read_ok = read.positions.position(row, position, number);
      // Numbers must run 1, 2, 3 without gaps: after two stored positions only 3 passes. Once the
      // maximum is stored, a further row fails the second test, so the record is marked as not
      // well formed while the size check below drops the surplus.
      read_ok &= number == static_cast<int>(current.positions.size()) + 1 &&
                 number <= journal_max_positions;
      current.well_formed &= read_ok;
      if (current.positions.size() < static_cast<std::size_t>(journal_max_positions))
        current.positions.push_back(position);
    }
    return true;
  };
  if (!run_statement(journal, statement_fiscal_rows, list, &each))
    return journal_database_failure(journal);
  // No later row pushes out the last record, so it is handed over here, unless the visitor has
  // already asked to stop.
  if (going) hand_on();
  return {};
}

Status journal_read_closings(Journal& journal, std::int32_t shop,
                             const JournalClosingVisitor& visit) {
  if (Status result = usable(journal, false); !result.ok()) return result;
  SqlValueList list;
  list.add(shop < 0 ? -1 : shop);
  JournalFiscalReader read;
  // A closing is a single row, so it goes to the visitor at once, whose answer decides whether
  // reading goes on.
  SqlRowVisitor each = [&](const SqlRow& row) {
    JournalClosingRow closing;
    closing.well_formed = read.closing(row, closing.closing);
    return visit(closing);
  };
  if (!run_statement(journal, statement_closing_rows, list, &each))
    return journal_database_failure(journal);
  return {};
}

// Walks the fiscal chain first, because the closings' links are checked against the hashes
// gathered on the way. Each row is hashed again from its fields, and ChainCheck gets the stored
// and the computed hash together.
Status journal_verify_fiscal(Journal& journal, std::int32_t shop,
                             JournalFiscalVerification& verification) {
  verification = JournalFiscalVerification{};
  // The hashes of each fiscal row, stored and computed, for the closings' links.
  std::map<std::pair<std::int32_t, std::int32_t>, std::pair<std::string, std::string>> hashes;
  {
    ChainCheck check(verification.fiscal);
    Status result = journal_read_fiscal(journal, shop, [&](const JournalFiscalRow& row) {
      ChainLink link{};
      link.shop = row.fiscal.shop;
      link.sequence = row.fiscal.number;
      std::memcpy(link.previous, row.fiscal.previous_hash, journal_hash_size);
      std::memcpy(link.stored, row.fiscal.hash, journal_hash_size);
      bool computed = fiscal_hash(row.fiscal, row.positions.data(),
                                  static_cast<int>(row.positions.size()), link.computed);
      // A row that did not read well is not intact even when its two hashes agree.
      link.intact = row.well_formed && computed &&
                    std::memcmp(link.computed, link.stored, journal_hash_size) == 0;
      std::memcpy(link.day_file, row.fiscal.day_file, journal_day_file_size);
      link.slot = row.fiscal.slot;
      check.add(link);
      hashes[{row.fiscal.shop, row.fiscal.number}] = {hash_to_hex(link.stored),
                                                      hash_to_hex(link.computed)};
      return true;
    });
    check.finish();
    // With only part of the fiscal hashes in the map, closings would be listed as unlinked for
    // rows that were merely not read, so a failed read ends the walk here.
    if (!result.ok()) return result;
  }
  ChainCheck check(verification.closings);
  Status result = journal_read_closings(journal, shop, [&](const JournalClosingRow& row) {
    const JournalClosing& z = row.closing;
    ChainLink link{};
    link.shop = z.shop;
    link.sequence = z.z_number;
    std::memcpy(link.previous, z.previous_hash, journal_hash_size);
    std::memcpy(link.stored, z.hash, journal_hash_size);
    bool computed = closing_hash(z, link.computed);
    link.intact = row.well_formed && computed &&
                  std::memcmp(link.computed, link.stored, journal_hash_size) == 0;
    check.add(link);
    std::string linked = hash_to_hex(z.last_hash);
    auto at = hashes.find({z.shop, z.last_number});
    // Either hash of the fiscal row will do. If only a field of row 12 was changed, its stored
    // hash still matches the closing; if only its hash column was changed, the computed one does.
    // The row itself is then not intact, but the closing is not listed as well. A missing row, or
    // one changed and given a new fitting hash, breaks the link.
    bool holds = z.last_number <= 0 ? linked == std::string(2 * journal_hash_size, '0')
                                    : at != hashes.end() && (linked == at->second.first ||
                                                             linked == at->second.second);
    if (!holds) verification.unlinked.emplace_back(z.shop, z.z_number);
    return true;
  });
  check.finish();
  return result;
}

// A size of 0 or less leaves text untouched and never reaches the cast, which would turn a
// negative size into a huge one. Longer texts are cut to fit, terminator included.
void journal_fiscal_finding_text(const JournalFinding& f, bool closing, char* text, int size) {
  if (size <= 0) return;
  auto out = static_cast<std::size_t>(size);
  int shop = static_cast<int>(f.shop);
  long long number = f.sequence;
  const char* what = closing ? "Abschluss Z" : "Fiskalsatz";
  const char* plural = closing ? "Abschlüsse Z"_cp : "Fiskalsätze"_cp;
  switch (f.kind) {
    case JournalFindingKind::changed:
      std::snprintf(text, out, "Filiale %d, %s %lld: verändert"_cp, shop, what, number);
      break;
    case JournalFindingKind::inserted:
      std::snprintf(text, out, "Filiale %d, %s %lld: eingefügt"_cp, shop, what, number);
      break;
    case JournalFindingKind::deleted:
      // For a counted gap, sequence is its first number: 5 with count 3 gives "5 bis 7", since 5 +
      // 3 - 1 = 7. Without a positive count no range can be named, and sequence is the row before
      // the gap's end.
      if (f.count == 1)
        std::snprintf(text, out, "Filiale %d, %s %lld fehlt", shop, what, number);
      else if (f.count > 1)
        std::snprintf(text, out, "Filiale %d, %s %lld bis %lld fehlen", shop, plural, number,
                      number + f.count - 1);
      else
        std::snprintf(text, out, "Filiale %d, vor %s %lld: Sätze fehlen"_cp, shop, what, number);
      break;
  }
}

}  // namespace kasse::journal
