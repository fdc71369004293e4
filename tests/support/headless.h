// The headless console for tests: keys come from a script, and the grid, the cursor, its shape,
// the beeps, the printer bytes and the exec requests can be read at any point.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/video.h"

namespace kasse::testing {

// Fresh state: blank grid (attribute 7), cursor (0,0) with the start-up shape, empty key script,
// no beeps, no exec requests; the tests' clock is in place (tests/support/intercepts.h), so that
// no test sets the host clock. Makes the headless console the active backend.
void headless_start();

// Key script. Keys are delivered one at a time when the program waits for a key; they are not
// "pending" before that, so flushing typed-ahead keys does not eat them. Keys queued with
// headless_type_ahead are pending at once (typed ahead of the question).
void headless_key(platform::KeyCode key);
void headless_keys(std::initializer_list<platform::KeyCode> keys);
void headless_type(const char* cp437_text);  // one character key per byte
void headless_type_ahead(platform::KeyCode key);
// Runs `check` when the program reaches this point of the script (it waits for the next key).
void headless_check(std::function<void()> check);
std::size_t headless_keys_left();
// What happens when the program waits and the script is empty: by default the test process
// ends with a message (a test that forgot a key must not hang).
void headless_on_script_end(std::function<platform::KeyCode()> handler);

// Observations.
int headless_beeps();
std::string headless_row(int row);                           // 1-based row, 80 CP437 bytes
std::string headless_row_utf8(int row);                      // the same, readable
std::string headless_text(int row, int column, int length);  // 1-based, UTF-8
std::uint8_t headless_attribute(int row, int column);        // 1-based
int headless_cursor_row();                                   // 1-based
int headless_cursor_column();                                // 1-based
bool headless_cursor_visible();
bool headless_cursor_visible_at_last_wait();  // was it visible while the program waited?
std::string headless_screen_utf8();           // all 25 rows, for failure messages
std::string headless_after_end();             // bytes written to standard output after the end

}  // namespace kasse::testing
