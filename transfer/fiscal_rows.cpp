#include "transfer/fiscal_rows.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "toolkit/text.h"

namespace kasse::vonrumo {

using namespace journal;

static_assert(journal_vat_keys == fiscal::vat_key_count);
static_assert(journal_movement_text_size == fiscal::movement_text_size);
static_assert(journal_movement_kinds == fiscal::movement_kind_count);
static_assert(journal_denominations == fiscal::denomination_count);
static_assert(journal_day_file_size == daybook::day_file_name_size);

namespace {

// "YYYY-MM-DD hh:mm:ss", as the journal notes its own times.
void stamp_of(const fiscal::FiscalTime& t, char (&stamp)[journal_stamp_size]) {
  auto part = [](int value, unsigned limit) { return static_cast<unsigned>(value) % limit; };
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u", part(t.year, 10000),
                part(t.month, 100), part(t.day, 100), part(t.hour, 100), part(t.minute, 100),
                part(t.second, 100));
}

bool time_of(const char* stamp, fiscal::FiscalTime& t) {
  int end = 0;
  return std::sscanf(stamp, "%4d-%2d-%2d %2d:%2d:%2d%n", &t.year, &t.month, &t.day, &t.hour,
                     &t.minute, &t.second, &end) == 6 &&
         end == journal_stamp_size - 1;
}

}  // namespace

JournalFiscal fiscal_row(const fiscal::Transaction& t, std::int32_t shop) {
  JournalFiscal f{};
  f.shop = shop;
  f.number = t.number;
  f.kind = static_cast<std::int16_t>(t.kind);
  f.reference = t.reference;
  stamp_of(t.start, f.start);
  stamp_of(t.end, f.end);
  toolkit::copy_cut(f.day_file, t.day_file, journal_day_file_size - 1);
  f.slot = t.slot;
  f.position_count = t.position_count;
  f.payment_kind = t.payment_kind;
  f.sum = t.sum;
  f.discount = t.discount;
  f.digest = t.digest;
  std::copy(std::begin(t.vat_amounts), std::end(t.vat_amounts), f.vat_amounts);
  f.amount = t.amount;
  toolkit::copy_cut(f.text, t.text, journal_movement_text_size - 1);
  f.outcome = static_cast<std::int16_t>(t.outcome);
  f.settled_at_start = t.settled_at_start ? 1 : 0;
  return f;
}

JournalClosing closing_row(const fiscal::Closing& c, std::int32_t shop) {
  JournalClosing z{};
  z.shop = shop;
  z.z_number = c.z_number;
  stamp_of(c.time, z.time);
  z.first_number = c.first_number;
  z.last_number = c.last_number;
  z.difference_number = c.difference_number;
  std::copy(std::begin(c.vat_totals), std::end(c.vat_totals), z.vat_totals);
  z.cash = c.cash;
  z.non_cash = c.non_cash;
  std::copy(std::begin(c.movements), std::end(c.movements), z.movements);
  z.book_cash = c.book_cash;
  z.counted_cash = c.counted_cash;
  z.difference = c.difference;
  z.receipts = c.receipts;
  z.abandoned = c.abandoned;
  std::copy(std::begin(c.pieces), std::end(c.pieces), z.pieces);
  return z;
}

bool transaction_of(const JournalFiscal& f, fiscal::Transaction& t) {
  t = fiscal::Transaction{};
  t.number = f.number;
  t.kind = static_cast<fiscal::Kind>(f.kind);
  t.reference = f.reference;
  toolkit::copy_cut(t.day_file, f.day_file, journal_day_file_size - 1);
  t.slot = f.slot;
  t.position_count = f.position_count;
  t.payment_kind = f.payment_kind;
  t.sum = f.sum;
  t.discount = f.discount;
  t.digest = static_cast<std::uint32_t>(f.digest);
  std::copy(std::begin(f.vat_amounts), std::end(f.vat_amounts), t.vat_amounts);
  t.amount = f.amount;
  toolkit::copy_cut(t.text, f.text, journal_movement_text_size - 1);
  t.outcome = static_cast<fiscal::Outcome>(f.outcome);
  t.settled_at_start = f.settled_at_start != 0;
  return time_of(f.start, t.start) && time_of(f.end, t.end);
}

bool closing_of(const JournalClosing& z, fiscal::Closing& c) {
  c = fiscal::Closing{};
  c.z_number = z.z_number;
  c.first_number = z.first_number;
  c.last_number = z.last_number;
  c.difference_number = z.difference_number;
  std::copy(std::begin(z.vat_totals), std::end(z.vat_totals), c.vat_totals);
  c.cash = z.cash;
  c.non_cash = z.non_cash;
  std::copy(std::begin(z.movements), std::end(z.movements), c.movements);
  c.book_cash = z.book_cash;
  c.counted_cash = z.counted_cash;
  c.difference = z.difference;
  c.receipts = z.receipts;
  c.abandoned = z.abandoned;
  std::copy(std::begin(z.pieces), std::end(z.pieces), c.pieces);
  return time_of(z.time, c.time);
}

}  // namespace kasse::vonrumo
