/*
 * Drives the vertical menu, the choice lines and the message boxes on a simulated screen and
 * keyboard, and checks results, cells, attributes, beeps and the help index. The toolkit calls
 * block until a key ends them, so a test first queues its keys and checks and makes the call last.
 * A queued check runs in its turn while the call waits for a key, so it sees the screen as the
 * keys queued before it left it. Checks written after the call see the final state. The simulated
 * machine, help_index, key_char and the text buffers are shared state; the tables that count beeps
 * therefore start everything anew for each case.
 */
#include <cstring>
#include <initializer_list>
#include <string>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::testing;
using kasse::Status;

namespace {

using Menus = ToolkitScreen;

// A typed initial is matched against the first character of these texts: '3' selects the third
// entry, and 'e' finds "E  Ende" although it is lower case. The position, counted from 1, is the
// menu's result, so reordering the texts changes the numbers expected below. The texts are plain
// ASCII, so their length in bytes is also their width on the screen.
const char* const main_entries[] = {"1  Barverkauf", "2  Ausgabe", "3  Artikel", "E  Ende"};

// First row 5, column 10 and a step of 2 put the four entries on rows 5, 7, 9 and 11.
// menu_entry_has works out the same rows by its own arithmetic, so the two must change together.
int run_main_menu(int initial, MenuEscape escape) {
  return vertical_menu(initial, 5, 10, 2, "Hauptmenü"_cp, main_entries, escape);
}

// Keys pressed from an initial selection before CR, the result and the beeps on the way.
struct SelectionCase {
  // Only printed when an expectation fails, to tell the cases of a table apart.
  const char* name;
  // Counted from 1; in the vertical menu 0 starts with no entry highlighted.
  int initial;
  // The closing CR is not listed, since the test loops add it. The list only refers to its keys:
  // they live as long as the table that is brace-initialised in place, so a case copied to
  // somewhere that outlives the table would be left dangling.
  std::initializer_list<KeyCode> keys;
  // Position of the confirmed entry, 0 if CR was pressed with nothing selected.
  int result;
  // A key that does not move the selection costs one beep.
  int beeps;
};

// The entry i of the main menu as drawn: " text " from column 10 on its row.
::testing::AssertionResult menu_entry_has(int i, int attribute) {
  // Entry 3, for example, is on row 5 + 2 * 2 = 9.
  int row = 5 + (i - 1) * 2;
  std::string want = std::string(" ") + entry_text(main_entries, i) + " ";
  // The text is compared before the attribute, and a mismatch prints the whole screen: a bare
  // attribute failure would not show that the entry stands elsewhere or is missing.
  if (headless_text(row, 10, static_cast<int>(want.size())) != want)
    return ::testing::AssertionFailure() << "entry " << i << " not drawn\n"
                                         << headless_screen_utf8();
  // The blanks on both sides belong to the highlighted bar: "2  Ausgabe" has 10 characters, so 12
  // cells from column 10 to 21 must carry the attribute.
  return cells_have_attribute(row, 10, static_cast<int>(want.size()), attribute);
}

// Follows one menu from drawing to CR. While it waits, the selected entry has attribute 112 and
// the others 7; on confirmation the selected entry turns to 240.
TEST_F(Menus, VerticalMenuDrawsTitleAndEntriesAndConfirmsWithCr) {
  // A value the menu does not use itself, so that both steps can be seen: the menu sets 1 while it
  // waits and puts 5 back at the end.
  help_index = 5;
  // Text from before the call, which must be gone once the menu is drawn.
  print_at(20, 1, "old screen");
  headless_check([] {
    // The title with its two blanks takes 11 of the 78 columns from 2 to 79. The remaining 67 are
    // odd, so 33 fill characters go to the left and 34 to the right.
    std::string fill33, fill34;
    for (int k = 0; k < 33; ++k) fill33 += "═";
    fill34 = fill33 + "═";
    EXPECT_EQ(headless_text(1, 1, 80), " " + fill33 + " Hauptmenü " + fill34 + " ");
    EXPECT_EQ(headless_text(20, 1, 10), "          ");
    EXPECT_TRUE(menu_entry_has(1, 7));
    EXPECT_TRUE(menu_entry_has(2, 112));
    EXPECT_TRUE(menu_entry_has(3, 7));
    EXPECT_TRUE(menu_entry_has(4, 7));
    EXPECT_EQ(headless_cursor_row(), 13);  // one step below the last entry
    EXPECT_EQ(headless_cursor_column(), 11);
    EXPECT_TRUE(headless_cursor_visible());
    EXPECT_EQ(help_index, 1);
  });
  // F1 is handled during the wait and does not answer the menu. It puts the help line on row 25,
  // where the next check reads it.
  headless_key(keys::f1);
  headless_check(
      [] { EXPECT_NE(headless_text(25, 1, 78).find("ESC=Ende. Auswählen"), std::string::npos); });
  // This one key does two things: it removes the help line, hence the blank row 25 below, and it
  // confirms entry 2.
  headless_key(keys::cr);
  EXPECT_EQ(run_main_menu(2, MenuEscape::to_last_entry), 2);
  EXPECT_TRUE(menu_entry_has(2, 240));
  EXPECT_TRUE(row_blank(25));
  EXPECT_EQ(help_index, 5);
  EXPECT_EQ(headless_beeps(), 0);
  EXPECT_FALSE(headless_cursor_visible());
}

// Runs the key table. Down and Up stop at the ends with a beep, while the blank goes on from the
// last entry to the first.
TEST_F(Menus, VerticalMenuKeys) {
  // For example, "Down stops at the last entry" goes from 3 to 4 and then has two Downs refused,
  // which gives result 4 and 2 beeps. An initial or ESC that leads to the entry already selected
  // moves nothing and beeps too.
  const SelectionCase cases[] = {
      {"Down twice", 1, {keys::down, keys::down}, 3, 0},
      {"Down stops at the last entry", 3, {keys::down, keys::down, keys::down}, 4, 2},
      {"Up stops at entry 1", 2, {keys::up, keys::up}, 1, 1},
      {"Blank wraps", 3, {keys::blank, keys::blank}, 1, 0},
      {"initial letter e", 1, {char_key('e')}, 4, 0},
      {"initial digit", 4, {char_key('1')}, 1, 0},
      {"initial of the current entry", 3, {char_key('3')}, 3, 1},
      {"unknown initial", 2, {char_key('x')}, 2, 1},
      {"other extended keys", 2, {keys::left, keys::page_down, keys::home}, 2, 3},
      {"ESC selects the last entry", 1, {keys::esc}, 4, 0},
      {"ESC on the last entry", 4, {keys::esc}, 4, 1},
      {"no entry selected", 0, {}, 0, 0},
      {"Down from no entry", 0, {keys::down}, 1, 0},
  };
  for (const SelectionCase& c : cases) {
    // The expected beeps are counted per case, so the machine starts anew. start_toolkit has to
    // come second, because it takes over the state of the machine, such as the cursor shape.
    headless_start();
    start_toolkit();
    headless_keys(c.keys);
    headless_key(keys::cr);
    EXPECT_EQ(run_main_menu(c.initial, MenuEscape::to_last_entry), c.result) << c.name;
    EXPECT_EQ(headless_beeps(), c.beeps) << c.name;
    // With result 0 no i matches, so all four entries must then be in 7: nothing is confirmed.
    for (int i = 1; i <= 4; ++i)
      EXPECT_TRUE(menu_entry_has(i, i == c.result ? 240 : 7)) << c.name << " entry " << i;
  }
}

// Checks the redrawing between keys and not just the final picture: the entry that is left must go
// back to 7 when the next one gets 112.
TEST_F(Menus, VerticalMenuRedrawsTheMovedSelection) {
  headless_key(keys::down);
  headless_check([] {
    EXPECT_TRUE(menu_entry_has(1, 7));
    EXPECT_TRUE(menu_entry_has(2, 112));
  });
  // Jumps from entry 2 to entry 4, so the check that follows covers a move across more than one
  // row.
  headless_type("e");
  headless_check([] {
    EXPECT_TRUE(menu_entry_has(2, 7));
    EXPECT_TRUE(menu_entry_has(4, 112));
  });
  headless_key(keys::cr);
  EXPECT_EQ(run_main_menu(1, MenuEscape::to_last_entry), 4);
}

// With MenuEscape::leaves ESC ends the menu at once with 0, instead of moving to the last entry
// and waiting for CR.
TEST_F(Menus, VerticalMenuWhoseEscapeLeaves) {
  // The help index differs as well: 2 belongs to the text that begins with "ESC=zurück", 1 to the
  // one with "ESC=Ende".
  headless_check([] { EXPECT_EQ(help_index, 2); });
  headless_key(keys::down);
  headless_key(keys::esc);
  EXPECT_EQ(run_main_menu(1, MenuEscape::leaves), 0);
  // In the key table a CR with nothing selected also gives 0, so key_char is what tells that ESC
  // was pressed.
  EXPECT_EQ(key_char, 27);
  EXPECT_TRUE(menu_entry_has(2, 112));  // nothing is confirmed
  EXPECT_EQ(help_index, 0);
}

// The first two keys are already waiting when the menu is called and must be dropped. If they were
// read, 'e' and CR would confirm entry 4 and the last CR would be left over; result 1 and an empty
// queue rule out both.
TEST_F(Menus, KeysTypedAheadDoNotAnswerTheMenu) {
  headless_type_ahead(char_key('e'));
  headless_type_ahead(keys::cr);
  headless_key(keys::cr);
  EXPECT_EQ(run_main_menu(1, MenuEscape::to_last_entry), 1);
  EXPECT_EQ(headless_keys_left(), 0u);
}

// ---- Choice lines ----

TEST_F(Menus, ChoiceLineLayoutAndEscape) {
  // Neither the start value nor the 3 that the choice line sets, so that setting and restoring can
  // both be seen.
  help_index = 4;
  // The prompt with its blank takes columns 1 to 17, " Ja " 18 to 21 and " Nein " 22 to 27. The
  // cursor waits behind the last entry in column 28.
  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 28), "Eingabe richtig:  Ja  Nein  ");
    EXPECT_TRUE(cells_have_attribute(24, 1, 17, 7));
    EXPECT_TRUE(cells_have_attribute(24, 18, 4, 112));
    EXPECT_TRUE(cells_have_attribute(24, 22, 6, 7));
    EXPECT_EQ(headless_cursor_row(), 24);
    EXPECT_EQ(headless_cursor_column(), 28);
    EXPECT_EQ(help_index, 3);
  });
  headless_key(keys::esc);  // moves to "Nein", does not confirm
  headless_check([] {
    EXPECT_TRUE(cells_have_attribute(24, 18, 4, 7));
    EXPECT_TRUE(cells_have_attribute(24, 22, 6, 112));
  });
  headless_key(keys::esc);  // already there: beep
  headless_key(keys::cr);
  // finish_confirm leaves the line standing with the answer in 240, so the cells can still be
  // checked after the call.
  EXPECT_EQ(ask_input_correct(24, 1, YesNo::yes, finish_confirm), YesNo::no);
  EXPECT_EQ(headless_beeps(), 1);
  EXPECT_TRUE(cells_have_attribute(24, 22, 6, 240));
  EXPECT_TRUE(cells_have_attribute(24, 18, 4, 7));
  EXPECT_EQ(help_index, 4);
}

