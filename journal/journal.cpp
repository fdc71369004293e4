// Opening and closing the journal, its schema and its transactions.
#include "journal/journal.h"

#include <cstdlib>
#include <string>

#include "journal/journal_failure.h"
#include "journal/journal_guards.h"
#include "journal/journal_schema.h"
#include "journal/sql_connection.h"
#include "journal/stock_movements.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace kasse::journal {

using namespace platform;

namespace {

Status not_open() { return journal_fail(journal_error_state, "Journal nicht geöffnet"_cp); }

// The transaction's end as the journal keeps it; a state error when none is open.
Status end_transaction(Journal& journal) {
  if (!journal.connection) return not_open();
  if (!journal.in_transaction)
    return journal_fail(journal_error_state, "Journal: keine Übertragung offen"_cp);
  journal.in_transaction = false;
  journal.batch = JournalBatch::append_alone;
  journal.open_heads.clear();
  return {};
}

// Whether the journal's receipt table is there without the generation of the day file, as an
// earlier layout had it. Its rows are not taken over into this one: the journal only grows.
bool earlier_layout(SqlConnection& c, bool& earlier) {
  std::int64_t columns = 0, generation = 0;
  bool readable = false;
  SqlRowVisitor counts = [&](const SqlRow& row) {
    readable = row.integer(0, columns) && row.integer(1, generation);
    return false;
  };
  if (!c.run(statement_layout, journal_layout_sql(c.dialect()), nullptr, 0, &counts)) return false;
  earlier = readable && columns > 0 && generation == 0;
  return true;
}

}  // namespace

JournalBounds journal_bounds = journal_default_bounds;

// Constructor and destructor are defined here because the header only declares SqlConnection, and
// unique_ptr needs the complete type to destroy it.
Journal::Journal() = default;
Journal::~Journal() { journal_close(*this); }

Status journal_open_sqlite(Journal& journal, const char* dos_path, bool read_only) {
  journal_close(journal);
  std::string text = std::string("Journal "_cp) + (dos_path ? dos_path : "") +
                     " nicht zu öffnen"_cp;
  std::string path = host_path(dos_path);
  if (path.empty())
    return journal_fail(journal_error_open, text.c_str(), "drive not mapped",
                        dos_path ? dos_path : "");
  std::string error;
  if (!read_only) {
    journal.connection = open_sqlite_connection(path, journal_bounds, error);
  } else if (!dos_file_exists(dos_path)) {
    return journal_fail(journal_error_missing,
                        (std::string("Journal "_cp) + dos_path + " nicht vorhanden").c_str(), {},
                        dos_path);
  } else {
    journal.connection = open_sqlite_connection(path, journal_bounds, error, SqlAccess::read_only);
    // Reading a journal in write-ahead mode needs its index file (-shm) beside it, which a
    // directory that takes no writes cannot get: then the file holds every commit, unless its
    // log (-wal) holds some, and is read as it stands.
    std::string wal = std::string(dos_path) + "-wal";
    if (!journal.connection && (!dos_file_exists(wal.c_str()) || dos_file_size(wal.c_str()) == 0))
      journal.connection = open_sqlite_connection(path, journal_bounds, error,
                                                  SqlAccess::immutable);
  }
  if (!journal.connection) return journal_fail(journal_error_open, text.c_str(), error, dos_path);
  return {};
}

Status journal_open_postgres(Journal& journal, const char* conninfo, bool read_only) {
  journal_close(journal);
  if (conninfo == nullptr || conninfo[0] == 0)
    return journal_fail(journal_error_setting, "Keine Verbindung zum Journal-Server angegeben"_cp);
  bool readable = false;
  bool has_password = conninfo_has_password(conninfo, readable);
  if (!readable)
    return journal_fail(journal_error_setting,
                        "Verbindungsangabe des Journal-Servers nicht lesbar"_cp);
  if (has_password)
    return journal_fail(journal_error_setting,
                        "Kennwort nicht in der Verbindungsangabe: es gehört in ~/.pgpass"_cp);
  std::string error;
  journal.connection = open_postgres_connection(conninfo, journal_bounds, error,
                                                read_only ? SqlAccess::read_only
                                                          : SqlAccess::update);
  if (!journal.connection) {
    // The reasons of libpq name no connection text; should one ever quote it, it is dropped.
    if (error.find(conninfo) != std::string::npos) error = "connection refused";
    return journal_fail(journal_error_open, "Journal-Server nicht erreichbar"_cp, error);
  }
  return {};
}

// The pointer belongs to the environment: it must not be freed, and a later change of the variable
// can make it invalid.
const char* journal_postgres_setting() {
  const char* setting = std::getenv("VONRUMO_PG");
  return setting != nullptr && setting[0] != 0 ? setting : nullptr;
}

Status journal_open_configured(Journal& journal, const char* sqlite_dos_path) {
  const char* conninfo = journal_postgres_setting();
  return conninfo != nullptr ? journal_open_postgres(journal, conninfo)
                             : journal_open_sqlite(journal, sqlite_dos_path);
}

void journal_close(Journal& journal) {
  if (journal.connection && journal.in_transaction) abandon_transaction(*journal.connection);
  journal.connection.reset();
  journal.restored_guards.clear();
  journal.missing_guards.clear();
  journal.fiscal_tables = false;
  journal.tse_tables = false;
  journal.stock_tables = false;
  journal.in_transaction = false;
  journal.batch = JournalBatch::append_alone;
  journal.open_heads.clear();
}

