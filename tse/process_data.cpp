/*
 * Writes the texts that describe a receipt, a cash movement or a closing for signing. Their parts
 * are separated by '^' and the items within a part by '_', and amounts pass through process_amount
 * so that they look the same everywhere. Nothing is rounded or added up here; the caller brings
 * finished hundredths.
 */
#include "tse/process_data.h"

namespace kasse::tse {

const char* receipt_kind_name(ReceiptKind kind) {
  switch (kind) {
    case ReceiptKind::beleg: return "Beleg";
    case ReceiptKind::av_transfer: return "AVTransfer";
    case ReceiptKind::av_bestellung: return "AVBestellung";
    case ReceiptKind::av_training: return "AVTraining";
    case ReceiptKind::av_belegstorno: return "AVBelegstorno";
    case ReceiptKind::av_belegabbruch: return "AVBelegabbruch";
    case ReceiptKind::av_sachbezug: return "AVSachbezug";
    case ReceiptKind::av_sonstige: return "AVSonstige";
    case ReceiptKind::av_rechnung: return "AVRechnung";
  }
  return "Beleg";
}

// Key 3 gives slot 2 and key 7 gives slot 4. The caller must test for -1 before using the result
// as an index.
int process_data_slot(int dsfinvk_vat_key) {
  if (dsfinvk_vat_key >= 1 && dsfinvk_vat_key <= 4) return dsfinvk_vat_key - 1;
  if (dsfinvk_vat_key >= 5 && dsfinvk_vat_key <= 8) return 4;
  return -1;
}

std::string process_amount(std::int64_t hundredths) {
  // The magnitude unsigned, so that the smallest value has one too.
  std::uint64_t magnitude = hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths)
                                           : static_cast<std::uint64_t>(hundredths);
  std::string text = std::to_string(magnitude / 100);
  unsigned cents = static_cast<unsigned>(magnitude % 100);
  text += '.';
  // The two digits are written singly to keep a leading zero: -5 has the magnitude 5, gives "0.05"
  // and then "-0.05". The sign is put in front last because -5 / 100 alone would lose it.
  text += static_cast<char>('0' + cents / 10);
  text += static_cast<char>('0' + cents % 10);
  return hundredths < 0 ? "-" + text : text;
}

std::string receipt_process_data(ReceiptKind kind, const std::int64_t (&slots)[process_data_slots],
                                 const std::vector<Payment>& payments) {
  std::string data = receipt_kind_name(kind);
  data += '^';
  // Empty slots are written too, since only the position tells which rate an amount belongs to.
  for (int slot = 0; slot < process_data_slots; ++slot) {
    if (slot > 0) data += '_';
    data += process_amount(slots[slot]);
  }
  data += '^';
  for (std::size_t i = 0; i < payments.size(); ++i) {
    if (i > 0) data += '_';
    // Money paid out keeps its sign: 20.00 in cash with 8.10 change gives "20.00:Bar_-8.10:Bar".
    data += process_amount(payments[i].amount);
    data += payments[i].cash ? ":Bar" : ":Unbar";
  }
  return data;
}

// A movement has no slots, so a single '^' separates the case from the amount, which is marked as
// cash in every case.
std::string movement_process_data(const char* business_case, std::int64_t amount) {
  return std::string(business_case) + '^' + process_amount(amount) + ":Bar";
}

std::string closing_process_data(std::int64_t z_number) {
  return "Kassenabschluss^" + std::to_string(z_number);
}

}  // namespace kasse::tse
