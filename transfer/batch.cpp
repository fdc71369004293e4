/*
 * Runs the transfer program's jobs from the command line, without a screen, and turns each outcome
 * into an exit status. A job checks its typed arguments first, then loads the configuration and
 * opens the journal or the signing device if it needs them, so a mistyped call touches neither.
 * Errors go to standard error through say_error. Results go through Output, whose exit_status must
 * form the final status once lines have been said, or a refused line would go unnoticed.
 */
#include "transfer/batch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "dsfinvk/export_files.h"
#include "fiscal/fiscal_settings.h"
#include "platform/cp437.h"
#include "platform/host_streams.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "transfer/day_transfer.h"
#include "transfer/fiscal_transfer.h"
#include "transfer/journal_check.h"
#include "transfer/transfer_settings.h"
#include "transfer/tse_audit.h"
#include "transfer/vonrumo.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace journal;

namespace {

// Longer messages are cut by snprintf. say_error adds 16 bytes, enough for its 9-character prefix,
// so a line that fits this size is not cut again there.
constexpr int message_size = 240;

void say_error(const char* text) {
  char line[message_size + 16];
  std::snprintf(line, sizeof line, "VONRUMO: %s", text);
  // Standard error refusing it leaves nowhere to say so.
  static_cast<void>(host_write_line(HostStream::error, line));
}

// A line on standard output, which a scheduler keeps as the run's record: one it refuses is a
// failed write, said on standard error and ending the run with exit_failed (see exit_status).
class Output {
 public:
  // Only the first refused line is reported; later lines are still tried, but a closed output does
  // not fill standard error with repeats.
  void say(const char* line) {
    if (!host_write_line(HostStream::output, line) && !refused_) {
      refused_ = true;
      say_error("Fehler beim Schreiben auf die Standardausgabe");
    }
  }
  // `status`, or exit_failed when a line was refused and the status is not worse.
  int exit_status(int status) const {
    // A refused line turns done, refused, findings or invalid into exit_failed, while exit_setup
    // and exit_usage stand.
    return refused_ && status != exit_setup && status != exit_usage ? exit_failed : status;
  }

 private:
  bool refused_ = false;
};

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
  if (Status opened = open_transfer_journal(journal, use); !opened.ok()) {
    say_error(opened.text().c_str());
    return false;
  }
  return true;
}

// Names each guard that opening the journal had to put back. These lines go to standard error,
// apart from the result line; run_batch_transfer also lets them raise its exit status.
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

// Transfers the day files, then the fiscal records, then reads the chain head, and reports only
// after the journal is closed. The line with the counts is printed even when the transfer stopped,
// so it shows how far the run came.
int run_batch_transfer(UnheldMarked unheld) {
  Journal journal;
  if (!start_batch(journal, JournalUse::transfer)) return exit_setup;
  say_restored_guards(journal);
  bool restored = !journal.restored_guards.empty();
  TransferCounts counts;
  Status result = transfer_all_day_files(journal, counts, nullptr, say_error, unheld);
  // The legal records after the day files, whose receipts they link to.
  FiscalCounts fiscal;
  Status records;
  // After a stop the fiscal records are not attempted. Day files merely refused do not stop the
  // run, so the records still follow.
  if (!transfer_stopped(result)) {
    records = transfer_fiscal_records(journal, fiscal);
    // A stop among the records outranks everything before it. Otherwise the records' status counts
    // only if the day files went well, so that a refused day file is not hidden by records that
    // wait.
    if (transfer_stopped(records) || result.ok()) result = records;
  }
  // The head of the shop's chain closes the line: noted down, it shows later whether rows went.
  std::vector<JournalChainHead> heads;
  char head[journal_head_text_size] = {};
  if (Status read = journal_chain_heads(journal, transfer_settings.shop, heads); read.ok()) {
    JournalChainHead none{transfer_settings.shop, 0, 0, {}};
    // A shop without rows yet gets a head of zeros, so the line still names a head. If the reading
    // fails, head stays empty and the line ends after the positions.
    journal_head_text(heads.empty() ? none : heads.front(), head, sizeof head);
  } else if (result.code() != transfer_failed) {
    // An unreadable head makes the run a failed one even if the rows went through. A
    // transfer_failed already there is kept, because its text names the earlier cause.
    result = Status::failure(transfer_failed, read.text());
  }
  journal_close(journal);
  // Transferred all the same: the status stays that of the transfer.
  for (const std::string& warning : counts.warnings) say_error(warning.c_str());
  char line[message_size];
  std::snprintf(line, sizeof line,
                "VONRUMO: %ld Tages-Datei(en), %ld Bons mit %ld Positionen übertragen%s%s"_cp,
                counts.files, counts.receipts, counts.positions, head[0] ? ", " : "", head);
  Output output;
  output.say(line);
  if (fiscal.kept) {
    std::snprintf(line, sizeof line, "VONRUMO: %s", fiscal_counts_text(fiscal).c_str());
    output.say(line);
  }
  // Why records wait, last: the closing in RUMO shows the last line of a transfer that failed.
  if (!records.ok() && !transfer_stopped(records)) say_error(records.text().c_str());
  if (transfer_stopped(result)) {
    say_error(result.text().c_str());
    // Of the stops, only transfer_failed gives exit_failed; the others count as a setup problem.
    return output.exit_status(result.code() == transfer_failed ? exit_failed : exit_setup);
  }
  // Restored guards give exit_refused even when every day file went through, so that the
  // scheduler's status draws attention to them.
  return output.exit_status(!result.ok() || restored ? exit_refused : exit_done);
}

