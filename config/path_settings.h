// PARAM.SYS: the program directory and the data directory, two text lines in the current
// directory. Every other file of the shop is found as the data directory followed by its name,
// no separator added.
#pragma once

#include <cstddef>

#include "platform/status.h"

namespace kasse::config {

inline constexpr int directory_width = 51;  // reader width of both lines
inline constexpr int data_path_size = 80;   // a data directory followed by a file name
inline constexpr const char* path_settings_name = "PARAM.SYS";

struct PathSettings {
  char program_directory[directory_width + 1];
  char data_directory[directory_width + 1];
};

// The program's single PathSettings.
extern PathSettings path_settings;

// The two article files, formed from the data directory after the configuration has been
// loaded (form_article_paths): data directory + "DATEN.SCH" and + "DATEN.DAT".
extern char article_index_path[data_path_size];
extern char article_data_path[data_path_size];
void form_article_paths();

// `out` (room for `size` bytes) becomes the data directory followed by `name`, cut to fit.
void make_data_path(char* out, std::size_t size, const char* name);

// Ok, 14 (missing), 12 (read: a line missing or without a line end). PARAM.SYS by its bare name.
Status load_path_settings();
// Ok, 14 (cannot be opened for writing), 11 (writing or replacing failed). The file is replaced
// as a whole: a failed save leaves the old PARAM.SYS as it was.
Status save_path_settings();

}  // namespace kasse::config
