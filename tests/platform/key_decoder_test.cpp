/*
 * Feeds byte sequences of several terminals to decode_key, and terminfo names to decode_key_name,
 * and compares the keys that come out. The tests reach decode_key largely through feed, which
 * plays the reading backend: it adds the input to a buffer piece by piece, takes keys from the
 * front, and may let the escape wait pass at the end. A few tests call decode_key directly to see
 * the status and the number of bytes consumed. Keys are compared as text from key_text, so a
 * failed test prints their numbers.
 */
#include "platform/key_decoder.h"

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "tests/support/test_support.h"

using namespace kasse::platform;
using namespace kasse::testing;

namespace {

struct Decoded {
  std::vector<KeyCode> keys;
  std::size_t left = 0;  // bytes still waiting for more at the end
};

// Feeds `input` in pieces (the sizes in `pieces`, the rest at once) as a backend reading the
// terminal would: decode while complete, keep unfinished bytes for the next read; at the end
// the escape wait passes (timed_out) when `timeout_at_end`.
Decoded feed(const std::string& input, std::vector<std::size_t> pieces = {},
             bool timeout_at_end = true) {
  Decoded out;
  std::string buffer;
  std::size_t position = 0;
  // Works on the buffer shared by all pieces: what decode_key cannot finish stays at the front,
  // and the next piece is appended behind it.
  auto drain = [&](bool timed_out) {
    while (!buffer.empty()) {
      // Fetched anew in each round, because the erase below moves the contents and an older
      // pointer would no longer be valid.
      const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.data());
      KeyDecodeResult r = decode_key(data, buffer.size(), timed_out);
      if (r.status == KeyDecodeStatus::need_more) {
        // Once the wait has passed no further bytes will come, so need_more would leave the buffer
        // stuck. The break also keeps the loop from asking again with the same bytes.
        EXPECT_FALSE(timed_out) << "asks for more after the wait: " << escaped(buffer);
        break;
      }
      // Each result other than need_more has to use up at least one byte, since the loop goes
      // forward only by shortening the buffer, and it may not claim more bytes than were given.
      EXPECT_GE(r.consumed, 1u);
      EXPECT_LE(r.consumed, buffer.size());
      // A result that is not a key still has its bytes erased, so a swallowed sequence leaves
      // nothing in the list.
      if (r.status == KeyDecodeStatus::key) out.keys.push_back(r.key);
      buffer.erase(0, r.consumed);
    }
  };
  // The whole length as a last piece takes whatever the listed sizes leave over. With no sizes
  // given, the input arrives in one read.
  pieces.push_back(input.size());
  for (std::size_t n : pieces) {
    // Checked before the substr, which throws when the position lies beyond the end. Sizes may add
    // up to more than the input, because substr cuts the last piece short.
    if (position >= input.size()) break;
    buffer += input.substr(position, n);
    position += n;
    drain(false);
  }
  if (timeout_at_end) drain(true);
  out.left = buffer.size();
  return out;
}

// Both members are printed as numbers: KeyCode{'a', 30} becomes "{97,30} ". Missing or extra keys
// change the text as well, so one comparison covers count, order and values.
std::string key_text(const std::vector<KeyCode>& keys) {
  std::string s;
  for (KeyCode k : keys) s += "{" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "} ";
  return s;
}

struct Case {
  const char* bytes;
  KeyCode key;
};

// Each sequence comes in one read and is followed by the timeout. If the decoder took a complete
// sequence for an unfinished one, Escape and the typed characters would come out and the
// comparison would fail. The bytes are a C string, so a case cannot contain NUL.
void expect_single_keys(const char* terminal, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Decoded d = feed(c.bytes);
    EXPECT_EQ(key_text(d.keys), key_text({c.key})) << terminal << ": " << escaped(c.bytes);
  }
}

