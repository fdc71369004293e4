// RUMO.EXE: the cash register on the shop's terminal.
#include "platform/backend.h"
#include "register/rumo.h"

int main() {
  if (!kasse::platform::platform_start_terminal()) return 1;
  kasse::rumo::run_rumo();
  return 0;
}
