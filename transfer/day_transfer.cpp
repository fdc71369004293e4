#include "transfer/day_transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "articles/article_files.h"
#include "config/path_settings.h"
#include "config/rate_history.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "daybook/day_totals.h"
#include "platform/codec.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "toolkit/messages.h"
#include "toolkit/text.h"
#include "transfer/day_generation.h"
#include "transfer/day_image.h"
#include "transfer/installation.h"
#include "transfer/transfer_settings.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace daybook;
using namespace journal;

TransferFault transfer_fault;

// The journal's fields hold what the day file holds, whole: the day file's name, a receipt's
// time (four digits and the terminator; the day file keeps a reserved byte after them), its
// positions, and a position's article number and description, which are the article files'.
static_assert(journal_day_file_size == day_file_name_size);
static_assert(journal_time_size == receipt_time_size - 1);
static_assert(journal_max_positions == max_receipt_positions);
static_assert(journal_article_size == line_article_size &&
              journal_article_size == articles::article_number_size);
static_assert(journal_description_size == line_description_size &&
              journal_description_size == articles::description_size);

namespace {

bool step_fails(TransferStep step) { return transfer_fault && transfer_fault(step); }

// "name: text", concerning the day file of that name in the data directory (or the data
// directory that `name` is).
Status fail(int code, const char* name, const char* text) {
  char message[transfer_message_size];
  std::snprintf(message, sizeof message, "%s: %s", name, text);
  char path[data_path_size];
  if (is_day_file_name(name)) make_data_path(path, sizeof path, name);
  return Status::failure(code, message, is_day_file_name(name) ? path : name);
}

// A failure of the journal (or of a step the seam failed), behind the day file's name, its
// open transaction taken back. Should that fail too, the journal is closed, which takes the
// transaction back (the database ends it with its connection), so that nothing of it can be
// committed later in this run; the message says so.
Status journal_failed(Journal& journal, const char* name, const Status& failure = {}) {
  std::string text = failure.ok() ? "Journal-Fehler" : failure.text();
  if (journal.in_transaction) {
    Status undone = step_fails(TransferStep::journal_rollback)
                        ? Status::failure(transfer_failed, "Journal-Fehler")
                        : journal_rollback(journal);
    if (!undone.ok()) {
      journal_close(journal);
      text += std::string("; Zurücknehmen fehlgeschlagen: "_cp) + undone.text();
    }
  }
  return fail(transfer_failed, name, text.c_str());
}

// The receipt at index r of the image (its header read), as the journal takes it.
void fill_receipt(const DayImage& image, std::int32_t generation, std::size_t r,
                  const ReceiptHeader& header, const char* stamp, std::int16_t decimals,
                  JournalReceipt& receipt) {
  receipt = JournalReceipt{};
  receipt.shop = transfer_settings.shop;
  receipt.business_date = image.date;
  copy_cut(receipt.day_file, image.name, journal_day_file_size - 1);
  receipt.generation = generation;
  receipt.slot = image.receipt_slots[r];
  receipt.receipt_number = static_cast<std::int32_t>(r + 1);
  copy_cut(receipt.time, header.time, journal_time_size - 1);
  receipt.payment_kind = header.payment_kind;
  receipt.text_number = header.text_number;
  receipt.sum = header.sum;
  receipt.discount = header.discount;
  receipt.quantity_decimals = decimals;
  receipt.kind = journal_kind_transfer;
  copy_cut(receipt.transferred_at, stamp, journal_stamp_size - 1);
}

// The values in force when the day file's receipts were sold: MWST.HIS and the values now.
struct RateSource {
  RateHistory history;
  RateState current;
  int loaded = 0;  // of load_rate_history: 0, or the history cannot be used
  int bad_line = 0;
  long uncertain = 0;                // receipts whose values are not certain
  std::int32_t first_uncertain = 0;  // the number of the first of them
};

// The values of the receipt at index r, by its business date and time (the minute it was
// booked in; the whole day when its time is no time of day).
RateState receipt_rates(RateSource& source, const DayImage& image, std::size_t r,
                        const ReceiptHeader& header) {
  if (source.loaded != 0) return source.current;
  unsigned keys = 0;
  for (int i = 1; i <= header.position_count; ++i) {
    LineRecord line;
    image_position(image, image.receipt_slots[r] + i, line);
    keys |= 1u << totals_key_index(line.vat_key);
  }
  keys &= ~1u;  // key 0 carries no VAT
  const char* t = header.time;
  bool digits = true;
  for (int i = 0; i < 4; ++i) digits = digits && t[i] >= '0' && t[i] <= '9';
  int hour = digits ? (t[0] - '0') * 10 + (t[1] - '0') : 99;
  int minute = digits ? (t[2] - '0') * 10 + (t[3] - '0') : 99;
  std::int64_t from = rate_moment(image.date.year, image.date.month, image.date.day, 0, 0, 0);
  std::int64_t to = from + 24 * 3600;
  if (hour < 24 && minute < 60) {
    from += hour * 3600 + minute * 60;
    to = from + 60;
  }
  bool certain = true;
  RateState state = rates_in_force(source.history, source.current, from, to, keys, certain);
  if (!certain && source.uncertain++ == 0)
    source.first_uncertain = static_cast<std::int32_t>(r + 1);
  return state;
}

// One file's transfer: the open, locked day file and its image.
struct FileTransfer {
  Journal& journal;
  DosFile& file;
  DayImage& image;
  const DayGeneration& generation;
  const char* stamp;
  RateSource& rates;
  TransferCounts& counts;
  const TransferObserver& observe;
  UnheldMarked unheld_marked;
  std::vector<int> unheld;  // per receipt: marked positions that the journal does not hold
  long left_unheld = 0;     // of them not taken now: kept out of the booked count
};

// Whether a receipt has a position not yet booked.
bool has_open_position(const DayImage& image, long slot, int n) {
  for (int i = 1; i <= n; ++i)
    if (image_marker(image, slot + i) == 0) return true;
  return false;
}

// The day file's records locked for as long as it lives (false when they cannot be locked).
struct RecordsLock {
  DosFile& file;
  bool held;
  explicit RecordsLock(DosFile& f) : file(f), held(f.lock_exclusive(true)) {}
  ~RecordsLock() {
    if (held) file.unlock();
  }
  RecordsLock(const RecordsLock&) = delete;
  RecordsLock& operator=(const RecordsLock&) = delete;
};

// The booked count after the markers it covers (the records locked): those the journal holds,
// so that RUMO warns before it deletes a file with positions the journal lacks.
long booked_count_of(const FileTransfer& t) { return t.image.marked - t.left_unheld; }

Status write_booked_count(FileTransfer& t) {
  DayImage& image = t.image;
  const long booked = booked_count_of(t);
  if (image.header.booked_count == booked) return {};
  unsigned char bytes[4];
  put_le32(bytes, static_cast<std::int32_t>(booked));
  const char* text = "Fehler beim Schreiben der gebuchten Anzahl"_cp;
  if (step_fails(TransferStep::count_write) ||
      !t.file.write_at(day_booked_count_offset, bytes, sizeof bytes))
    return fail(transfer_failed, image.name, text);
  if (step_fails(TransferStep::count_sync) || !t.file.flush_to_device())
    return fail(transfer_failed, image.name, text);
  image.header.booked_count = static_cast<std::int32_t>(booked);
  return {};
}

// Receipts first .. end - 1 of the image: into the journal (one transaction), then their markers
// and the booked count onto the device.
Status transfer_batch(FileTransfer& t, std::size_t first, std::size_t end) {
  DayImage& image = t.image;
  const char* name = image.name;
  // Receipts of the batch with a position to book, and whether all their positions go (a
  // receipt whose marked positions the journal lacks, taken in now).
  std::vector<std::pair<std::size_t, bool>> open;
  for (std::size_t r = first; r < end; ++r) {
    ReceiptHeader header;
    image_receipt(image, r, header);
    long slot = image.receipt_slots[r];
    bool stored = t.generation.stored.contains(static_cast<std::int32_t>(slot));
    if (t.unheld[r] > 0 && !stored) {
      // Taken whole, or left as it is: its open positions going alone would take the slot that
      // the marked ones need.
      if (t.unheld_marked == UnheldMarked::take) open.push_back({r, true});
      continue;
    }
    if (has_open_position(image, slot, header.position_count)) open.push_back({r, false});
  }
  if (open.empty()) return {};

  // The batch goes whole or not at all: its appends need not wait for each answer.
  if (step_fails(TransferStep::journal_begin)) return journal_failed(t.journal, name);
  if (Status begun = journal_begin(t.journal, JournalBatch::whole); !begun.ok())
    return journal_failed(t.journal, name, begun);
  long receipts = 0, positions = 0, found_receipts = 0, taken = 0;
  for (auto [r, whole] : open) {
    long slot = image.receipt_slots[r];
    if (t.generation.stored.contains(static_cast<std::int32_t>(slot))) {
      ++found_receipts;
      continue;
    }
    ReceiptHeader header;
    image_receipt(image, r, header);
    RateState values = receipt_rates(t.rates, image, r, header);
    JournalReceipt receipt;
    fill_receipt(image, t.generation.number, r, header, t.stamp, values.decimals, receipt);
    JournalPosition lines[max_receipt_positions];
    int n = 0;
    for (int i = 1; i <= header.position_count; ++i) {
      if (!whole && image_marker(image, slot + i) != 0) continue;  // booked before
      LineRecord line;
      image_position(image, slot + i, line);
      journal_position_of(line, values.rates, lines[n++]);
    }
    receipt.position_count = static_cast<std::int16_t>(n);
    if (step_fails(TransferStep::journal_append)) return journal_failed(t.journal, name);
    if (Status appended = journal_append(t.journal, receipt, lines); !appended.ok())
      return journal_failed(t.journal, name, appended);
    ++receipts;
    positions += n;
    if (whole) taken += t.unheld[r];
  }
  if (step_fails(TransferStep::journal_commit))
    return journal_failed(t.journal, name,
                          Status::failure(transfer_failed,
                                          "Übertragung in das Journal fehlgeschlagen"_cp));
  if (Status committed = journal_commit(t.journal); !committed.ok())
    return journal_failed(t.journal, name, committed);

  // The journal holds the batch: now its markers, as one write over the batch's slots, which
  // otherwise carries the bytes the file holds, and the booked count, under the records' lock
  // again. RUMO may have booked since the image was read (the lock was not held while the
  // journal worked): a booking only appends slots behind those the image holds and rewrites the
  // header, keeping the booked count that it reads under this lock, while the transfer writes
  // nothing of the header but that count. So the batch's slots must still read as the image
  // has them; they are read again to be sure before anything is written over them.
  long low = 0, high = 0;
  for (auto [r, whole] : open) {
    long slot = image.receipt_slots[r];
    if (low == 0) low = slot + 1;
    ReceiptHeader header;
    image_receipt(image, r, header);
    high = slot + header.position_count;
  }
  long from = slot_offset(low);
  std::size_t length = static_cast<std::size_t>(slot_offset(high + 1) - from);
  RecordsLock lock{t.file};
  if (!lock.held) return fail(transfer_failed, name, "kann nicht gesperrt werden");
  std::vector<unsigned char> now(length);
  if (!t.file.read_at(from, now.data(), length) ||
      !std::equal(now.begin(), now.end(), image.bytes.begin() + from))
    return fail(transfer_failed, name,
                "während der Übertragung verändert: Buchungsmarken nicht gesetzt"_cp);
  for (auto [r, whole] : open) {
    long slot = image.receipt_slots[r];
    ReceiptHeader header;
    image_receipt(image, r, header);
    for (int i = 1; i <= header.position_count; ++i) {
      unsigned char* marker = image.bytes.data() + slot_offset(slot + i) + position_marker_offset;
      if (get_le16(marker) != 0) continue;
      put_le16(marker, 1);
      ++image.marked;
    }
  }
  if (step_fails(TransferStep::marker_write) ||
      !t.file.write_at(from, image.bytes.data() + from, length))
    return fail(transfer_failed, name, "Fehler beim Schreiben der Buchungsmarken"_cp);
  if (step_fails(TransferStep::marker_sync) || !t.file.flush_to_device())
    return fail(transfer_failed, name, "Fehler beim Schreiben der Buchungsmarken"_cp);
  t.counts.receipts += receipts;
  t.counts.positions += positions;
  t.counts.marked_only += found_receipts;
  t.counts.taken += taken;
  return write_booked_count(t);
}

// The warning of a file whose receipts went over with values that are not certain.
void note_uncertain_rates(const RateSource& rates, const char* name, bool transferred,
                          TransferCounts& counts) {
  char line[160];
  if (rates.loaded != 0 && transferred) {
    if (rates.loaded == error_read)
      std::snprintf(line, sizeof line, "%s: MWST.HIS Zeile %d fehlerhaft, Werte von jetzt genommen",
                    name, rates.bad_line);
    else
      std::snprintf(line, sizeof line, "%s: MWST.HIS nicht lesbar, Werte von jetzt genommen", name);
  } else if (rates.uncertain != 0) {
    std::snprintf(line, sizeof line,
                  "%s: MwSt/Nachkommastellen von %ld Bon(s) ab Nr. %ld unsicher (MWST.HIS)", name,
                  rates.uncertain, static_cast<long>(rates.first_uncertain));
  } else {
    return;
  }
  counts.warnings.push_back(line);
}

// What a file that went over needs looked at: older than the journal, marked positions that
// the journal does not hold. Ok when nothing.
Status file_notice(const FileTransfer& t) {
  char older[100] = {}, unheld[120] = {};
  if (day_file_is_older(t.generation)) older_file_text(t.generation, older, sizeof older);
  if (t.left_unheld > 0)
    std::snprintf(unheld, sizeof unheld,
                  "%ld markierte Position(en) fehlen im Journal (übernehmen: /A /N)"_cp,
                  t.left_unheld);
  if (!older[0] && !unheld[0]) return {};
  char message[transfer_message_size];
  std::snprintf(message, sizeof message, "%s: %s%s%s", t.image.name, older,
                older[0] && unheld[0] ? "; " : "", unheld);
  return Status::failure(transfer_noticed, message);
}

// One day file, its shop number claimed.
Status transfer_file(Journal& journal, const char* name, TransferCounts& counts,
                     const TransferObserver& observe, UnheldMarked unheld) {
  char path[data_path_size];
  make_data_path(path, sizeof path, name);
  DosFile file;
  if (!file.open(path, FileMode::update_binary)) {
    ++counts.refused;
    // Only a file that is gone is missing; one that is there but cannot be opened (no
    // permission, a failing device) says so.
    return fail(transfer_refused, name, file.not_found() ? "nicht vorhanden" : "nicht lesbar");
  }
  // Two transfers of the file take turns: the second waits for the first to be done. RUMO's
  // bookings take the records' lock, which the transfer holds only while it reads the image and
  // while it writes markers and count, never while it waits for the journal, so that a journal
  // that does not answer never stops the till.
  if (!file.lock_turn()) {
    ++counts.refused;
    return fail(transfer_refused, name, "kann nicht gesperrt werden");
  }
  DayImage image;
  {
    RecordsLock lock{file};
    if (!lock.held) {
      ++counts.refused;
      return fail(transfer_refused, name, "kann nicht gesperrt werden");
    }
    if (Status read = read_day_image(file, name, image); !read.ok()) {
      ++counts.refused;
      return Status::failure(read.code(), read.text(), path);
    }
  }
  char stamp[journal_stamp_size];
  journal_stamp_now(stamp);
  // Which generation of its name the file is, and what the journal holds of it already: those
  // receipts only get their markers. A day file made anew after its deletion is the next one.
  DayGeneration generation;
  if (step_fails(TransferStep::journal_read)) return journal_failed(journal, image.name);
  if (Status found = find_day_generation(journal, image, generation); !found.ok())
    return journal_failed(journal, image.name, found);
  RateSource rates;
  rates.current = RateState{shop_settings.decimal_places, vat_table};
  rates.loaded = load_rate_history(rates.history, rates.bad_line).code();
  long receipts_before = counts.receipts;
  FileTransfer t{journal, file, image, generation, stamp, rates, counts, observe, unheld, {}, 0};
  std::size_t receipts = image.receipt_slots.size();
  t.unheld.resize(receipts);
  for (std::size_t r = 0; r < receipts; ++r) {
    t.unheld[r] = unheld_marked_positions(generation, image, r);
    bool stored = generation.stored.contains(image.receipt_slots[r]);
    // Those of a receipt the journal holds cannot be taken in: its slot is taken.
    if (unheld == UnheldMarked::name || stored) t.left_unheld += t.unheld[r];
  }
  for (std::size_t first = 0; first < receipts; first += transfer_batch_receipts) {
    std::size_t end = std::min(receipts, first + transfer_batch_receipts);
    if (Status result = transfer_batch(t, first, end); !result.ok()) return result;
    if (observe)
      observe(TransferProgress{image.name, static_cast<long>(end), static_cast<long>(receipts),
                               counts.positions});
  }
  // Markers that reached the device before an earlier run was cut off still need their count.
  if (image.header.booked_count != booked_count_of(t)) {
    RecordsLock lock{file};
    if (!lock.held) return fail(transfer_failed, name, "kann nicht gesperrt werden");
    if (Status result = write_booked_count(t); !result.ok()) return result;
  }
  ++counts.files;
  note_uncertain_rates(rates, image.name, counts.receipts > receipts_before, counts);
  counts.unheld += t.left_unheld;
  if (day_file_is_older(generation)) ++counts.older;
  return file_notice(t);
}

// The shop number for this installation, before anything goes into its chain.
Status claim(Journal& journal) {
  char stamp[journal_stamp_size];
  journal_stamp_now(stamp);
  return claim_shop_number(journal, stamp);
}

}  // namespace