namespace {

// The owner's step, or (create false) a shop's: what is missing is made in one transaction.
Status prepare_schema(Journal& journal, std::int32_t shop, bool create) {
  journal.restored_guards.clear();
  if (!journal.connection) return not_open();
  if (journal.in_transaction)
    return journal_fail(journal_error_state, "Journal: Übertragung offen"_cp);
  SqlConnection& c = *journal.connection;
  if (!c.begin()) return journal_database_failure(journal);
  // Two shops starting at once on a new server create the tables one after the other.
  bool ok = c.dialect() != SqlDialect::postgres ||
            c.execute("SELECT pg_advisory_xact_lock(1246973516)");
  bool earlier = false;
  if (ok) ok = earlier_layout(c, earlier);
  if (ok && earlier) {
    abandon_transaction(c);
    return journal_fail(journal_error_version,
                        "Journal einer früheren Fassung (Bons ohne Generation der Tages-Datei):"
                        " nicht verwendbar, ein neues Journal anlegen"_cp);
  }
  JournalSchemaState state;
  if (ok) ok = read_schema_state(c, state);
  if (ok && !create && !state.missing_tables.empty()) {
    abandon_transaction(c);
    return journal_fail(journal_error_schema,
                        (std::string("Journal ohne Tabelle "_cp) + state.missing_tables.front() +
                         ": einmal VONRUMO.EXE /S als Eigentümer des Journals ausführen"_cp)
                            .c_str());
  }
  if (ok && create)
    ok = c.execute(journal_tables_sql(c.dialect())) &&
         c.execute(journal_fiscal_tables_sql(c.dialect())) &&
         c.execute(journal_tse_tables_sql(c.dialect()));
  bool restore = create || !state.missing_guards.empty();
  if (ok && restore) ok = c.execute(journal_guards_sql(c.dialect()));
  // The legal records' tables come with the owner's step; a journal made before them is used
  // without them.
  bool fiscal = create || state.fiscal_tables;
  if (ok && restore && fiscal) ok = c.execute(journal_fiscal_guards_sql(c.dialect()));
  bool tse = create || state.tse_tables;
  if (ok && restore && tse) ok = c.execute(journal_tse_guards_sql(c.dialect()));
  if (ok && create) ok = stock_create_tables(c);
  if (ok && !create && !state.missing_guards.empty() && state.stock_tables)
    ok = stock_create_guards(c);
  if (ok) ok = record_restored_guards(c, shop, state.missing_guards);
  if (ok && c.commit()) {
    journal.restored_guards = state.missing_guards;
    journal.fiscal_tables = fiscal;
    journal.tse_tables = tse;
    journal.stock_tables = create || state.stock_tables;
    return {};
  }
  Status result = journal_database_failure(journal);
  std::string reason = c.error();
  abandon_transaction(c);
  // A shop without the owner's rights cannot put a guard back: the owner's step is asked for.
  if (!create && !state.missing_guards.empty())
    return journal_fail(journal_error_schema,
                        (std::string("Schutz des Journals fehlt ("_cp) +
                         state.missing_guards.front() +
                         "): VONRUMO.EXE /S als Eigentümer des Journals ausführen"_cp)
                            .c_str(),
                        reason);
  return result;
}

}  // namespace

Status journal_create_schema(Journal& journal, std::int32_t shop) {
  return prepare_schema(journal, shop, true);
}

Status journal_use_schema(Journal& journal, std::int32_t shop) {
  return prepare_schema(journal, shop, false);
}

Status journal_check_schema(Journal& journal) {
  journal.missing_guards.clear();
  if (!journal.connection) return not_open();
  SqlConnection& c = *journal.connection;
  bool earlier = false;
  if (!earlier_layout(c, earlier)) return journal_database_failure(journal);
  if (earlier)
    return journal_fail(journal_error_version,
                        "Journal einer früheren Fassung (Bons ohne Generation der Tages-Datei)"_cp);
  JournalSchemaState state;
  if (!read_schema_state(c, state)) return journal_database_failure(journal);
  if (!state.missing_tables.empty())
    return journal_fail(
        journal_error_schema,
        (std::string("Journal ohne Tabelle "_cp) + state.missing_tables.front()).c_str());
  journal.missing_guards = state.missing_guards;
  journal.fiscal_tables = state.fiscal_tables;
  journal.tse_tables = state.tse_tables;
  journal.stock_tables = state.stock_tables;
  return {};
}

Status journal_begin(Journal& journal, JournalBatch batch) {
  if (!journal.connection) return not_open();
  if (journal.in_transaction)
    return journal_fail(journal_error_state, "Journal: Übertragung schon offen"_cp);
  if (!journal.connection->begin()) {
    Status result = journal_database_failure(journal);
    // In case the begin took effect and only its answer failed.
    abandon_transaction(*journal.connection);
    return result;
  }
  journal.in_transaction = true;
  journal.batch = batch;
  journal.open_heads.clear();
  return {};
}

Status journal_commit(Journal& journal) {
  if (Status result = end_transaction(journal); !result.ok()) return result;
  SqlConnection& c = *journal.connection;
  if (c.commit()) return {};
  Status result = journal_batch_failure(journal);
  // Whatever the database left open of the transaction goes.
  abandon_transaction(c);
  return result;
}

Status journal_rollback(Journal& journal) {
  if (Status result = end_transaction(journal); !result.ok()) return result;
  if (!journal.connection->rollback()) return journal_database_failure(journal);
  return {};
}

}  // namespace kasse::journal