// Checks the journal read-only, together with the noted chain heads. All heads are parsed before
// anything is opened, and one malformed head ends the run as a usage error.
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
  Output output;
  auto say = [&output](const char* line) { output.say(line); };
  if (Status opened = open_transfer_journal(journal, JournalUse::read); !opened.ok()) {
    // What is not there cannot pass: a missing journal or its missing tables are findings.
    if (opened.code() != journal_error_missing && opened.code() != journal_error_schema) {
      say_error(opened.text().c_str());
      return exit_setup;
    }
    say(opened.text().c_str());
    return output.exit_status(exit_findings);
  }
  CheckSummary summary;
  if (Status checked = check_journal(journal, say, summary, noted); !checked.ok()) {
    say_error(checked.text().c_str());
    // A check that broke off is neither passed nor a finding, so the summary is not consulted.
    return exit_failed;
  }
  return output.exit_status(check_failed(summary) ? exit_findings : exit_done);
}

// The setting up belongs to opening the journal with JournalUse::owner; after that only the report
// is left to do here.
int run_batch_schema() {
  Journal journal;
  if (!start_batch(journal, JournalUse::owner)) return exit_setup;
  say_restored_guards(journal);
  Output output;
  output.say("VONRUMO: Journal eingerichtet");
  return output.exit_status(exit_done);
}

// Exports the signing device's log for a range of transaction numbers or dates. An unreadable
// range prints its own reason first and then the usage line.
int run_batch_tse_export(const char* first, const char* last, const char* directory) {
  Result<tse::ExportRange> range = export_range_of(first, last);
  if (!range.ok()) {
    say_error(range.status().text().c_str());
    return batch_usage();
  }
  if (!load_batch_configuration()) return exit_setup;
  Result<std::unique_ptr<tse::Device>> device = open_shop_device();
  if (!device.ok()) {
    say_error(device.status().text().c_str());
    return exit_setup;
  }
  Result<std::string> written = export_device_log(*device.value(), range.value(), directory);
  if (!written.ok()) {
    say_error(written.status().text().c_str());
    return exit_failed;
  }
  char line[message_size];
  std::snprintf(line, sizeof line, "VONRUMO: TSE-Export %s geschrieben", written.value().c_str());
  Output output;
  output.say(line);
  return output.exit_status(exit_done);
}

namespace {

// A Z number as typed: 1 to 999999999.
bool read_z_number(const char* text, std::int32_t& z) {
  // Nine digits at most keep the value within 32 bits, so atol cannot overflow. strspn refuses
  // signs, blanks and letters; "000" passes it and is refused by the last test, since z is then 0.
  std::size_t n = std::strlen(text);
  if (n == 0 || n > 9 || std::strspn(text, "0123456789") != n) return false;
  z = static_cast<std::int32_t>(std::atol(text));
  return z >= 1;
}

}  // namespace

