/*
 * Turns the sale held in receipt_header, line_table and fiscal_receipt into printer output;
 * nothing is passed in except the amount paid. print_receipt runs the sections from top to bottom,
 * and most text lines are bracketed by begin_condensed and end_condensed, so condensed print never
 * stays on between lines. Other printouts reuse the same frame: begin_till_printout first, then
 * till lines, times and signature block, then end_till_printout. Both frames read
 * shop_settings.receipt_format at the start and again at the end, so it must not change in
 * between.
 */
#include "register/receipt.h"

#include <cstdio>
#include <cstring>

#include "config/device_record.h"
#include "config/shop_settings.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_settings.h"
#include "platform/cp437.h"
#include "register/business_date.h"
#include "register/fiscal_till.h"
#include "register/sale_window.h"
#include "register/till_signing.h"
#include "reports/output_channel.h"
#include "toolkit/date_time.h"
#include "toolkit/numbers.h"
#include "tse/device.h"
#include "tse/qr_code_text.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace daybook;
using namespace reports;

namespace {

// The address is centred over 62 columns; the totals stand from column 26 on.
constexpr int address_width = 62;
constexpr int totals_column = 26;
constexpr int rule_width = 33;

// A condensed line: condensed print on, `blanks` blanks (-1: the left margin) ... and at its
// end condensed print off and one line end.
void begin_condensed(int blanks) {
  output_control(control_condensed_on);
  output_blanks(blanks);
}

// Called without a preceding begin_condensed, this only adds line ends, which is how the blank
// line after the address and after the fiscal lines comes about.
void end_condensed(int lines = 1) {
  output_control(control_condensed_off);
  output_new_lines(lines);
}

void print_centred(const char* line) {
  int length = static_cast<int>(std::strlen(line));
  // A line of 20 characters gets (62 - 20) / 2 = 21 blanks. One longer than 62 starts at the left
  // margin and is not cut here.
  int blanks = length > address_width ? 0 : (address_width - length) / 2;
  begin_condensed(blanks + current_record.left_margin);
  output_text(line, true);
  end_condensed();
}

// In the legal mode the head is the shop as FISKAL.SYS names it, with its tax number and the
// till's serial number, as a receipt must show them.
void print_fiscal_head() {
  const fiscal::FiscalSettings& settings = fiscal::fiscal_settings;
  char line[256];
  print_centred(settings.shop_name);
  print_centred(settings.street);
  // The blank depends on the postcode, so that a town without one is not shifted by a leading
  // blank.
  std::snprintf(line, sizeof line, "%s%s%s", settings.postcode, settings.postcode[0] ? " " : "",
                settings.town);
  print_centred(line);
  fiscal::TaxNumberKind kind = fiscal::tax_number_kind(settings.tax_number);
  if (kind != fiscal::TaxNumberKind::none) {
    std::snprintf(line, sizeof line, "%s %s",
                  kind == fiscal::TaxNumberKind::ust_id ? "USt-IdNr." : "St.-Nr.",
                  settings.tax_number);
    print_centred(line);
  }
  std::snprintf(line, sizeof line, "Kasse %s", settings.till_serial);
  print_centred(line);
}

void print_address() {
  if (fiscal::legal_mode_on()) {
    print_fiscal_head();
  } else {
    for (const char* line : shop_settings.address) print_centred(line);
  }
  end_condensed();
}

void print_heading() {
  char hours_minutes[display_time_size];
  format_time(receipt_header.time, hours_minutes);
  begin_condensed(-1);
  output_formatted("%s %26s %25s", "Kassenbon", business_date_display, hours_minutes);
  end_condensed(2);
}

// In the legal mode: the receipt's number and the times of its first position and its booking.
void print_fiscal_lines() {
  if (!fiscal_receipt.valid) return;
  begin_condensed(-1);
  output_formatted("Bon-Nr. %ld", static_cast<long>(fiscal_receipt.number));
  end_condensed();
  // The entries refer to the times in fiscal_receipt instead of copying them. "Ende" is padded to
  // the length of "Beginn" so that both times start in the same column.
  const struct {
    const char* label;
    const fiscal::FiscalTime& time;
  } times[] = {{"Beginn", fiscal_receipt.start}, {"Ende  ", fiscal_receipt.end}};
  for (const auto& t : times) print_till_time(t.label, t.time);
  // 0 means that this receipt cancels no other one.
  if (fiscal_receipt.cancelled != 0) {
    begin_condensed(-1);
    output_formatted("Storno zu Bon-Nr. %ld", static_cast<long>(fiscal_receipt.cancelled));
    end_condensed();
  }
  end_condensed();
}

// The columns a line of the signature block may take: 40 less the left margin.
constexpr int block_width = 40;
// A left margin of 5 leaves 35 columns. A negative margin counts as 0, and the result never falls
// below 20, which also keeps the step of the loop in print_wrapped above zero.
int block_columns() {
  int margin = current_record.left_margin > 0 ? current_record.left_margin : 0;
  return block_width - margin < 20 ? 20 : block_width - margin;
}

// `label` on a line of its own when `value` does not fit beside it, `value` wrapped.
void print_wrapped(const char* label, const std::string& value) {
  const std::size_t width = static_cast<std::size_t>(block_columns());
  std::string first = std::string(label) + " " + value;
  if (first.size() <= width) {
    print_till_line(first.c_str());
    return;
  }
  print_till_line(label);
  for (std::size_t at = 0; at < value.size(); at += width)
    print_till_line(value.substr(at, width).c_str());
}

// One command GS ( k of function `fn` with its parameter bytes.
void qr_command(char fn, const std::string& parameters) {
  // The length counts the two bytes '1' and `fn` as well as the parameters, and goes out low byte
  // first. A stored text of 300 characters with its leading "0" gives 303, sent as 2F 01 in
  // hexadecimal.
  std::size_t length = parameters.size() + 2;
  std::string bytes = {
      '\x1d', '(', 'k', static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
      '1',    fn};
  bytes += parameters;
  output_bytes(bytes.data(), bytes.size());
}

// The QR code by the ESC/POS printer's own commands: model 2, module size 4, error level M, the
// text stored, then printed.
void print_qr_code(const std::string& text) {
  // The explicit size keeps the zero byte; a plain literal would end before it and the command
  // would be one parameter short. The settings and the text have to reach the printer before the
  // last command prints the symbol.
  qr_command('A', std::string("2\0", 2));
  qr_command('C', "\x04");
  qr_command('E', "1");
  qr_command('P', "0" + text);
  qr_command('Q', "0");
  output_new_lines(1);
}

void print_positions(int n) {
  show_column_header(0, LineStyle::receipt);
  for (int i = 1; i <= n; ++i) show_line(0, i, 1, LineStyle::receipt);
}

// A run of "-" as long as the sum in hundredths plus one, right-aligned over the amount column.
void print_rule() {
  char digits[16];
  // A sum of 1250 hundredths has four digits and gives five dashes, as wide as "12,50". The limit
  // of rule_width keeps the dashes and their end mark inside `rule`.
  int length = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(receipt_header.sum));
  char rule[rule_width + 1];
  int dashes = length + 1 < rule_width ? length + 1 : rule_width;
  std::memset(rule, '-', static_cast<std::size_t>(dashes));
  rule[dashes] = 0;
  begin_condensed(totals_column + current_record.left_margin);
  output_formatted("%*s", rule_width, rule);
  end_condensed();
}

