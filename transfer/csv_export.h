// The journal's positions of a date range as a CSV file for a tax accountant's spreadsheet:
// UTF-8 with a byte order mark, fields separated by semicolons, lines ended by CR LF, amounts
// with a decimal comma and without thousands separators, dates as TT.MM.JJJJ, texts in double
// quotes (a quote inside doubled). A text that a spreadsheet would take for a formula (beginning
// with "=", "+", "-", "@", a tab or CR) begins with an apostrophe, and an article number with a
// tab, so that both stay text (an article number keeps its leading zeros). One line per position after the line of column names; a
// receipt is named by its day file, the generation of that file (2 and on for a day file made
// anew after its deletion) and its number in the file.
#pragma once

#include <string>

#include "journal/journal.h"
#include "platform/status.h"

namespace kasse::vonrumo {

// "E_DDMMYY.CSV": named like the day files, by the first day of the range.
inline constexpr int export_file_name_size = 13;
void export_file_name(const journal::JournalDate& from, char name[export_file_name_size]);

// The line of column names, and the line of one position (each with its CR LF).
std::string csv_head_line();
std::string csv_position_line(const journal::JournalReceipt& receipt,
                              const journal::JournalPosition& position, int number);

// Writes the file at the DOS path as a whole (a file there is replaced only once the new one is
// complete). The number of positions written; otherwise the journal's failure, or
// transfer_export_unwritten when the file cannot be written.
Result<long> export_positions(journal::Journal& journal, const journal::JournalRange& range,
                              const char* dos_path);

}  // namespace kasse::vonrumo
