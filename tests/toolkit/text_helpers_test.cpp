/*
 * Checks the text helpers of the toolkit on CP437 strings: folding to a search key, raising to
 * capitals, classing characters, finding a list entry by its first letter, and copying, padding
 * and measuring text. Most tests run a table of cases through one helper and name the failing case
 * in the message. Literals marked _cp hold one byte per umlaut, so widths and expected codes count
 * bytes. The tests share no state; each fills its own buffers.
 */
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "tests/support/test_support.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;

namespace {

TEST(FoldText, UmlautsBecomeOneLetterAndTheKeyIsPadded) {
  struct Case {
    const char* source;
    // 0 keeps the folded text at its own length; in the other cases the result is padded with
    // blanks or cut to exactly this width.
    int width;
    std::string folded;
  } cases[] = {
      {"Müller"_cp, 13, "MULLER       "},
      {"äÄöÖüÜß"_cp, 0, "AAOOUUS"},
      {"Straße 12a"_cp, 0, "STRASE 12A"},                     // ß becomes one S, never two
      {"abc-xyz/é"_cp, 0, std::string("ABC-XYZ/") + '\x82'},  // é (130) stays as it is
      {"", 13, std::string(13, ' ')},
      {"ABCDEFGHIJKLMNOPQ", 13, "ABCDEFGHIJKLM"},  // the key is cut to its width
      {"x", 1, "X"},
  };
  for (const Case& c : cases) {
    char out[40];
    // The fill makes a blank or terminator that is missing from its place show up as '#' in the
    // comparison.
    std::memset(out, '#', sizeof out);
    fold_text(c.source, out, c.width);
    EXPECT_EQ(std::string(out), c.folded) << escaped(c.source);
  }
}

// Source and destination may be the same buffer: each character folds to one byte, so writing
// never overtakes reading. "Größe" stays five long as "GROSE".
TEST(FoldText, InPlace) {
  char text[20] = "Größe";
  std::strcpy(text, "Größe"_cp);
  fold_text(text, text, 0);
  EXPECT_EQ(std::string(text), "GROSE");
}

TEST(UpperChar, LettersAndUmlautsOnly) {
  struct Case {
    int ch, upper;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {129, 154}, {132, 142}, {148, 153},
               {154, 154}, {225, 225}, {130, 130}, {'{', '{'}, {'@', '@'}, {0, 0},     {255, 255}};
  for (const Case& c : cases) EXPECT_EQ(upper_char(c.ch), c.upper) << c.ch;
  // A CP437 byte read through a signed char counts as its code.
  EXPECT_EQ(upper_char(static_cast<char>(129)), 154);
  char text[16];
  // ß (225) has no capital here and stays, whereas fold_text turns it into S.
  std::strcpy(text, "Übung für ß"_cp);
  EXPECT_EQ(std::string(upper_string(text)), std::string("ÜBUNG FÜR ß"_cp));
}

TEST(CharClass, EveryCodeOfTheTable) {
  // The expected class of every code from 0 to 255, built from the table of classes.
  int want[256] = {};
  for (int c = 'A'; c <= 'Z'; ++c) want[c] = 1;
  for (int c = 'a'; c <= 'z'; ++c) want[c] = 2;
  for (int c = '0'; c <= '9'; ++c) want[c] = 9;
  // A negative class is that of the plain letters with its sign turned: -1 for capital umlauts, -2
  // for small ones and ß. Codes that no line here sets stay 0.
  for (int c : {142, 153, 154}) want[c] = -1;
  for (int c : {132, 148, 129, 225}) want[c] = -2;
  want[static_cast<unsigned char>(' ')] = 3;
  for (unsigned char c : {'"', '*', '+', ',', '.', '/'}) want[c] = 4;
  for (int c = ':'; c <= '?'; ++c) want[c] = 5;
  for (unsigned char c : {'!', '#', '$', '%', '&', '\'', '(', ')', '-', '@', '[', ']', '_'})
    want[c] = 6;
  for (int code = 0; code < 256; ++code) EXPECT_EQ(char_class(code), want[code]) << code;
  // Literal expectations, independent of the table built above.
  EXPECT_EQ(char_class('\\'), 0);
  EXPECT_EQ(char_class('?'), 5);
  EXPECT_EQ(char_class('-'), 6);
  EXPECT_EQ(char_class(','), 4);
  EXPECT_EQ(char_class(static_cast<char>(225)), -2);
}

// Entries count from 1 and 0 means no match. From 3, 'a' passes entry 4, whose initial is ä, and
// finds 5; 132 and 142 both find 4, as case does not matter.
TEST(FindByInitial, StepsThroughMatchesFromTheEntryAfterTheCurrent) {
  const char* const entries[] = {"1  Barverkauf", "2  Ausgabe", "A  Artikel",
                                 "ä  Ändern"_cp,  "a  andere",  "E  Ende"};
  struct Case {
    int key, current, found;
  } cases[] = {
      {'1', 1, 1},  // only the current entry matches: it is found last
      {'1', 4, 1}, {'e', 1, 6}, {'E', 6, 6}, {'a', 1, 3}, {'a', 3, 5}, {'A', 5, 3},  // wraps around
      {132, 1, 4}, {142, 4, 4}, {'x', 2, 0}, {'2', 0, 2}, {'3', 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_by_initial(c.key, c.current, entries), c.found)
        << "key " << c.key << " from " << c.current;
}

TEST(CopyCut, CopiesUpToTheWidthAndWritesNothingBehindTheTerminator) {
  struct Case {
    const char* source;
    int width;
    std::string copied;
  } cases[] = {
      {"Kasse", 10, "Kasse"},                       // shorter than the width
      {"Kasse", 5, "Kasse"},                        // exactly the width
      {"Kassenbon", 5, "Kasse"},                    // cut
      {"Müller"_cp, 2, std::string("M") + '\x81'},  // CP437 bytes are copied as they are
      {"", 4, ""},
      {nullptr, 4, ""},  // no text
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    std::memset(out, '#', sizeof out);
    copy_cut(out, c.source, c.width);
    EXPECT_EQ(std::string(out), c.copied) << (c.source ? escaped(c.source) : "null");
    // Starts one past the terminator: for "Kasse" bytes 6 to 15 must still be '#'.
    for (std::size_t k = c.copied.size() + 1; k < sizeof out; ++k)
      EXPECT_EQ(out[k], '#') << "byte " << k << " of " << (c.source ? escaped(c.source) : "null");
  }
}

TEST(PadToLength, PadsAndCuts) {
  char text[32];
  std::strcpy(text, "12");
  EXPECT_EQ(pad_to_length(text, 5), 5);
  EXPECT_EQ(std::string(text), "12   ");
  std::strcpy(text, "ABCDEFGHIJKLMNOPQRST");  // 20 characters
  pad_to_length(text, 13);
  EXPECT_EQ(std::string(text), "ABCDEFGHIJKLM");
  std::strcpy(text, "exact");
  pad_to_length(text, 5);
  EXPECT_EQ(std::string(text), "exact");
  // Width 0 empties the text here, unlike in fold_text.
  pad_to_length(text, 0);
  EXPECT_EQ(std::string(text), "");
}

TEST(TrimmedLength, TrailingBlanksOnly) {
  EXPECT_EQ(trimmed_length(""), 0);
  EXPECT_EQ(trimmed_length("    "), 0);
  // Eight characters less the two trailing blanks; the leading and inner ones count.
  EXPECT_EQ(trimmed_length("  ab c  "), 6);
  EXPECT_EQ(trimmed_length("abc"), 3);
}

}  // namespace
