// BELVINAN, the setup program: creates the base files once and edits the basic values, then
// hands control back to the launcher.
#pragma once

namespace kasse::belvinan {

// The start state of the program: the toolkit (help lines, error texts, shared field, cursor
// hidden) and the configuration records with the default sale sequence.
void start_belvinan();

// The whole program: start, PARAM.SYS (with its retry), the menu "Grundwerte eingeben/ändern"
// and leaving by exec of BELVIN.EXE. Returns only when that hand-over did not happen; the
// screen has then been given back (platform_end).
void run_belvinan();

}  // namespace kasse::belvinan