// Counts from 1: f(1) is scan::f1 itself and f(10) is scan::f1 + 9, which relies on consecutive
// codes. The codes 133 and 134 in the xterm table do not go through f.
KeyCode f(int n) { return KeyCode{0, static_cast<std::uint8_t>(scan::f1 + n - 1)}; }

}  // namespace

TEST(KeyDecoder, XtermSequences) {
  // The number before the final letter, or after the semicolon, is 1 plus the modifiers: Shift 1,
  // Alt 2, Ctrl 4. So 5 is Ctrl and 6 is Ctrl+Shift, both giving ctrl_end on End, while 2 and 3
  // leave plain End. The other keys here drop the modifier. Arrows, Home and End must be known in
  // both the ESC O and the ESC [ form, as a terminal sends one or the other depending on its
  // cursor key mode.
  expect_single_keys("xterm", {
                                  {"\x1bOP", f(1)},
                                  {"\x1bOQ", f(2)},
                                  {"\x1bOR", f(3)},
                                  {"\x1bOS", f(4)},
                                  {"\x1b[15~", f(5)},
                                  {"\x1b[17~", f(6)},
                                  {"\x1b[18~", f(7)},
                                  {"\x1b[19~", f(8)},
                                  {"\x1b[20~", f(9)},
                                  {"\x1b[21~", f(10)},
                                  {"\x1bOA", keys::up},
                                  {"\x1bOB", keys::down},
                                  {"\x1bOC", keys::right},
                                  {"\x1bOD", keys::left},
                                  {"\x1b[A", keys::up},
                                  {"\x1b[B", keys::down},
                                  {"\x1b[C", keys::right},
                                  {"\x1b[D", keys::left},
                                  {"\x1bOH", keys::home},
                                  {"\x1bOF", keys::end},
                                  {"\x1b[H", keys::home},
                                  {"\x1b[F", keys::end},
                                  {"\x1b[5~", keys::page_up},
                                  {"\x1b[6~", keys::page_down},
                                  {"\x1b[2~", keys::insert},
                                  {"\x1b[3~", keys::del},
                                  {"\x1b[1;5F", keys::ctrl_end},  // Ctrl+End
                                  {"\x1b[1;6F", keys::ctrl_end},  // Ctrl+Shift+End
                                  {"\x1b[1;2F", keys::end},       // Shift+End is End
                                  {"\x1b[1;3F", keys::end},       // Alt+End is End
                                  {"\x1b[1;5H", keys::home},      // Ctrl+Home is Home
                                  {"\x1b[1;5A", keys::up},
                                  {"\x1b[1;2P", f(1)},  // Shift+F1 as xterm sends it
                                  {"\x1b[15;5~", f(5)},
                                  {"\x1bOM", keys::cr},  // keypad Enter in application mode
                                  {"\x1bOp", char_key('0')},
                                  {"\x1bOy", char_key('9')},
                                  {"\x1bOn", char_key('.')},
                                  {"\x1bOk", char_key('+')},
                                  {"\x1bOj", char_key('*')},
                                  {"\x1bO5F", keys::ctrl_end},  // old xterm: the modifier in SS3
                                  {"\x1b[Z", KeyCode{0, scan::tab}},
                                  {"\x1b[23~", KeyCode{0, 133}},
                                  {"\x1b[24~", KeyCode{0, 134}},
                              });
}

TEST(KeyDecoder, TmuxAndScreenSequences) {
  // Home and End are numbers before a tilde here, not letters. In "\x1b[4;5~" the 4 selects End
  // and the 5 is the Ctrl modifier, so both spellings of Ctrl+End must give the same key.
  expect_single_keys("tmux", {
                                 {"\x1b[1~", keys::home},
                                 {"\x1b[4~", keys::end},
                                 {"\x1b[1;5F", keys::ctrl_end},
                                 {"\x1b[4;5~", keys::ctrl_end},
                                 {"\x1b[1;5H", keys::home},
                                 {"\x1bOP", f(1)},
                                 {"\x1b[11~", f(1)},
                                 {"\x1b[12~", f(2)},
                                 {"\x1b[13~", f(3)},
                                 {"\x1b[14~", f(4)},
                             });
}

