// BELVINAN.EXE, the setup program.
#include "platform/backend.h"
#include "setup/belvinan.h"

int main() {
  if (!kasse::platform::platform_start_terminal()) return 1;
  kasse::belvinan::run_belvinan();
  return 0;
}
