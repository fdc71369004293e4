/*
 * Records changes of the VAT rates and quantity decimals as fixed-width text lines and finds the
 * values that held over a span of time. Both recording paths load the whole history, compare its
 * last `after` state with the values at hand and pass a before/after pair to append_change, which
 * rewrites the file with one more line. record_created takes the directory lock itself, while
 * record_vat_table_change relies on the lock its caller holds. rates_in_force works on a history
 * already loaded and touches no file.
 */
#include "config/rate_history.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "config/path_settings.h"
#include "config/setting_line.h"
#include "config/shop_settings.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "toolkit/messages.h"

namespace kasse::config {

using namespace platform;
using namespace toolkit;

namespace {

constexpr std::int64_t day_seconds = 86400;
constexpr int decimals_field = 2, rate_field = 6;
constexpr int values_size = decimals_field + vat_key_count * rate_field;  // 62
constexpr int moment_size = 19;                                           // JJJJ-MM-TT HH:MM:SS
// 19 + 1 + 62 + 1 + 62 = 145. The offsets in parse_line and the length test in load_rate_history
// rest on this sum, so another field width means another file format.
static_assert(moment_size + 1 + values_size + 1 + values_size == rate_history_line_size);
// How long a record after "Grund-Dateien anlegen" waits for another program's save.
constexpr int record_lock_wait_ms = 2000;

// Days from 1980-01-01 (the proleptic Gregorian calendar).
std::int64_t day_number(int year, int month, int day) {
  // January and February belong to the year before, so a leap day is the last day of the counted
  // year and needs no case of its own.
  std::int64_t y = year - (month <= 2 ? 1 : 0);
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t of_era = y - era * 400;
  // With months counted from March as 0, (153 * m + 2) / 5 is the number of days before month m:
  // 0, 31, 61, 92 for March to June.
  std::int64_t of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t of_era_days = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  return era * 146097 + of_era_days - 723180;  // 723180: 1980-01-01 from 0000-03-01
}

// Decimals of -1 match any others, so a state with unknown decimals can differ by its rates alone.
// Equality does not carry over: 2 matches -1 and -1 matches 3, but 2 does not match 3.
bool same_values(const RateState& a, const RateState& b) {
  if (a.decimals >= 0 && b.decimals >= 0 && a.decimals != b.decimals) return false;
  return std::memcmp(a.rates.rates, b.rates.rates, sizeof a.rates.rates) == 0;
}

void history_path(char* path, std::size_t size) { make_data_path(path, size, rate_history_name); }

// A right-aligned signed number filling `width` characters: blanks, an optional "-", digits.
bool parse_field(const char* text, int width, int& value) {
  int i = 0;
  while (i < width && text[i] == ' ') ++i;
  bool negative = i < width && text[i] == '-';
  if (negative) ++i;
  // Blanks alone, or a "-" in the last column, leave no digit to read.
  if (i == width) return false;
  long number = 0;
  for (; i < width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
    // Tested after every digit, so `number` never passes 999999 and cannot overflow a long,
    // whatever the width.
    if (number > 99999) return false;
  }
  value = static_cast<int>(negative ? -number : number);
  return true;
}

bool parse_values(const char* text, RateState& state) {
  int value = 0;
  if (!parse_field(text, decimals_field, value) || value < -1 || value > max_quantity_decimals)
    return false;
  state.decimals = static_cast<std::int16_t>(value);
  for (int k = 0; k < vat_key_count; ++k) {
    if (!parse_field(text + decimals_field + k * rate_field, rate_field, value) ||
        value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
      return false;
    state.rates.rates[k] = static_cast<std::int16_t>(value);
  }
  return true;
}

bool parse_line(const char* line, RateChange& change) {
  int year, month, day, hour, minute, second;
  char tail;
  // The caller has made sure that 145 characters stand here. The separators are tested by position
  // because sscanf skips blanks before a number and would let shifted columns through.
  if (line[4] != '-' || line[7] != '-' || line[10] != ' ' || line[13] != ':' || line[16] != ':' ||
      line[moment_size] != ' ' || line[moment_size + 1 + values_size] != ' ')
    return false;
  if (std::sscanf(line, "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                  &tail) != 7 ||
      !clock_date_valid(DosDate{year, month, day, 0}) ||
      !clock_time_valid(DosTime{hour, minute, second, 0}))
    return false;
  change.moment = rate_moment(year, month, day, hour, minute, second);
  return parse_values(line + moment_size + 1, change.before) &&
         parse_values(line + moment_size + 2 + values_size, change.after);
}

void add_values(std::string& line, const RateState& state) {
  char field[16];
  std::snprintf(field, sizeof field, "%2d", state.decimals);
  line += field;
  for (std::int16_t rate : state.rates.rates) {
    std::snprintf(field, sizeof field, "%6d", rate);
    line += field;
  }
}

// The file's lines as they are, and the new change behind them, replaced as a whole.
Status append_change(const RateState& before, const RateState& after) {
  // The save lock must be held from before this read until the commit; otherwise a line that
  // another program adds in between would be lost.
  char path[data_path_size];
  history_path(path, sizeof path);
  std::string content;
  {
    DosFile file;
    if (file.open(path, FileMode::read_binary)) {
      long size = file.size();
      content.resize(static_cast<std::size_t>(size < 0 ? 0 : size));
      if (size < 0 || file.read(content.data(), content.size()) != size)
        return file_error(error_read, path);
    } else if (!file.not_found()) {
      return file_error(error_read, path);
    }
  }
  DosDate date = clock_date();
  DosTime time = clock_time();
  char moment[32];
  std::snprintf(moment, sizeof moment, "%04d-%02d-%02d %02d:%02d:%02d", date.year % 10000,
                date.month % 100, date.day % 100, time.hour % 100, time.minute % 100,
                time.second % 100);
  content += moment;
  content += ' ';
  add_values(content, before);
  content += ' ';
  add_values(content, after);
  content += "\r\n";
  // On the device, under its name, before the caller replaces the file whose change it records.
  FileReplacement replacement;
  if (!replacement.begin(path, false) ||
      !replacement.file().write(content.data(), content.size()) || !replacement.commit())
    return file_error(error_write, path);
  return Status();
}

// A history that cannot be read is one that cannot be used: both stop a save with error 12.
Status history_error(const Status& result) {
  if (result.code() != error_access) return result;
  return file_error(error_read, result.path().c_str());
}

// The quantity decimals that BELVIN.SYS holds, taken into 0 to 3 as its load does; -1 when
// there is no such file or it ends before them. Ok, or 12 when it cannot be read.
Status stored_decimals(std::int16_t& decimals) {
  decimals = -1;
  char path[data_path_size];
  make_data_path(path, sizeof path, shop_settings_name);
  DosFile file;
  if (!file.open(path, FileMode::read_text))
    return file.not_found() ? Status() : file_error(error_read, path);
  SettingReader reader{&file};
  char value[8];
  read_setting_line(reader, value, currency_width);
  read_setting_line(reader, value, decimals_width);
  // Tested before `at_end`, which a failed read sets too: a disk error has to stop the save with
  // 12 and not pass as "decimals not known".
  if (file.error()) return file_error(error_read, path);
  if (reader.at_end) return Status();
  int number = parse_setting_number(value);
  decimals = static_cast<std::int16_t>(number < 0                       ? 0
                                       : number > max_quantity_decimals ? max_quantity_decimals
                                                                        : number);
  return Status();
}

// A created file's values, when they differ from the history's last ones.
template <typename Change>
Status record_created(Change change) {
  char path[data_path_size];
  history_path(path, sizeof path);
  FileLock lock;
  if (Status held = lock.acquire_directory_of(path, record_lock_wait_ms, error_write); !held.ok())
    return held;
  RateHistory history;
  int bad_line = 0;
  if (Status result = load_rate_history(history, bad_line); !result.ok())
    return history_error(result);
  if (history.changes.empty()) return Status();
  const RateState& last = history.changes.back().after;
  // Starting from the last state, `change` overwrites only its own part: new rates keep the last
  // known decimals, and new decimals keep the last rates.
  RateState after = last;
  change(after);
  if (same_values(after, last)) return Status();
  return append_change(last, after);
}

}  // namespace

std::int64_t rate_moment(int year, int month, int day, int hour, int minute, int second) {
  return day_number(year, month, day) * day_seconds + hour * 3600 + minute * 60 + second;
}

Status load_rate_history(RateHistory& history, int& bad_line) {
  history = RateHistory{};
  bad_line = 0;
  char path[data_path_size];
  history_path(path, sizeof path);
  DosFile file;
  if (!file.open(path, FileMode::read_binary))
    return file.not_found() ? Status() : file_error(error_access, path);
  long size = file.size();
  if (size < 0) return file_error(error_access, path);
  std::string content(static_cast<std::size_t>(size), '\0');
  if (file.read(content.data(), content.size()) != size) return file_error(error_access, path);
  std::size_t at = 0;
  for (int number = 1; at < content.size(); ++number) {
    std::size_t end = content.find("\r\n", at);
    RateChange change;
    // The order of the tests matters: parse_line may index its fixed columns only once the length
    // is known to be right. A NUL within the line is refused; with none left in the file, find
    // gives npos, which is never below `end`. The last line needs its CR LF as well.
    if (end == std::string::npos || end - at != rate_history_line_size ||
        content.find('\0', at) < end || !parse_line(content.c_str() + at, change)) {
      bad_line = number;
      // All or nothing: the good lines before the bad one are dropped too, so no caller works with
      // half a history.
      history = RateHistory{};
      return file_error(error_read, path);
    }
    history.changes.push_back(change);
    at = end + 2;
  }
  return Status();
}

RateState rates_in_force(const RateHistory& history, const RateState& current, std::int64_t from,
                         std::int64_t to, unsigned keys, bool& certain) {
  // Each change opens a stretch of time up to the next recorded one; the states each stretch
  // that meets the span may have had, earliest first.
  std::vector<RateState> states;
  const std::vector<RateChange>& changes = history.changes;
  if (changes.empty() || from < changes.front().moment)
    states.push_back(changes.empty() ? current : changes.front().before);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    bool last = i + 1 == changes.size();
    std::int64_t start = changes[i].moment;
    std::int64_t end = last ? std::numeric_limits<std::int64_t>::max() : changes[i + 1].moment;
    // Both the stretch and the span are half-open. With changes at 100 and 200, the span [150,
    // 200) meets only the stretch from 100 to 200; the change at 200 lies outside it.
    if (!(start < to && from < end)) continue;
    // What the file held when this stretch ended, as seen by the next save, or what it holds now.
    // Comparing it with this change's two states shows whether the change took effect: after 1400
    // to 1500, a `next` of 1400 means that it did not.
    const RateState& next = last ? current : changes[i + 1].before;
    if (same_values(changes[i].after, next)) {
      states.push_back(changes[i].after);
    } else if (same_values(changes[i].before, next)) {
      states.push_back(changes[i].before);  // the save did not get through: nothing changed
    } else {
      // Changed by other means at a moment that is not known, before the next change.
      states.push_back(changes[i].after);
      states.push_back(next);
    }
  }
  // A stretch whose end lies before its start (the clock was set back) meets no span.
  if (states.empty()) states.push_back(current);
  RateState chosen = states.front();
  certain = true;
  for (const RateState& other : states) {
    // Unknown decimals are filled from the first later state that has them, and the states after
    // that are measured against this value. If none has them, the current decimals serve.
    if (chosen.decimals < 0) chosen.decimals = other.decimals;
    if (other.decimals >= 0 && chosen.decimals >= 0 && other.decimals != chosen.decimals)
      certain = false;
    // Only the keys asked for count. If key 1 goes from 1400 to 1500 within the span, `certain` is
    // lost only when `keys` has bit 1 (value 2) set; the result holds 1400 either way.
    for (int k = 0; k < vat_key_count; ++k)
      if ((keys & (1u << k)) != 0 && other.rates.rates[k] != chosen.rates.rates[k]) certain = false;
  }
  if (chosen.decimals < 0) chosen.decimals = current.decimals;
  return chosen;
}

Status record_vat_table_change(const char* path) {
  unsigned char data[vat_table_size];
  {
    DosFile file;
    // Nothing there to change from (a lost file is made anew by create).
    if (!file.open(path, FileMode::read_binary))
      return file.not_found() ? Status() : file_error(error_access, path);
    if (file.read(data, sizeof data) != vat_table_size) return file_error(error_read, path);
  }
  RateState before{};
  decode_vat_table(data, before.rates);
  RateHistory history;
  int bad_line = 0;
  if (Status result = load_rate_history(history, bad_line); !result.ok())
    return history_error(result);
  // The VAT table file holds no decimals. They come from the last recorded state, or from
  // BELVIN.SYS when this is the first line of the history.
  if (!history.changes.empty())
    before.decimals = history.changes.back().after.decimals;
  else if (Status result = stored_decimals(before.decimals); !result.ok())
    return result;
  RateState after = before;
  after.rates = vat_table;
  bool changed = !same_values(before, after);
  bool known = !history.changes.empty() && same_values(history.changes.back().after, before);
  // Unchanged rates are still recorded when the history ends with other ones. If it ends with 1400
  // and the file already holds 1500, saving 1500 adds a line from 1500 to 1500: the lookup then
  // finds the stretch before it uncertain, but has a firm state from this moment on.
  if (!changed && (history.changes.empty() || known)) return Status();
  return append_change(before, after);
}

Status record_created_decimals(int decimals) {
  // The value must lie within 0 to max_quantity_decimals, since parse_values refuses a line with a
  // greater one and the whole history with it.
  return record_created(
      [decimals](RateState& state) { state.decimals = static_cast<std::int16_t>(decimals); });
}

Status record_created_rates(const VatTable& rates) {
  return record_created([&rates](RateState& state) { state.rates = rates; });
}

}  // namespace kasse::config
