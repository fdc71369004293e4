#include "platform/terminal_style.h"

#include <string>

#include "tests/support/test_support.h"

using namespace kasse::platform;

namespace {

std::string text(const TerminalStyle& s) {
  return "fg " + std::to_string(s.foreground) + " bg " + std::to_string(s.background) +
         (s.bold ? " bold" : "") + (s.reverse ? " reverse" : "");
}

constexpr int black = 0, red = 1, yellow = 3, blue = 4, cyan = 6, white = 7, bright = 8;

}  // namespace

TEST(TerminalStyle, AttributesOnEachPalette) {
  struct Case {
    int attribute;
    TerminalStyle sixteen, eight, mono;
  };
  const Case cases[] = {
      // grey on black: normal
      {7, {white, black}, {white, black}, {}},
      // black on grey: the selected entry
      {112, {black, white}, {black, white}, {-1, -1, false, true}},
      // black on bright white: the confirmed entry; with eight colours reverse of a bold white
      {240, {black, white + bright}, {white, black, true, true}, {-1, -1, true, true}},
      // bright white on blue, yellow (bright brown) on red
      // (without colours both are light on dark: bold)
      {0x1F, {white + bright, blue}, {white, blue, true, false}, {-1, -1, true, false}},
      {0x4E, {yellow + bright, red}, {yellow, red, true, false}, {-1, -1, true, false}},
      // blue on cyan without colours: dark on light
      {0x31, {blue, cyan}, {blue, cyan}, {-1, -1, false, true}},
      // cyan on black, bright background bit with a bright foreground
      {0x03, {cyan, black}, {cyan, black}, {}},
      {0x8F, {white + bright, black + bright}, {black, white, true, true}, {-1, -1, true, true}},
      {0x08, {black + bright, black}, {black, black, true, false}, {-1, -1, true, false}},
  };
  for (const Case& c : cases) {
    auto a = static_cast<std::uint8_t>(c.attribute);
    EXPECT_EQ(text(terminal_style(a, TerminalPalette::sixteen)), text(c.sixteen)) << c.attribute;
    EXPECT_EQ(text(terminal_style(a, TerminalPalette::eight)), text(c.eight)) << c.attribute;
    EXPECT_EQ(text(terminal_style(a, TerminalPalette::mono)), text(c.mono)) << c.attribute;
  }
}

TEST(TerminalStyle, ToolkitAttributesStayApartOnEveryPalette) {
  for (TerminalPalette p :
       {TerminalPalette::sixteen, TerminalPalette::eight, TerminalPalette::mono}) {
    TerminalStyle normal = terminal_style(7, p), selected = terminal_style(112, p),
                  confirmed = terminal_style(240, p);
    EXPECT_FALSE(normal == selected) << static_cast<int>(p);
    EXPECT_FALSE(selected == confirmed) << static_cast<int>(p);
    EXPECT_FALSE(normal == confirmed) << static_cast<int>(p);
  }
}

TEST(TerminalStyle, SixteenColoursGiveEveryAttributeItsOwnColours) {
  // Nibbles map one to one: 256 attributes, 256 distinct colour pairs.
  bool seen[16][16] = {};
  for (int a = 0; a < 256; ++a) {
    TerminalStyle s = terminal_style(static_cast<std::uint8_t>(a), TerminalPalette::sixteen);
    ASSERT_TRUE(s.foreground >= 0 && s.foreground < 16 && s.background >= 0 && s.background < 16);
    EXPECT_FALSE(seen[s.foreground][s.background]) << a;
    seen[s.foreground][s.background] = true;
    EXPECT_FALSE(s.bold || s.reverse) << a;
  }
}