void print_total(const char* label, std::int32_t amount) {
  show_amount_line(0, totals_column, label, format_fixed(amount, 2, 1));
}

void print_totals(std::int32_t payment) {
  const ReceiptHeader& header = receipt_header;
  if (header.discount != 0) {
    print_total("Gesamtsumme", header.sum);
    print_total("Rabatt", header.discount);
  }
  // The discount is added, so a reduction is held as a negative amount: 2000 with -200 gives 1800,
  // and a payment of 2000 then returns 200.
  std::int32_t end_sum = header.sum + header.discount;
  print_total("Endsumme", end_sum);
  if (payment != 0) {
    print_total(header.payment_kind == payment_cash ? "Gegeben (Bar)" : "Gegeben (Scheck)",
                payment);
    // The amount lines go out unconverted, so the Epson form of the label is given here.
    print_total(current_record.character_set == charset_epson ? "Zur}ck" : "Zurück"_cp,
                payment - end_sum);
  }
  output_new_lines(1);
}

void print_vat(int n) {
  VatShares shares;
  compute_vat_shares(n, shares);
  if (shares.any) {
    begin_condensed(-1);
    output_text("Mehrwertsteuer-Anteil:", false);
    end_condensed();
  }
  // Index 0 is skipped because compute_vat_shares fills only keys 1 to 9. A key whose share is 0
  // gets no line, yet the heading above depends on `any` and appears even when every share is 0.
  for (int k = 1; k < vat_key_count; ++k) {
    if (shares.amount[k] == 0) continue;
    begin_condensed(-1);
    output_formatted("MW=%d=%5s%c", k, format_fixed_short(vat_table.rates[k], 2, 1), '%');
    output_formatted("=%s %s", shop_settings.currency, format_fixed(shares.amount[k], 2, 1));
    end_condensed();
  }
  output_new_lines(1);
}

