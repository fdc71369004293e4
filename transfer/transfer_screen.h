// The screens of "Übertragen" and "Journal prüfen".
#pragma once

namespace kasse::vonrumo {

// "Tages-Dateien: " Alle/Eine/Abbrechen, for "Eine" the day prompt, then the transfer with its
// progress line and the summary.
void transfer_dialog(const char* title);
// The check of the journal through the output channel to the screen or the printer.
void check_dialog(const char* title);

}  // namespace kasse::vonrumo
