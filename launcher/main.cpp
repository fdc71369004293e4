// BELVIN.EXE: the program the shop starts.
#include "launcher/belvin.h"
#include "platform/backend.h"

int main() {
  if (!kasse::platform::platform_start_terminal()) return 1;
  kasse::belvin::run_belvin();
  kasse::platform::platform_end();
  return 0;
}
