// The screens of "Auswerten" (the journal's totals of a date range through the output channel)
// and "Exportieren" (its positions as a CSV file), both after the question for the range; in the
// legal mode "Exportieren" may also write the DSFinV-K of a range of closings.
#pragma once

#include "journal/journal.h"

namespace kasse::vonrumo {

// The range asked last is forgotten (program start).
void reset_evaluation_state();

void evaluate_dialog(const char* title);
void export_dialog(const char* title);

// "Von Tages-Datum (TTMMJJ):", "Bis Tages-Datum (TTMMJJ):" and "Filiale (leer=alle):" from row 3:
// Esc goes back one question (from the first it gives up: false). The dates preset to the last
// range asked, at first today.
[[nodiscard]] bool ask_journal_range(journal::JournalRange& range);

// The short form DDMMYY of a date, and the date of one (false when it names no day).
void short_date(const journal::JournalDate& date, char out[7]);
[[nodiscard]] bool date_of_short_form(const char* short_form, journal::JournalDate& date);

}  // namespace kasse::vonrumo
