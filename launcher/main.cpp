// BELVIN.EXE: the program the shop starts.
#include "launcher/belvin.h"
#include "platform/backend.h"

int main() {
  if (!platform_start_terminal()) return 1;
  run_belvin();
  platform_end();
  return 0;
}
