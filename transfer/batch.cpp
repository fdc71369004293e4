#include "transfer/batch.h"

#include <cstdio>

#include "config/configuration.h"
#include "platform/cp437.h"
#include "platform/host_streams.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "transfer/day_transfer.h"
#include "transfer/journal_check.h"
#include "transfer/transfer_settings.h"
#include "transfer/vonrumo.h"

namespace {

constexpr int message_size = 240;

void say_error(const char* text) {
  char line[message_size + 16];
  std::snprintf(line, sizeof line, "VONRUMO: %s", text);
  host_write_line(HostStream::error, line);
}

// The configuration and the journal, without a screen.
bool start_batch(Journal& journal) {
  start_toolkit();
  reset_configuration();
  if (load_transfer_configuration(false) != 0) {
    say_error(message_buffer);
    return false;
  }
  if (open_transfer_journal(journal) != journal_ok) {
    say_error(journal.error_text);
    return false;
  }
  return true;
}

}  // namespace

int run_batch_transfer(UnheldMarked unheld) {
  Journal journal;
  if (!start_batch(journal)) return exit_setup;
  TransferCounts counts;
  char message[message_size];
  int result = transfer_all_day_files(journal, counts, nullptr, say_error, message,
                                      sizeof message, unheld);
  journal_close(journal);
  // Transferred all the same: the status stays that of the transfer.
  for (const std::string& warning : counts.warnings) say_error(warning.c_str());
  char line[message_size];
  std::snprintf(line, sizeof line,
                "VONRUMO: %ld Tages-Datei(en), %ld Bons mit %ld Positionen übertragen"_cp,
                counts.files, counts.receipts, counts.positions);
  host_write_line(HostStream::output, line);
  if (result == transfer_failed || result == transfer_foreign_shop) {
    say_error(message);
    return result == transfer_failed ? exit_failed : exit_setup;
  }
  return result == transfer_refused || result == transfer_noticed ? exit_refused : exit_done;
}

int run_batch_check() {
  Journal journal;
  if (!start_batch(journal)) return exit_setup;
  CheckSummary summary;
  int result = check_journal(
      journal, [](const char* line) { host_write_line(HostStream::output, line); }, summary);
  if (result != journal_ok) {
    say_error(journal.error_text);
    return exit_failed;
  }
  return check_failed(summary) ? exit_findings : exit_done;
}

namespace {

const char* const usage_lines[] = {
    "Aufruf: VONRUMO.EXE [/A [/N] | /P]",
    "  ohne Angabe  das Menü der Datenübertragung auf dem Bildschirm"_cp,
    "  /A           alle Tages-Dateien in das Journal übertragen"_cp,
    "  /A /N        dazu markierte Positionen, die das Journal nicht hat"_cp,
    "  /P           das Journal prüfen"_cp,
    "Beendet mit 0 erledigt, 1 Tages-Dateien abgewiesen oder Befunde, 2 Fehler beim",
    "Schreiben, 3 Einstellung oder Journal nicht zu öffnen, 64 falscher Aufruf."_cp,
};

}  // namespace

int batch_usage() {
  say_error(usage_lines[0]);
  return exit_usage;
}

int batch_help() {
  for (const char* line : usage_lines) host_write_line(HostStream::output, line);
  return exit_done;
}
