#include "register/fiscal_till.h"

#include <cstdio>
#include <string>

#include "config/path_settings.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_settings.h"
#include "platform/cp437.h"
#include "toolkit/menus.h"

namespace kasse::rumo {

using namespace fiscal;
using namespace daybook;

FiscalReceipt fiscal_receipt;

namespace {

FiscalRecords records;
bool records_open = false;
bool sale_started = false;
FiscalTime sale_start;

const char* outcome_text(Outcome outcome) {
  switch (outcome) {
    case Outcome::booked: return "war beim Abbruch gebucht";
    case Outcome::not_booked: return "war beim Abbruch nicht gebucht";
    default: return "- Buchung beim Abbruch ungeklärt"_cp;
  }
}

}  // namespace

bool open_till_records() {
  if (Status loaded = load_fiscal_settings(); !loaded.ok()) {
    toolkit::show_message(loaded.text().c_str());
    return false;
  }
  if (!legal_mode_on()) return true;
  Status opened = records.open(config::path_settings.data_directory);
  if (!opened.ok()) {
    toolkit::show_message(opened.text().c_str());
    return false;
  }
  records_open = true;
  Result<std::vector<Settlement>> settled = records.settle_at_start();
  if (!settled.ok()) {
    toolkit::show_message(settled.status().text().c_str());
    close_till_records();
    return false;
  }
  for (const Settlement& s : settled.value()) {
    char text[80];
    std::snprintf(text, sizeof text, "Bon Nr. %ld %s", static_cast<long>(s.number),
                  outcome_text(s.outcome));
    toolkit::show_message(text);
  }
  return true;
}

void close_till_records() {
  records.close();
  records_open = false;
}

void note_sale_position() {
  if (sale_started || !records_open) return;
  sale_start = till_time();
  sale_started = true;
}

void forget_sale_start() { sale_started = false; }

Status book_with_record() {
  FiscalTime end = till_time();
  FiscalTime start = sale_started ? sale_start : end;
  Result<std::int32_t> number = records.begin_receipt(Kind::beleg, 0, start, end, receipt_header,
                                                      &line_table[1]);
  if (!number.ok()) return number.status();
  Status booking = book_receipt(receipt_header, &line_table[1]);
  // A record whose outcome could not be written is settled by the next operation.
  records.finish_receipt(booking).ignore();
  if (booking.ok()) fiscal_receipt = {true, number.value(), start, end};
  return booking;
}

}  // namespace kasse::rumo
