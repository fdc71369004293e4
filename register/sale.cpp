#include "register/sale.h"

// Not built yet: returns to the main menu at once.
void run_sale(const char* /*title*/) {}