TEST(KeyDecoder, LinuxConsoleAndRxvtSequences) {
  // In the function keys the second bracket is not the end of the sequence, although it lies in
  // the range of final bytes. Stopping there would turn the letter after it into a typed
  // character.
  expect_single_keys("linux", {
                                  {"\x1b[[A", f(1)},
                                  {"\x1b[[B", f(2)},
                                  {"\x1b[[C", f(3)},
                                  {"\x1b[[D", f(4)},
                                  {"\x1b[[E", f(5)},
                                  {"\x1b[1~", keys::home},
                                  {"\x1b[2~", keys::insert},
                                  {"\x1b[3~", keys::del},
                                  {"\x1b[4~", keys::end},
                                  {"\x1b[5~", keys::page_up},
                                  {"\x1b[6~", keys::page_down},
                                  {"\x1b[A", keys::up},
                                  {"\x1b[D", keys::left},
                              });
  // The modifier is in the final character: ~ for none, $ for Shift, ^ for Ctrl, @ for Ctrl and
  // Shift. Both 4 and 8 mean End, so "\x1b[4^" is Ctrl+End like "\x1b[8^".
  expect_single_keys("rxvt", {
                                 {"\x1b[7~", keys::home},
                                 {"\x1b[8~", keys::end},
                                 {"\x1b[8^", keys::ctrl_end},
                                 {"\x1b[8@", keys::ctrl_end},
                                 {"\x1b[8$", keys::end},
                                 {"\x1b[7^", keys::home},
                                 {"\x1b[4^", keys::ctrl_end},
                             });
}

