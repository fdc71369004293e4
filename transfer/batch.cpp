#include "transfer/batch.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/cp437.h"
#include "platform/host_streams.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "transfer/day_transfer.h"
#include "transfer/journal_check.h"
#include "transfer/transfer_settings.h"
#include "transfer/vonrumo.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace journal;

namespace {

constexpr int message_size = 240;

void say_error(const char* text) {
  char line[message_size + 16];
  std::snprintf(line, sizeof line, "VONRUMO: %s", text);
  host_write_line(HostStream::error, line);
}

// The configuration, without a screen.
bool load_batch_configuration() {
  start_toolkit();
  reset_configuration();
  if (Status loaded = load_transfer_configuration(false); !loaded.ok()) {
    say_error(loaded.text().c_str());
    return false;
  }
  return true;
}

// The configuration and the journal, without a screen.
bool start_batch(Journal& journal, JournalUse use) {
  if (!load_batch_configuration()) return false;
  if (open_transfer_journal(journal, use) != journal_ok) {
    say_error(journal.error_text);
    return false;
  }
  return true;
}

void say_restored_guards(const Journal& journal) {
  for (const std::string& guard : journal.restored_guards) {
    char line[message_size];
    std::snprintf(line, sizeof line,
                  "Schutz des Journals fehlte (%s): wieder angelegt und im Journal vermerkt",
                  guard.c_str());
    say_error(line);
  }
}

}  // namespace

int run_batch_transfer(UnheldMarked unheld) {
  Journal journal;
  if (!start_batch(journal, JournalUse::transfer)) return exit_setup;
  say_restored_guards(journal);
  bool restored = !journal.restored_guards.empty();
  TransferCounts counts;
  char message[message_size];
  int result = transfer_all_day_files(journal, counts, nullptr, say_error, message,
                                      sizeof message, unheld);
  // The head of the shop's chain closes the line: noted down, it shows later whether rows went.
  std::vector<JournalChainHead> heads;
  char head[journal_head_text_size] = {};
  if (journal_chain_heads(journal, transfer_settings.shop, heads) == journal_ok) {
    JournalChainHead none{transfer_settings.shop, 0, 0, {}};
    journal_head_text(heads.empty() ? none : heads.front(), head, sizeof head);
  } else if (result != transfer_failed) {
    result = transfer_failed;
    std::snprintf(message, sizeof message, "%s", journal.error_text);
  }
  journal_close(journal);
  // Transferred all the same: the status stays that of the transfer.
  for (const std::string& warning : counts.warnings) say_error(warning.c_str());
  char line[message_size];
  std::snprintf(line, sizeof line,
                "VONRUMO: %ld Tages-Datei(en), %ld Bons mit %ld Positionen übertragen%s%s"_cp,
                counts.files, counts.receipts, counts.positions, head[0] ? ", " : "", head);
  host_write_line(HostStream::output, line);
  if (result == transfer_failed || result == transfer_foreign_shop) {
    say_error(message);
    return result == transfer_failed ? exit_failed : exit_setup;
  }
  return result == transfer_refused || result == transfer_noticed || restored ? exit_refused
                                                                              : exit_done;
}

int run_batch_check(const char* const* heads, int count) {
  std::vector<JournalNotedHead> noted;
  for (int k = 0; k < count; ++k) {
    // "Kette 7/..." copied from paper as two words.
    if (std::strcmp(heads[k], "Kette") == 0) continue;
    JournalNotedHead head;
    if (!journal_noted_head(heads[k], head)) return batch_usage();
    noted.push_back(head);
  }
  if (!load_batch_configuration()) return exit_setup;
  Journal journal;
  auto say = [](const char* line) { host_write_line(HostStream::output, line); };
  if (int result = open_transfer_journal(journal, JournalUse::read); result != journal_ok) {
    // What is not there cannot pass: a missing journal or its missing tables are findings.
    if (result != journal_error_missing && result != journal_error_schema) {
      say_error(journal.error_text);
      return exit_setup;
    }
    say(journal.error_text);
    return exit_findings;
  }
  CheckSummary summary;
  int result = check_journal(journal, say, summary, noted);
  if (result != journal_ok) {
    say_error(journal.error_text);
    return exit_failed;
  }
  return check_failed(summary) ? exit_findings : exit_done;
}

int run_batch_schema() {
  Journal journal;
  if (!start_batch(journal, JournalUse::owner)) return exit_setup;
  say_restored_guards(journal);
  host_write_line(HostStream::output, "VONRUMO: Journal eingerichtet");
  return exit_done;
}

namespace {

const char* const usage_lines[] = {
    "Aufruf: VONRUMO.EXE [/A [/N] | /P [KETTE ...] | /S | --help]",
    "  ohne Angabe  das Menü der Datenübertragung auf dem Bildschirm"_cp,
    "  /A           alle Tages-Dateien in das Journal übertragen"_cp,
    "  /A /N        dazu markierte Positionen, die das Journal nicht hat"_cp,
    "  /P           das Journal nur lesend prüfen"_cp,
    "  /P KETTE ... dazu, ob die Kette noch durch jeden notierten Kopf läuft"_cp,
    "               (KETTE wie gedruckt: 7/1234/1234/0123456789abcdef)",
    "  /S           das Journal einrichten (PostgreSQL: einmal, als sein Eigentümer)"_cp,
    "  --help, /?   diese Übersicht"_cp,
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

}  // namespace kasse::vonrumo
