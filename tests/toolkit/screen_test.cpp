/*
 * Checks the layer below the menus: cursor, key reading with the F1 help line, writing, clearing
 * and scrolling, and the discarding or polling of typed keys. The tests call one toolkit function
 * after another on the simulated machine and read back cells, attributes and the cursor. Keys for
 * read_key are queued beforehand, with checks between them for what shows only during the wait.
 * Later steps in a test often build on the screen, cursor or key_char left by earlier ones, so
 * their order matters.
 */
#include <string>

#include "platform/video.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/menus.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;

namespace {

// Takes a string because "═" is several bytes long in UTF-8, so the count-and-character
// constructor of std::string cannot repeat it.
std::string repeated(const char* utf8, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += utf8;
  return out;
}

using Screen = ToolkitScreen;

TEST_F(Screen, StartHidesTheCursorAndInstallsTheHelpLines) {
  EXPECT_FALSE(headless_cursor_visible());
  EXPECT_EQ(shown_cursor_shape.start, video_default_cursor_start);
  EXPECT_EQ(shown_cursor_shape.end, video_default_cursor_end);
  // The hidden shape is the shown one with start and end exchanged; a cursor that starts below its
  // end is not displayed.
  EXPECT_EQ(hidden_cursor_shape.start, video_default_cursor_end);
  EXPECT_EQ(hidden_cursor_shape.end, video_default_cursor_start);
  EXPECT_EQ(help_index, 0);
  EXPECT_EQ(std::string(help_lines[0]), "");
  EXPECT_EQ(cp437_to_utf8(help_lines[2]),
            "ESC=zurück. Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen.");
  EXPECT_EQ(cp437_to_utf8(help_lines[5]), "ESC = Abbrechen/Zurück");
  for (int k = 6; k < help_line_count; ++k) EXPECT_EQ(std::string(help_lines[k]), "") << k;

  // init_cursor again, while the cursor is hidden, keeps the start-up shape as the shown one.
  init_cursor();
  // Had init_cursor taken over the current shape, the hidden one would now count as the shown one
  // and the cursor would stay invisible.
  show_cursor();
  EXPECT_TRUE(headless_cursor_visible());

  // A new start forgets what the last run changed.
  key_char = 27;
  // This and the settings around it differ from the start values, so each of them shows whether
  // the new start resets it.
  key_scan = 1;
  help_index = 4;
  help_key_enabled = 0;
  normal_attribute = 112;
  help_lines[10] = "CR=Anfang";
  headless_start();
  start_toolkit();
  EXPECT_EQ(key_char, 0);
  EXPECT_EQ(key_scan, 0);
  EXPECT_EQ(help_index, 0);
  EXPECT_EQ(help_key_enabled, 1);
  EXPECT_EQ(normal_attribute, 7);
  EXPECT_EQ(std::string(help_lines[10]), "");
  EXPECT_FALSE(headless_cursor_visible());
}

TEST_F(Screen, AOneLineCursorIsHiddenToo) {
  video_set_cursor_shape(7, 7);
  start_toolkit();
  EXPECT_FALSE(headless_cursor_visible());
  show_cursor();
  EXPECT_TRUE(headless_cursor_visible());
}

// The cursor is hidden again by the time read_key returns, so its visibility has to be recorded at
// the moment of waiting.
TEST_F(Screen, ReadKeyShowsTheCursorOnlyWhileItWaits) {
  headless_type("x");
  set_cursor(7, 12);
  read_key();
  EXPECT_TRUE(headless_cursor_visible_at_last_wait());
  EXPECT_FALSE(headless_cursor_visible());
  EXPECT_EQ(key_char, 'x');
  EXPECT_EQ(key_scan, 45);
  EXPECT_EQ(headless_cursor_row(), 7);  // without a help line the cursor stays
  EXPECT_EQ(headless_cursor_column(), 12);

  // An extended key gives character 0, and only the scan code tells which key it was.
  headless_key(keys::down);
  read_key();
  EXPECT_EQ(key_char, 0);
  EXPECT_EQ(key_scan, 80);
  headless_key(KeyCode{129, 0});  // ü typed at the terminal
  read_key();
  EXPECT_EQ(key_char, 129);
}

// F1 is used up inside read_key: it draws the line and goes on waiting, so one call runs through
// both F1 keys and returns with 'q'.
TEST_F(Screen, F1DrawsTheHelpLineUntilTheNextKey) {
  help_index = 3;
  const std::string help =
      "══════ Auswählen mit: Anfangszeichen, Pfeil-/Leertaste. CR=Bestätigen. ═══════";
  set_cursor(10, 20);
  headless_key(keys::f1);
  // Capturing help by reference is valid because read_key runs the check before this test ends.
  headless_check([&] {
    EXPECT_EQ(headless_text(25, 1, 78), help);
    EXPECT_EQ(headless_text(25, 79, 2), "  ");
    EXPECT_TRUE(cells_have_attribute(25, 1, 80, 7));
    EXPECT_TRUE(headless_cursor_visible());
    EXPECT_EQ(headless_cursor_row(), 10);  // back where it was
    EXPECT_EQ(headless_cursor_column(), 20);
  });
  headless_key(keys::f1);  // F1 again draws the same line
  headless_check([&] { EXPECT_EQ(headless_text(25, 1, 78), help); });
  headless_type("q");
  read_key();
  EXPECT_EQ(key_char, 'q');
  EXPECT_TRUE(row_blank(25));
  EXPECT_FALSE(headless_cursor_visible());
  EXPECT_EQ(headless_cursor_row(), 1);  // clearing row 25 left the cursor at the top
  EXPECT_EQ(headless_cursor_column(), 1);
  EXPECT_EQ(headless_keys_left(), 0u);
}

// Help index 0 has an empty text, so only its two framing blanks stand between the 38 fill
// characters on each side, 78 columns in all.
TEST_F(Screen, F1WithoutAHelpTextAndWithTheHelpKeyDisabled) {
  headless_key(keys::f1);
  headless_check([] {
    EXPECT_EQ(headless_text(25, 1, 80), repeated("═", 38) + "  " + repeated("═", 38) + "  ");
  });
  headless_key(keys::esc);
  read_key();
  EXPECT_EQ(key_char, 27);

  // With the help key off, F1 comes back like other extended keys, as character 0 and scan code
  // 59. Index 1 has a text, so the blank row 25 is due to the switch alone.
  help_key_enabled = 0;
  help_index = 1;
  headless_key(keys::f1);
  read_key();
  EXPECT_EQ(key_char, 0);
  EXPECT_EQ(key_scan, 59);
  EXPECT_TRUE(row_blank(25));
}

TEST_F(Screen, DrawCentredLineAndTitle) {
  draw_title(1, "Hauptmenü"_cp);
  // Columns 2 to 79: 33 fill characters, " Hauptmenü ", 34 fill characters.
  EXPECT_EQ(headless_text(1, 1, 80),
            " " + repeated("═", 33) + " Hauptmenü " + repeated("═", 34) + " ");
  EXPECT_TRUE(cells_have_attribute(1, 1, 80, 7));

  // The end column 21 is not written: the line covers columns 11 to 20, and the text read from
  // column 10 shows a blank on either side.
  draw_centred_line(3, 11, 21, "abcd", '-');  // width 10: 2 left, " abcd ", 2 right
  EXPECT_EQ(headless_text(3, 10, 12), " -- abcd -- ");
}

// Only write_framed sets attributes; the print functions change the characters and leave the
// colours of the cells as they are.
TEST_F(Screen, PlainWritingKeepsTheCellAttribute) {
  write_framed(2, 5, "Wahl", 112);
  EXPECT_EQ(headless_text(2, 5, 6), " Wahl ");
  EXPECT_TRUE(cells_have_attribute(2, 5, 6, 112));
  EXPECT_EQ(headless_attribute(2, 11), 7);
  EXPECT_EQ(headless_cursor_column(), 11);  // just after the trailing blank

  // Covers columns 3 to 8, while the framed text began in column 5. So columns 3 and 4 stay in 7,
  // the others keep 112, and the "l" of "Wahl" remains in column 9.
  print_at(2, 3, "xxxyyy");
  EXPECT_EQ(headless_text(2, 3, 7), "xxxyyyl");
  EXPECT_EQ(headless_attribute(2, 4), 7);
  EXPECT_EQ(headless_attribute(2, 5), 112);
  EXPECT_EQ(headless_attribute(2, 8), 112);
  EXPECT_EQ(headless_cursor_column(), 9);

  print_right_at(4, 10, "12.50", 8);
  EXPECT_EQ(headless_text(4, 10, 9), "   12.50 ");
  // A text longer than its field is written in full from the given column, not cut.
  print_right_at(5, 10, "too long", 3);
  EXPECT_EQ(headless_text(5, 10, 8), "too long");
  set_cursor(6, 1);
  repeat_char('*', 3);
  // A negative count writes nothing, so the plus sign follows directly after the three asterisks.
  repeat_char('*', -2);
  print_char('+');
  EXPECT_EQ(headless_text(6, 1, 5), "***+ ");
  // The beep must not leave a character in the cell at the cursor.
  beep();
  EXPECT_EQ(headless_beeps(), 1);
  EXPECT_EQ(headless_text(6, 5, 1), " ");
}

TEST_F(Screen, PrintCentred) {
  print_centred(3, "BELVIN");  // (78 - 6) / 2 = 36
  EXPECT_EQ(headless_text(3, 35, 8), " BELVIN ");
  print_centred(4, "abc");  // (78 - 3) / 2 rounds down to 37
  EXPECT_EQ(headless_text(4, 36, 5), " abc ");
}

// The last of the three characters lands in row 25, column 80. If the screen scrolled there, "top"
// would leave row 1.
TEST_F(Screen, PlainWritingNeverScrollsFromTheLastCell) {
  print_at(1, 1, "top");
  print_at(25, 78, "abc");
  EXPECT_EQ(headless_text(25, 78, 3), "abc");
  EXPECT_EQ(headless_text(1, 1, 3), "top");
}

// The leading blank takes column 76 and "abcd" fills 77 to 80; the rest is dropped instead of
// running on into row 4.
TEST_F(Screen, FramedWritingIsCutAtTheScreenEdge) {
  write_framed(3, 76, "abcdef", 112);
  EXPECT_EQ(headless_text(3, 76, 5), " abcd");
  EXPECT_EQ(headless_text(4, 1, 3), "   ");
}

TEST_F(Screen, ClearingAndScrolling) {
  // Fills the whole screen with 112. The digits start in column 2, so column c shows the last
  // digit of c - 2: column 9 holds 7 and column 13 holds 1, which the checks below use to find the
  // edges of cleared areas.
  for (int row = 1; row <= 25; ++row)
    write_framed(row, 1,
                 "0123456789012345678901234567890123456789012345678901234567890123456789012345678",
                 112);
  clear_rows(3, 4);
  EXPECT_TRUE(row_blank(3));
  EXPECT_TRUE(row_blank(4));
  EXPECT_TRUE(cells_have_attribute(5, 1, 80, 112));
  EXPECT_EQ(headless_cursor_row(), 1);
  EXPECT_EQ(headless_cursor_column(), 1);

  // Both corners are included: rows 6 and 7, columns 10 to 12.
  clear_area(6, 10, 7, 12);
  EXPECT_EQ(headless_text(6, 9, 5), "7   1");
  EXPECT_TRUE(cells_have_attribute(7, 10, 3, 7));
  EXPECT_EQ(headless_attribute(7, 13), 112);
  EXPECT_EQ(headless_cursor_row(), 1);
  EXPECT_EQ(headless_cursor_column(), 10);

  clear_area(8, 78, 8, 81);  // ends at the last column, nothing on row 9
  EXPECT_TRUE(cells_have_attribute(8, 78, 3, 7));
  EXPECT_EQ(headless_attribute(9, 1), 112);

  print_at(11, 5, "A");
  print_at(12, 5, "B");
  // The window covers rows 11 to 13 and columns 5 and 6. "B" moves up to row 11, "A" is lost, and
  // the freed row 13 is filled with blanks in 7.
  scroll_up(11, 5, 13, 6);
  EXPECT_EQ(headless_text(11, 5, 1), "B");
  EXPECT_EQ(headless_text(13, 5, 2), "  ");
  EXPECT_TRUE(cells_have_attribute(13, 5, 2, 7));
  EXPECT_EQ(headless_text(13, 7, 1), "5");  // outside the window
  scroll_down(11, 5, 13, 6);
  EXPECT_EQ(headless_text(11, 5, 2), "  ");
  EXPECT_EQ(headless_text(12, 5, 1), "B");

  // Cleared cells take the current normal_attribute and not a fixed 7.
  normal_attribute = 112;
  clear_rows(20, 20);
  EXPECT_TRUE(cells_have_attribute(20, 1, 80, 112));
  EXPECT_EQ(headless_text(20, 1, 3), "   ");

  clear_screen();
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(row_blank(row)) << row;
}

TEST_F(Screen, FlushKeyboardDiscardsEveryKeyTypedAhead) {
  // However many keys were typed ahead (a paste, a held key), none of them answers the question
  // that follows; the first key typed after the flush is the one read.
  for (int count : {1, 15, 16, 40, 200}) {
    for (int k = 0; k < count; ++k)
      headless_type_ahead(char_key(static_cast<std::uint8_t>('a' + k % 26)));
    // Unlike the keys typed ahead, this one arrives only when the program waits, so the flush
    // cannot take it.
    headless_type("y");
    flush_keyboard();
    EXPECT_EQ(headless_keys_left(), 1u) << count;
    read_key();
    EXPECT_EQ(key_char, 'y') << count;
  }

  // Extended keys go whole: no scan code is left to be read as a character.
  for (int k = 0; k < 20; ++k) headless_type_ahead(keys::up);
  headless_type_ahead(char_key('z'));
  headless_type("y");
  flush_keyboard();
  read_key();
  EXPECT_EQ(key_char, 'y');
  EXPECT_EQ(key_scan, scan_code_of_char('y'));
}

// Polling reads what is already typed until it meets ESC or runs out, and returns the last key
// read.
TEST_F(Screen, PollForEscapeStopsAtEscape) {
  EXPECT_EQ(poll_for_escape(), 0);  // nothing typed

  headless_type_ahead(char_key('a'));
  headless_type_ahead(char_key('b'));
  EXPECT_EQ(poll_for_escape(), 'b');
  EXPECT_EQ(headless_keys_left(), 0u);

  // key_char is still 'b' from the poll before, which does not keep the next one from reading. It
  // takes 'a' and ESC and then stops.
  headless_type_ahead(char_key('a'));
  headless_type_ahead(keys::esc);
  headless_type_ahead(char_key('c'));
  EXPECT_EQ(poll_for_escape(), 27);
  EXPECT_EQ(headless_keys_left(), 1u);  // the key after ESC stays
  EXPECT_EQ(poll_for_escape(), 27);     // key_char is still ESC: nothing is read
  EXPECT_EQ(headless_keys_left(), 1u);
}

}  // namespace
