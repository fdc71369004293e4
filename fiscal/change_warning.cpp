/*
 * Asks before a change that would run across receipts already booked or leave a VAT key unfitting.
 * Both checks return true at once when nothing speaks against the change; otherwise they show the
 * reason and pass on the answer to go_on_all_the_same, so a log that cannot be read leads to the
 * question and does not block the change.
 */
#include "fiscal/change_warning.h"

#include <vector>

#include "config/path_settings.h"
#include "fiscal/fiscal_records.h"
#include "fiscal/fiscal_settings.h"
#include "fiscal/vat_mapping.h"
#include "platform/error_table.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

namespace kasse::fiscal {

namespace {

bool go_on_all_the_same(int row) {
  toolkit::clear_rows(row, row);
  return toolkit::ask_yes_no(toolkit::YesNo::no, row, 1, "Trotzdem speichern ? ",
                             toolkit::finish_erase) == toolkit::YesNo::yes;
}

// The kind has to be tested too: an abandoned sale is also read back with the outcome booked
// (apply_frame), but is no receipt.
bool receipts_booked(const std::vector<Transaction>& transactions) {
  for (const Transaction& t : transactions)
    if ((t.kind == Kind::beleg || t.kind == Kind::storno) && t.outcome == Outcome::booked)
      return true;
  return false;
}

}  // namespace

bool confirm_change_since_closing(int row) {
  if (!legal_mode_on()) return true;
  Result<FiscalLog> log = read_fiscal_log(config::path_settings.data_directory);
  if (!log.ok()) {
    toolkit::show_message(log.status().text().c_str());
  } else if (!receipts_booked(log.value().since_last_closing())) {
    return true;
  } else {
    toolkit::show_message("Seit dem letzten Kassenabschluss sind Bons gebucht");
  }
  return go_on_all_the_same(row);
}

bool confirm_vat_mapping(const FiscalSettings& settings, const config::VatTable& rates, int row) {
  // The mode comes from the settings passed in, not from legal_mode_on().
  if (!settings.legal_mode) return true;
  const int key = first_unfitting_vat_key(settings, rates);
  if (key < 0) return true;
  char text[platform::message_text_limit + 1];
  unfitting_vat_key_text(settings, rates, key, text, sizeof text);
  toolkit::show_message(text);
  return go_on_all_the_same(row);
}

}  // namespace kasse::fiscal
