#include "setup/helpers.h"

#include <cstring>

#include "toolkit/field_editor.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"

bool run_with_retry(int (*operation)()) {
  while (operation() != 0) {
    ask_retry(message_buffer);
    if (key_char == key_esc) return false;
  }
  return true;
}

void copy_cut(char* target, const char* source, std::size_t limit) {
  std::size_t n = strnlen(source, limit);
  std::memcpy(target, source, n);
  target[n] = 0;
}

void prepare_shared_field(const char* label, const char* initial, int row, int label_column,
                          int input_column, int type, int length) {
  copy_cut(shared_field.label, label, sizeof shared_field.label - 1);
  copy_cut(shared_field.initial, initial, sizeof shared_field.initial - 1);
  shared_field.row = row;
  shared_field.label_column = label_column;
  shared_field.input_column = input_column;
  shared_field.type = type;
  shared_field.length = length;
}
