// BELVINAN.EXE, the setup program.
#include "platform/backend.h"
#include "setup/belvinan.h"

// Exit code 1 means that the terminal could not be started; nothing else ran.
int main(int argc, char** argv) {
  if (!kasse::platform::platform_start_terminal()) return 1;
  kasse::belvinan::run_belvinan(kasse::belvinan::fiscal_entry_asked(argc, argv));
  return 0;
}
