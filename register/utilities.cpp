#include "register/utilities.h"

// Not built yet: returns to the main menu at once.
void run_utilities(const char* /*title*/) {}
