// BELVINAN.EXE, the setup program.
#include "platform/backend.h"
#include "setup/belvinan.h"

int main() {
  if (!platform_start_terminal()) return 1;
  run_belvinan();
  return 0;
}
