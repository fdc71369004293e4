#include "register/reports.h"

// Not built yet: returns to the main menu at once.
void output_values(const char* /*title*/) {}
