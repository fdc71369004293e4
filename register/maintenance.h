// RUMO's main-menu function: article maintenance.
#pragma once

// Called by the main menu with its entry text without the key character ("Artikel eingeben, ändern, löschen"); returns when
// the user leaves it.
void maintain_articles(const char* title);
