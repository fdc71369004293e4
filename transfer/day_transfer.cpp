#include "transfer/day_transfer.h"

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstring>

#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "daybook/day_totals.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "toolkit/screen.h"
#include "transfer/day_image.h"
#include "transfer/transfer_settings.h"

TransferFault transfer_fault;

namespace {

bool step_fails(TransferStep step) { return transfer_fault && transfer_fault(step); }

int fail(int result, char* message, int size, const char* name, const char* text) {
  std::snprintf(message, static_cast<std::size_t>(size), "%s: %s", name, text);
  return result;
}

// The journal's reason, behind the day file's name.
int journal_failed(Journal& journal, char* message, int size, const char* name) {
  if (journal.in_transaction) journal_rollback(journal);
  return fail(transfer_failed, message, size, name,
              journal.error_text[0] ? journal.error_text : "Journal-Fehler");
}

void transfer_stamp(char* out) {
  DosDate date = clock_date();
  DosTime time = clock_time();
  auto part = [](int value, unsigned limit) { return static_cast<unsigned>(value) % limit; };
  std::snprintf(out, journal_stamp_size, "%04u-%02u-%02u %02u:%02u:%02u", part(date.year, 10000),
                part(date.month, 100), part(date.day, 100), part(time.hour, 100),
                part(time.minute, 100), part(time.second, 100));
}

void fill_position(const LineRecord& line, JournalPosition& out) {
  // Key 0 carries no VAT, whatever MWST.SYS holds for it; the totals report counts it so.
  int k = totals_key_index(line.vat_key);
  std::int16_t rate = k == 0 ? 0 : vat_table.rates[k];
  out = JournalPosition{.article_number = {}, .description = {}, .price = line.price,
                        .quantity = line.quantity, .total = line.total,
                        .discount_share = line.discount_share, .vat_key = line.vat_key,
                        .vat_rate = rate, .vat = k == 0 ? 0 : vat_contained(line.total, rate),
                        .discount_vat = k == 0 ? 0 : vat_contained(line.discount_share, rate)};
  copy_cut(out.article_number, line.article_number, journal_article_size - 1);
  copy_cut(out.description, line.description, journal_description_size - 1);
}

// The receipt at index r of the image (its header read), as the journal takes it.
void fill_receipt(const DayImage& image, std::size_t r, const ReceiptHeader& header,
                  const char* stamp, JournalReceipt& receipt) {
  receipt = JournalReceipt{};
  receipt.shop = transfer_settings.shop;
  receipt.business_date = image.date;
  copy_cut(receipt.day_file, image.name, journal_day_file_size - 1);
  receipt.slot = image.receipt_slots[r];
  receipt.receipt_number = static_cast<std::int32_t>(r + 1);
  copy_cut(receipt.time, header.time, journal_time_size - 1);
  receipt.payment_kind = header.payment_kind;
  receipt.text_number = header.text_number;
  receipt.sum = header.sum;
  receipt.discount = header.discount;
  receipt.quantity_decimals = shop_settings.decimal_places;
  receipt.kind = journal_kind_transfer;
  copy_cut(receipt.transferred_at, stamp, journal_stamp_size - 1);
}

// The receipts of a day file that the journal holds, by their slot, with their positions.
struct StoredReceipt {
  JournalReceipt receipt;
  std::vector<JournalPosition> positions;
};
using StoredReceipts = std::map<std::int32_t, StoredReceipt>;

int read_stored_receipts(Journal& journal, const DayImage& image, StoredReceipts& stored) {
  stored.clear();
  JournalRange range{transfer_settings.shop, image.date, image.date};
  return journal_positions(
      journal, range, [&](const JournalReceipt& receipt, const JournalPosition& position, int) {
        bool ours = std::strcmp(receipt.day_file, image.name) == 0;
        if (receipt.kind == journal_kind_transfer && ours) {
          StoredReceipt& entry = stored[receipt.slot];
          entry.receipt = receipt;
          entry.positions.push_back(position);
        }
        return true;
      });
}

bool same_position(const JournalPosition& a, const JournalPosition& b) {
  return std::strcmp(a.article_number, b.article_number) == 0 &&
         std::strcmp(a.description, b.description) == 0 && a.price == b.price &&
         a.quantity == b.quantity && a.total == b.total && a.discount_share == b.discount_share &&
         a.vat_key == b.vat_key;
}

// Whether the journal's receipt is the receipt at index r of the image: the same header fields,
// and each stored position one of the receipt's (the journal holds those that were open then).
bool is_stored_receipt(const StoredReceipt& stored, const DayImage& image, std::size_t r) {
  ReceiptHeader header;
  image_receipt(image, r, header);
  const JournalReceipt& s = stored.receipt;
  if (s.receipt_number != static_cast<std::int32_t>(r + 1) ||
      std::strncmp(s.time, header.time, journal_time_size - 1) != 0 ||
      s.payment_kind != header.payment_kind || s.text_number != header.text_number ||
      s.sum != header.sum || s.discount != header.discount ||
      stored.positions.size() > static_cast<std::size_t>(header.position_count))
    return false;
  std::vector<bool> used(static_cast<std::size_t>(header.position_count), false);
  for (const JournalPosition& kept : stored.positions) {
    bool found = false;
    for (int i = 1; i <= header.position_count && !found; ++i) {
      if (used[static_cast<std::size_t>(i - 1)]) continue;
      LineRecord line;
      image_position(image, image.receipt_slots[r] + i, line);
      JournalPosition position;
      fill_position(line, position);
      if (same_position(kept, position)) found = used[static_cast<std::size_t>(i - 1)] = true;
    }
    if (!found) return false;
  }
  return true;
}

// One file's transfer: the open, locked day file and its image.
struct FileTransfer {
  Journal& journal;
  DosFile& file;
  DayImage& image;
  const StoredReceipts& stored;
  const char* stamp;
  TransferCounts& counts;
  const TransferObserver& observe;
  char* message;
  int message_size;
};

// Whether a receipt has a position not yet booked.
bool has_open_position(const DayImage& image, long slot, int n) {
  for (int i = 1; i <= n; ++i)
    if (image_marker(image, slot + i) == 0) return true;
  return false;
}

// Receipts first .. end - 1 of the image: into the journal (one transaction), then their markers
// and the booked count onto the device.
int transfer_batch(FileTransfer& t, std::size_t first, std::size_t end) {
  DayImage& image = t.image;
  const char* name = image.name;
  std::vector<std::size_t> open;  // receipts of the batch with a position to book
  for (std::size_t r = first; r < end; ++r) {
    ReceiptHeader header;
    image_receipt(image, r, header);
    if (has_open_position(image, image.receipt_slots[r], header.position_count)) open.push_back(r);
  }
  if (open.empty()) return transfer_ok;

  if (step_fails(TransferStep::journal_begin) || journal_begin(t.journal) != journal_ok)
    return journal_failed(t.journal, t.message, t.message_size, name);
  long receipts = 0, positions = 0, found_receipts = 0;
  for (std::size_t r : open) {
    long slot = image.receipt_slots[r];
    if (t.stored.count(static_cast<std::int32_t>(slot)) != 0) {
      ++found_receipts;
      continue;
    }
    ReceiptHeader header;
    image_receipt(image, r, header);
    JournalReceipt receipt;
    fill_receipt(image, r, header, t.stamp, receipt);
    JournalPosition lines[max_receipt_positions];
    int n = 0;
    for (int i = 1; i <= header.position_count; ++i) {
      if (image_marker(image, slot + i) != 0) continue;  // booked before
      LineRecord line;
      image_position(image, slot + i, line);
      fill_position(line, lines[n++]);
    }
    receipt.position_count = static_cast<std::int16_t>(n);
    if (step_fails(TransferStep::journal_append) ||
        journal_append(t.journal, receipt, lines) != journal_ok)
      return journal_failed(t.journal, t.message, t.message_size, name);
    ++receipts;
    positions += n;
  }
  if (step_fails(TransferStep::journal_commit)) {
    journal_rollback(t.journal);
    return fail(transfer_failed, t.message, t.message_size, name,
                "Übertragung in das Journal fehlgeschlagen"_cp);
  }
  if (journal_commit(t.journal) != journal_ok)
    return journal_failed(t.journal, t.message, t.message_size, name);

  // The journal holds the batch: now its markers, as one write over the batch's slots, which
  // otherwise carries the bytes the file holds.
  long low = 0, high = 0;
  for (std::size_t r : open) {
    long slot = image.receipt_slots[r];
    ReceiptHeader header;
    image_receipt(image, r, header);
    for (int i = 1; i <= header.position_count; ++i) {
      unsigned char* marker =
          image.bytes.data() + slot_offset(slot + i) + position_marker_offset;
      if (get_le16(marker) != 0) continue;
      put_le16(marker, 1);
      ++image.marked;
    }
    if (low == 0) low = slot + 1;
    high = slot + header.position_count;
  }
  long from = slot_offset(low);
  std::size_t length = static_cast<std::size_t>(slot_offset(high + 1) - from);
  if (step_fails(TransferStep::marker_write) ||
      !t.file.write_at(from, image.bytes.data() + from, length))
    return fail(transfer_failed, t.message, t.message_size, name,
                "Fehler beim Schreiben der Buchungsmarken"_cp);
  if (step_fails(TransferStep::marker_sync) || !t.file.flush_to_device())
    return fail(transfer_failed, t.message, t.message_size, name,
                "Fehler beim Schreiben der Buchungsmarken"_cp);
  t.counts.receipts += receipts;
  t.counts.positions += positions;
  t.counts.marked_only += found_receipts;
  return transfer_ok;
}

// The booked count after the markers it covers.
int write_booked_count(FileTransfer& t) {
  DayImage& image = t.image;
  if (image.header.booked_count == image.marked) return transfer_ok;
  unsigned char bytes[4];
  put_le32(bytes, static_cast<std::int32_t>(image.marked));
  const char* text = "Fehler beim Schreiben der gebuchten Anzahl"_cp;
  if (step_fails(TransferStep::count_write) ||
      !t.file.write_at(day_booked_count_offset, bytes, sizeof bytes))
    return fail(transfer_failed, t.message, t.message_size, image.name, text);
  if (step_fails(TransferStep::count_sync) || !t.file.flush_to_device())
    return fail(transfer_failed, t.message, t.message_size, image.name, text);
  image.header.booked_count = static_cast<std::int32_t>(image.marked);
  return transfer_ok;
}

}  // namespace

