/*
 * Appends what is new in the till's fiscal file to the journal, in one transaction: the records in
 * order of number, each closing once its last record is in, then the signing device's answers. The
 * journal's own last numbers say where to go on, so a run can be repeated. A record that cannot be
 * taken yet ends the run without an error; what came before it is committed and the rest is
 * counted as waiting. A refused file or a failing journal undoes the whole run. Booked receipts
 * have to be in the journal before their records can follow.
 */
#include "transfer/fiscal_transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "config/path_settings.h"
#include "config/vat_table.h"
#include "fiscal/fiscal_records.h"
#include "journal/journal_fiscal.h"
#include "journal/journal_tse.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "toolkit/text.h"
#include "transfer/day_generation.h"
#include "transfer/day_transfer.h"
#include "transfer/fiscal_rows.h"
#include "transfer/transfer_settings.h"
#include "transfer/transfer_status.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace config;
using namespace journal;

namespace {

// The records that have to find a receipt row before they can be taken; the others are appended
// without a link.
bool booked_receipt(const fiscal::Transaction& t) {
  return (t.kind == fiscal::Kind::beleg || t.kind == fiscal::Kind::storno) &&
         t.outcome == fiscal::Outcome::booked;
}

// The journal's receipt row that a booked receipt's record names: its day file and slot, of the
// generation the journal took it under. A day file made anew holds other receipts in the same
// slots, so of the generations there the one is taken whose receipt has the record's sum,
// discount, payment kind and position count and that no fiscal row links to yet, the earliest
// of them (the records are numbered in the order the receipts were booked, and the generations
// follow one another in that order). `found` false when there is none yet.
Status linked_receipt(Journal& journal, const fiscal::Transaction& t, JournalFiscal& row,
                      bool& found) {
  found = false;
  std::vector<JournalChainRow> held;
  if (Status r = journal_receipts_at(journal, row.shop, t.day_file, t.slot, held); !r.ok())
    return r;
  std::vector<std::int32_t> linked;
  // Asked anew for each record, because links appended earlier in this run count too. If
  // generations 1 and 2 hold equal receipts in the same slot, the first record links to 1, and the
  // second finds 1 in use and links to 2.
  if (Status r = journal_fiscal_links(journal, row.shop, t.day_file, t.slot, linked); !r.ok())
    return r;
  // The first match wins, so the earliest generation is taken only because `held` comes in
  // ascending order of generation.
  for (const JournalChainRow& candidate : held) {
    const JournalReceipt& r = candidate.receipt;
    if (r.sum != t.sum || r.discount != t.discount || r.payment_kind != t.payment_kind ||
        r.position_count != t.position_count ||
        std::find(linked.begin(), linked.end(), r.generation) != linked.end())
      continue;
    row.generation = r.generation;
    // The check later finds the receipt by this hash alone.
    std::memcpy(row.receipt_hash, r.hash, journal_hash_size);
    found = true;
    return {};
  }
  return {};
}

bool holds_answers(const fiscal::FiscalLog& log) {
  return !log.late_answers.empty() ||
         std::any_of(log.transactions.begin(), log.transactions.end(),
                     [](const fiscal::Transaction& t) { return t.tse.present; }) ||
         std::any_of(log.closings.begin(), log.closings.end(),
                     [](const fiscal::Closing& c) { return c.tse.present; });
}

// For contents of the file that cannot be taken. Unlike journal_failed it leaves an open
// transaction alone; transfer_fiscal_records rolls that back.
Status refused(const char* text) {
  char message[transfer_message_size];
  std::snprintf(message, sizeof message, "%s: %s", fiscal::fiscal_file_name, text);
  return Status::failure(transfer_refused, message);
}

Status journal_failed(Journal& journal, const Status& failure) {
  // If even the rollback fails, the state of the transaction is uncertain, so the journal is
  // closed and not used further.
  if (journal.in_transaction && !journal_rollback(journal).ok()) journal_close(journal);
  char message[transfer_message_size];
  std::snprintf(message, sizeof message, "%s: %s", fiscal::fiscal_file_name,
                failure.text().c_str());
  return Status::failure(transfer_failed, message);
}

// What the run takes: the records after the journal's last number, the closings after its last
// Z number, in the order they were written (a closing after the record of its last number).
class FiscalRun {
 public:
  FiscalRun(Journal& journal, const fiscal::FiscalLog& log, FiscalCounts& counts)
      : journal_(journal), log_(log), counts_(counts) {}

