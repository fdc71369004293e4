// Appending receipts to the shops' chains, and asking for one already transferred.
#include <cstdio>
#include <cstring>
#include <string>

#include "journal/chain_hash.h"
#include "journal/journal.h"
#include "journal/journal_failure.h"
#include "journal/journal_rows.h"
#include "journal/journal_schema.h"
#include "platform/cp437.h"
#include "toolkit/text.h"

namespace kasse::journal {

using namespace platform;
using namespace toolkit;

namespace {

// The day file's name as the journal keeps it: upper case, as the data directory lists it.
void normalised_day_file(char (&name)[journal_day_file_size], const char* day_file) {
  // Both the query and the append pass their names through here, because day_file is compared as
  // text in the database: t_310124.dat and T_310124.DAT have to meet as one name.
  copy_cut(name, day_file, journal_day_file_size - 1);
  upper_string(name);
}

// Sent without waiting for the answer in a JournalBatch::whole transaction, run otherwise.
bool write(Journal& journal, int statement, const SqlValueList& list) {
  if (journal.in_transaction && journal.batch == JournalBatch::whole)
    return journal.connection->send(statement, journal_statement_sql(statement), list.values.data(),
                                    static_cast<int>(list.values.size()));
  return run_statement(journal, statement, list);
}

bool run_plain(Journal& journal, int statement) {
  return journal.connection->run(statement, journal_statement_sql(statement), nullptr, 0, nullptr);
}

// The open transaction is rolled back after a failure, which is the one reported.
void drop_transaction(Journal& journal) {
  abandon_transaction(*journal.connection);
  journal.in_transaction = false;
  journal.batch = JournalBatch::append_alone;
  journal.open_heads.clear();
}

// The end of the shop's chain: from this transaction's appends, or read (on PostgreSQL after
// taking the shop's lock, so that no other transfer of the shop appends meanwhile).
Status chain_head(Journal& journal, std::int32_t shop, JournalChainHead& head) {
  for (const JournalChainHead& known : journal.open_heads)
    if (known.shop == shop) {
      head = known;
      return {};
    }
  SqlValueList list;
  list.add(shop);
  if (journal.connection->dialect() == SqlDialect::postgres &&
      !run_statement(journal, statement_lock_shop, list))
    return journal_database_failure(journal);
  head = JournalChainHead{};
  head.shop = shop;
  bool readable = true;
  SqlRowVisitor last = [&](const SqlRow& row) {
    readable = row.integer(0, head.last_sequence) && head.last_sequence > 0 &&
               hash_from_hex(row.text(1), head.last_hash);
    return false;
  };
  if (!run_statement(journal, statement_last_row, list, &last))
    return journal_database_failure(journal);
  if (!readable) {
    char text[80];
    std::snprintf(text, sizeof text, "Journal: letzter Satz der Filiale %d nicht lesbar"_cp,
                  static_cast<int>(shop));
    return journal_fail(journal_error_damaged, text);
  }
  return {};
}

void remember_head(Journal& journal, const JournalReceipt& receipt) {
  JournalChainHead* head = nullptr;
  for (JournalChainHead& known : journal.open_heads)
    if (known.shop == receipt.shop) head = &known;
  if (head == nullptr) {
    journal.open_heads.push_back(JournalChainHead{});
    head = &journal.open_heads.back();
    head->shop = receipt.shop;
  }
  // Two appends for shop 3 leave one entry with receipts 2 and the number and hash of the second,
  // which the third append continues from.
  ++head->receipts;
  head->last_sequence = receipt.sequence;
  std::memcpy(head->last_hash, receipt.hash, journal_hash_size);
}

// The receipt row and its position rows, in the transaction that is open.
Status write_rows(Journal& journal, JournalReceipt& receipt, const JournalPosition* positions) {
  JournalChainHead head;
  if (Status result = chain_head(journal, receipt.shop, head); !result.ok()) return result;
  receipt.sequence = head.last_sequence + 1;
  std::memcpy(receipt.previous_hash, head.last_hash, journal_hash_size);
  if (!receipt_hash(receipt, positions, receipt.position_count, receipt.hash))
    return journal_fail(journal_error_database, "Journal: Prüfsumme nicht berechenbar"_cp);

  SqlValueList list;
  add_receipt_values(list, receipt);
  if (!write(journal, statement_insert_receipt, list)) {
    if (journal.connection->failure() != SqlFailure::duplicate)
      return journal_database_failure(journal);
    char text[120];
    std::snprintf(text, sizeof text, "Bon schon im Journal: %s, Generation %ld, Platz %ld"_cp,
                  receipt.day_file, static_cast<long>(receipt.generation),
                  static_cast<long>(receipt.slot));
    return journal_fail(journal_error_exists, text);
  }
  if (receipt.position_count > 0) {
    list.clear();
    for (int i = 0; i < receipt.position_count; ++i)
      add_position_values(list, receipt, positions[i], i + 1);
    if (!write(journal, statement_insert_positions + receipt.position_count - 1, list))
      return journal_database_failure(journal);
  }
  return {};
}

}  // namespace

Status journal_has_receipt(Journal& journal, std::int32_t shop, const char* day_file,
                           std::int32_t generation, std::int32_t slot, bool& found) {
  found = false;
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  char name[journal_day_file_size];
  normalised_day_file(name, day_file);
  SqlValueList list;
  list.add(shop);
  list.add_cp437(name);
  list.add(generation);
  list.add(slot);
  SqlRowVisitor any = [&](const SqlRow&) {
    found = true;
    return false;
  };
  if (!run_statement(journal, statement_has_receipt, list, &any))
    return journal_database_failure(journal);
  return {};
}

Status journal_append(Journal& journal, JournalReceipt& receipt, const JournalPosition* positions) {
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  const char* reason = "";
  if (!journal_receipt_valid(receipt, positions, reason)) {
    Status result = journal_fail(journal_error_record,
                                 (std::string("Bon nicht übernehmbar: "_cp) + reason).c_str());
    if (journal.in_transaction && journal.batch == JournalBatch::whole) drop_transaction(journal);
    return result;
  }
  normalised_day_file(receipt.day_file, receipt.day_file);

  SqlConnection& c = *journal.connection;
  if (!journal.in_transaction) {
    // A transaction of its own.
    if (!c.begin()) {
      Status result = journal_database_failure(journal);
      abandon_transaction(c);
      return result;
    }
    journal.open_heads.clear();
    Status result = write_rows(journal, receipt, positions);
    journal.open_heads.clear();
    if (result.ok() && c.commit()) return {};
    if (result.ok()) result = journal_database_failure(journal);
    abandon_transaction(c);
    return result;
  }
  if (journal.batch == JournalBatch::whole) {
    // The rows are sent behind those of the appends before; a failure among them, this
    // append's or an earlier one's, takes back the transaction.
    Status result = write_rows(journal, receipt, positions);
    if (result.ok()) {
      remember_head(journal, receipt);
      return {};
    }
    if (result.code() == journal_error_database) result = journal_batch_failure(journal);
    drop_transaction(journal);
    return result;
  }
  // Inside the caller's transaction: a savepoint takes back a failed append alone.
  if (!run_plain(journal, statement_savepoint)) return journal_database_failure(journal);
  Status result = write_rows(journal, receipt, positions);
  if (result.ok() && run_plain(journal, statement_release)) {
    remember_head(journal, receipt);
    return {};
  }
  if (result.ok()) result = journal_database_failure(journal);
  // Should taking back the append fail too, the transaction is no longer sound: it goes.
  if (!run_plain(journal, statement_rollback_to) || !run_plain(journal, statement_release))
    drop_transaction(journal);
  return result;
}

}  // namespace kasse::journal
