// Which generation of its name a day file is. RUMO deletes a day file as a whole, and a sale on
// the same business date then makes a new one under the same name, whose receipts stand in the
// slots of the deleted one's; the journal keeps the receipts of each such file apart as a
// generation of the day file (1, 2, ...).
//
// A day file is a generation that the journal holds when the receipts of the two agree slot for
// slot: every receipt the journal holds of that generation stands in the file, in its slot, with
// the same fields and the same positions (those that were open when it went over), or lies
// beyond the file's end. The file only grew since, or got its markers; or it is an older state
// of it (a copy brought back), which lacks receipts the journal holds but shares one with it at
// least. A file that differs from each of them in a slot is the next generation. The journal's
// rows decide it alone, so that a transfer cut off anywhere decides the same again when it is
// repeated.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "journal/journal.h"
#include "transfer/day_image.h"

namespace kasse::vonrumo {

// A position of a day file as the journal takes it, with the VAT of its key at `rates`.
void journal_position_of(const daybook::LineRecord& line, const config::VatTable& rates,
                         journal::JournalPosition& out);

// A receipt the journal holds, with its positions.
struct StoredReceipt {
  journal::JournalReceipt receipt;
  std::vector<journal::JournalPosition> positions;
};
using StoredReceipts = std::map<std::int32_t, StoredReceipt>;  // by slot

struct DayGeneration {
  std::int32_t number = 0;  // the file's generation, 1 or more
  StoredReceipts stored;    // what the journal holds of it already, by slot (none for a new one)
  long lacking = 0;         // receipts of it in the journal beyond the file's end: an older file
  std::int32_t latest = 0;  // the latest generation the journal holds of the name (0: none)
};

// Whether the file is an older state than the journal holds: it lacks receipts of its
// generation, or it is an earlier generation than the latest (a copy of a deleted file brought
// back).
bool day_file_is_older(const DayGeneration& generation);

// What the journal holds of the day file of `image` (its name, the shop of the transfer
// settings), by generation. Results of the journal.
using HeldGenerations = std::map<std::int32_t, StoredReceipts>;
Status read_day_generations(journal::Journal& journal, const DayImage& image,
                            HeldGenerations& held);
// The generation of the day file of `image` among those held (which it takes from).
void choose_day_generation(HeldGenerations& generations, const DayImage& image,
                           DayGeneration& generation);
// read_day_generations, then choose_day_generation.
Status find_day_generation(journal::Journal& journal, const DayImage& image,
                           DayGeneration& generation);

// Whether the journal's receipt is the receipt at index r of the image: the same header fields,
// and each stored position one of the receipt's (the journal holds those that were open then);
// in_order also in the order of the file.
bool stored_receipt_stands(const StoredReceipt& stored, const DayImage& image, std::size_t r,
                           bool in_order);

// "älter als das Journal (...)" for an older file, naming what it lacks (CP437).
void older_file_text(const DayGeneration& generation, char* text, int size);

// How many positions of the receipt at index r of the image carry a booked marker that the
// journal does not hold: those that its receipt in that slot lacks, or all marked ones when the
// journal holds none there (they went into another journal, or the journal is new).
int unheld_marked_positions(const DayGeneration& generation, const DayImage& image, std::size_t r);

}  // namespace kasse::vonrumo
