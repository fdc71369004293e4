#include "transfer/journal_check.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/path_settings.h"
#include "journal/stock_movements.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "transfer/day_generation.h"
#include "transfer/day_image.h"
#include "transfer/fiscal_check.h"
#include "transfer/money_text.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace config;
using namespace daybook;
using namespace journal;

namespace {

constexpr int line_size = 320;

// The figures of positions: their count, totals and discount shares.
struct Figures {
  std::int64_t positions = 0, gross = 0, discount = 0;
  void add(std::int32_t total, std::int32_t discount_share) {
    ++positions;
    gross += total;
    discount += discount_share;
  }
  bool operator==(const Figures&) const = default;
};

// The positions of the image that carry a booked marker, and apart from them (pending) those
// without one in the receipts the journal holds: a transfer cut off after its commit left them.
void file_figures(const DayImage& image, const StoredReceipts& stored, Figures& marked,
                  Figures& pending) {
  for (std::size_t r = 0; r < image.receipt_slots.size(); ++r) {
    ReceiptHeader header;
    image_receipt(image, r, header);
    long slot = image.receipt_slots[r];
    bool held = stored.contains(static_cast<std::int32_t>(slot));
    for (int i = 1; i <= header.position_count; ++i) {
      LineRecord position;
      image_position(image, slot + i, position);
      if (image_marker(image, slot + i) != 0)
        marked.add(position.total, position.discount_share);
      else if (held)
        pending.add(position.total, position.discount_share);
    }
  }
}

// The index of the receipt at `slot` in the image, or -1.
long receipt_at(const DayImage& image, std::int32_t slot) {
  for (std::size_t r = 0; r < image.receipt_slots.size(); ++r)
    if (image.receipt_slots[r] == slot) return static_cast<long>(r);
  return -1;
}

// One line for each receipt the journal holds that does not stand so in the file (positions in
// their order); how many there were. Of an older file, the receipts beyond its end are not
// looked for (the file is named older for them).
long differing_receipts(const std::string& name, const StoredReceipts& stored,
                        const DayImage& image, bool older, const CheckLine& line) {
  long count = 0;
  for (const auto& [slot, receipt] : stored) {
    if (older && slot > image.header.slot_count) continue;
    long r = receipt_at(image, slot);
    if (r >= 0 && stored_receipt_stands(receipt, image, static_cast<std::size_t>(r), true))
      continue;
    ++count;
    char text[line_size];
    std::snprintf(text, sizeof text,
                  "%s, Bon %ld (Platz %ld): Journal weicht von der Tages-Datei ab", name.c_str(),
                  static_cast<long>(receipt.receipt.receipt_number), static_cast<long>(slot));
    line(text);
  }
  return count;
}

// One day file against what the journal holds of it.
Status compare_day_file(Journal& journal, const std::string& name, const CheckLine& line,
                        CheckSummary& summary) {
  char text[line_size];
  char path[data_path_size];
  make_data_path(path, sizeof path, name.c_str());
  DosFile file;
  DayImage image;
  char reason[line_size / 2] = {};
  Status read;
  if (file.open(path, FileMode::read_binary)) read = read_day_image(file, name.c_str(), image);
  if (!file.is_open() || !read.ok()) {
    std::snprintf(reason, sizeof reason, "%s", read.text().c_str());
    ++summary.unreadable;
    std::snprintf(text, sizeof text, "%s: nicht geprüft (%s)"_cp, name.c_str(),
                  reason[0] ? reason : "nicht lesbar");
    line(text);
    return {};
  }
  static_cast<void>(file.close());  // read whole: nothing is lost at its close
  // The journal's receipts of this file's generation: a day file deleted after its transfer and
  // made anew has its own.
  HeldGenerations held;
  if (Status result = read_day_generations(journal, image, held); !result.ok()) return result;
  ++summary.day_files;
  // The latest generation of the name, should the file be none of those held.
  StoredReceipts latest;
  if (!held.empty()) latest = held.rbegin()->second;
  DayGeneration generation;
  choose_day_generation(held, image, generation);
  // A file older than the journal is named, and its figures are those of the receipts it has;
  // it counts among the files that differ (once, whatever else differs in it).
  bool differs = day_file_is_older(generation);
  if (differs) {
    char older[120];
    older_file_text(generation, older, sizeof older);
    std::snprintf(text, sizeof text, "%s: %s", name.c_str(), older);
    line(text);
  }
  // A receipt changed in the file, or its positions exchanged, is named where it stands.
  // A file that is none of them but carries markers was one of them and has been changed since;
  // one without markers is a new generation, not transferred yet.
  if (image.marked == 0) latest.clear();
  const StoredReceipts& compared = generation.stored.empty() ? latest : generation.stored;
  if (differing_receipts(name, compared, image, generation.lacking > 0, line) != 0) {
    ++summary.differences;
    return {};
  }

  Figures journal_figures;
  for (const auto& [slot, stored] : generation.stored) {
    if (slot > image.header.slot_count) break;
    for (const JournalPosition& position : stored.positions)
      journal_figures.add(position.total, position.discount_share);
  }
  Figures marked, pending;
  file_figures(image, generation.stored, marked, pending);
  Figures all_marked = marked;
  all_marked.positions += pending.positions;
  all_marked.gross += pending.gross;
  all_marked.discount += pending.discount;
  if (journal_figures == marked && image.header.booked_count == image.marked) {
    // Nothing further to say.
  } else if (journal_figures == all_marked) {
    // The journal committed, the markers or their count not yet written: the next transfer
    // ends it.
    ++summary.incomplete;
    std::snprintf(text, sizeof text,
                  "%s: Übertragung unvollständig, wird beim nächsten Lauf beendet"_cp,
                  name.c_str());
    line(text);
  } else {
    differs = true;
    std::snprintf(text, sizeof text,
                  "%s: Journal %lld Positionen %s Rabatt %s, Tages-Datei %lld Positionen %s "
                  "Rabatt %s",
                  name.c_str(), static_cast<long long>(journal_figures.positions),
                  money_text(journal_figures.gross).text, money_text(journal_figures.discount).text,
                  static_cast<long long>(marked.positions), money_text(marked.gross).text,
                  money_text(marked.discount).text);
    line(text);
  }
  if (differs) ++summary.differences;
  return {};
}

}  // namespace

