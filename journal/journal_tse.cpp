// The signing device's answers and keys: appending them, reading them back and walking the chain
// of answers.
#include "journal/journal_tse.h"

#include <cstdio>
#include <cstring>

#include "journal/chain_check.h"
#include "journal/chain_hash.h"
#include "journal/journal_failure.h"
#include "journal/journal_rows.h"
#include "journal/journal_schema.h"
#include "platform/cp437.h"

namespace kasse::journal {

using namespace platform;

namespace {

// Shared entry check for the four functions that run statements. The order matters: the connection
// comes first, then the answer tables, which a journal made before them lacks, and last the open
// transaction. Writers pass true for in_transaction, readers pass false and so also work outside a
// transaction.
Status usable(const Journal& journal, bool in_transaction) {
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  if (!journal.tse_tables)
    return journal_fail(journal_error_schema,
                        "Journal ohne Tabellen der TSE-Antworten: einmal VONRUMO.EXE /S als"
                        " Eigentümer des Journals ausführen"_cp);
  if (in_transaction && !journal.in_transaction)
    return journal_fail(journal_error_state, "Journal: keine Übertragung offen"_cp);
  return {};
}

// The reason is put into one sentence and reported as journal_error_record, so callers can tell a
// refused record from a database failure. snprintf cuts a reason that would not fit the 120 bytes.
Status not_taken(const char* why) {
  char text[120];
  std::snprintf(text, sizeof text, "TSE-Antwort nicht übernehmbar: %s"_cp, why);
  return journal_fail(journal_error_record, text);
}

}  // namespace

// Needs an open transaction. The caller fills in the answer itself; answer_number, previous_hash
// and hash are set here, whatever they held before. They may already be overwritten when a later
// step fails, so they count only after an ok result.
Status journal_append_tse(Journal& journal, JournalTse& tse) {
  if (Status result = usable(journal, true); !result.ok()) return result;
  // Checked before the first statement, so an answer refused here has not touched the database.
  if (tse.shop < 0 || !terminated(tse.recorded) || !terminated(tse.serial_number) ||
      !terminated(tse.signature_algorithm) || !terminated(tse.time_format) ||
      !terminated(tse.signature) || !terminated(tse.client_id) || !terminated(tse.process_type) ||
      !terminated(tse.process_data) || !terminated(tse.error) ||
      tse.owner < journal_tse_transaction || tse.owner > journal_tse_late)
    return not_taken("Feld zu lang"_cp);
  SqlValueList list;
  // An owner and number may have one answer per shop, except for late answers, which skip this
  // lookup and can repeat a number. The values are added in the order of the statement's $1 to $3.
  if (tse.owner != journal_tse_late) {
    list.add(tse.shop);
    list.add(tse.owner);
    list.add(tse.number);
    bool held = false;
    SqlRowVisitor found = [&](const SqlRow&) {
      held = true;
      // One row is enough to prove the answer exists, so the visitor stops there.
      return false;
    };
    if (!run_statement(journal, statement_tse_owner_held, list, &found))
      return journal_database_failure(journal);
    if (held) return not_taken("schon im Journal");
  }
  list.clear();
  list.add(tse.shop);
  // These defaults are the start of a shop's chain: without an earlier row the visitor never runs,
  // last stays 0, the previous hash stays all zero and the new answer gets number 1. After a last
  // row numbered 41 it gets 42.
  std::int64_t last = 0;
  bool readable = true;
  std::memset(tse.previous_hash, 0, journal_hash_size);
  SqlRowVisitor end = [&](const SqlRow& row) {
    // The upper bound keeps last + 1 within int32_t. A number or hash that cannot be read stops
    // the append, as the new row would have nothing sound to link to.
    readable = row.integer(0, last) && last > 0 && last < INT32_MAX &&
               hash_from_hex(row.text(1), tse.previous_hash);
    return false;
  };
  if (!run_statement(journal, statement_last_tse, list, &end))
    return journal_database_failure(journal);
  if (!readable) {
    char text[96];
    std::snprintf(text, sizeof text, "Journal: letzte TSE-Antwort der Filiale %d nicht lesbar",
                  static_cast<int>(tse.shop));
    return journal_fail(journal_error_damaged, text);
  }
  tse.answer_number = static_cast<std::int32_t>(last + 1);
  // Has to follow the setting of number and previous hash, as the row is hashed as it stands, and
  // precede add_tse_values, which takes the finished row.
  if (!tse_hash(tse, tse.hash))
    return journal_fail(journal_error_database, "Journal: Prüfsumme nicht berechenbar"_cp);
  list.clear();
  add_tse_values(list, tse);
  if (!run_statement(journal, statement_insert_tse, list)) return journal_database_failure(journal);
  return {};
}

// The insert keeps a key row that is already there, so recording a key again does not replace it.
Status journal_record_tse_key(Journal& journal, const JournalTseKey& key) {
  if (Status result = usable(journal, true); !result.ok()) return result;
  if (key.shop < 0 || !terminated(key.serial_number) || !terminated(key.public_key) ||
      key.serial_number[0] == 0)
    return not_taken("Schlüssel"_cp);
  SqlValueList list;
  add_tse_key_values(list, key);
  if (!run_statement(journal, statement_insert_tse_key, list))
    return journal_database_failure(journal);
  return {};
}

// A negative shop reads all shops. Rows that cannot be read properly are still handed over, with
// well_formed false, so the visitor must look at that flag before relying on the fields.
Status journal_read_tse(Journal& journal, std::int32_t shop, const JournalTseVisitor& visit) {
  if (Status result = usable(journal, false); !result.ok()) return result;
  SqlValueList list;
  list.add(shop < 0 ? -1 : shop);
  JournalTseReader read;
  SqlRowVisitor each = [&](const SqlRow& row) {
    JournalTseRow tse;
    tse.well_formed = read.tse(row, tse.tse);
    return visit(tse);
  };
  if (!run_statement(journal, statement_tse_rows, list, &each))
    return journal_database_failure(journal);
  return {};
}

Status journal_read_tse_keys(Journal& journal, std::int32_t shop,
                             std::vector<JournalTseKey>& keys) {
  // Cleared before the checks, so a failure never leaves keys of an earlier call in the list.
  keys.clear();
  if (Status result = usable(journal, false); !result.ok()) return result;
  SqlValueList list;
  list.add(shop < 0 ? -1 : shop);
  JournalTseReader read;
  SqlRowVisitor each = [&](const SqlRow& row) {
    JournalTseKey key;
    if (read.key(row, key)) keys.push_back(key);
    return true;
  };
  if (!run_statement(journal, statement_tse_keys, list, &each))
    return journal_database_failure(journal);
  return {};
}

// The status only says whether the rows could be read; broken links or changed rows are reported
// in verification. After a failed read it covers just the rows seen until then.
Status journal_verify_tse(Journal& journal, std::int32_t shop, JournalVerification& verification) {
  verification = JournalVerification{};
  ChainCheck check(verification);
  Status result = journal_read_tse(journal, shop, [&](const JournalTseRow& row) {
    ChainLink link{};
    link.shop = row.tse.shop;
    link.sequence = row.tse.answer_number;
    std::memcpy(link.previous, row.tse.previous_hash, journal_hash_size);
    std::memcpy(link.stored, row.tse.hash, journal_hash_size);
    bool computed = tse_hash(row.tse, link.computed);
    // The hash is computed afresh from the row's fields and compared with the stored one, so a
    // field altered without its hash shows up here.
    link.intact = row.well_formed && computed &&
                  std::memcmp(link.computed, link.stored, journal_hash_size) == 0;
    check.add(link);
    return true;
  });
  check.finish();
  return result;
}

void journal_tse_finding_text(const JournalFinding& f, char* text, int size) {
  // Also guards the cast below, where a negative size would become a huge one.
  if (size <= 0) return;
  auto out = static_cast<std::size_t>(size);
  int shop = static_cast<int>(f.shop);
  long long number = f.sequence;
  switch (f.kind) {
    case JournalFindingKind::changed:
      std::snprintf(text, out, "Filiale %d, TSE-Antwort %lld: verändert"_cp, shop, number);
      break;
    case JournalFindingKind::inserted:
      std::snprintf(text, out, "Filiale %d, TSE-Antwort %lld: eingefügt"_cp, shop, number);
      break;
    case JournalFindingKind::deleted:
      // With a known count the gap is named exactly: sequence 5 and count 3 give 5 to 7. Otherwise
      // the number is that of the answer before which rows are missing.
      if (f.count == 1)
        std::snprintf(text, out, "Filiale %d, TSE-Antwort %lld fehlt", shop, number);
      else if (f.count > 1)
        std::snprintf(text, out, "Filiale %d, TSE-Antworten %lld bis %lld fehlen", shop, number,
                      number + f.count - 1);
      else
        std::snprintf(text, out, "Filiale %d, vor TSE-Antwort %lld: Sätze fehlen"_cp, shop, number);
      break;
  }
}

}  // namespace kasse::journal