  Status run(std::int32_t last_number, std::int32_t last_z) {
    taken_number_ = last_number;
    taken_z_ = last_z;
    // Pointers into the log, which must stay unchanged during the run; sorting them leaves the log
    // itself in its order.
    std::vector<const fiscal::Transaction*> order;
    for (const fiscal::Transaction& t : log_.transactions)
      if (t.number > last_number) order.push_back(&t);
    std::sort(order.begin(), order.end(),
              [](const auto* a, const auto* b) { return a->number < b->number; });
    // Takes closings an earlier run left behind although the journal already held all their
    // records.
    if (Status r = closings(); !r.ok()) return r;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const fiscal::Transaction& t = *order[k];
      // Catches gaps and duplicates alike: once 11 is taken, a 13 is refused and so is a second
      // 11.
      if (t.number != taken_number_ + 1) {
        char text[120];
        std::snprintf(text, sizeof text, "Nr. %ld folgt nicht auf Nr. %ld des Journals"_cp,
                      static_cast<long>(t.number), static_cast<long>(taken_number_));
        return refused(text);
      }
      bool taken = false;
      if (Status r = take(t, taken); !r.ok()) return r;
      if (!taken) {
        // The record that stopped the run waits too: stopping at k = 2 of 5 records leaves 3.
        counts_.waiting = static_cast<long>(order.size() - k) + closings_left();
        return {};
      }
      // Called after each record to keep the order of writing: if Z 3 ends with record 12, the
      // journal gets 12, then Z 3, then 13.
      if (Status r = closings(); !r.ok()) return r;
    }
    counts_.waiting = closings_left();
    return {};
  }
  const std::string& waiting_text() const { return waiting_; }

  // The device's answers of the records and closings the journal holds now, and the keys.
  Status answers() {
    // Has to follow a successful run(), since taken_number_ and taken_z_ limit which answers may
    // be written: none goes in ahead of its record or closing.
    const std::int32_t shop = transfer_settings.shop;
    std::set<std::pair<std::int16_t, std::int32_t>> held;
    std::size_t late_held = 0;
    if (Status r = journal_read_tse(journal_, shop,
                                    [&](const JournalTseRow& row) {
                                      // Late answers are only counted; the others are remembered
                                      // by owner and number, so that each of those is written
                                      // once.
                                      if (row.tse.owner == journal_tse_late)
                                        ++late_held;
                                      else
                                        held.emplace(row.tse.owner, row.tse.number);
                                      return true;
                                    });
        !r.ok())
      return journal_failed(journal_, r);
    for (const auto& [serial, key] : log_.public_keys) {
      // Every key of the log is handed over on each run, including those recorded earlier; there
      // is no test against the journal here.
      JournalTseKey row;
      if (!tse_key_row(serial, key, shop, row)) return refused("Schlüssel der TSE zu lang"_cp);
      if (Status r = journal_record_tse_key(journal_, row); !r.ok())
        return journal_failed(journal_, r);
    }
    // Runs over the whole log and not just this run's records, so that answers to records taken
    // earlier still follow, for instance when the tables for them were added later.
    for (const fiscal::Transaction& t : log_.transactions)
      if (t.number <= taken_number_ && t.tse.present &&
          !held.contains({journal_tse_transaction, t.number}))
        if (Status r = answer(t.tse, journal_tse_transaction, t.number); !r.ok()) return r;
    for (const fiscal::Closing& c : log_.closings)
      if (c.z_number <= taken_z_ && c.tse.present &&
          !held.contains({journal_tse_closing, c.z_number}))
        if (Status r = answer(c.tse, journal_tse_closing, c.z_number); !r.ok()) return r;
    // Late answers in the order written: the journal holds the first of them.
    for (std::size_t k = late_held; k < log_.late_answers.size(); ++k) {
      const fiscal::LateAnswer& late = log_.late_answers[k];
      // Stops instead of skipping: with 2 late answers held, the next run starts at index 2, which
      // is right only if the journal holds the list's beginning without a hole.
      if (late.number > taken_number_) break;
      if (Status r = answer(late.tse, journal_tse_late, late.number); !r.ok()) return r;
    }
    return {};
  }

