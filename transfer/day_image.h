// A day file read whole and checked before anything of it is transferred: its header, where each
// receipt stands, how many positions it holds and how many of them carry a booked marker.
#pragma once

#include <cstdint>
#include <vector>

#include "daybook/day_file.h"
#include "journal/journal.h"
#include "platform/status.h"

namespace kasse::vonrumo {

struct DayImage {
  char name[daybook::day_file_name_size];  // "T_DDMMYY.DAT"
  journal::JournalDate date;
  daybook::DayFileHeader header;
  std::vector<unsigned char> bytes;         // slot 0 to the last slot the header counts
  std::vector<std::int32_t> receipt_slots;  // the slot of each receipt header, in file order
  long positions = 0;                       // position records
  long marked = 0;                          // of them with a booked marker other than 0
};

// Whether a file name is a day file's: "T_" + six digits + ".DAT", letters in either case.
[[nodiscard]] bool is_day_file_name(const char* name);

// Reads `file` (open, named `name`) and checks it: the record length, the header's counts
// against the receipts found by walking from slot 1, each receipt's sum against its positions,
// the totals and the booked count. Anything but ok is transfer_refused with the file's name and
// the reason (CP437): not a day file of this format, unreadable, truncated, or disagreeing with
// itself.
Status read_day_image(platform::DosFile& file, const char* name, DayImage& image);

// The receipt header and the position records of the receipt at index `receipt` of the image.
void image_receipt(const DayImage& image, std::size_t receipt, daybook::ReceiptHeader& header);
void image_position(const DayImage& image, long slot, daybook::LineRecord& position);
std::int16_t image_marker(const DayImage& image, long slot);

}  // namespace kasse::vonrumo
