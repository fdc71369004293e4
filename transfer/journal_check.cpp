#include "transfer/journal_check.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/path_settings.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "transfer/day_generation.h"
#include "transfer/day_image.h"
#include "transfer/money_text.h"

namespace {

constexpr int line_size = 320;

// The figures of the positions of a day file that carry a booked marker.
struct MarkedFigures {
  std::int64_t positions = 0, gross = 0, discount = 0;
};

MarkedFigures marked_figures(const DayImage& image) {
  MarkedFigures figures;
  for (std::size_t r = 0; r < image.receipt_slots.size(); ++r) {
    ReceiptHeader header;
    image_receipt(image, r, header);
    long slot = image.receipt_slots[r];
    for (int i = 1; i <= header.position_count; ++i) {
      if (image_marker(image, slot + i) == 0) continue;
      LineRecord position;
      image_position(image, slot + i, position);
      ++figures.positions;
      figures.gross += position.total;
      figures.discount += position.discount_share;
    }
  }
  return figures;
}

// One day file against the journal's totals of its business date and this shop.
int compare_day_file(Journal& journal, const std::string& name, const CheckLine& line,
                     CheckSummary& summary) {
  char text[line_size];
  char path[data_path_size];
  make_data_path(path, sizeof path, name.c_str());
  DosFile file;
  DayImage image;
  char reason[line_size / 2] = {};
  if (!file.open(path, FileMode::read_binary) ||
      read_day_image(file, name.c_str(), image, reason, sizeof reason) != DayImageResult::ok) {
    ++summary.unreadable;
    std::snprintf(text, sizeof text, "%s: nicht geprüft (%s)"_cp, name.c_str(),
                  reason[0] ? reason : "nicht lesbar");
    line(text);
    return journal_ok;
  }
  file.close();
  // The journal's figures of this file's generation: a day file deleted after its transfer and
  // made anew has its own.
  DayGeneration generation;
  if (int result = find_day_generation(journal, image, generation); result != journal_ok)
    return result;
  ++summary.day_files;
  // A file older than the journal is named, and its figures are those of the receipts it has.
  if (generation.lacking > 0) {
    char older[120];
    older_file_text(generation, older, sizeof older);
    std::snprintf(text, sizeof text, "%s: %s", name.c_str(), older);
    line(text);
  }
  MarkedFigures held;
  for (const auto& [slot, stored] : generation.stored)
    for (const JournalPosition& position : stored.positions) {
      if (slot > image.header.slot_count) break;
      ++held.positions;
      held.gross += position.total;
      held.discount += position.discount_share;
    }
  MarkedFigures figures = marked_figures(image);
  bool same = held.positions == figures.positions && held.gross == figures.gross &&
              held.discount == figures.discount;
  if (!same || generation.lacking > 0) ++summary.differences;
  if (same) return journal_ok;
  std::snprintf(text, sizeof text,
                "%s: Journal %lld Positionen %s Rabatt %s, Tages-Datei %lld Positionen %s "
                "Rabatt %s",
                name.c_str(), static_cast<long long>(held.positions),
                money_text(held.gross).text, money_text(held.discount).text,
                static_cast<long long>(figures.positions), money_text(figures.gross).text,
                money_text(figures.discount).text);
  line(text);
  return journal_ok;
}

}  // namespace

int check_journal(Journal& journal, const CheckLine& line, CheckSummary& summary) {
  summary = CheckSummary{};
  JournalVerification verification;
  if (int result = journal_verify(journal, journal_all_shops, verification); result != journal_ok)
    return result;
  char text[line_size];
  for (const JournalFinding& finding : verification.findings) {
    journal_finding_text(finding, text, sizeof text);
    line(text);
  }
  summary.chain_intact = verification.intact;
  summary.receipts = static_cast<long>(verification.receipts);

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
    if (int result = compare_day_file(journal, name, line, summary); result != journal_ok)
      return result;
  }

  journal_verdict_text(verification, text, sizeof text);
  line(text);
  if (summary.differences == 0)
    std::snprintf(text, sizeof text,
                  "Summen: %ld Tages-Datei(en) stimmen mit dem Journal überein"_cp,
                  summary.day_files);
  else
    std::snprintf(text, sizeof text,
                  "Summen: %ld von %ld Tages-Datei(en) weichen vom Journal ab"_cp,
                  summary.differences, summary.day_files);
  line(text);
  return journal_ok;
}
