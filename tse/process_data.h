// The process data that the till signs, in the DSFinV-K's form: a receipt's kind, its gross
// amounts in the five VAT slots and its payments ("Beleg^11.90_0.00_0.00_0.00_0.00^11.90:Bar"),
// and the process data of the other transactions the till signs (cash movements, closings).
// Amounts are hundredths as the receipt prints them; rounding is the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kasse::tse {

inline constexpr char process_type_receipt[] = "Kassenbeleg-V1";
inline constexpr char process_type_other[] = "SonstigerVorgang";

// The DSFinV-K's kinds of a receipt (its BON_TYP).
enum class ReceiptKind {
  beleg,
  av_transfer,
  av_bestellung,
  av_training,
  av_belegstorno,
  av_belegabbruch,
  av_sachbezug,
  av_sonstige,
  av_rechnung,
};
const char* receipt_kind_name(ReceiptKind kind);

// The slots of the gross amounts: 19 %, 7 %, 10,7 %, 5,5 %, and 0 % (not taxable, tax-free, not
// determinable, § 12 (3) UStG).
inline constexpr int process_data_slots = 5;
// The slot (0 to 4) of a DSFinV-K VAT key (1 to 8: keys 1 to 4 their own, 5 to 8 the last);
// -1 for another number.
int process_data_slot(int dsfinvk_vat_key);

struct Payment {
  std::int64_t amount = 0;  // hundredths, negative for money paid out
  bool cash = true;         // Bar; otherwise Unbar (a cheque)
};

// "<kind>^<slot 1>_..._<slot 5>^<amount>:Bar_<amount>:Unbar": two places, a decimal point,
// "-" before a negative amount, an empty slot 0.00, the payments in the given order (none: the
// part after the last "^" stays empty, as for an abandoned sale).
std::string receipt_process_data(ReceiptKind kind, const std::int64_t (&slots)[process_data_slots],
                                 const std::vector<Payment>& payments);

// A cash movement, signed with process type "SonstigerVorgang": its DSFinV-K business case
// (GV_TYP: "Anfangsbestand", "Privateinlage", "Privatentnahme", "Geldtransit", "Einzahlung",
// "Auszahlung", "DifferenzSollIst") and its effect on the drawer: "Privatentnahme^-50.00:Bar".
std::string movement_process_data(const char* business_case, std::int64_t amount);
// A closing (Kassenabschluss), process type "SonstigerVorgang": "Kassenabschluss^<Z number>".
std::string closing_process_data(std::int64_t z_number);

// An amount of hundredths as the process data writes it: "11.90", "-0.05", "0.00".
std::string process_amount(std::int64_t hundredths);

}  // namespace kasse::tse
