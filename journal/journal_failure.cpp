/*
 * Sets journal.error_text and hands back the matching code, so that a caller can fail or succeed
 * in a single return statement.
 */
#include "journal/journal_failure.h"

#include "journal/sql_connection.h"
#include "platform/cp437.h"
#include "toolkit/messages.h"

int journal_fail(Journal& journal, int code, const char* text, const std::string& reason) {
  // An empty reason adds no colon, so the text then stands alone.
  std::string cp437_reason = reason.empty() ? std::string() : ": " + utf8_to_cp437(reason);
  compose_texts(journal.error_text, journal_error_size, text, cp437_reason.c_str(), nullptr);
  return code;
}

int journal_database_failure(Journal& journal) {
  return journal_fail(journal, journal_error_database, "Journal-Fehler",
                      journal.connection ? journal.connection->error() : std::string());
}

int journal_succeed(Journal& journal) {
  journal.error_text[0] = 0;
  return journal_ok;
}
