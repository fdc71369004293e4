// Which installation a shop number belongs to: two shop directories under one number would
// interleave their day files in one chain.
#include "journal/journal.h"
#include "journal/journal_failure.h"
#include "journal/journal_rows.h"
#include "journal/journal_schema.h"
#include "platform/cp437.h"

namespace kasse::journal {

using namespace platform;

namespace {

// The installation recorded for the shop; empty when there is none.
bool recorded(Journal& journal, std::int32_t shop, std::string& owner) {
  owner.clear();
  SqlValueList list;
  list.add(shop);
  SqlColumnPlaces columns({"installation"});
  SqlRowVisitor first = [&](const SqlRow& row) {
    owner = columns.text(row, 0);
    return false;
  };
  return run_statement(journal, statement_installation, list, &first);
}

}  // namespace

Status journal_claim_shop(Journal& journal, std::int32_t shop, const char* installation,
                          const char* stamp, std::string& owner) {
  owner.clear();
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  if (journal.in_transaction)
    return journal_fail(journal_error_state, "Journal: Übertragung offen"_cp);
  if (!recorded(journal, shop, owner)) return journal_database_failure(journal);
  if (!owner.empty()) return {};
  // A second installation claiming the number at the same moment keeps the first one's.
  SqlValueList list;
  list.add(shop);
  list.add_cp437(installation);
  list.add_cp437(stamp);
  if (!run_statement(journal, statement_record_installation, list) ||
      !recorded(journal, shop, owner))
    return journal_database_failure(journal);
  return {};
}

}  // namespace kasse::journal
