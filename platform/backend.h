// The narrow interface between the PC stand-in (grid, keyboard, console) and the device that shows
// and feeds it: the terminal for the shop, the headless console for tests.
#pragma once

#include "platform/keyboard.h"

namespace kasse::platform {

class Backend {
 public:
  virtual ~Backend() = default;
  // Draws the changed cells and the cursor, then waits for a key.
  virtual KeyCode wait_key() = 0;
  // Is a key pending (without waiting)?
  virtual bool key_pending() = 0;
  virtual void bell() = 0;
  // Draws the changed cells and the cursor now, without waiting (a progress line while work
  // runs). The headless console keeps its grid readable at any time and needs nothing.
  virtual void present() {}
  // Gives the device back in its normal state (program end, exec); the backend may be resumed.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Text written to standard output once the screen has been given back (the reminder at the end).
  virtual void write_after_end(const char* bytes, unsigned long count) = 0;
};

// The backend in use; set by platform_start_terminal or the headless start.
Backend* active_backend();
void set_active_backend(Backend* backend);

// Starts the terminal backend on the controlling terminal (the programs' main routines).
// Returns false with a plain message on stderr when no usable terminal is there.
[[nodiscard]] bool platform_start_terminal();
// Gives the screen back for good (program end): the backend is suspended, and console output
// from then on goes to the host's standard output. Safe to call more than once.
void platform_end();
bool platform_ended();
// The screen as it stands reaches the device now (the backend's present).
void platform_present();

}  // namespace kasse::platform
