/*
 * Turns calendar and clock values into fixed-width text in two steps: put_digit_pairs writes the
 * bare digits, then join_digit_pairs copies them with a separator between the pairs. The display
 * functions for dates and the clock chain both steps through a local buffer, so the caller's array
 * receives just the finished text.
 */
#include "toolkit/date_time.h"

#include "platform/clock.h"

namespace kasse::toolkit {

using namespace platform;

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

void put_digit_pairs(const int* parts, int count, char* out) {
  for (int k = 0; k < count; ++k) {
    // The remainder keeps the sign, so it is turned positive afterwards: -5 gives "05", 2000 gives
    // "00".
    int value = parts[k] % 100;
    if (value < 0) value = -value;
    out[2 * k] = static_cast<char>('0' + value / 10);
    out[2 * k + 1] = static_cast<char>('0' + value % 10);
  }
}

void format_date(const char* short_form, char* display) {
  join_digit_pairs(short_form, 3, '.', display);
}

void format_time(const char* digits, char* display) { join_digit_pairs(digits, 2, ':', display); }

void short_date_text(int day, int month, int year, char out[short_date_size]) {
  const int parts[3] = {day, month, year};
  put_digit_pairs(parts, 3, out);
  out[6] = '\0';
}

void display_date_text(int day, int month, int year, char out[display_date_size]) {
  char short_form[short_date_size];
  short_date_text(day, month, year, short_form);
  format_date(short_form, out);
}

void clock_time_text(char out[display_time_size]) {
  DosTime now = clock_time();
  const int parts[2] = {now.hour, now.minute};
  char digits[4];
  // Four digits fill the buffer without a terminator; format_time reads exactly two pairs and
  // needs none.
  put_digit_pairs(parts, 2, digits);
  format_time(digits, out);
}

}  // namespace kasse::toolkit
