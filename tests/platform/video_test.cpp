/*
 * Checks the conversion between UTF-8 and code page 437, upper-casing by code, and console writing
 * on the headless screen. Only the console test needs a started screen, and its steps build on the
 * cursor left by the ones before.
 */
#include <cstdint>

#include "platform/cp437.h"
#include "platform/video.h"
#include "tests/support/headless.h"
#include "tests/support/test_support.h"

using namespace kasse::platform;
using namespace kasse::testing;

TEST(Cp437, LiteralsAreConvertedAtCompileTime) {
  // "ö" is the single byte 0x94 (148) here; in UTF-8 it would take two.
  static_assert("Löschen"_cp[1] == '\x94');
  EXPECT_EQ(std::string("äöüÄÖÜß═·"_cp), bytes({132, 148, 129, 142, 153, 154, 225, 205, 250}));
}

TEST(Cp437, RoundTripOfAllCodes) {
  for (int code = 1; code < 256; ++code) {
    std::string utf8;
    append_utf8(utf8, cp437_unicode[code]);
    // Control codes map to themselves in running text; their glyphs map back to the code.
    EXPECT_EQ(static_cast<unsigned char>(utf8_to_cp437(utf8)[0]), code) << code;
  }
}

TEST(Cp437, UpperCaseChangesOnlyAToZAndTheThreeUmlauts) {
  static_assert(cp437_upper('q') == 'Q');
  std::uint8_t expected[256];
  // Starting from the identity also catches codes that must stay unchanged, such as 225 (ß).
  for (int code = 0; code < 256; ++code) expected[code] = static_cast<std::uint8_t>(code);
  for (int code = 'a'; code <= 'z'; ++code) expected[code] = static_cast<std::uint8_t>(code - 32);
  expected[132] = 142;  // ä Ä
  expected[148] = 153;  // ö Ö
  expected[129] = 154;  // ü Ü
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(cp437_upper(static_cast<std::uint8_t>(code)), expected[code]) << code;
}

TEST(Console, PlainWritingKeepsAttributesAndScrollsAfterTheLastCell) {
  headless_start();
  // Positions set here count from 0, those read back from 1: (3, 0) is checked as (4, 1).
  video_set_cursor(3, 0);
  video_write_char_attribute(' ', 112, 5);
  console_write_text("ab");
  EXPECT_EQ(headless_text(4, 1, 3), "ab ");
  EXPECT_EQ(headless_attribute(4, 1), 112);
  EXPECT_EQ(headless_cursor_column(), 3);
  // The last cell of the 25 by 80 screen.
  video_set_cursor(24, 79);
  console_write_text("Z");
  EXPECT_EQ(headless_text(24, 80, 1), "Z");  // the screen moved up one line
  EXPECT_EQ(headless_cursor_row(), 25);
  EXPECT_EQ(headless_cursor_column(), 1);
  console_write_text("\a");
  EXPECT_EQ(headless_beeps(), 1);
}
