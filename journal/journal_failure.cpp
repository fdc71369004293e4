/*
 * Turns failures of the database connection into the Status values the journal returns, with
 * German CP437 text. A reason passes through german_reason while still UTF-8, is converted and
 * then joined to the caller's text, which is already CP437. The two database failure functions
 * read the connection's current error, so journal_append builds its Status before it rolls back.
 */
#include "journal/journal_failure.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "journal/sql_connection.h"
#include "platform/cp437.h"
#include "toolkit/messages.h"

namespace kasse::journal {

using namespace platform;
using namespace toolkit;

namespace {

// Parts of the host's texts (lower case) and what they mean; the first that a reason holds
// names it.
struct ReasonMeaning {
  const char* part;
  const char* german;  // UTF-8
};
// The order counts where a host text holds several parts: PostgreSQL's "no pg_hba.conf entry for
// host ..., database ..." also contains database with a quote, and gives "Anmeldung abgelehnt"
// because that entry stands first. A new part must be in lower case, or it never matches.
constexpr ReasonMeaning meanings[] = {
    {"connection refused", "Verbindung abgelehnt"},
    {"timeout expired", "Zeitüberschreitung"},
    {"timed out", "Zeitüberschreitung"},
    {"statement timeout", "Zeitüberschreitung"},
    {"no answer from the server", "Zeitüberschreitung"},
    {"could not translate host name", "Server nicht gefunden"},
    {"name or service not known", "Server nicht gefunden"},
    {"temporary failure in name resolution", "Server nicht gefunden"},
    {"no route to host", "Server nicht erreichbar"},
    {"network is unreachable", "Server nicht erreichbar"},
    {"password authentication failed", "Anmeldung abgelehnt"},
    {"authentication failed", "Anmeldung abgelehnt"},
    {"no password supplied", "Anmeldung abgelehnt"},
    {"no pg_hba.conf entry", "Anmeldung abgelehnt"},
    {"role \"", "Anmeldung abgelehnt"},
    {"database \"", "Datenbank nicht vorhanden"},
    {"too many connections", "Server überlastet"},
    {"remaining connection slots", "Server überlastet"},
    {"server closed the connection", "Verbindung unterbrochen"},
    {"terminating connection", "Verbindung unterbrochen"},
    {"no connection to the server", "Verbindung unterbrochen"},
    {"could not receive data", "Verbindung unterbrochen"},
    {"could not send data", "Verbindung unterbrochen"},
    {"connection reset", "Verbindung unterbrochen"},
    {"broken pipe", "Verbindung unterbrochen"},
    {"permission denied", "Keine Berechtigung"},
    {"readonly database", "Keine Berechtigung zum Schreiben"},
    {"database is locked", "Von einem anderen Programm gesperrt"},
    {"unable to open database file", "Datei nicht zu öffnen"},
    {"file is not a database", "Keine Datenbank"},
    {"disk image is malformed", "Datenbank beschädigt"},
    {"database or disk is full", "Datenträger voll"},
    {"no space left", "Datenträger voll"},
    {"disk i/o error", "Ein-/Ausgabefehler"},
    {"input/output error", "Ein-/Ausgabefehler"},
    {"out of memory", "Speicher voll"},
    {"drive not mapped", "Laufwerk nicht zugeordnet"},
    {"was rolled back", "Übertragung zurückgenommen"},
};

}  // namespace

std::string german_reason(const std::string& reason) {
  std::string lower;
  // The lowered copy serves the search alone; the brackets show the reason in its own case. The
  // unsigned char parameter keeps UTF-8 bytes above 127 from reaching tolower as negative values,
  // which is undefined.
  std::transform(reason.begin(), reason.end(), std::back_inserter(lower),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  for (const ReasonMeaning& meaning : meanings)
    if (lower.find(meaning.part) != std::string::npos)
      return std::string(meaning.german) + " (" + reason + ")";
  return reason;
}

Status journal_fail(int code, const char* text, const std::string& reason,
                    const std::string& path) {
  // Only the reason is converted, as converting the CP437 text again would garble its umlauts. An
  // empty reason drops the colon too: "Journal-Fehler" stands alone, while "Connection refused"
  // gives "Journal-Fehler: Verbindung abgelehnt (Connection refused)".
  std::string cp437_reason = reason.empty() ? std::string()
                                            : ": " + utf8_to_cp437(german_reason(reason));
  char composed[journal_error_size];
  compose_texts(composed, journal_error_size, text, cp437_reason.c_str(), nullptr);
  return Status::failure(code, composed, path);
}

Status journal_database_failure(const Journal& journal) {
  // Without a connection the reason is empty and the text stands alone.
  return journal_fail(journal_error_database, "Journal-Fehler",
                      journal.connection ? journal.connection->error() : std::string());
}

Status journal_batch_failure(const Journal& journal) {
  // The null test must come first, since failure() is called through the pointer.
  if (!journal.connection || journal.connection->failure() != SqlFailure::duplicate)
    return journal_database_failure(journal);
  // The refused row may belong to an earlier append of the batch, so the text names no particular
  // receipt, unlike the one in write_rows.
  return journal_fail(journal_error_exists, "Bon der Übertragung schon im Journal"_cp,
                      journal.connection->error());
}

// Journal::in_transaction and open_heads stay as they are; a caller inside a longer transaction
// resets them itself, as drop_transaction does.
void abandon_transaction(SqlConnection& connection) {
  static_cast<void>(connection.rollback());  // see the header: the earlier failure counts
}

}  // namespace kasse::journal