 private:
  // The closings whose records are all taken, in order of Z number.
  Status closings() {
    for (const fiscal::Closing& c : log_.closings) {
      // A closing whose last record is not taken yet is left for a later call.
      if (c.z_number <= taken_z_ || c.last_number > taken_number_) continue;
      // Compared with a number that rises within the loop, so one call can take Z 3 and Z 4 in
      // turn, provided the log lists them in that order.
      if (c.z_number != taken_z_ + 1) return refused("Z-Nummern folgen nicht aufeinander");
      JournalClosing z = closing_row(c, transfer_settings.shop);
      if (Status r = journal_append_closing(journal_, z); !r.ok())
        return journal_failed(journal_, r);
      taken_z_ = c.z_number;
      ++counts_.closings;
    }
    return {};
  }
  long closings_left() const {
    long left = 0;
    for (const fiscal::Closing& c : log_.closings) left += c.z_number > taken_z_ ? 1 : 0;
    return left;
  }
  // Keeps the reason and returns no failure, so that the records before this one are still
  // committed; the text becomes a notice after the commit.
  void wait(const fiscal::Transaction& t, const char* why) {
    char text[transfer_message_size];
    std::snprintf(text, sizeof text, "%s: Nr. %ld wartet, %s"_cp, fiscal::fiscal_file_name,
                  static_cast<long>(t.number), why);
    waiting_ = text;
  }
  Status take(const fiscal::Transaction& t, bool& taken) {
    taken = false;
    // A pending record holds up all later ones, because the journal takes numbers only without a
    // gap.
    if (t.outcome == fiscal::Outcome::pending) {
      wait(t, "noch nicht abgeschlossen");
      return {};
    }
    JournalFiscal row = fiscal_row(t, transfer_settings.shop);
    if (booked_receipt(t)) {
      bool found = false;
      if (Status r = linked_receipt(journal_, t, row, found); !r.ok())
        return journal_failed(journal_, r);
      if (!found) {
        char why[96];
        std::snprintf(why, sizeof why, "Bon %s Platz %ld nicht im Journal", t.day_file,
                      static_cast<long>(t.slot));
        wait(t, why);
        return {};
      }
    }
    // An abandoned sale's positions with the rates of MWST.SYS now: it moved no money, so its
    // VAT is only there to be read.
    std::vector<JournalPosition> positions;
    for (const daybook::LineRecord& line : t.positions) {
      positions.emplace_back();
      journal_position_of(line, vat_table, positions.back());
    }
    // A record without positions passes a count of 0, and data() may then be null.
    if (Status r = journal_append_fiscal(journal_, row, positions.data(),
                                         static_cast<int>(positions.size()));
        !r.ok())
      return journal_failed(journal_, r);
    // Raised only after the append succeeded, as closings() and answers() take it for what the
    // journal holds.
    taken_number_ = t.number;
    ++counts_.records;
    taken = true;
    return {};
  }

  Status answer(const fiscal::TseRecord& tse, std::int16_t owner, std::int32_t number) {
    JournalTse row;
    // A single answer that does not fit its columns refuses the whole run, records included.
    if (!tse_row(tse, owner, number, transfer_settings.shop, row)) {
      char text[96];
      std::snprintf(text, sizeof text, "TSE-Antwort zu Nr. %ld nicht lesbar",
                    static_cast<long>(number));
      return refused(text);
    }
    if (Status r = journal_append_tse(journal_, row); !r.ok()) return journal_failed(journal_, r);
    ++counts_.answers;
    return {};
  }

