// The entry "5  TSE" of the legal mode: its menu of the signing device's export, the check of a
// receipt and the device's status with a self test.
#pragma once

namespace kasse::vonrumo {

// The menu's entry shown preselected, 1 to 3.
extern int tse_menu_entry;

// "1  TSE-Export": a range (transaction numbers or dates) and a directory, then the TAR written
// there and its path; "2  Beleg prüfen": a receipt's QR text typed over several rows or read from
// a file, its fields and the verdict; "3  Status und Selbsttest". ESC goes back.
void tse_menu(const char* title);

}  // namespace kasse::vonrumo
