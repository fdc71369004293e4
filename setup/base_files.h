// "Grund-Dateien anlegen": the number of decimal places of quantities, the directories, and then
// the base files with their defaults: DATEN.SCH, DATEN.DAT, DRUCK.SYS, MWST.SYS, BELVIN.SYS.
#pragma once

namespace kasse::belvinan {

// From row 3. Creates nothing when the user leaves the decimal places with ESC or the
// directories without saving. Otherwise makes the data directory when it is missing (one
// level), creates every base file that is missing, leaves every existing one untouched and
// lists the files made ("Angelegt: ..."); a failed creation is offered again with CR, ESC ends.
void create_base_files();

}  // namespace kasse::belvinan