// Runs the key table on ask_delete, whose entries are "Löschen", "Wiederholen" and "Nicht
// löschen"; that is why 'w' gives 2 and 'n' gives 3.
TEST_F(Menus, ChoiceLineKeys) {
  // Left and Right take the part that Up and Down have in the vertical menu, and here Up and Down
  // are refused. Right stops at entry 3 with a beep, while the blank wraps from 3 to 1 without
  // one.
  const SelectionCase cases[] = {
      {"Right stops at the last entry", 2, {keys::right}, 3, 0},
      {"Right on the last entry", 3, {keys::right}, 3, 1},
      {"Blank on the last entry", 3, {keys::blank}, 1, 0},
      {"Left on entry 1", 1, {keys::left}, 1, 1},
      {"Left", 3, {keys::left, keys::left}, 1, 0},
      {"Up and Down change nothing", 2, {keys::up, keys::down}, 2, 2},
      {"initial", 1, {char_key('n')}, 3, 0},
      {"initial w", 1, {char_key('w')}, 2, 0},
      {"ESC", 1, {keys::esc}, 3, 0},
  };
  for (const SelectionCase& c : cases) {
    headless_start();
    start_toolkit();
    headless_keys(c.keys);
    headless_key(keys::cr);
    // The casts rely on the answers being numbered from 1 in the order in which they are drawn.
    EXPECT_EQ(ask_delete(static_cast<DeleteAnswer>(c.initial), 24, 1, finish_keep),
              static_cast<DeleteAnswer>(c.result))
        << c.name;
    EXPECT_EQ(headless_beeps(), c.beeps) << c.name;
  }
}