std::vector<std::string> data_day_files() {
  std::vector<std::string> names;
  for (const std::string& name : dos_file_names(path_settings.data_directory))
    if (is_day_file_name(name.c_str())) names.push_back(name);
  return names;
}

int transfer_day_file(Journal& journal, const char* name, TransferCounts& counts,
                      const TransferObserver& observe, char* message, int message_size) {
  message[0] = 0;
  char path[data_path_size];
  make_data_path(path, sizeof path, name);
  DosFile file;
  if (!file.open(path, FileMode::update_binary)) {
    ++counts.refused;
    return fail(transfer_refused, message, message_size, name, "nicht vorhanden");
  }
  // RUMO books under the same lock: a booking that runs is waited for, and the next one waits
  // until this file is done.
  if (!file.lock_exclusive(true)) {
    ++counts.refused;
    return fail(transfer_refused, message, message_size, name, "kann nicht gesperrt werden");
  }
  DayImage image;
  if (read_day_image(file, name, image, message, message_size) != DayImageResult::ok) {
    ++counts.refused;
    return transfer_refused;
  }
  char stamp[journal_stamp_size];
  transfer_stamp(stamp);
  // What the journal holds of this day file already: those receipts only get their markers. A
  // receipt there that is not the one in the file means a day file made anew under the name of
  // one transferred before; its receipts would meet the others' keys, so it is refused.
  StoredReceipts stored;
  if (read_stored_receipts(journal, image, stored) != journal_ok)
    return journal_failed(journal, message, message_size, image.name);
  for (std::size_t r = 0; r < image.receipt_slots.size(); ++r) {
    auto found = stored.find(image.receipt_slots[r]);
    if (found == stored.end() || is_stored_receipt(found->second, image, r)) continue;
    ++counts.refused;
    std::snprintf(message, static_cast<std::size_t>(message_size),
                  "%s: Bon %ld passt nicht zum Journal (Tages-Datei nach der Übertragung neu "
                  "angelegt?)"_cp,
                  image.name, static_cast<long>(r + 1));
    return transfer_refused;
  }
  FileTransfer t{journal, file, image, stored, stamp, counts, observe, message, message_size};
  std::size_t receipts = image.receipt_slots.size();
  for (std::size_t first = 0; first < receipts; first += transfer_batch_receipts) {
    std::size_t end = std::min(receipts, first + transfer_batch_receipts);
    if (int result = transfer_batch(t, first, end); result != transfer_ok) return result;
    if (int result = write_booked_count(t); result != transfer_ok) return result;
    if (observe)
      observe(TransferProgress{image.name, static_cast<long>(end), static_cast<long>(receipts),
                               counts.positions});
  }
  // Markers that reached the device before an earlier run was cut off still need their count.
  if (int result = write_booked_count(t); result != transfer_ok) return result;
  ++counts.files;
  return transfer_ok;
}

int transfer_all_day_files(Journal& journal, TransferCounts& counts,
                           const TransferObserver& observe, const TransferRefusal& refusal,
                           char* message, int message_size) {
  // A data directory that is not there is no day without sales.
  if (!dos_directory_exists(path_settings.data_directory))
    return fail(transfer_failed, message, message_size, path_settings.data_directory,
                "Verzeichnis nicht vorhanden");
  int outcome = transfer_ok;
  for (const std::string& name : data_day_files()) {
    int result = transfer_day_file(journal, name.c_str(), counts, observe, message, message_size);
    if (result == transfer_failed) return result;
    if (result == transfer_refused) {
      outcome = transfer_refused;
      if (refusal) refusal(message);
    }
  }
  if (outcome == transfer_ok) message[0] = 0;
  return outcome;
}
