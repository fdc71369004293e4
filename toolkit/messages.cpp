/*
 * Builds screen texts from up to three parts in the shared buffers. Both joining functions go
 * through compose_texts, so a result stays valid only until the next use of its buffer.
 */
#include "toolkit/messages.h"

#include <cstring>

namespace kasse::toolkit {

char message_buffer[message_buffer_size];
char scratch_buffer[scratch_buffer_size];

namespace {

// Appends text to out (capacity `size` bytes including the terminator), cutting what does not fit.
void append_cut(char* out, int size, int& used, const char* text) {
  for (const char* p = text; p && *p && used < size - 1; ++p) out[used++] = *p;
  out[used] = 0;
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
  // The parts are read completely before target is written, so a part lying in target is not
  // overwritten while still needed. The extra byte is the terminator.
  std::memcpy(target, work, static_cast<std::size_t>(used) + 1);
  return target;
}

const char* join_texts(const char* a, const char* b, const char* c) {
  return compose_texts(message_buffer, message_buffer_size, a, b, c);
}

const char* join_with_dots(const char* a, const char* b) {
  return compose_texts(scratch_buffer, scratch_buffer_size, a, " ... ", b);
}

}  // namespace kasse::toolkit