// A character that the code page lacks moves no menu or choice line and answers no message box:
// a beep each time.
TEST_F(Menus, AForeignCharacterIsRefusedInMenusChoicesAndMessageBoxes) {
  // CR follows the refused key so that the call returns; the unchanged result then shows that the
  // selection stayed where it was.
  headless_keys({keys::foreign_character, keys::cr});
  EXPECT_EQ(run_main_menu(2, MenuEscape::to_last_entry), 2);
  headless_keys({keys::foreign_character, keys::cr});
  EXPECT_EQ(ask_yes_no(YesNo::no, 24, 1, "Löschen "_cp, finish_erase), YesNo::no);
  headless_keys({keys::foreign_character, keys::cr});
  show_message("Datei fehlt");
  // The machine is not restarted between the calls, so the count covers all three: one beep for
  // each refused character and one more.
  EXPECT_EQ(headless_beeps(), 4);  // and the box's own
  EXPECT_EQ(headless_keys_left(), 0u);
}

// no_escape_choice leaves ESC without an entry to go to, so it is refused with a beep and the
// selection stays on 2. The prompt fills columns 5 to 13, " Bar " 14 to 18 and " Scheck " 19 to
// 26; finish_keep leaves the chosen entry in 112.
TEST_F(Menus, ChoiceLineWithoutAnEscapeEntryBeepsOnEscape) {
  const char* const entries[] = {"Bar", "Scheck"};
  headless_keys({keys::esc, keys::cr});
  EXPECT_EQ(choice_line(2, 10, 5, "Zahlung: ", entries, finish_keep, no_escape_choice), 2);
  EXPECT_EQ(headless_beeps(), 1);
  EXPECT_EQ(headless_text(10, 5, 22), "Zahlung:  Bar  Scheck ");
  EXPECT_TRUE(cells_have_attribute(10, 19, 8, 112));
}

