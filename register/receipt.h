// The receipt of a completed sale, printed through the output channel: the shop's address, the
// heading with date and time, the positions, the totals, the VAT contained per VAT key, the
// receipt text and the feed to the end of the receipt.
#pragma once

#include <cstdint>

#include "config/vat_table.h"
#include "fiscal/fiscal_records.h"

namespace kasse::rumo {

// Prints the receipt of receipt_header and line records 1 to n; the output channel is on the
// printer. payment is 0 when the amount paid was not asked.
void print_receipt(std::int32_t payment);

// The till's other printouts in the receipt's manner (a cash movement, the Kassenabschluss), the
// output channel on the printer: their start with the receipt's page and the shop's address, a
// line of text (converted for the printer), and their end with the receipt's feed.
void begin_till_printout();
void print_till_line(const char* text);
// A line of `label`, a blank and the time as "05.03.91 12:34:56" (label may be empty).
void print_till_time(const char* label, const fiscal::FiscalTime& time);
void end_till_printout();

// The signing device's part of a till printout in the legal mode: the signature block as text
// (Kasse and TSE serial, TSE transaction, device start and end in UTC, signature counter and the
// signature in base64, wrapped to fit 40 columns), "TESTBETRIEB - keine zertifizierte TSE" when
// the simulator signed, and with an ESC/POS printer (TSE.SYS) the QR code of the DSFinV-K's 12
// fields by the printer's own command; on a TSE-Ausfall "TSE ausgefallen" and the reason in its
// place. Nothing for a record without the device's turn.
void print_signature_block(const fiscal::TseRecord& tse);

// The VAT contained in positions 1 to n, per VAT key (1 to 9 are used), and whether some
// position has a key from 1 to 9.
struct VatShares {
  std::int32_t amount[config::vat_key_count];
  bool any;
};
void compute_vat_shares(int n, VatShares& shares);

}  // namespace kasse::rumo
