// Menus and prompts: message boxes on rows 24 and 25, short prompts, titles, the vertical menu
// and the one-line choice.
#include "toolkit/menus.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"

namespace kasse::toolkit {

using namespace platform;

namespace {

// Returns once CR, or ESC where allowed, has been pressed. That key stays in key_char and is the
// only answer, so callers must read it before another key is read.
void message_box(const char* text, const char* answer_line, bool escape_answers) {
  char cut_text[message_text_limit + 1];
  copy_cut(cut_text, text, message_text_limit);
  char line_a[message_text_limit + 3];
  char line_b[message_text_limit + 3];
  compose_texts(line_a, sizeof line_a, " ", cut_text, " ");
  compose_texts(line_b, sizeof line_b, answer_line, "", "");
  int used = static_cast<int>(std::strlen(line_a));
  int b_used = static_cast<int>(std::strlen(line_b));
  // Both lines are padded to the longer one so that the two bars end in the same column: a text of
  // 10 characters takes 12 with its blanks and grows to the 24 of " Bitte CR-Taste drücken ".
  int width = used > b_used ? used : b_used;
  pad_to_length(line_a, width);
  pad_to_length(line_b, width);

  beep();
  // The box has its rows to itself: nothing of a choice line or prompt stands beside it.
  clear_rows(24, 25);
  write_framed(24, 1, line_a, attribute_selected);
  write_framed(25, 1, line_b, attribute_selected);
  // Drops keys typed ahead, which could otherwise answer the box before it has been seen.
  flush_keyboard();
  for (;;) {
    read_key();
    if (key_char == keys::cr.ch || (escape_answers && key_char == keys::esc.ch)) break;
    beep();
  }
  clear_rows(24, 25);
}

void wait_with_text(int row, int column, const char* text) {
  // Row 0 means that the text goes where the cursor already stands.
  if (row != 0) set_cursor(row, column);
  print_text(text);
  flush_keyboard();
  read_key();
}

// A null entry counts as empty, so it adds no width of its own to a choice line.
int entry_length(const char* entry) { return entry ? static_cast<int>(std::strlen(entry)) : 0; }

// The selection of a menu or choice line after the last key (other than CR and ESC): Blank
// wraps to the next entry, a character selects by its initial, the two arrow keys of the
// direction move one entry and stop at the ends, every other key leaves it.
int moved_selection(int current, MenuEntries entries, int back_scan, int forward_scan) {
  const int count = static_cast<int>(entries.size());
  // With three entries, Blank goes from 3 back to 1, while the arrow keys below stay at 3 or at 1.
  if (key_char == keys::blank.ch) return current < count ? current + 1 : 1;
  if (key_char != 0) {
    int found = find_by_initial(key_char, current, entries);
    return found != 0 ? found : current;
  }
  if (key_scan == back_scan) return current > 1 ? current - 1 : 1;
  if (key_scan == forward_scan) return current < count ? current + 1 : count;
  return current;
}

// A key that did not move the selection beeps; otherwise old and new entry are redrawn.
template <typename Draw>
void show_move(int old, int current, const Draw& draw) {
  // This covers an arrow at the end of the list, an unknown initial and a sole entry alike, since
  // each leaves the number as it was.
  if (current == old) {
    beep();
  } else {
    draw(old, attribute_normal);
    draw(current, attribute_selected);
  }
}

}  // namespace

// ---- Message boxes ----

void show_message(const char* text) { message_box(text, " Bitte CR-Taste drücken "_cp, false); }

void ask_retry(const char* text) { message_box(text, " CR=wiederholen, ESC=abbrechen "_cp, true); }

// Calls the operation at least once and again after each CR, so it must be fit to run repeatedly
// after a failure. False means that the user gave up with ESC while the last status was still an
// error.
bool run_with_retry(Status (*operation)()) {
  for (Status status = operation(); !status.ok(); status = operation()) {
    ask_retry(status.text().c_str());
    // Relies on ask_retry leaving its closing key in key_char; no other key may be read in
    // between.
    if (key_char == keys::esc.ch) return false;
  }
  return true;
}

void wait_any_key(int row, int column) {
  wait_with_text(row, column, "Bitte eine Taste drücken "_cp);
}

void wait_any_key_more(int row, int column) {
  wait_with_text(row, column, "Weiter: Bitte eine Taste drücken "_cp);
}

void wait_cr_or_esc(int row, int column) {
  print_at(row, column, "CR/ESC-Taste");
  flush_keyboard();
  // The caller learns from key_char which of the two keys ended the wait.
  for (;;) {
    read_key();
    if (key_char == keys::cr.ch || key_char == keys::esc.ch) return;
    beep();
  }
}

// ---- Titles ----

void draw_title(int row, const char* text) { draw_centred_line(row, 2, 80, text, 205); }

void clear_with_title(const char* text) {
  clear_screen();
  draw_title(1, text);
}

// ---- Menus and choices ----

int vertical_menu(int initial, int first_row, int column, int step, const char* title,
                  MenuEntries entries, MenuEscape escape) {
  const int count = static_cast<int>(entries.size());
  int saved_help = help_index;
  // The help index belongs to this menu just while it runs. Every way out passes the restoring
  // line at the end; a return from inside the loop would leave the caller with the wrong help.
  help_index = escape == MenuEscape::to_last_entry ? help_menu_end : help_menu_back;
  clear_screen();
  draw_title(1, title);
  int current = initial;
  // Entry i stands `step` rows below the one before: first row 5 and step 2 put entry 3 on row 9.
  // Numbers outside the list are ignored, so an initial value outside it starts the menu with
  // nothing highlighted.
  auto draw = [&](int i, int attribute) {
    if (i >= 1 && i <= count)
      write_framed(first_row + (i - 1) * step, column, entry_text(entries, i), attribute);
  };
  for (int i = 1; i <= count; ++i) draw(i, i == current ? attribute_selected : attribute_normal);
  flush_keyboard();
  for (;;) {
    // Parks the cursor below the list, away from the highlighted entry.
    set_cursor(first_row + count * step, column + 1);
    read_key();
    int old = current;
    if (key_char == keys::cr.ch) break;
    if (key_char == keys::esc.ch) {
      if (escape == MenuEscape::leaves) {
        current = no_entry;
        break;
      }
      // ESC just moves the highlight to the last entry; CR is still needed, and a second ESC beeps
      // because nothing moves.
      current = count;
    } else {
      current = moved_selection(current, entries, scan::up, scan::down);
    }
    show_move(old, current, draw);
  }
  draw(current, attribute_confirmed);
  clear_rows(25, 25);
  help_index = saved_help;
  return current;
}

// Works like vertical_menu but on one row and without clearing the screen, with Left and Right as
// arrow keys. CR alone ends it, so the returned number is the entry highlighted at that moment.
int choice_line(int initial, int row, int column, const char* prompt, MenuEntries entries,
                ChoiceFinish finish, int escape_choice) {
  const int count = static_cast<int>(entries.size());
  print_at(row, column, prompt);
  int x0 = column + entry_length(prompt);
  auto entry_column = [&](int i) {
    int x = x0;
    // Each entry takes its length plus two columns. "Eingabe richtig: " at column 1 is 17 long, so
    // "Ja" starts at 18 and "Nein" at 18 + 2 + 2 = 22.
    for (int k = 1; k < i; ++k) x += entry_length(entry_text(entries, k)) + 2;
    return x;
  };
  auto draw = [&](int i, int attribute) {
    if (i >= 1 && i <= count) write_framed(row, entry_column(i), entry_text(entries, i), attribute);
  };
  for (int i = 1; i <= count; ++i) draw(i, i == initial ? attribute_selected : attribute_normal);
  // The column after the last entry, 28 in that example, serves as resting place for the cursor
  // and as right edge when the line is erased.
  int xe = entry_column(count + 1);
  int saved_help = help_index;
  help_index = help_choice;
  flush_keyboard();
  int current = initial;
  for (;;) {
    set_cursor(row, xe);
    read_key();
    int old = current;
    if (key_char == keys::cr.ch) break;
    if (key_char == keys::esc.ch) {
      // ESC moves the highlight to the escape choice and the loop goes on. With no_escape_choice
      // nothing moves, so the key beeps.
      if (escape_choice != no_escape_choice) current = escape_choice;
    } else {
      current = moved_selection(current, entries, scan::left, scan::right);
    }
    show_move(old, current, draw);
  }
  // Choosing the erased entry overrides the general finish. An end that is neither confirm nor
  // erase leaves the line as last drawn, with the choice still highlighted.
  ChoiceEnd end = finish.erased_entry != no_entry && current == finish.erased_entry
                      ? ChoiceEnd::erase
                      : finish.end;
  if (end == ChoiceEnd::confirm)
    draw(current, attribute_confirmed);
  else if (end == ChoiceEnd::erase)
    clear_area(row, column, row, xe);
  help_index = saved_help;
  return current;
}

namespace {

// The order in these lists is part of the answer: ask casts the entry number straight to the
// enumeration, so entries and enumerators must be changed together.
const char* const entries_yes_no[] = {"Ja", "Nein"};
const char* const entries_ok_repeat_cancel[] = {"Ok", "Wiederholen", "Abbrechen"};
const char* const entries_delete[] = {"Löschen"_cp, "Wiederholen", "Nicht löschen"_cp};
const char* const entries_save[] = {"Speichern", "Wiederholen", "Nicht speichern"};

// A choice line of fixed entries whose answers are numbered as its entries; ESC chooses
// `on_escape`.
template <typename Answer>
Answer ask(Answer initial, int row, int column, const char* prompt, MenuEntries entries,
           ChoiceFinish finish, Answer on_escape) {
  return static_cast<Answer>(choice_line(static_cast<int>(initial), row, column, prompt, entries,
                                         finish, static_cast<int>(on_escape)));
}

}  // namespace

YesNo ask_input_correct(int row, int column, YesNo initial, ChoiceFinish finish) {
  return ask(initial, row, column, "Eingabe richtig: ", entries_yes_no, finish, YesNo::no);
}

YesNo ask_yes_no(YesNo initial, int row, int column, const char* prompt, ChoiceFinish finish) {
  return ask(initial, row, column, prompt, entries_yes_no, finish, YesNo::no);
}

InputAnswer ask_ok_repeat_cancel(InputAnswer initial, int row, int column, ChoiceFinish finish) {
  return ask(initial, row, column, "Eingabe: ", entries_ok_repeat_cancel, finish,
             InputAnswer::cancel);
}

DeleteAnswer ask_delete(DeleteAnswer initial, int row, int column, ChoiceFinish finish) {
  // The empty prompt has no width, so the first entry starts at `column` itself.
  return ask(initial, row, column, "", entries_delete, finish, DeleteAnswer::keep);
}

SaveAnswer ask_save(SaveAnswer initial, int row, int column, ChoiceFinish finish) {
  return ask(initial, row, column, "", entries_save, finish, SaveAnswer::discard);
}

}  // namespace kasse::toolkit