// Checks what is left on row 24 after CR, depending on the finish code and on the entry chosen.
TEST_F(Menus, ChoiceLineFinishCodes) {
  // ask_save draws " Speichern " (1-11), " Wiederholen " (12-24), " Nicht speichern " (25-41);
  // the column after the last entry is 42.
  const int first_column[] = {0, 1, 12, 25};
  // Slot 0 is a filler, because entries count from 1. Each width includes the two blanks around
  // the text: "Speichern" has 9 characters and takes 11 cells.
  const int width[] = {0, 11, 13, 17};
  constexpr auto confirm = ChoiceEnd::confirm, keep = ChoiceEnd::keep;
  struct Case {
    // An end combined with the number of one entry that erases the line. {confirm, 2} clears the
    // line if entry 2 is chosen, but leaves entry 1 standing in 240.
    ChoiceFinish finish;
    // Counted from 1 and reached with choose - 1 presses of Right, as the line starts on the first
    // entry.
    int choose;
    int after;  // 0: chosen entry in 240, 1: line erased, 2: chosen entry in 112
  } cases[] = {{finish_confirm, 1, 0}, {finish_confirm, 3, 0}, {finish_erase, 2, 1},
               {finish_keep, 3, 2},    {{confirm, 2}, 2, 1},   {{confirm, 2}, 1, 0},
               {{confirm, 3}, 1, 0},   {{confirm, 3}, 3, 1},   {{keep, 2}, 2, 1},
               {{keep, 2}, 1, 2},      {{keep, 1}, 1, 1},      {{keep, 3}, 2, 2}};
  for (const Case& c : cases) {
    headless_start();
    start_toolkit();
    // Stands directly behind column 42, the last one that belongs to the choice line, and so shows
    // whether erasing goes too far.
    print_at(24, 43, "rest");
    for (int k = 1; k < c.choose; ++k) headless_key(keys::right);
    headless_key(keys::cr);
    EXPECT_EQ(ask_save(SaveAnswer::save, 24, 1, c.finish), static_cast<SaveAnswer>(c.choose));
    std::string name = "finish " + std::to_string(static_cast<int>(c.finish.end)) + " erasing " +
                       std::to_string(c.finish.erased_entry) + " entry " + std::to_string(c.choose);
    EXPECT_EQ(headless_text(24, 43, 4), "rest") << name;
    if (c.after == 1) {
      // Erasing includes column 42 behind the last entry, and it resets the attributes along with
      // the characters.
      EXPECT_EQ(headless_text(24, 1, 42), std::string(42, ' ')) << name;
      EXPECT_TRUE(cells_have_attribute(24, 1, 42, 7)) << name;
    } else {
      EXPECT_EQ(headless_text(24, 1, 42), " Speichern  Wiederholen  Nicht speichern  ") << name;
      EXPECT_TRUE(cells_have_attribute(24, first_column[c.choose], width[c.choose],
                                       c.after == 0 ? 240 : 112))
          << name;
      // Whichever way the line ends, the entries that were passed on the way must be back in 7.
      for (int i = 1; i <= 3; ++i) {
        if (i == c.choose) continue;
        EXPECT_TRUE(cells_have_attribute(24, first_column[i], width[i], 7)) << name;
      }
    }
  }
}

