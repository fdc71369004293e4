#include "platform/dos_commands.h"

namespace {
DosCommandInterceptor interceptor = nullptr;
}

void dos_command_intercept(DosCommandInterceptor i) { interceptor = i; }

// The interpreter itself is not on this host yet: every command answers that it cannot run.
int run_dos_command(const char* command_line) {
  return interceptor ? interceptor(command_line) : -1;
}