TEST(KeyDecoder, ControlCharacters) {
  // Tab has character 9, while "\x1b[Z" in the xterm table has the same scan code with character
  // 0, and only that tells them apart. Ctrl+A is character 1, which is 'A' (65) minus 64.
  expect_single_keys("control", {
                                    {"\x7f", keys::backspace},
                                    {"\x08", keys::backspace},  // DEL and ^H
                                    {"\r", keys::cr},
                                    {"\n", keys::cr},
                                    {"\t", KeyCode{9, scan::tab}},
                                    {" ", keys::blank},
                                    {"a", KeyCode{'a', 30}},
                                    {"Z", KeyCode{'Z', 44}},
                                    {"7", KeyCode{'7', 8}},
                                    {"\x01", KeyCode{1, 30}},  // Ctrl+A carries the key of A
                                });
  // Built with an explicit length, as the literal "\0" would convert to an empty string and
  // decode_key would never be called.
  EXPECT_TRUE(feed(std::string(1, '\0')).keys.empty());  // NUL is no key
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  // Unknown finals, private markers, mouse reports and runaway sequences give no key and take
  // no following byte with them.
  for (const char* bytes : {"\x1b[99~", "\x1b[1;5X", "\x1b[?1;2c", "\x1b[<0;1;1M", "\x1bOz",
                            "\x1b[[Z", "\x1b[E", "\x1b[1 q"}) {
    // The x behind the sequence shows where decoding stopped: ending too early would add typed
    // characters before it, ending too late would swallow it.
    Decoded d = feed(std::string(bytes) + "x");
    EXPECT_EQ(key_text(d.keys), key_text({char_key('x')})) << escaped(bytes);
  }
  // Where the decoder gives up on 40 digits is left open. Some of them may come out as keys, but
  // none may be Escape, and the x must still arrive as the last key.
  std::string runaway = "\x1b[" + std::string(40, '1') + "~x";
  Decoded d = feed(runaway);
  // An empty list has to stop the test here, because back() on it is undefined.
  ASSERT_FALSE(d.keys.empty());
  EXPECT_EQ(key_text({d.keys.back()}), key_text({char_key('x')}));
  for (KeyCode k : d.keys) EXPECT_NE(k, keys::esc);
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
  struct Split {
    std::string bytes;
    std::vector<std::size_t> pieces;
    std::vector<KeyCode> keys;
  };
  // The cuts fall at awkward places. In the fifth case the reads are "\x1b[21", then "~\x1b[",
  // then "A": the second one ends F10 and already begins the arrow, whose bytes must be kept until
  // the third.
  const Split splits[] = {
      {"\x1b[1;5F", {1, 1, 1, 1, 1, 1}, {keys::ctrl_end}},
      {"\x1b[1;5F", {3, 3}, {keys::ctrl_end}},
      {"\x1bOP", {1, 2}, {f(1)}},
      {"\x1b[[A", {2, 1, 1}, {f(1)}},
      {"\x1b[21~\x1b[A", {4, 3, 2}, {f(10), keys::up}},
      {"a\x1b[3~b", {2, 2, 2}, {char_key('a'), keys::del, char_key('b')}},
  };
  for (const Split& s : splits) {
    // No timeout between the pieces: every piece comes within the escape wait.
    Decoded d = feed(s.bytes, s.pieces, false);
    EXPECT_EQ(key_text(d.keys), key_text(s.keys)) << escaped(s.bytes);
    // Without a timeout at the end, nothing left over means that the decoder recognised the last
    // sequence as complete by itself.
    EXPECT_EQ(d.left, 0u) << escaped(s.bytes);
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
  const auto* esc = reinterpret_cast<const std::uint8_t*>("\x1b");
  KeyDecodeResult waiting = decode_key(esc, 1, false);
  EXPECT_EQ(waiting.status, KeyDecodeStatus::need_more);
  // Asking for more takes nothing, so the caller keeps the bytes and passes them again together
  // with the new ones.
  EXPECT_EQ(waiting.consumed, 0u);
  KeyDecodeResult after = decode_key(esc, 1, true);
  EXPECT_EQ(after.status, KeyDecodeStatus::key);
  EXPECT_EQ(after.key, keys::esc);
  EXPECT_EQ(after.consumed, 1u);
  // Unfinished sequences wait too; after the wait their ESC is Escape, the rest typed bytes.
  EXPECT_EQ(decode_key(reinterpret_cast<const std::uint8_t*>("\x1b["), 2, false).status,
            KeyDecodeStatus::need_more);
  EXPECT_EQ(decode_key(reinterpret_cast<const std::uint8_t*>("\x1bO"), 2, false).status,
            KeyDecodeStatus::need_more);
  EXPECT_EQ(decode_key(reinterpret_cast<const std::uint8_t*>("\x1b[1;"), 4, false).status,
            KeyDecodeStatus::need_more);
  // When the wait has passed, ESC is taken alone as one byte, and the O left in the buffer is
  // decoded as an ordinary character.
  EXPECT_EQ(key_text(feed("\x1bO").keys), key_text({keys::esc, char_key('O')}));
  EXPECT_EQ(key_text(feed("\x1b\x1b").keys), key_text({keys::esc, keys::esc}));
}

TEST(KeyDecoder, EscapeBeforeAnOrdinaryCharacterIsTwoKeys) {
  // Typed quickly (or sent in one piece by tmux): Escape, then the character.
  EXPECT_EQ(key_text(feed("\x1bx").keys), key_text({keys::esc, char_key('x')}));
  EXPECT_EQ(key_text(feed("\x1b\r").keys), key_text({keys::esc, keys::cr}));
  // Escape takes its single byte only, so the two bytes of ä stay together and become one key with
  // code 132 and scan code 0.
  EXPECT_EQ(key_text(feed("\x1b\xc3\xa4").keys), key_text({keys::esc, KeyCode{132, 0}}));
  // Escape before a sequence.
  EXPECT_EQ(key_text(feed("\x1b\x1b[A").keys), key_text({keys::esc, keys::up}));
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCp437Codes) {
  struct Char {
    const char* utf8;
    std::uint8_t code;
  };
  // For ä the bytes C3 A4 carry 3 and 36, and 3 * 64 + 36 = 228 is U+00E4, which CP437 has at 132.
  // The scan code is 0 for these characters.
  for (Char c : {Char{"ä", 132}, Char{"ö", 148}, Char{"ü", 129}, Char{"Ä", 142}, Char{"Ö", 153},
                 Char{"Ü", 154}, Char{"ß", 225}, Char{"é", 130}, Char{"£", 156}, Char{"µ", 230},
                 Char{"═", 205}, Char{"░", 176}, Char{"·", 250}, Char{"\u00a0", 255}}) {
    Decoded d = feed(c.utf8);
    EXPECT_EQ(key_text(d.keys), key_text({KeyCode{c.code, 0}})) << c.utf8;
  }
  // Byte by byte, as a slow line may deliver them.
  Decoded d = feed("\xc3\xa4\xc3\x9f\xe2\x95\x90", {1, 1, 1, 1, 1, 1, 1}, false);
  // The seven bytes are two characters of two bytes and one of three. No byte may be given out as
  // a key before its character is complete.
  EXPECT_EQ(key_text(d.keys), key_text({KeyCode{132, 0}, KeyCode{225, 0}, KeyCode{205, 0}}));
  EXPECT_EQ(d.left, 0u);
  // The first byte alone waits for the second.
  EXPECT_EQ(decode_key(reinterpret_cast<const std::uint8_t*>("\xc3"), 1, false).status,
            KeyDecodeStatus::need_more);
}

// A character that CP437 lacks was typed all the same: it is one key, which nothing takes (the
// fields beep at it), and what follows is decoded on its own.
TEST(KeyDecoder, CharactersWithoutACp437CodeAreTheForeignCharacter) {
  for (const char* utf8 : {"€", "\u266a" /* glyph of 13 */, "\U0001F600" /* emoji */, "\u0100"}) {
    Decoded d = feed(std::string(utf8) + "a");
    EXPECT_EQ(key_text(d.keys), key_text({keys::foreign_character, char_key('a')})) << utf8;
    d = feed(utf8, {1, 1, 1}, false);  // byte by byte within the escape wait
    EXPECT_EQ(key_text(d.keys), key_text({keys::foreign_character})) << utf8;
    EXPECT_EQ(d.left, 0u);
  }
  // Unfinished at the end of the wait it is no character: nothing was typed.
  EXPECT_TRUE(feed("\xe2\x82").keys.empty());
}

TEST(KeyDecoder, InvalidUtf8GivesNoKeyAndKeepsWhatFollows) {
  struct Bad {
    std::string bytes;
    const char* why;
  };
  // Each entry breaks a rule of UTF-8 although some look well formed. C0 80 would spell U+0000 in
  // two bytes, E0 80 AF the slash in three, ED A0 80 is U+D800, and F5 80 80 80 would be 0x140000,
  // above the limit of 0x10FFFF.
  const Bad bad[] = {
      {"\x80", "stray continuation byte"},
      {"\xc0\x80", "overlong NUL"},
      {"\xc1\xbf", "overlong"},
      {"\xe0\x80\xaf", "overlong three-byte form"},
      {"\xed\xa0\x80", "surrogate"},
      {"\xf5\x80\x80\x80", "beyond U+10FFFF"},
      {"\xff", "no UTF-8 byte"},
  };
  for (const Bad& b : bad) {
    Decoded d = feed(b.bytes + "a");
    // Only the a may come out. Unlike a valid character that CP437 lacks, invalid bytes do not
    // give foreign_character, and their continuation bytes give no keys of their own.
    EXPECT_EQ(key_text(d.keys), key_text({char_key('a')})) << b.why;
  }
  // A lead byte followed by a non-continuation: the lead is dropped, the next byte decoded.
  EXPECT_EQ(key_text(feed("\xc3"
                          "a")
                         .keys),
            key_text({char_key('a')}));
  // ESC stands where the third byte of the character should be. The two bytes before it are
  // dropped, and ESC is not lost with them but begins the arrow sequence.
  EXPECT_EQ(key_text(feed("\xe2\x95"
                          "\x1b[A")
                         .keys),
            key_text({keys::up}));
  // An unfinished character at the timeout is dropped.
  Decoded d = feed("\xe2\x95");
  EXPECT_TRUE(d.keys.empty());
  EXPECT_EQ(d.left, 0u);
}

TEST(KeyDecoder, NeverAsksForMoreAfterTheTimeout) {
  // Every prefix of every sequence decodes to an end once the escape wait has passed.
  for (const char* bytes : {"\x1b[1;5F", "\x1b[[A", "\x1bO5F", "\x1b[21~", "\xf0\x9f\x98\x80",
                            "\xe2\x95\x90", "\x1b[<0;1;1M"}) {
    std::string s = bytes;
    // Cuts the sequence after each of its bytes, the full length included: "\x1b[1;5F" gives six
    // inputs, from the lone ESC on.
    for (std::size_t n = 1; n <= s.size(); ++n) {
      Decoded d = feed(s.substr(0, n));
      EXPECT_EQ(d.left, 0u) << escaped(s.substr(0, n));
    }
  }
}

TEST(KeyDecoder, ExtendedTerminfoNames) {
  struct Name {
    const char* name;
    bool known;
    KeyCode key;
  };
  // A digit at the end is the same modifier number as in the xterm sequences, so 5, 6 and 7, which
  // contain Ctrl, give ctrl_end and 3 gives plain End. No digit is accepted too, but 9 and a
  // second digit are refused. In the ka, kb and kc names the letter is the keypad row from the top
  // and the digit the column, so ka2 is 8 and kb3 is 6.
  for (Name n : {Name{"kEND5", true, keys::ctrl_end},
                 Name{"kEND6", true, keys::ctrl_end},
                 Name{"kEND7", true, keys::ctrl_end},
                 Name{"kEND3", true, keys::end},
                 Name{"kEND", true, keys::end},
                 Name{"kHOM5", true, keys::home},
                 Name{"kUP5", true, keys::up},
                 Name{"kDN3", true, keys::down},
                 Name{"kLFT5", true, keys::left},
                 Name{"kRIT5", true, keys::right},
                 Name{"kPRV5", true, keys::page_up},
                 Name{"kNXT5", true, keys::page_down},
                 Name{"kDC5", true, keys::del},
                 Name{"kIC5", true, keys::insert},
                 Name{"kEND9", false, {}},
                 Name{"kEND55", false, {}},
                 Name{"kxIN", false, {}},
                 Name{"kUP", true, keys::up},
                 Name{"KEY_F(1)", false, {}},
                 Name{"kpZRO", true, char_key('0')},
                 Name{"kpDOT", true, char_key('.')},
                 Name{"kpADD", true, char_key('+')},
                 Name{"kpCMA", true, char_key(',')},
                 Name{"ka2", true, char_key('8')},
                 Name{"kc2", true, char_key('2')},
                 Name{"kb1", true, char_key('4')},
                 Name{"kb3", true, char_key('6')}}) {
    // Starts with a value that no entry expects, so a name reported as known without the key being
    // set fails the comparison. For unknown names the key is not looked at.
    KeyCode key{99, 99};
    EXPECT_EQ(decode_key_name(n.name, &key), n.known) << n.name;
    if (n.known) {
      EXPECT_EQ(key_text({key}), key_text({n.key})) << n.name;
    }
  }
  KeyCode key;
  // A null name must be refused before any character of it is read.
  EXPECT_FALSE(decode_key_name(nullptr, &key));
}