// Goes through the ready-made questions on one screen without a restart. Each call uses
// finish_erase, so the next line is drawn on a blank row; the checks read past its end to prove
// that.
TEST_F(Menus, FixedChoiceLines) {
  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 44), "Diese Position löschen ?  Ja  Nein          ");
    EXPECT_TRUE(cells_have_attribute(24, 30, 6, 112));
  });
  // The line starts on "Nein", so the initial has to move the selection to "Ja" before CR confirms
  // it.
  headless_type("j");
  headless_key(keys::cr);
  EXPECT_EQ(ask_yes_no(YesNo::no, 24, 1, text_delete_position, finish_erase), YesNo::yes);
  EXPECT_TRUE(row_blank(24));

  // ESC never confirms here: it moves to the last entry, which in these questions is the declining
  // one, and CR is still needed.
  headless_key(keys::esc);
  headless_key(keys::cr);
  EXPECT_EQ(ask_input_correct(24, 1, YesNo::yes, finish_erase), YesNo::no);

  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 40), "Eingabe:  Ok  Wiederholen  Abbrechen    ");
    EXPECT_TRUE(cells_have_attribute(24, 10, 4, 112));
  });
  headless_key(keys::esc);
  headless_key(keys::cr);
  EXPECT_EQ(ask_ok_repeat_cancel(InputAnswer::ok, 24, 1, finish_erase), InputAnswer::cancel);
  EXPECT_TRUE(row_blank(24));

  // This question has no prompt, so " Löschen " starts in column 1 and the preselected "
  // Wiederholen " covers columns 10 to 22.
  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 40), " Löschen  Wiederholen  Nicht löschen    ");
    EXPECT_TRUE(cells_have_attribute(24, 10, 13, 112));
  });
  headless_key(keys::esc);
  headless_key(keys::cr);
  EXPECT_EQ(ask_delete(DeleteAnswer::repeat, 24, 1, finish_erase), DeleteAnswer::keep);

  headless_type("s");
  headless_key(keys::cr);
  EXPECT_EQ(ask_save(SaveAnswer::discard, 24, 1, finish_erase), SaveAnswer::save);
}

// ---- Message boxes ----

TEST_F(Menus, ShowMessageWithTheEmptyText) {
  headless_key(keys::esc);  // refused
  // Even an empty text gets a full box. Its width comes from the answer line: 22 characters and
  // two blanks on each side make 26, so column 27 must be untouched on both rows.
  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 27), std::string(27, ' '));
    EXPECT_TRUE(cells_have_attribute(24, 1, 26, 112));
    EXPECT_EQ(headless_attribute(24, 27), 7);
    EXPECT_EQ(headless_text(25, 1, 27), "  Bitte CR-Taste drücken   ");
    EXPECT_TRUE(cells_have_attribute(25, 1, 26, 112));
    EXPECT_EQ(headless_attribute(25, 27), 7);
  });
  headless_key(keys::cr);
  show_message("");
  // One beep when the box appears and one for the refused ESC.
  EXPECT_EQ(headless_beeps(), 2);
  EXPECT_TRUE(row_blank(24));
  EXPECT_TRUE(row_blank(25));
  EXPECT_EQ(headless_cursor_row(), 1);
  EXPECT_EQ(headless_cursor_column(), 1);
}

