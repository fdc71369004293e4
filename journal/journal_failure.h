// Internal to journal/.
// The texts of the journal's failures in journal.error_text: German, CP437, a reason from the
// database after a colon. No text ever holds a connection text or a password: the reasons come
// from the connection layers, which keep them out.
#pragma once

#include <string>

#include "journal/journal.h"

namespace kasse::journal {

// The reason of a host library or the system (English, UTF-8) for the screen: a common failure
// in German with the host's text behind it in brackets ("Verbindung abgelehnt (Connection
// refused)"), any other as it stands.
std::string german_reason(const std::string& reason);

// Sets the text (CP437) with the reason (UTF-8, may be empty, given as german_reason makes it)
// and returns `code`.
int journal_fail(Journal& journal, int code, const char* text, const std::string& reason = {});
// A statement of the open connection failed: journal_error_database with the connection's reason.
int journal_database_failure(Journal& journal);
// The same for statements of a JournalBatch::whole transaction, whose failure is only seen later:
// journal_error_exists when a unique key refused a receipt that was there already.
int journal_batch_failure(Journal& journal);
// journal_ok, with the text cleared.
int journal_succeed(Journal& journal);

}  // namespace kasse::journal
