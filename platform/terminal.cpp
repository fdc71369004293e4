// Placeholder until the terminal backend lands.
#include <cstdio>

#include "platform/backend.h"

bool platform_start_terminal() {
  std::fputs("terminal backend not built yet\n", stderr);
  return false;
}