// The wider of the two lines sets the width: 40 characters of text and 4 blanks make 44, while the
// answer line alone would need 33.
TEST_F(Menus, AskRetryWidensTheAnswerLineToTheText) {
  const std::string text = "Fehler beim Lesen von C:/DATEN/DATEN.DAT";  // 40 characters
  ASSERT_EQ(text.size(), 40u);
  // ask_retry ends on CR as well as on ESC and returns nothing here; the caller learns the answer
  // from key_char.
  for (KeyCode answer : {keys::cr, keys::esc}) {
    headless_type("x");
    // Capturing text by reference works because the check runs inside the ask_retry call below,
    // while text still exists.
    headless_check([&] {
      EXPECT_EQ(headless_text(24, 1, 45), "  " + text + "   ");
      EXPECT_EQ(headless_text(25, 1, 45), "  CR=wiederholen, ESC=abbrechen              ");
      EXPECT_TRUE(cells_have_attribute(24, 1, 44, 112));
      EXPECT_TRUE(cells_have_attribute(25, 1, 44, 112));
      EXPECT_EQ(headless_attribute(24, 45), 7);
      EXPECT_EQ(headless_attribute(25, 45), 7);
    });
    headless_key(answer);
    ask_retry(text.c_str());
    EXPECT_EQ(key_char, answer.ch);
    EXPECT_TRUE(row_blank(24));
    EXPECT_TRUE(row_blank(25));
  }
  // Two per box: its own beep and one for the refused 'x'.
  EXPECT_EQ(headless_beeps(), 4);
}

// An operation for run_with_retry that fails (error 12 with its message) until it has been
// called `operation_failures` times.
int operation_calls = 0;
// Shared with counted_operation, which takes no arguments. A test must set both counters before
// each run.
int operation_failures = 0;
// The call is counted before the comparison, so with operation_failures = 2 the first and second
// calls fail and the third succeeds.
Status counted_operation() {
  ++operation_calls;
  if (operation_calls > operation_failures) return Status();
  return Status::failure(12, "Fehler beim Lesen von C:/DATEN/BELVIN.SYS", "C:/DATEN/BELVIN.SYS");
}