Status check_journal(Journal& journal, const CheckLine& line, CheckSummary& summary,
                     const std::vector<JournalNotedHead>& noted) {
  summary = CheckSummary{};
  JournalVerification verification;
  if (Status result = journal_verify(journal, journal_all_shops, verification, noted); !result.ok())
    return result;
  char text[line_size];
  for (const JournalFinding& finding : verification.findings) {
    journal_finding_text(finding, text, sizeof text);
    line(text);
  }
  summary.chain_intact = verification.intact;
  summary.receipts = static_cast<long>(verification.receipts);
  // A guard dropped by hand lets rows be changed without a trace in the database.
  for (const std::string& guard : journal.missing_guards) {
    ++summary.missing_guards;
    std::snprintf(text, sizeof text, "Schutz des Journals fehlt: %s", guard.c_str());
    line(text);
  }
  std::vector<std::string> events;
  if (Status result = journal_events(journal, events); !result.ok()) return result;
  for (const std::string& event : events) {
    std::snprintf(text, sizeof text, "Vermerk: %s", event.c_str());
    line(text);
  }

  // A data directory that cannot be read is said, not taken for one without day files.
  bool listed = false;
  std::vector<std::string> names = dos_file_names(path_settings.data_directory, &listed);
  if (!listed) {
    ++summary.unreadable;
    std::snprintf(text, sizeof text, "%s: nicht geprüft (Verzeichnis nicht lesbar)"_cp,
                  path_settings.data_directory);
    line(text);
  }
  for (const std::string& name : names) {
    if (!is_day_file_name(name.c_str())) continue;
    if (Status result = compare_day_file(journal, name, line, summary); !result.ok()) return result;
  }

  if (Status result = check_fiscal_records(journal, line, summary); !result.ok()) return result;
  // A journal without stock movements (a shop without the stock program) says nothing of them.
  JournalVerification stock;
  if (journal.stock_tables) {
    if (Status result = stock_verify(journal, journal_all_shops, stock); !result.ok())
      return result;
    for (const JournalFinding& finding : stock.findings) {
      stock_finding_text(finding, text, sizeof text);
      line(text);
    }
    summary.stock_movements = static_cast<long>(stock.receipts);
    summary.stock_findings = static_cast<long>(stock.findings.size());
    if (!stock.intact && summary.stock_findings == 0) summary.stock_findings = 1;
  }

  for (const JournalHeadCheck& check : verification.noted) {
    journal_noted_head_text(check.noted, text, sizeof text);
    std::string head = text;
    if (!check.held) ++summary.heads_lost;
    std::snprintf(text, sizeof text, "%s: %s", head.c_str(),
                  check.held ? "in der Kette" : "NICHT in der Kette");
    line(text);
  }
  journal_verdict_text(verification, text, sizeof text);
  line(text);
  if (summary.stock_movements != 0 || summary.stock_findings != 0) {
    stock_verdict_text(stock, text, sizeof text);
    line(text);
  }
  for (const JournalChainHead& head : verification.heads) {
    journal_head_text(head, text, sizeof text);
    line(text);
  }
  if (summary.differences != 0)
    std::snprintf(text, sizeof text,
                  "Summen: %ld von %ld Tages-Datei(en) weichen vom Journal ab"_cp,
                  summary.differences, summary.day_files);
  else
    std::snprintf(text, sizeof text,
                  "Summen: %ld Tages-Datei(en) stimmen mit dem Journal überein"_cp,
                  summary.day_files);
  line(text);
  if (summary.unreadable != 0) {
    std::snprintf(text, sizeof text, "Nicht geprüft: %ld"_cp, summary.unreadable);
    line(text);
  }
  return {};
}

}  // namespace kasse::vonrumo