  Journal& journal_;
  const fiscal::FiscalLog& log_;
  FiscalCounts& counts_;
  std::int32_t taken_number_ = 0, taken_z_ = 0;
  std::string waiting_;
};

}  // namespace

Status transfer_fiscal_records(Journal& journal, FiscalCounts& counts) {
  counts = FiscalCounts{};
  char path[data_path_size];
  make_data_path(path, sizeof path, fiscal::fiscal_file_name);
  if (!dos_file_exists(path)) return {};
  // Set before anything can fail, so the caller can tell a till without a fiscal file from one
  // whose transfer went wrong.
  counts.kept = true;
  Result<fiscal::FiscalLog> log = fiscal::read_fiscal_log(path_settings.data_directory);
  if (!log.ok()) return refused(log.status().text().c_str());
  if (!journal.fiscal_tables) {
    // Without the tables there is no last number to compare with, so the whole file counts as
    // waiting.
    counts.waiting = static_cast<long>(log.value().transactions.size() +
                                       log.value().closings.size());
    return Status::failure(transfer_noticed,
                           (std::string(fiscal::fiscal_file_name) + ": " +
                            "Journal ohne Tabellen der Fiskalsätze: einmal VONRUMO.EXE /S als"
                            " Eigentümer des Journals ausführen"_cp)
                               .c_str());
  }
  if (Status begun = journal_begin(journal); !begun.ok()) return journal_failed(journal, begun);
  std::int32_t last_number = 0, last_z = 0;
  if (Status end = journal_fiscal_end(journal, transfer_settings.shop, last_number, last_z);
      !end.ok())
    return journal_failed(journal, end);
  FiscalRun run(journal, log.value(), counts);
  Status result = run.run(last_number, last_z);
  if (result.ok() && journal.tse_tables) result = run.answers();
  if (!result.ok()) {
    // After refused() the transaction is still open; after journal_failed() it has been ended
    // already, hence the test.
    if (journal.in_transaction) static_cast<void>(journal_rollback(journal));
    // The counts rose with each append, but none of these rows remains in the journal.
    counts.records = counts.closings = counts.answers = 0;
    return result;
  }
  if (Status committed = journal_commit(journal); !committed.ok()) {
    counts.records = counts.closings = counts.answers = 0;
    return journal_failed(journal, committed);
  }
  // The rows are committed by now: transfer_noticed arrives as a failure status, yet the counts
  // stand. When only closings wait there is no text, and nothing is said.
  if (counts.waiting != 0 && !run.waiting_text().empty())
    return Status::failure(transfer_noticed, run.waiting_text());
  if (!journal.tse_tables && holds_answers(log.value()))
    return Status::failure(transfer_noticed,
                           (std::string(fiscal::fiscal_file_name) + ": " +
                            "Journal ohne Tabellen der TSE-Antworten: einmal VONRUMO.EXE /S als"
                            " Eigentümer des Journals ausführen"_cp)
                               .c_str());
  return {};
}

std::string fiscal_counts_text(const FiscalCounts& counts) {
  char text[120];
  std::snprintf(text, sizeof text, "Fiskalsätze: %ld und %ld Abschlüsse übertragen, %ld warten"_cp,
                counts.records, counts.closings, counts.waiting);
  if (counts.answers == 0) return text;
  // The parentheses build a std::string first; without them two character pointers would be added,
  // which does not compile. Counts of 3, 1 and 0 with 2 answers give "Fiskalsätze: 3 und 1
  // Abschlüsse übertragen, 0 warten; 2 TSE-Antworten".
  return text + ("; " + std::to_string(counts.answers) + " TSE-Antworten");
}

}  // namespace kasse::vonrumo
