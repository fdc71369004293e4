// "Grund-Dateien anlegen": the number of decimal places of quantities, the directories, and then
// the base files with their defaults: DATEN.SCH, DATEN.DAT, DRUCK.SYS, MWST.SYS, BELVIN.SYS.
#pragma once

// From row 3. Creates nothing when the user leaves the decimal places with ESC or the
// directories without saving; an existing file stops the creation with its message.
void create_base_files();
