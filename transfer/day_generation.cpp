#include "transfer/day_generation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/vat_table.h"
#include "daybook/day_totals.h"
#include "platform/cp437.h"
#include "toolkit/text.h"
#include "transfer/transfer_settings.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace daybook;
using namespace journal;

namespace {

bool same_position(const JournalPosition& a, const JournalPosition& b) {
  return std::strcmp(a.article_number, b.article_number) == 0 &&
         std::strcmp(a.description, b.description) == 0 && a.price == b.price &&
         a.quantity == b.quantity && a.total == b.total && a.discount_share == b.discount_share &&
         a.vat_key == b.vat_key;
}

// Whether the journal's receipt is the receipt at index r of the image (see
// stored_receipt_stands). `used` tells which of the receipt's positions the stored ones are:
// out of order marked ones are taken first, in order the first that fits after the one before.
bool is_stored_receipt(const StoredReceipt& stored, const DayImage& image, std::size_t r,
                       bool in_order, std::vector<bool>& used) {
  ReceiptHeader header;
  image_receipt(image, r, header);
  const JournalReceipt& s = stored.receipt;
  if (s.receipt_number != static_cast<std::int32_t>(r + 1) ||
      std::strncmp(s.time, header.time, journal_time_size - 1) != 0 ||
      s.payment_kind != header.payment_kind || s.text_number != header.text_number ||
      s.sum != header.sum || s.discount != header.discount ||
      stored.positions.size() > static_cast<std::size_t>(header.position_count))
    return false;
  const long slot = image.receipt_slots[r];
  used.assign(static_cast<std::size_t>(header.position_count), false);
  int after = 0;  // in order: the file position of the stored one before
  for (const JournalPosition& kept : stored.positions) {
    bool found = false;
    // Pass 0 takes marked positions only; pass 1 the unmarked ones, or in order every one.
    for (int pass = in_order ? 1 : 0; pass < 2 && !found; ++pass)
      for (int i = in_order ? after + 1 : 1; i <= header.position_count && !found; ++i) {
        bool marked = image_marker(image, slot + i) != 0;
        if (used[static_cast<std::size_t>(i - 1)] || (!in_order && marked != (pass == 0))) continue;
        LineRecord line;
        image_position(image, slot + i, line);
        JournalPosition position;
        journal_position_of(line, vat_table, position);  // its VAT is not compared
        if (same_position(kept, position)) {
          found = used[static_cast<std::size_t>(i - 1)] = true;
          after = i;
        }
      }
    if (!found) return false;
  }
  return true;
}

// Whether the file is the generation: each of its receipts in the journal stands in the file as
// the journal holds it, or lies beyond the file's end (counted in `lacking`); an older file
// shares one receipt with it at least.
bool file_is_generation(const StoredReceipts& stored, const DayImage& image, long& lacking) {
  const std::vector<std::int32_t>& slots = image.receipt_slots;
  lacking = 0;
  long shared = 0;
  std::vector<bool> used;
  for (const auto& [slot, receipt] : stored) {
    if (slot > image.header.slot_count) {
      ++lacking;
      continue;
    }
    auto at = std::lower_bound(slots.begin(), slots.end(), slot);
    if (at == slots.end() || *at != slot ||
        !is_stored_receipt(receipt, image, static_cast<std::size_t>(at - slots.begin()), false,
                           used))
      return false;
    ++shared;
  }
  return lacking == 0 || shared > 0;
}

}  // namespace

bool stored_receipt_stands(const StoredReceipt& stored, const DayImage& image, std::size_t r,
                           bool in_order) {
  std::vector<bool> used;
  return is_stored_receipt(stored, image, r, in_order, used);
}

void journal_position_of(const LineRecord& line, const VatTable& rates, JournalPosition& out) {
  // Key 0 carries no VAT, whatever MWST.SYS holds for it; the totals report counts it so.
  int k = totals_key_index(line.vat_key);
  std::int16_t rate = k == 0 ? 0 : rates.rates[k];
  out = JournalPosition{.article_number = {},
                        .description = {},
                        .price = line.price,
                        .quantity = line.quantity,
                        .total = line.total,
                        .discount_share = line.discount_share,
                        .vat_key = line.vat_key,
                        .vat_rate = rate,
                        .vat = k == 0 ? 0 : vat_contained(line.total, rate),
                        .discount_vat = k == 0 ? 0 : vat_contained(line.discount_share, rate)};
  copy_cut(out.article_number, line.article_number, journal_article_size - 1);
  copy_cut(out.description, line.description, journal_description_size - 1);
}

Status read_day_generations(Journal& journal, const DayImage& image, HeldGenerations& held) {
  held.clear();
  JournalRange range{transfer_settings.shop, image.date, image.date};
  return journal_positions(journal, range,
                           [&](const JournalReceipt& receipt, const JournalPosition& position,
                               int) {
                             if (receipt.kind == journal_kind_transfer &&
                                 std::strcmp(receipt.day_file, image.name) == 0) {
                               StoredReceipt& entry = held[receipt.generation][receipt.slot];
                               entry.receipt = receipt;
                               entry.positions.push_back(position);
                             }
                             return true;
                           });
}

void choose_day_generation(HeldGenerations& generations, const DayImage& image,
                           DayGeneration& generation) {
  generation = DayGeneration{};
  if (!generations.empty()) generation.latest = generations.rbegin()->first;
  // The latest generation first; an earlier one is the file only when a copy of that file was
  // brought back.
  for (auto held = generations.rbegin(); held != generations.rend(); ++held)
    if (long lacking = 0; file_is_generation(held->second, image, lacking)) {
      generation.number = held->first;
      generation.stored = std::move(held->second);
      generation.lacking = lacking;
      return;
    }
  generation.number = generations.empty() ? 1 : generations.rbegin()->first + 1;
}

Status find_day_generation(Journal& journal, const DayImage& image, DayGeneration& generation) {
  generation = DayGeneration{};
  // The receipts of the day file in the journal, by generation and slot.
  HeldGenerations generations;
  if (Status result = read_day_generations(journal, image, generations); !result.ok())
    return result;
  choose_day_generation(generations, image, generation);
  return {};
}

int unheld_marked_positions(const DayGeneration& generation, const DayImage& image, std::size_t r) {
  ReceiptHeader header;
  image_receipt(image, r, header);
  const long slot = image.receipt_slots[r];
  std::vector<bool> used(static_cast<std::size_t>(header.position_count), false);
  auto stored = generation.stored.find(image.receipt_slots[r]);
  if (stored != generation.stored.end())
    (void)is_stored_receipt(stored->second, image, r, false, used);
  int unheld = 0;
  for (int i = 1; i <= header.position_count; ++i)
    if (image_marker(image, slot + i) != 0 && !used[static_cast<std::size_t>(i - 1)]) ++unheld;
  return unheld;
}

bool day_file_is_older(const DayGeneration& generation) {
  return generation.lacking > 0 || generation.latest > generation.number;
}

void older_file_text(const DayGeneration& generation, char* text, int size) {
  if (generation.lacking > 0)
    std::snprintf(text, static_cast<std::size_t>(size),
                  "älter als das Journal (ihr fehlen %ld Bon(s) der Generation %ld)"_cp,
                  generation.lacking, static_cast<long>(generation.number));
  else
    std::snprintf(text, static_cast<std::size_t>(size),
                  "älter als das Journal (Generation %ld, im Journal schon %ld)"_cp,
                  static_cast<long>(generation.number), static_cast<long>(generation.latest));
}

}  // namespace kasse::vonrumo
