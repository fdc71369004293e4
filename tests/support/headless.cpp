/*
 * Stands in for the console: one shared object feeds scripted keys to the program and collects
 * beeps and late output, while the screen functions read the video grid directly. headless_start
 * comes first, since it empties the script and makes the object the active backend. A test then
 * queues keys and checks and runs the program, whose waits use up the script from the front.
 */
#include "tests/support/headless.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "tests/support/intercepts.h"

namespace kasse::testing {

using namespace platform;

namespace {

// Either a key to deliver or, when check is set, a callback whose key is ignored.
struct ScriptItem {
  KeyCode key;
  bool ahead = false;
  std::function<void()> check;
};

class Headless final : public Backend {
 public:
  std::deque<ScriptItem> script;
  std::function<KeyCode()> on_end;
  int beeps = 0;
  bool cursor_at_last_wait = false;
  std::string after_end;

  KeyCode wait_key() override {
    cursor_at_last_wait = video_cursor_visible();
    for (;;) {
      if (script.empty()) {
        // The script stays empty, so the handler answers every further wait too, until something
        // is queued again.
        if (on_end) return on_end();
        std::fprintf(stderr,
                     "headless console: the program waits for a key, but the key script is "
                     "empty. Screen:\n%s\n",
                     headless_screen_utf8().c_str());
        std::abort();
      }
      // The item leaves the queue before its check runs, so the check sees only what follows it
      // and may queue more.
      ScriptItem item = std::move(script.front());
      script.pop_front();
      if (item.check) {
        item.check();
        continue;
      }
      return item.key;
    }
  }
  // Only the front item counts: a typed-ahead key behind a plain key or a check is not pending
  // until that one is gone.
  bool key_pending() override { return !script.empty() && script.front().ahead; }
  void bell() override { ++beeps; }
  void suspend() override {}
  void resume() override {}
  void write_after_end(const char* bytes, unsigned long count) override {
    after_end.append(bytes, count);
  }
};

Headless headless;

}  // namespace

void headless_start() {
  process_ignore_write_signals();  // as every program start does
  headless.script.clear();
  headless.on_end = nullptr;
  headless.beeps = 0;
  headless.cursor_at_last_wait = false;
  headless.after_end.clear();
  video_reset();
  keyboard_reset();
  clock_intercepts_start();  // the host clock is never set
  set_active_backend(&headless);
}

void headless_key(KeyCode key) { headless.script.push_back({key, false, nullptr}); }

void headless_keys(std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) headless_key(k);
}

void headless_type(const char* cp437_text) {
  // Without the cast, CP437 bytes from 0x80 up would turn negative where char is signed.
  for (const char* p = cp437_text; *p; ++p) headless_key(char_key(static_cast<std::uint8_t>(*p)));
}

void headless_type_ahead(KeyCode key) { headless.script.push_back({key, true, nullptr}); }

void headless_check(std::function<void()> check) {
  headless.script.push_back({KeyCode{}, false, std::move(check)});
}

// Queued checks count here as well as keys.
std::size_t headless_keys_left() { return headless.script.size(); }

void headless_on_script_end(std::function<KeyCode()> handler) {
  headless.on_end = std::move(handler);
}

int headless_beeps() { return headless.beeps; }

std::string headless_row(int row) {
  // Rows are 1-based for tests but 0-based in the video grid, hence row - 1.
  std::string out;
  for (int c = 0; c < video_columns; ++c) out += static_cast<char>(video_cell(row - 1, c).ch);
  return out;
}

std::string headless_row_utf8(int row) {
  std::string out;
  for (int c = 0; c < video_columns; ++c)
    append_utf8(out, cp437_unicode[video_cell(row - 1, c).ch]);
  return out;
}

std::string headless_text(int row, int column, int length) {
  std::string out;
  // Stops at the right edge, so the text can cover fewer than `length` cells.
  for (int c = column - 1; c < column - 1 + length && c < video_columns; ++c)
    append_utf8(out, cp437_unicode[video_cell(row - 1, c).ch]);
  return out;
}

std::uint8_t headless_attribute(int row, int column) {
  return video_cell(row - 1, column - 1).attribute;
}

int headless_cursor_row() {
  int r, c;
  video_get_cursor(&r, &c);
  return r + 1;
}

int headless_cursor_column() {
  int r, c;
  video_get_cursor(&r, &c);
  return c + 1;
}

bool headless_cursor_visible() { return video_cursor_visible(); }
bool headless_cursor_visible_at_last_wait() { return headless.cursor_at_last_wait; }

std::string headless_screen_utf8() {
  std::string out;
  for (int r = 1; r <= video_rows; ++r) {
    out += headless_row_utf8(r);
    out += '\n';
  }
  return out;
}

std::string headless_after_end() { return headless.after_end; }

}  // namespace kasse::testing