std::vector<std::string> data_day_files(bool* listed) {
  std::vector<std::string> names;
  for (const std::string& name : dos_file_names(path_settings.data_directory, listed))
    if (is_day_file_name(name.c_str())) names.push_back(name);
  return names;
}

Status transfer_day_file(Journal& journal, const char* name, TransferCounts& counts,
                         const TransferObserver& observe, UnheldMarked unheld) {
  if (Status result = claim(journal); !result.ok()) return result;
  return transfer_file(journal, name, counts, observe, unheld);
}

Status transfer_all_day_files(Journal& journal, TransferCounts& counts,
                              const TransferObserver& observe, const TransferRefusal& refusal,
                              UnheldMarked unheld) {
  // A data directory that is not there is no day without sales.
  if (!dos_directory_exists(path_settings.data_directory))
    return fail(transfer_failed, path_settings.data_directory, "Verzeichnis nicht vorhanden");
  // One that cannot be read is no day without sales either: the night run must not report it
  // as done.
  bool listed = false;
  std::vector<std::string> names = data_day_files(&listed);
  if (!listed)
    return fail(transfer_failed, path_settings.data_directory, "Verzeichnis nicht lesbar");
  if (names.empty()) return {};
  if (Status result = claim(journal); !result.ok()) return result;
  int outcome = 0;
  std::string last;
  for (const std::string& name : names) {
    Status result = transfer_file(journal, name.c_str(), counts, observe, unheld);
    if (transfer_stopped(result)) return result;
    if (result.code() == transfer_refused || result.code() == transfer_noticed) {
      // A refusal weighs more than a notice.
      if (outcome != transfer_refused) outcome = result.code();
      last = result.text();
      if (refusal) refusal(last.c_str());
    }
  }
  if (outcome == 0) return {};
  return Status::failure(outcome, last);
}

}  // namespace kasse::vonrumo
