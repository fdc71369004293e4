/*
 * Compares the tables and guards found in the database with the journal's own lists, and keeps a
 * readable trace of guards that were put back. read_schema_state fetches both name lists and
 * derives the missing entries and the flags for the optional groups of tables.
 * record_restored_guards stores an event row per guard, which journal_events later turns into a
 * display line. The two share the prefix "guard restored: ", so a change to it must be made in
 * both, and rows already stored keep the old one.
 */
#include "journal/journal_guards.h"

#include <algorithm>
#include <cstdio>

#include "journal/journal.h"
#include "journal/journal_failure.h"
#include "journal/journal_rows.h"
#include "journal/journal_schema.h"
#include "platform/clock.h"
#include "platform/cp437.h"

namespace kasse::journal {

using namespace platform;

namespace {

bool names(SqlConnection& c, int statement, const char* sql, std::vector<std::string>& out) {
  out.clear();
  SqlRowVisitor each = [&](const SqlRow& row) {
    out.push_back(row.text(0));
    return true;
  };
  return c.run(statement, sql, nullptr, 0, &each);
}

bool holds(const std::vector<std::string>& list, const char* name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// The remainders hold each part to its width, so the stamp has exactly 19 characters whatever the
// clock gives; a year 12026 would come out as 2026.
void journal_stamp_now(char (&stamp)[journal_stamp_size]) {
  DosDate date = clock_date();
  DosTime time = clock_time();
  auto part = [](int value, unsigned limit) { return static_cast<unsigned>(value) % limit; };
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u", part(date.year, 10000),
                part(date.month, 100), part(date.day, 100), part(time.hour, 100),
                part(time.minute, 100), part(time.second, 100));
}

bool read_schema_state(SqlConnection& c, JournalSchemaState& state) {
  state = JournalSchemaState{};
  std::vector<std::string> tables, guards;
  if (!names(c, statement_tables_present, journal_tables_present_sql(c.dialect()), tables) ||
      !names(c, statement_guards_present, journal_guards_present_sql(c.dialect()), guards))
    return false;
  for (const char* table : journal_table_names)
    if (!holds(tables, table)) state.missing_tables.push_back(table);
  state.fiscal_tables = true;
  for (const char* table : journal_fiscal_table_names) state.fiscal_tables &= holds(tables, table);
  // Starts from the fiscal result, so tse_tables is true only when both groups are complete. The
  // stock tables below are judged on their own.
  state.tse_tables = state.fiscal_tables;
  for (const char* table : journal_tse_table_names) state.tse_tables &= holds(tables, table);
  state.stock_tables = true;
  for (const char* table : journal_stock_table_names) state.stock_tables &= holds(tables, table);
  // The list ends at the entry with a null name. A guard whose table is absent is not reported,
  // since only the table is missing then.
  for (const JournalGuard* g = journal_guards(c.dialect()); g->name != nullptr; ++g)
    if (holds(tables, g->table) && !holds(guards, g->name)) state.missing_guards.push_back(g->name);
  return true;
}

// The stamp is taken once, so guards restored together carry the same time. The first failing
// insert ends the loop with false.
bool record_restored_guards(SqlConnection& c, std::int32_t shop,
                            const std::vector<std::string>& guards) {
  char stamp[journal_stamp_size];
  journal_stamp_now(stamp);
  for (const std::string& guard : guards) {
    SqlValueList list;
    list.add_text(stamp);
    list.add(shop);
    list.add_text("guard restored: " + guard);
    if (!c.run(statement_insert_event, journal_statement_sql(statement_insert_event),
               list.values.data(), static_cast<int>(list.values.size()), nullptr))
      return false;
  }
  return true;
}

Status journal_events(Journal& journal, std::vector<std::string>& lines) {
  lines.clear();
  if (!journal.connection) return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp);
  SqlColumnPlaces columns({"noted_at", "shop", "event"});
  SqlRowVisitor each = [&](const SqlRow& row) {
    std::int64_t shop = 0;
    (void)columns.integer(row, 1, shop);  // an unreadable shop shows as 0
    std::string event = columns.text(row, 2);
    static constexpr const char* restored = "guard restored: ";
    // rfind from place 0 matches only at the start, so the words inside another event change
    // nothing. "guard restored: x" becomes "Schutz x fehlte, wieder angelegt"; other events are
    // shown as stored.
    std::string text = event.rfind(restored, 0) == 0
                           ? "Schutz " + event.substr(std::string(restored).size()) +
                                 " fehlte, wieder angelegt"
                           : event;
    char line[240];
    // Text that does not fit is cut at 239 characters.
    std::snprintf(line, sizeof line, "%s Filiale %lld: %s", columns.text(row, 0).c_str(),
                  static_cast<long long>(shop), utf8_to_cp437(text).c_str());
    lines.push_back(line);
    return true;
  };
  if (!journal.connection->run(statement_events, journal_statement_sql(statement_events), nullptr,
                               0, &each))
    return journal_database_failure(journal);
  return {};
}

}  // namespace kasse::journal
