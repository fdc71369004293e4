#include "register/business_date.h"

#include "platform/clock.h"

namespace kasse::rumo {

using namespace platform;

char business_date[business_date_size];
char business_date_display[display_date_size];

namespace {

// `pairs` digit pairs of `digits` with `separator` between them, and the terminator.
void join_digit_pairs(const char* digits, int pairs, char separator, char* out) {
  for (int k = 0; k < pairs; ++k) {
    if (k > 0) *out++ = separator;
    *out++ = digits[2 * k];
    *out++ = digits[2 * k + 1];
  }
  *out = '\0';
}

}  // namespace

void format_date(const char* short_form, char* display) {
  join_digit_pairs(short_form, 3, '.', display);
}

void format_time(const char* digits, char* display) { join_digit_pairs(digits, 2, ':', display); }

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

}  // namespace kasse::rumo
