#include "setup/directories.h"

#include <cstring>

#include "config/path_settings.h"
#include "setup/helpers.h"
#include "toolkit/edit_directory.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::belvinan {

using namespace toolkit;
using namespace config;

static_assert(edited_directory_width <= directory_width, "an edited directory fits PARAM.SYS");

namespace {

// Padded to one length, so that both drive lines and both directory lines align.
const char* const program_label = "Programm:  ";
const char* const data_label = "Daten:     ";

// A directory in one form for comparing: "/" for "\\", and a drive alone ("C:") as its top
// directory ("C:/").
void comparable_directory(const char* directory, char (&out)[directory_width + 2]) {
  copy_cut(out, directory, directory_width);
  replace_char(out, '\\', '/');
  if (out[0] != 0 && out[1] == ':' && out[2] == 0) copy_cut(out + 2, "/", 1);
}

// Whether two directories in PARAM.SYS's form name the same one.
bool same_directory(const char* a, const char* b) {
  char first[directory_width + 2], second[directory_width + 2];
  comparable_directory(a, first);
  comparable_directory(b, second);
  return std::strcmp(first, second) == 0;
}

bool ask_and_save(int row, int column) {
  char program[directory_width + 1];
  char data[directory_width + 1];
  for (;;) {
    if (edit_directory(row, column, path_settings.program_directory, program_label, program) != 0)
      return false;
    if (edit_directory(row + 3, column, path_settings.data_directory, data_label, data) != 0)
      return false;
    SaveAnswer answer = ask_save(SaveAnswer::save, row + 6, column, finish_confirm);
    if (answer == SaveAnswer::save) {
      // PARAM.SYS names these directories already: it stays as it is, not written again.
      if (same_directory(program, path_settings.program_directory) &&
          same_directory(data, path_settings.data_directory))
        return true;
      PathSettings previous = path_settings;
      copy_cut(path_settings.program_directory, program, directory_width);
      copy_cut(path_settings.data_directory, data, directory_width);
      if (run_with_retry(save_path_settings)) return true;
      // Given up: the program goes on with the directories that PARAM.SYS still holds.
      path_settings = previous;
      return false;
    }
    if (answer != SaveAnswer::repeat) return false;
    clear_rows(row, row + 6);
  }
}

}  // namespace

bool edit_directories(int row, int column) {
  help_index = help_single_value;
  // A failed load skips the questions, so nothing is edited or saved.
  bool saved = run_with_retry(load_path_settings) && ask_and_save(row, column);
  help_index = 0;
  return saved;
}

}  // namespace kasse::belvinan
