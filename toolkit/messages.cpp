#include "toolkit/messages.h"

#include <cstring>

namespace kasse::toolkit {

const char* error_texts[error_text_count] = {"", "", "", "", "", "", "", "", "", "", "",
                                             "", "", "", "", "", "", "", "", "", "", "",
                                             "", ""};
int error_number = 0;

char message_buffer[message_buffer_size];
char scratch_buffer[scratch_buffer_size];

namespace {

// Appends text to out (capacity `size` bytes including the terminator), cutting what does not fit.
void append_cut(char* out, int size, int& used, const char* text) {
  for (const char* p = text; p && *p && used < size - 1; ++p) out[used++] = *p;
  out[used] = 0;
}

// The name shortened to `room` characters by leaving out a part of its middle, marked "...": the
// end with the file name stays (as much of it as fits), the beginning takes what is left.
void shorten_in_middle(const char* name, int room, char* out) {
  static constexpr char marker[] = "...";
  constexpr int marker_length = sizeof marker - 1;
  int length = static_cast<int>(std::strlen(name));
  if (room < 0) room = 0;
  if (length <= room || room <= marker_length) {
    int n = length <= room ? length : room;  // no room for the marker: the name is cut
    std::memcpy(out, name, static_cast<std::size_t>(n));
    out[n] = 0;
    return;
  }
  const char* last = nullptr;  // the last separator
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') last = p;
  int file_name = last ? length - static_cast<int>(last - name) : 0;  // with its separator
  int kept = room - marker_length;
  int tail = kept - kept / 2;
  if (file_name > tail) tail = file_name < kept ? file_name : kept;
  int head = kept - tail;
  std::memcpy(out, name, static_cast<std::size_t>(head));
  std::memcpy(out + head, marker, marker_length);
  std::memcpy(out + head + marker_length, name + length - tail, static_cast<std::size_t>(tail));
  out[room] = 0;
}

}  // namespace

const char* compose_texts(char* target, int size, const char* a, const char* b, const char* c) {
  char work[scratch_buffer_size];
  if (size > scratch_buffer_size) size = scratch_buffer_size;
  int used = 0;
  work[0] = 0;
  append_cut(work, size, used, a);
  append_cut(work, size, used, b);
  append_cut(work, size, used, c);
  std::memcpy(target, work, static_cast<std::size_t>(used) + 1);
  return target;
}

const char* format_file_error(int number, const char* name) {
  const char* text = number >= 0 && number < error_text_count && error_texts[number]
                         ? error_texts[number]
                         : "";
  char shortened[message_text_limit + 1];
  shorten_in_middle(name ? name : "", message_text_limit - static_cast<int>(std::strlen(text)),
                    shortened);
  if (number == error_exists || number == error_missing || number == error_in_use ||
      number == error_changed)
    return compose_texts(message_buffer, message_buffer_size, shortened, text, "");
  return compose_texts(message_buffer, message_buffer_size, text, shortened, "");
}

int file_error(int number, const char* path) {
  error_number = number;
  format_file_error(number, path);
  return number;
}

const char* join_texts(const char* a, const char* b, const char* c) {
  return compose_texts(message_buffer, message_buffer_size, a, b, c);
}

const char* join_with_dots(const char* a, const char* b) {
  return compose_texts(scratch_buffer, scratch_buffer_size, a, " ... ", b);
}

}  // namespace kasse::toolkit
