#include "articles/index_search.h"

#include <cstring>

#include "articles/article_format.h"
#include "platform/codec.h"
#include "toolkit/messages.h"

namespace kasse::articles {

using namespace platform;
using namespace toolkit;

unsigned char index_block[index_block_bytes];

namespace {

// A search reads windows of slots rather than single entries: one read of 227 entries costs
// hardly more than one of a single entry, and a window around an estimated place usually holds
// the key. A range of at most 455 slots is read whole.
constexpr long window_entries = 227;
constexpr long final_entries = 455;
constexpr int estimate_positions = 10;

// The folded key of the entry at `entry` (18 bytes).
void entry_key(const unsigned char* entry, char* key) {
  char number[article_number_size];
  std::memcpy(number, entry, article_number_length);
  number[article_number_length] = 0;
  fold_article_number(number, key);
}

int compare_keys(const char* a, const char* b) { return std::memcmp(a, b, article_number_length); }

// The characters that the keys of a range are made of, for the estimate of a key's place.
enum class Alphabet { digits, letters, mixed };

bool made_of(const char* key, int from, Alphabet alphabet) {
  for (int k = from; k < article_number_length; ++k) {
    unsigned char ch = static_cast<unsigned char>(key[k]);
    if (ch == ' ') continue;
    if (alphabet == Alphabet::digits && (ch < '0' || ch > '9')) return false;
    if (alphabet == Alphabet::letters && (ch < 'A' || ch > 'Z')) return false;
  }
  return true;
}

int alphabet_base(Alphabet alphabet) {
  return alphabet == Alphabet::digits ? 10 : alphabet == Alphabet::letters ? 26 : 40;
}

// The rank of a character in the alphabet; monotone in the byte order, so that a key's value
// grows with the key.
int rank_of(unsigned char ch, Alphabet alphabet) {
  switch (alphabet) {
    case Alphabet::digits: return ch < '0' ? 0 : ch > '9' ? 9 : ch - '0';
    case Alphabet::letters: return ch < 'A' ? 0 : ch > 'Z' ? 25 : ch - 'A';
    case Alphabet::mixed: break;
  }
  if (ch <= '/') return 0;
  if (ch <= '9') return 1 + ch - '0';
  if (ch <= '@') return 11;
  if (ch <= 'Z') return 12 + ch - 'A';
  if (ch <= '`') return 38;
  return 39;
}

double key_value(const char* key, int from, Alphabet alphabet) {
  double value = 0;
  double base = alphabet_base(alphabet);
  for (int k = 0; k < estimate_positions; ++k) {
    int at = from + k;
    unsigned char ch = at < article_number_length ? static_cast<unsigned char>(key[at]) : ' ';
    value = value * base + rank_of(ch, alphabet);
  }
  return value;
}

// Where the key lies against the keys `a` and `b` (a below b), as a fraction: 0 at a, 1 at b,
// below 0 or above 1 outside them. A missing key stands for the smallest or the largest possible
// one. Only the positions from the first where the keys differ are weighed.
double key_fraction(const char* key, const char* a_key, const char* b_key) {
  int from = 0;
  if (a_key && b_key)
    while (from < article_number_length && a_key[from] == b_key[from] && key[from] == a_key[from])
      ++from;
  Alphabet alphabet = Alphabet::mixed;
  for (Alphabet candidate : {Alphabet::digits, Alphabet::letters}) {
    if (made_of(key, from, candidate) && (!a_key || made_of(a_key, from, candidate)) &&
        (!b_key || made_of(b_key, from, candidate))) {
      alphabet = candidate;
      break;
    }
  }
  double largest = 1;
  for (int k = 0; k < estimate_positions; ++k) largest *= alphabet_base(alphabet);
  double a = a_key ? key_value(a_key, from, alphabet) : 0;
  double b = b_key ? key_value(b_key, from, alphabet) : largest;
  double x = key_value(key, from, alphabet);
  if (b <= a) return 0.5;
  return (x - a) / (b - a);
}

// Where between the two bounding keys the key is to be expected, as a fraction 0 to 1.
double estimate_place(const char* key, const char* low, const char* high) {
  double place = key_fraction(key, low, high);
  return place < 0 ? 0 : place > 1 ? 1 : place;
}

// Slots first..last stand in `entries`: the first slot whose key is not below `key`.
void resolve_in(const unsigned char* entries, long first, long last, const char* key,
                SearchResult& result) {
  long a = first, b = last + 1;
  char probe[article_number_size];
  while (a < b) {
    long middle = a + (b - a) / 2;
    entry_key(entries + (middle - first) * index_record_length, probe);
    if (compare_keys(probe, key) < 0)
      a = middle + 1;
    else
      b = middle;
  }
  result.slot = static_cast<std::int32_t>(a);
  if (a > last) return;
  const unsigned char* entry = entries + (a - first) * index_record_length;
  entry_key(entry, probe);
  if (compare_keys(probe, key) == 0) {
    result.found = true;
    result.record_number = get_le32(entry + article_number_size);
  }
}

// The window of window_entries slots centred on `place`, kept within low .. high (a range wider
// than the window).
void window_around(long place, long low, long high, long& first, long& last) {
  first = place - window_entries / 2;
  if (first < low) first = low;
  last = first + window_entries - 1;
  if (last > high) {
    last = high;
    first = high - window_entries + 1;
  }
}

}  // namespace

Status open_index_file(IndexFile& index, const char* path, bool update, long whole_up_to,
                       unsigned char* whole_block) {
  index.path = path;
  index.block = whole_block;
  if (whole_up_to > index_whole_read_bytes) whole_up_to = index_whole_read_bytes;
  if (!index.file.open(path, update ? FileMode::update_binary : FileMode::read_binary))
    return file_error(index.file.not_found() ? error_missing : error_access, path);
  long size = index.file.opened_size();
  if (size < index_header_size) return file_error(error_read, path);
  unsigned char small[index_header_size];
  const unsigned char* header = small;
  index.whole = size <= whole_up_to;
  if (index.whole) {
    if (!index.file.read_at(0, index.block, static_cast<std::size_t>(size)))
      return file_error(error_read, path);
    header = index.block;
  } else if (!index.file.read_at(0, small, sizeof small)) {
    return file_error(error_read, path);
  }
  if (get_le16(header) != index_record_length) return file_error(error_record_length, path);
  index.count = get_le32(header + 2);
  if (index.count < 0 || (index.count > 0 && index_slot_offset(index.count + 1L) > size))
    return file_error(error_read, path);
  return Status();
}

Status search_index(IndexFile& index, const char* key, SearchResult& result) {
  result = SearchResult{};
  const long count = index.count;
  if (count == 0) return Status();
  if (index.whole) {
    resolve_in(index.block + index_record_length, 1, count, key, result);
    return Status();
  }
  long low = 1, high = count;  // the key's place lies in low .. high + 1
  char low_key[article_number_size], high_key[article_number_size];
  bool have_low = false, have_high = false;
  bool bisect = false;
  int windows = 0;
  // A window around an estimate that missed the key tells how densely the keys lie there: the
  // next place is taken along the line through its first and last key.
  bool extrapolate = false;
  long window_first = 0, window_last = 0;
  char first_key[article_number_size], last_key[article_number_size];
  for (;;) {
    if (low > high) {
      result.slot = static_cast<std::int32_t>(low);
      return Status();
    }
    const long range = high - low + 1;
    long first, last;
    bool estimated = false;
    bool from_estimate = false;
    if (range <= final_entries) {
      first = low;
      last = high;
    } else if (extrapolate) {
      double along = key_fraction(key, first_key, last_key);
      double place = static_cast<double>(window_first) +
                     along * static_cast<double>(window_last - window_first);
      if (place < static_cast<double>(low)) place = static_cast<double>(low);
      if (place > static_cast<double>(high)) place = static_cast<double>(high);
      window_around(static_cast<long>(place), low, high, first, last);
      estimated = true;
    } else if (windows > 0 && !have_high) {
      // The range runs to the end of the index: its last keys bound the next estimate.
      last = high;
      first = high - window_entries + 1;
    } else if (windows > 0 && !have_low) {
      first = low;
      last = low + window_entries - 1;
    } else {
      long place = bisect
                       ? low + range / 2
                       : low + static_cast<long>(estimate_place(key, have_low ? low_key : nullptr,
                                                                have_high ? high_key : nullptr) *
                                                 static_cast<double>(range));
      if (place > high) place = high;
      window_around(place, low, high, first, last);
      estimated = true;
      from_estimate = !bisect;
    }
    extrapolate = false;
    if (!index.file.read_at(index_slot_offset(first), index_block,
                            static_cast<std::size_t>(last - first + 1) * index_record_length))
      return file_error(error_read, index.path);
    ++windows;
    entry_key(index_block, first_key);
    entry_key(index_block + (last - first) * index_record_length, last_key);
    if (compare_keys(key, first_key) < 0 && first > low) {
      high = first - 1;
      std::memcpy(high_key, first_key, sizeof high_key);
      have_high = true;
    } else if (compare_keys(key, last_key) > 0 && last < high) {
      low = last + 1;
      std::memcpy(low_key, last_key, sizeof low_key);
      have_low = true;
    } else {
      resolve_in(index_block, first, last, key, result);
      return Status();
    }
    // Only the miss of an estimate is followed along its window, once; every other step keeps
    // to the rule below.
    if (from_estimate) {
      extrapolate = true;
      window_first = first;
      window_last = last;
      continue;
    }
    // An estimate that did not halve the range is followed by a halving step, so that keys
    // spread unevenly cost at most about twice the steps of a plain binary search.
    if (estimated) bisect = !bisect && (high - low + 1) * 2 > range;
  }
}

Status shift_index_entries(IndexFile& index, std::int32_t first, std::int32_t last,
                           std::int32_t delta) {
  if (first > last || delta == 0) return Status();
  const char* path = index.path;
  auto move = [&](long bottom, long top) {
    std::size_t length = static_cast<std::size_t>(top - bottom + 1) * index_record_length;
    if (!index.file.read_at(index_slot_offset(bottom), index_block, length))
      return file_error(error_read, path);
    if (!index.file.write_at(index_slot_offset(bottom + delta), index_block, length))
      return file_error(error_write, path);
    return Status();
  };
  if (delta > 0) {
    // Upwards: from the top block down, so that every block is read before it is overwritten.
    for (long top = last; top >= first;) {
      long bottom = top - index_block_entries + 1;
      if (bottom < first) bottom = first;
      if (Status result = move(bottom, top); !result.ok()) return result;
      top = bottom - 1;
    }
  } else {
    for (long bottom = first; bottom <= last;) {
      long top = bottom + index_block_entries - 1;
      if (top > last) top = last;
      if (Status result = move(bottom, top); !result.ok()) return result;
      bottom = top + 1;
    }
  }
  return Status();
}

}  // namespace kasse::articles