void print_receipt_text() {
  int number = receipt_header.text_number;
  // Text numbers count from 1; one outside the range falls back to the first text, which keeps the
  // index below within the array.
  if (number < 1 || number > receipt_text_count) number = 1;
  begin_condensed(-1);
  output_text(shop_settings.texts[number - 1], true);
  end_condensed();
}

}  // namespace

void compute_vat_shares(int n, VatShares& shares) {
  shares = VatShares{};
  for (int i = 1; i <= n; ++i) {
    const LineRecord& line = line_table[i];
    // The key is a character, so '3' adds to amount[3]; a line without a key, or with '0',
    // contributes nothing.
    if (line.vat_key < '1' || line.vat_key > '9') continue;
    std::int16_t rate = vat_table.rates[line.vat_key - '0'];
    // Total and discount share are converted separately for each position and then added. The
    // printed amount is therefore a sum of single results, which need not equal the VAT worked out
    // once from the key's whole turnover.
    shares.amount[line.vat_key - '0'] += vat_contained(line.total, rate) +
                                         vat_contained(line.discount_share, rate);
    shares.any = true;
  }
}

void print_receipt(std::int32_t payment) {
  // A positive format is the page length in lines, and the receipt ends with a feed to the page
  // end. Zero or a negative one leaves the page length alone and feeds that many lines instead: -6
  // gives 6.
  int format = shop_settings.receipt_format;
  if (format > 0) current_record.lines_per_page = static_cast<std::int16_t>(format);
  output_new_lines(2);
  print_address();
  print_heading();
  print_fiscal_lines();
  // The count is held between 0 and max_receipt_positions because it bounds the reads of
  // line_table in both the positions and the VAT.
  int n = receipt_header.position_count;
  if (n < 0) n = 0;
  if (n > max_receipt_positions) n = max_receipt_positions;
  print_positions(n);
  print_rule();
  print_totals(payment);
  print_vat(n);
  print_signature_block(fiscal_receipt.tse);
  print_receipt_text();
  if (format > 0)
    output_to_page_end();
  else
    output_new_lines(-format);
}

// Sets the page length before the first output, since end_till_printout relies on it when it feeds
// to the page end.
void begin_till_printout() {
  int format = shop_settings.receipt_format;
  if (format > 0) current_record.lines_per_page = static_cast<std::int16_t>(format);
  output_new_lines(2);
  print_address();
}

void print_till_line(const char* text) {
  begin_condensed(-1);
  output_text(text, true);
  end_condensed();
}

void print_till_time(const char* label, const fiscal::FiscalTime& time) {
  begin_condensed(-1);
  output_formatted("%s%s%s", label, label[0] ? " " : "", fiscal_time_text(time).text);
  end_condensed();
}

void print_signature_block(const fiscal::TseRecord& tse) {
  if (!tse.present) return;
  output_new_lines(1);
  // A failed record ends here with its reason, so none of the signature fields below are read from
  // it.
  if (tse.failed) {
    print_till_line("TSE ausgefallen");
    print_wrapped("Grund:", tse.error);
    output_new_lines(1);
    return;
  }
  char line[64];
  print_wrapped("Kasse:", tse.client_id);
  print_wrapped("TSE:", tse::hex_digits(tse.serial_number));
  std::snprintf(line, sizeof line, "TSE-Transaktion: %lld",
                static_cast<long long>(tse.transaction_number));
  print_till_line(line);
  print_wrapped("Beginn (UTC):", tse::iso_utc_time(tse.start_time));
  print_wrapped("Ende (UTC):", tse::iso_utc_time(tse.log_time));
  std::snprintf(line, sizeof line, "Signaturzähler: %lld"_cp,
                static_cast<long long>(tse.signature_counter));
  print_till_line(line);
  print_wrapped("Signatur:", tse::base64_encode(tse.signature));
  if (!tse.certified) print_till_line(tse::test_mode_mark);
  // The code is built from the same record as the text above; other printers get the text alone.
  if (escpos_printer()) print_qr_code(tse::qr_code_text(tse_answer(tse)));
  output_new_lines(1);
}

void end_till_printout() {
  int format = shop_settings.receipt_format;
  if (format > 0)
    output_to_page_end();
  else
    output_new_lines(-format);
}

}  // namespace kasse::rumo
