#include "register/business_date.h"

#include "platform/clock.h"

char business_date[business_date_size];
char business_date_display[display_date_size];

void format_date(const char* short_form, char* display) {
  display[0] = short_form[0];
  display[1] = short_form[1];
  display[2] = '.';
  display[3] = short_form[2];
  display[4] = short_form[3];
  display[5] = '.';
  display[6] = short_form[4];
  display[7] = short_form[5];
  display[8] = '\0';
}

void put_digit_pairs(const int* parts, int count, char* out) {
  for (int k = 0; k < count; ++k) {
    int value = parts[k] % 100;
    if (value < 0) value = -value;
    out[2 * k] = static_cast<char>('0' + value / 10);
    out[2 * k + 1] = static_cast<char>('0' + value % 10);
  }
}

void take_system_date() {
  DosDate date = clock_date();
  const int parts[3] = {date.day, date.month, date.year};
  put_digit_pairs(parts, 3, business_date);
  business_date[6] = '\0';
  format_date(business_date, business_date_display);
}
