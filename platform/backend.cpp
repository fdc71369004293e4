/*
 * Forwards end and present to the installed backend; after the end neither reaches it again until
 * set_active_backend clears the ended mark.
 */
#include "platform/backend.h"

namespace kasse::platform {

namespace {
Backend* backend = nullptr;
bool ended = false;
}  // namespace

Backend* active_backend() { return backend; }

void set_active_backend(Backend* b) {
  backend = b;
  ended = false;
}

void platform_end() {
  if (backend && !ended) backend->suspend();
  ended = true;
}

bool platform_ended() { return ended; }

void platform_present() {
  if (backend && !ended) backend->present();
}

}  // namespace kasse::platform