// Each failed call must bring up one box; CR calls the operation again, ESC ends the attempts with
// false.
TEST_F(Menus, RunWithRetryRepeatsTheOperationOnCrAndGivesUpOnEsc) {
  struct Case {
    const char* name;
    int failures;
    // One answer for each box that is expected, none if the first call succeeds.
    std::initializer_list<KeyCode> answers;
    bool succeeded;
    // "given up" allows for 5 failures but ends after 2 calls, so it is ESC that stops the loop
    // and not a success.
    int calls;
  } cases[] = {
      {"at once", 0, {}, true, 1},
      {"after two retries", 2, {keys::cr, keys::cr}, true, 3},
      {"given up", 5, {keys::cr, keys::esc}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_toolkit();
    operation_calls = 0;
    operation_failures = c.failures;
    // The check goes in front of each answer, so the box has to be complete again after every
    // retry.
    for (KeyCode answer : c.answers) {
      headless_check([] {
        EXPECT_EQ(headless_text(24, 1, 44), "  Fehler beim Lesen von C:/DATEN/BELVIN.SYS ");
        EXPECT_EQ(headless_text(25, 1, 32), "  CR=wiederholen, ESC=abbrechen ");
      });
      headless_key(answer);
    }
    EXPECT_EQ(run_with_retry(counted_operation), c.succeeded);
    EXPECT_EQ(operation_calls, c.calls);
    // A key left over would mean that fewer boxes appeared than the case lists.
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_TRUE(row_blank(24));
  }
}

TEST_F(Menus, MessageBoxHelpLineAndTypedAheadKeys) {
  help_index = 5;
  headless_type_ahead(keys::cr);  // typed before the message appeared: discarded
  // The help line takes row 25 and covers the answer line of the box, while the message on row 24
  // stays readable.
  headless_key(keys::f1);
  headless_check([] {
    EXPECT_NE(headless_text(25, 1, 78).find(" ESC = Abbrechen/Zurück "), std::string::npos);
    EXPECT_EQ(headless_text(24, 3, 5), "Datei");
  });
  // Any key after F1 removes the help line, but 'a' is no answer, so the box goes on waiting until
  // CR.
  headless_type("a");
  headless_check([] {
    EXPECT_TRUE(row_blank(25));  // the box is not drawn again
    EXPECT_EQ(headless_text(24, 3, 5), "Datei");
  });
  headless_key(keys::cr);
  show_message("Datei fehlt");
  EXPECT_EQ(headless_keys_left(), 0u);
}

// The box has rows 24 and 25 to itself: what stood there (a choice line, a prompt) is gone
// beside it while it waits, not left over to the right of its text.
TEST_F(Menus, AMessageBoxClearsItsRowsBesideIt) {
  // Converted to the code page first, so that one byte is one column; in UTF-8 each "ö" would
  // count twice and the padding below would come out too short.
  const std::string choice_line = "Tages-Datei löschen  Löschen  Wiederholen  Nicht löschen"_cp;
  for (bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "ask_retry" : "show_message");
    for (int row : {24, 25}) {
      // Fills both rows up to column 80, so that a cell the box fails to clear is sure to show.
      set_cursor(row, 1);
      print_text((choice_line + std::string(80 - choice_line.size(), 'x')).c_str());
    }
    headless_check([retry] {
      // 29 characters of the retry line or 22 of the CR line, with two blanks on each side.
      const int width = retry ? 33 : 26;  // the framed answer line is the wider one
      EXPECT_EQ(headless_text(24, 1, 15), "  Datei fehlt  ");
      for (int row : {24, 25}) {
        EXPECT_EQ(headless_text(row, width + 1, 80 - width), std::string(80 - width, ' '))
            << headless_screen_utf8();
        EXPECT_TRUE(cells_have_attribute(row, width + 1, 80 - width, 7));
      }
    });
    headless_key(keys::cr);
    if (retry)
      ask_retry("Datei fehlt");
    else
      show_message("Datei fehlt");
    EXPECT_TRUE(row_blank(24));
    EXPECT_TRUE(row_blank(25));
  }
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(Menus, AMessageTooLongForTheBoxIsCut) {
  std::string text(90, 'x');
  // The 76th character is the last that fits, as the box spends 4 of the 80 columns on blanks. The
  // mark must still be visible, and the 14 characters after it must be gone.
  text[75] = 'y';
  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 80), "  " + std::string(75, 'x') + "y  ");
    EXPECT_TRUE(cells_have_attribute(24, 1, 80, 112));
    EXPECT_TRUE(cells_have_attribute(25, 1, 80, 112));
    EXPECT_EQ(headless_text(23, 1, 1), " ");
  });
  headless_key(keys::cr);
  show_message(text.c_str());
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(Menus, WaitingPrompts) {
  headless_check([] {
    EXPECT_EQ(headless_text(24, 1, 26), "Bitte eine Taste drücken  ");
    EXPECT_EQ(headless_cursor_column(), 26);
    EXPECT_TRUE(headless_cursor_visible());
  });
  // An extended key, which has no character, also ends the wait; only key_scan identifies it.
  headless_key(keys::down);
  wait_any_key(24, 1);
  EXPECT_EQ(key_scan, 80);

  set_cursor(10, 4);
  headless_type(" ");
  // Row 0 and column 0 stand for the current cursor position, here row 10 and column 4.
  wait_any_key_more(0, 0);
  EXPECT_EQ(headless_text(10, 4, 33), "Weiter: Bitte eine Taste drücken ");

  headless_type("a");
  headless_key(keys::f1);
  headless_key(keys::esc);
  wait_cr_or_esc(20, 5);
  EXPECT_EQ(key_char, 27);
  EXPECT_EQ(headless_text(20, 5, 12), "CR/ESC-Taste");
  // Only 'a' is refused: F1 brings the help line, and the two earlier prompts accept their first
  // key.
  EXPECT_EQ(headless_beeps(), 1);
}

