// Internal to journal/.
// The texts of the journal's failures: German, CP437, a reason from the
// database after a colon. No text ever holds a connection text or a password: the reasons come
// from the connection layers, which keep them out.
#pragma once

#include <string>

#include "journal/journal.h"
#include "journal/sql_connection.h"

namespace kasse::journal {

// The reason of a host library or the system (English, UTF-8) for the screen: a common failure
// in German with the host's text behind it in brackets ("Verbindung abgelehnt (Connection
// refused)"), any other as it stands.
std::string german_reason(const std::string& reason);

// The failure `code` with the text (CP437) and the reason (UTF-8, may be empty, given as
// german_reason makes it) after a colon, cut to journal_error_size - 1 bytes.
Status journal_fail(int code, const char* text, const std::string& reason = {},
                    const std::string& path = {});
// A statement of the open connection failed: journal_error_database with the connection's reason.
Status journal_database_failure(const Journal& journal);
// The same for statements of a JournalBatch::whole transaction, whose failure is only seen later:
// journal_error_exists when a unique key refused a receipt that was there already.
Status journal_batch_failure(const Journal& journal);

// Ends a transaction that is not to be committed (after a failure, or a read that is done). Its
// own failure is not reported: the failure before it is the one to say, and a connection that
// cannot roll back fails its next statement too, never as a success (a new transaction on it
// cannot begin).
void abandon_transaction(SqlConnection& connection);

}  // namespace kasse::journal