int run_batch_dsfinvk_export(const char* from, const char* to, const char* directory) {
  dsfinvk::ExportRange range{0, 0, 0};
  if (!read_z_number(from, range.from_z) || !read_z_number(to, range.to_z) ||
      range.from_z > range.to_z)
    return batch_usage();
  Journal journal;
  if (!start_batch(journal, JournalUse::read)) return exit_setup;
  if (Status loaded = fiscal::load_fiscal_settings(); !loaded.ok()) {
    say_error(loaded.text().c_str());
    return exit_setup;
  }
  // The shop number comes from the configuration, so it can be filled in only after start_batch
  // has succeeded.
  range.shop = transfer_settings.shop;
  dsfinvk::CheckFault fault;
  Result<long> written = dsfinvk::export_closings(journal, range, fiscal::fiscal_settings,
                                                  directory, fault);
  journal_close(journal);
  if (!written.ok()) {
    say_error(written.status().text().c_str());
    int code = written.status().code();
    // Closings the export refuses and a failed self-check give 1, files that could not be written
    // give 2, and any other failure counts as setup, 3.
    if (code == dsfinvk::dsfinvk_refused || code == dsfinvk::dsfinvk_check_failed)
      return exit_refused;
    return code == dsfinvk::dsfinvk_unwritten ? exit_failed : exit_setup;
  }
  char line[message_size];
  // The string has no _cp, so the ä is given directly as its CP437 code. The escape ends before
  // the n, which is no hexadecimal digit.
  std::snprintf(line, sizeof line, "VONRUMO: DSFinV-K Z %d bis %d mit %ld Vorg\x84ngen nach %s",
                range.from_z, range.to_z, written.value(), directory);
  Output output;
  output.say(line);
  return output.exit_status(exit_done);
}

// Judges a receipt by the text in the file alone: neither configuration nor journal is loaded, so
// it also runs where no till is set up. A file that cannot be read gives exit_failed, which keeps
// it apart from an invalid receipt.
int run_batch_receipt_check(const char* path) {
  Result<std::string> text = read_qr_text_file(path);
  if (!text.ok()) {
    say_error(text.status().text().c_str());
    return exit_failed;
  }
  ReceiptCheck check = check_receipt(text.value());
  Output output;
  for (const std::string& line : check.lines) output.say(line.c_str());
  return output.exit_status(check.valid ? exit_done : exit_invalid);
}

namespace {

// The first line must stay the short form of the call, because batch_usage prints it alone as the
// error message.
const char* const usage_lines[] = {
    "Aufruf: VONRUMO.EXE [/A [/N] | /P [KETTE ...] | /S | --help]",
    "        VONRUMO.EXE /T VON BIS VERZ | /D VON BIS VERZ | /Q DATEI",
    "  ohne Angabe  das Menü der Datenübertragung auf dem Bildschirm"_cp,
    "  /A           alle Tages-Dateien in das Journal übertragen"_cp,
    "  /A /N        dazu markierte Positionen, die das Journal nicht hat"_cp,
    "  /P           das Journal nur lesend prüfen"_cp,
    "  /P KETTE ... dazu, ob die Kette noch durch jeden notierten Kopf läuft"_cp,
    "               (KETTE wie gedruckt: 7/1234/1234/0123456789abcdef)",
    "  /S           das Journal einrichten (PostgreSQL: einmal, als sein Eigentümer)"_cp,
    "  /T VON BIS VERZ",
    "               das Protokoll der TSE als TAR in das Verzeichnis VERZ, VON und BIS",
    "               Transaktionsnummern oder Daten TT.MM.JJJJ (UTC)",
    "  /Q DATEI     den QR-Text eines Bons aus DATEI prüfen (0 gültig, 1 ungültig)"_cp,
    "  /D VON BIS VERZ",
    "               Abschlüsse Z VON bis BIS als DSFinV-K in das Verzeichnis VERZ"_cp,
    "               (1: Abschlüsse nicht im Journal, Selbstprüfung fehlgeschlagen)"_cp,
    "  --help, /?   diese Übersicht"_cp,
    "Beendet mit 0 erledigt, 1 Tages-Dateien abgewiesen oder Befunde, 2 Fehler beim",
    "Schreiben (/T: Export nicht geschrieben, /Q: Datei nicht lesbar), 3 Einstellung",
    "oder Journal nicht zu öffnen, 64 falscher Aufruf."_cp,
};

}  // namespace
int batch_usage() {
  say_error(usage_lines[0]);
  return exit_usage;
}

// Help that was asked for is a result: it goes to standard output and ends with exit_done, whereas
// batch_usage writes to standard error and returns exit_usage.
int batch_help() {
  Output output;
  for (const char* line : usage_lines) output.say(line);
  return output.exit_status(exit_done);
}

}  // namespace kasse::vonrumo
