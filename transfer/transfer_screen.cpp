/*
 * Two full-screen dialogs drive the journal here: one moves day files into it, the other prints a
 * check of it. The transfer settles its scope first, opens the journal once, and then runs a pass
 * that moves day files, adds the legal records and prints a summary; a second pass follows only
 * when the user agrees to it. Progress and refusals come back through callbacks that write to
 * fixed rows, so the layout constants and the passes depend on each other. The check takes its
 * output channel first and has to put output back to the screen before it can show an error.
 */
#include "transfer/transfer_screen.h"

#include <cstdio>
#include <string>

#include "config/device_record.h"
#include "daybook/day_file.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "reports/day_file_prompt.h"
#include "reports/output_channel.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "transfer/day_transfer.h"
#include "transfer/fiscal_transfer.h"
#include "transfer/journal_check.h"
#include "transfer/transfer_settings.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace daybook;
using namespace reports;
using namespace journal;

namespace {

// Rows 9 to 19 belong to refusals, 21 and 22 to the summary, and 23 is used for the second-pass
// question and then for the final key. Moving one of these rows means checking its neighbours.
constexpr int choice_row = 3, day_row = 5, progress_row = 7, refusal_row = 9, last_refusal_row = 19,
              summary_row = 21, wait_row = 23;
constexpr int choice_all = 1, choice_one = 2, choice_back = 3;
constexpr int message_size = 240;

const char* const file_choices[] = {"Alle", "Eine", "Abbrechen"};

// The journal for one dialog; its failure shown in the message box.
bool open_journal(Journal& journal, JournalUse use) {
  Status opened = open_transfer_journal(journal, use);
  if (opened.ok()) return true;
  show_message(opened.text().c_str());
  return false;
}

// A line of the screen cut to 80 columns, the rest of the row cleared.
void screen_line(int row, const char* text) {
  clear_rows(row, row);
  char line[81];
  copy_cut(line, text, 79);
  print_at(row, 1, line);
}

// Handed to the transfer as its callback. The screen is presented here by hand because the dialog
// waits for no key while the transfer runs.
void show_progress(const TransferProgress& progress) {
  char line[96];
  std::snprintf(line, sizeof line, "Datei: %s   Bon %ld von %ld   Positionen: %ld",
                progress.day_file, progress.receipt, progress.receipts, progress.positions);
  screen_line(progress_row, line);
  platform_present();
}

}  // namespace

