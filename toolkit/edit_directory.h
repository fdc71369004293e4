// The single-directory dialog: a drive choice A to G and a directory text, returned in the stored
// form of PARAM.SYS (drive, colon, and optionally a path that begins and ends with "/"). The
// setup program asks the program and the data directory with it; RUMO's utilities ask the
// directory to be listed.
#pragma once

namespace kasse::toolkit {

// Longest directory text (without drive and leading separator), and the longest directory the
// dialog returns: drive, colon, separator, the text and its closing separator.
inline constexpr int directory_text_length = 47;
inline constexpr int edited_directory_width = directory_text_length + 4;

// Asks for one directory on rows `row` (drive, from `column`) and row + 1 (directory text),
// starting from `stored`. Returns 0 with the new directory in `result` (room for
// edited_directory_width + 1 bytes; it may be `stored` itself), or 1 when the user left the
// directory text with ESC (`result` untouched).
int edit_directory(int row, int column, const char* stored, const char* label, char* result);

}  // namespace kasse::toolkit
