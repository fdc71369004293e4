#include "register/maintenance.h"

// Not built yet: returns to the main menu at once.
void maintain_articles(const char* /*title*/) {}