TEST_F(Menus, Composition) {
  EXPECT_EQ(std::string(format_file_error(14, "C:/PARAM.SYS")), "C:/PARAM.SYS ist nicht vorhanden");
  EXPECT_EQ(std::string(format_file_error(13, "C:/DATEN/T_010190.DAT")),
            "C:/DATEN/T_010190.DAT ist schon vorhanden");
  EXPECT_EQ(std::string(format_file_error(11, "C:/DATEN/BELVIN.SYS")),
            "Fehler beim Schreiben auf C:/DATEN/BELVIN.SYS");
  EXPECT_EQ(cp437_to_utf8(format_file_error(16, "C:/DATEN/DATEN.DAT")),
            "Satzlänge stimmt nicht bei C:/DATEN/DATEN.DAT");
  EXPECT_EQ(std::string(format_file_error(19, "A:/X")), "Fehler bei Zugriff auf A:/X");
  // The failure of a file operation: the code, this message and the path.
  Status failure = file_error(12, "x");
  EXPECT_EQ(failure.code(), 12);
  EXPECT_EQ(failure.text(), format_file_error(12, "x"));
  EXPECT_EQ(failure.path(), "x");
  // A name too long for the message box is shortened in its middle: the end of the name and
  // the table text stay whole, and the message fits into the box (76 characters).
  std::string long_name = std::string(50, 'a') + std::string(50, 'n');
  // The message part takes 22 of the 76 characters, which leaves 54 for the name. Without the
  // three dots 51 remain, 25 from the front and 26 from the end.
  EXPECT_EQ(std::string(format_file_error(12, long_name.c_str())),
            "Fehler beim Lesen von " + std::string(25, 'a') + "..." + std::string(26, 'n'));
  // The same shortening with real paths. For error 11 the text takes 26 characters and leaves 50
  // for the path: 23 from the front, the dots and 24 from the end. In the last row the path has
  // exactly the 56 characters that are free, so it stays whole.
  struct {
    int number;
    const char* path;
    const char* message;
  } long_paths[] = {
      // A data directory of its full length (51 characters) and a file name.
      {14, "C:/SEHR/LANGER/PFAD/ZU/DEN/DATEN/DES/LADENS/DATEN1/MWST.SYS",
       "C:/SEHR/LANGER/PFAD/ZU/DEN.../DES/LADENS/DATEN1/MWST.SYS ist nicht vorhanden"},
      {11, "C:/SEHR/LANGER/PFAD/ZU/DEN/DATEN/DES/LADENS/DATEN1/T_010190.DAT",
       "Fehler beim Schreiben auf C:/SEHR/LANGER/PFAD/ZU/...DENS/DATEN1/T_010190.DAT"},
      // The file name stays whole also when it takes more than half of the room.
      {16, "C:/KASSE/LADEN/ZWEIG/EIN_SEHR_LANGER_NAME_EINER_DATEI.DAT",
       "Satzlänge stimmt nicht bei C:/KASSE/.../EIN_SEHR_LANGER_NAME_EINER_DATEI.DAT"},
      // Up to the limit nothing is left out.
      {14, "C:/DATEN/DATEN/DATEN/DATEN/DATEN/DATEN/DATENABC/MWST.SYS",
       "C:/DATEN/DATEN/DATEN/DATEN/DATEN/DATEN/DATENABC/MWST.SYS ist nicht vorhanden"},
  };
  for (const auto& c : long_paths) {
    // Copied at once, and kept in the code page because the limit counts screen columns; message
    // is UTF-8, where "ä" takes two bytes.
    std::string composed = format_file_error(c.number, utf8_to_cp437(c.path).c_str());
    std::string message = cp437_to_utf8(composed);
    EXPECT_EQ(message, c.message);
    EXPECT_LE(composed.size(), 76u) << message;
  }

  EXPECT_EQ(std::string(join_texts("a", "bc", "d")), "abcd");
  // Relies on the line above having left "abcd" in message_buffer. The buffer is source and target
  // at once, so the parts must be put together before it is overwritten.
  EXPECT_EQ(std::string(join_texts(message_buffer, "+", message_buffer)), "abcd+abcd");
  EXPECT_EQ(std::string(join_with_dots("Drucke", "ESC=Abbruch")), "Drucke ... ESC=Abbruch");
  // Compares pointers: the result is the shared scratch_buffer itself, so a caller must copy a
  // text it wants to keep, as the std::string above does.
  EXPECT_EQ(join_with_dots("", ""), scratch_buffer);
}

TEST_F(Menus, InstalledErrorTexts) {
  EXPECT_EQ(std::string(error_texts[0]), "");
  EXPECT_EQ(std::string(error_texts[1]), "Bitte Zahl < 21 400 000 eingeben");
  EXPECT_EQ(std::string(error_texts[error_blank]), "Leerzeichen nicht erlaubt");
  EXPECT_EQ(std::string(error_texts[error_no_entry]), "Kein Eintrag");
  EXPECT_EQ(std::string(error_texts[error_command]),
            "COMMAND.COM ist nicht vorhanden oder fehlerhaft");
  // Numbers without a message hold an empty string and not a null pointer, from which no
  // std::string could be built.
  for (int k : {4, 5, 6, 7, 8, 9, 17, 20}) EXPECT_EQ(std::string(error_texts[k]), "") << k;
  EXPECT_EQ(cp437_to_utf8(text_result_range), "Ergebnis wird zu groß/klein");
}

TEST_F(Menus, ClearWithTitle) {
  // Stands away from the title row, so it disappears only if the whole screen is cleared and not
  // just row 1.
  print_at(5, 5, "alt");
  clear_with_title("Programmwahl");
  EXPECT_TRUE(row_blank(5));
  EXPECT_NE(headless_text(1, 1, 80).find(" Programmwahl "), std::string::npos);
}

}  // namespace
