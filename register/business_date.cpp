/*
 * Turns the platform clock's date into the shared business date texts; the display form is made
 * from the short form, which must be written first.
 */
#include "register/business_date.h"

#include "platform/clock.h"

namespace kasse::rumo {

using namespace platform;
using namespace toolkit;

char business_date[business_date_size];
char business_date_display[display_date_size];

void take_system_date() {
  DosDate date = clock_date();
  short_date_text(date.day, date.month, date.year, business_date);
  format_date(business_date, business_date_display);
}

}  // namespace kasse::rumo
