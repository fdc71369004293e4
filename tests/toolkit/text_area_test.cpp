// The text over several rows: it runs on from one row to the next, inserts where the cursor
// stands, and takes the keys of a pasted text all.
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/text_area.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;

namespace {

using TextAreaEditor = ToolkitScreen;

// Two rows of five characters from row 4: the text in columns 2 to 6, the markers in 1 and 7.
constexpr TextArea small_area{4, 2, 5};

TEST_F(TextAreaEditor, RunsOnToTheNextRowBetweenMarkers) {
  std::string text;
  headless_type("abcdefg");
  headless_check([] {
    EXPECT_EQ(headless_text(4, 1, 7), "·abcde·");
    EXPECT_EQ(headless_text(5, 1, 7), "·fg   ·");
    EXPECT_EQ(headless_cursor_row(), 5);
    EXPECT_EQ(headless_cursor_column(), 4);
  });
  headless_key(keys::cr);
  EXPECT_TRUE(edit_text_area(small_area, text));
  EXPECT_EQ(text, "abcdefg");
  EXPECT_EQ(headless_text(4, 1, 7), " abcde ");  // the markers go when it ends
}

TEST_F(TextAreaEditor, EditingKeys) {
  struct Case {
    const char* initial;
    std::vector<KeyCode> keys;
    const char* result;
    bool confirmed;
  };
  const Case cases[] = {
      {"", {char_key('a'), char_key('c'), keys::left, char_key('b'), keys::cr}, "abc", true},
      {"abcd", {keys::end, keys::backspace, keys::home, keys::del, keys::cr}, "bc", true},
      {"abcdef", {keys::right, keys::right, keys::ctrl_end, keys::cr}, "ab", true},
      // Full: the eleventh character is refused; ESC ends with the text as it stands.
      {"0123456789", {char_key('x'), keys::esc}, "0123456789", false},
      // At the edges Left and Backspace at the start, Right at the end are refused.
      {"a ", {keys::left, keys::backspace, keys::end, keys::right, keys::cr}, "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial);
    headless_start();
    for (KeyCode key : c.keys) headless_key(key);
    std::string text = c.initial;
    EXPECT_EQ(edit_text_area(small_area, text), c.confirmed);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(headless_keys_left(), 0u);
  }
}

}  // namespace