// An empty name stands for all day files from here on; the branch inside the pass tests name[0]
// and nothing else.
void transfer_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  char name[day_file_name_size] = {};
  for (;;) {
    int choice = choice_line(choice_all, choice_row, 1, "Tages-Dateien: ", file_choices,
                             finish_keep, choice_back);
    if (choice == choice_back) return;
    // RUMO's question for a day file; the day file is closed again at once.
    if (choice == choice_one && ask_day_file(day_row, 1, true, DamageTaken::none)) {
      // Copied out of the shared day_file, so both passes work from a name that belongs to this
      // dialog.
      copy_cut(name, day_file.name, day_file_name_size - 1);
      break;
    }
    if (choice == choice_all) break;
    // Reached when the day prompt gave no file: the screen is rebuilt and the choice is asked
    // again.
    clear_with_title(title);
  }
  Journal journal;
  if (!open_journal(journal, JournalUse::transfer)) return;
  TransferCounts counts;
  char message[message_size];
  Status result;
  // The transfer, once as it is and again when the positions marked that the journal does not
  // hold are to be taken in.
  for (UnheldMarked unheld : {UnheldMarked::name, UnheldMarked::take}) {
    // Clears what an earlier pass left, including its refusals, summary and question.
    clear_rows(progress_row, wait_row);
    screen_line(progress_row, "Übertragung läuft ..."_cp);
    platform_present();
    // Counted afresh, so the summary describes the latest pass alone and not the sum of two.
    counts = TransferCounts{};
    int row = refusal_row;
    // Ten texts fit, in rows 9 to 18. The eleventh call prints "..." in row 19, and later ones are
    // dropped, which keeps the summary rows free.
    auto refusal = [&row](const char* text) {
      if (row > last_refusal_row) return;
      screen_line(row, row == last_refusal_row ? "..." : text);
      ++row;
    };
    for (const std::string& guard : journal.restored_guards) {
      std::snprintf(message, sizeof message, "Schutz des Journals fehlte (%s): wieder angelegt",
                    guard.c_str());
      refusal(message);
    }
    if (name[0]) {
      result = transfer_day_file(journal, name, counts, show_progress, unheld);
      // For a single file the returned status is what carries the refusal or notice, so it is put
      // on the list here; with all files the transfer calls refusal itself.
      if (result.code() == transfer_refused || result.code() == transfer_noticed)
        refusal(result.text().c_str());
    } else {
      result = transfer_all_day_files(journal, counts, show_progress, refusal, unheld);
    }
    for (const std::string& warning : counts.warnings) refusal(warning.c_str());
    // The legal records after the day files, whose receipts they link to.
    if (!transfer_stopped(result)) {
      FiscalCounts fiscal;
      Status records = transfer_fiscal_records(journal, fiscal);
      if (!records.ok() && !transfer_stopped(records)) refusal(records.text().c_str());
      if (fiscal.kept) refusal(fiscal_counts_text(fiscal).c_str());
      // A stop while writing the records takes the place of the day files' result, so it ends the
      // loop and appears in the message box below. Lesser failures stay a line in the list.
      if (transfer_stopped(records)) result = records;
    }
    char line[120];
    std::snprintf(line, sizeof line,
                  "Übertragen: %ld Bons mit %ld Positionen aus %ld Tages-Datei(en)"_cp,
                  counts.receipts, counts.positions, counts.files);
    screen_line(summary_row, line);
    if (counts.marked_only != 0) {
      std::snprintf(line, sizeof line, "Schon im Journal, nur markiert: %ld Bons"_cp,
                    counts.marked_only);
      screen_line(summary_row + 1, line);
    }
    // The second pass never asks again. The first one asks only if it ran through and met marked
    // positions that the journal lacks.
    if (transfer_stopped(result) || counts.unheld == 0 || unheld == UnheldMarked::take) break;
    std::snprintf(line, sizeof line, "%ld markierte Positionen ohne Journal übernehmen? "_cp,
                  counts.unheld);
    if (ask_yes_no(YesNo::no, wait_row, 1, line, finish_erase) != YesNo::yes) break;
  }
  // Closed before the message box, so the journal is not held open while the user reads.
  journal_close(journal);
  if (transfer_stopped(result)) show_message(result.text().c_str());
  wait_any_key(wait_row, 1);
}

void check_dialog(const char* title) {
  clear_with_title(title);
  help_index = 0;
  if (ask_output_channel(3, 1, channel_screen, finish_keep, true) != YesNo::yes) return;
  Journal journal;
  // Read only: a journal that is not there is said, never made.
  if (Status opened = open_transfer_journal(journal, JournalUse::read); !opened.ok()) {
    // The channel may be the printer by now, so output returns to the screen before the message.
    select_screen_output(false);
    show_message(opened.text().c_str());
    return;
  }
  bool printer = current_stream == OutputStream::printer;
  if (!printer) start_screen_page();
  CheckSummary summary;
  // The check hands over its text line by line, and the lambda sends each one to the channel
  // chosen above, so a long report need not be collected first.
  Status result = check_journal(
      journal,
      [printer](const char* text) {
        output_blanks(-1);
        output_text(text, printer);
        output_new_lines(1);
      },
      summary);
  if (!result.ok()) {
    select_screen_output(false);
    show_message(result.text().c_str());
    return;
  }
  wait_at_screen_report_end();
  if (printer && current_record.end_of_sheet == 1) output_to_page_end();
  end_report(printer);
}

}  // namespace kasse::vonrumo
