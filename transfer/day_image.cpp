#include "transfer/day_image.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/codec.h"
#include "platform/cp437.h"
#include "transfer/transfer_status.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace daybook;
using namespace journal;

namespace {

Status refuse(const char* text, const char* name) {
  char reason[transfer_message_size];
  std::snprintf(reason, sizeof reason, "%s: %s", name, text);
  return Status::failure(transfer_refused, reason);
}

bool digit(char ch) { return ch >= '0' && ch <= '9'; }

char upper(char ch) { return static_cast<char>(cp437_upper(static_cast<std::uint8_t>(ch))); }

// The sale gives each position the receipt's discount percent (0 to 99) of its total, rounded
// to the cent, and the receipt that percent of its sum, rounded: a share takes back at most the
// position's total, against its sign.
bool share_fits_total(const LineRecord& position) {
  std::int64_t total = position.total, share = position.discount_share;
  return share == 0 || (total > 0 ? share < 0 && -share <= total : share > 0 && share <= -total);
}

// Each of the n shares and the discount is off the exact percent by half a cent at most, so
// that their sum differs from the discount by (n + 1) / 2 cents at most.
bool shares_fit_discount(std::int64_t shares, std::int32_t discount, int n) {
  std::int64_t off = shares - discount;
  return 2 * (off < 0 ? -off : off) <= n + 1;
}

}  // namespace

// The length test comes first because the fixed indexes up to 11 depend on it. Only the shape is
// tested: "T_999999.DAT" passes here, and the date is judged separately in read_day_image.
bool is_day_file_name(const char* name) {
  if (std::strlen(name) != 12) return false;
  if (upper(name[0]) != 'T' || name[1] != '_') return false;
  for (int k = 2; k < 8; ++k)
    if (!digit(name[k])) return false;
  return name[8] == '.' && upper(name[9]) == 'D' && upper(name[10]) == 'A' &&
         upper(name[11]) == 'T';
}

Status read_day_image(DosFile& file, const char* name, DayImage& image) {
  image = DayImage{};
  std::snprintf(image.name, sizeof image.name, "%s", name);
  for (char* p = image.name; *p; ++p) *p = upper(*p);
  if (!is_day_file_name(image.name) || !journal_date_from_day_file(image.name, image.date))
    return refuse("kein Name einer Tages-Datei"_cp, name);
  long size = file.size();
  if (size < 0) return refuse("nicht lesbar", name);
  unsigned char head[day_header_size];
  if (size >= 2 && file.read_at(0, head, 2) && get_le16(head) != day_record_length)
    return refuse("andere Satzlänge, keine Tages-Datei dieses Formats"_cp, name);
  if (size < day_header_size || !file.read_at(0, head, sizeof head))
    return refuse("Kopf der Datei unvollständig"_cp, name);
  decode_day_header(head, image.header);
  const DayFileHeader& h = image.header;
  if (h.slot_count < 0 || h.receipt_count < 0 || h.booked_count < 0)
    return refuse("negative Anzahl im Kopf"_cp, name);
  long needed = h.slot_count == 0 ? day_header_size : slot_offset(h.slot_count + 1L);
  if (size < needed) return refuse("kürzer, als der Kopf angibt"_cp, name);
  // The walk below reads no slot beyond what the receipts the header counts can fill; a file
  // counting more slots is refused by it, and only that much of it is read: the image of the
  // largest day file that is one, never the whole of a file that claims billions of slots.
  long fillable = (max_receipt_positions + 1L) * h.receipt_count;
  if (h.slot_count > fillable) needed = slot_offset(fillable + 1L);
  image.bytes.resize(static_cast<std::size_t>(needed));
  if (!file.read_at(0, image.bytes.data(), image.bytes.size())) return refuse("nicht lesbar", name);

  // Walk the receipts as the header counts them.
  long slot = 1;
  double sum_total = 0.0, discount_total = 0.0;
  image.receipt_slots.reserve(static_cast<std::size_t>(h.receipt_count));
  for (int r = 1; r <= h.receipt_count; ++r) {
    if (slot > h.slot_count) return refuse("weniger Bons, als der Kopf angibt"_cp, name);
    ReceiptHeader receipt;
    decode_receipt_header(image.bytes.data() + slot_offset(slot), receipt);
    // The time goes into the journal and the CSV file as it stands.
    if (!digit(receipt.time[0]) || !digit(receipt.time[1]) || !digit(receipt.time[2]) ||
        !digit(receipt.time[3]))
      return refuse("Bon mit einer Zeit, die nicht aus vier Ziffern besteht"_cp, name);
    int n = receipt.position_count;
    if (n < 1 || n > max_receipt_positions || slot + n > h.slot_count)
      return refuse("Bon mit unmöglicher Positionszahl"_cp, name);
    std::int64_t totals = 0, shares = 0;
    bool shares_plausible = true;
    for (int i = 1; i <= n; ++i) {
      LineRecord position;
      image_position(image, slot + i, position);
      totals += position.total;
      shares += position.discount_share;
      shares_plausible = shares_plausible && share_fits_total(position);
      if (position.booked_marker != 0) ++image.marked;
    }
    if (totals != receipt.sum) return refuse("Bonsumme passt nicht zu den Positionen"_cp, name);
    if (!shares_plausible || !shares_fit_discount(shares, receipt.discount, n))
      return refuse("Rabattanteile passen nicht zum Rabatt des Bons"_cp, name);
    image.receipt_slots.push_back(static_cast<std::int32_t>(slot));
    image.positions += n;
    sum_total += receipt.sum / 100.0;
    discount_total += receipt.discount / 100.0;
    slot += n + 1;
  }
  if (slot != h.slot_count + 1L) return refuse("mehr Sätze, als die Bons belegen"_cp, name);
  // The totals are added in the order in which the sale added them; a cent is far beyond any
  // rounding of that. A sum that is no number (NaN, infinite) agrees with none.
  if (!(std::fabs(sum_total - h.sum_total) < 0.005) ||
      !(std::fabs(discount_total - h.discount_total) < 0.005))
    return refuse("Summen im Kopf passen nicht zu den Bons"_cp, name);
  // The markers reach the device before the count; a count beyond them was not written so.
  if (h.booked_count > image.marked)
    return refuse("gebuchte Anzahl größer als die markierten Positionen"_cp, name);
  return {};
}

void image_receipt(const DayImage& image, std::size_t receipt, ReceiptHeader& header) {
  decode_receipt_header(image.bytes.data() + slot_offset(image.receipt_slots[receipt]), header);
}

// Takes a slot, not an index into the receipt: position i of a receipt stands at its header's slot
// + i.
void image_position(const DayImage& image, long slot, LineRecord& position) {
  decode_position(image.bytes.data() + slot_offset(slot), position);
}

// Reads the image, not the file, so it also sees the markers that transfer_batch has already set
// in bytes.
std::int16_t image_marker(const DayImage& image, long slot) {
  return get_le16(image.bytes.data() + slot_offset(slot) + position_marker_offset);
}

}  // namespace kasse::vonrumo
