// BELVINAN, the setup program: creates the base files once and edits the basic values, then
// hands control back to the launcher.
#pragma once

namespace kasse::belvinan {

// The start state of the program: the toolkit (help lines, error texts, shared field, cursor
// hidden) and the configuration records with the default sale sequence.
void start_belvinan();

// Whether the program's arguments ask for the entry of the legal mode's master data: /F (or -F).
bool fiscal_entry_asked(int argument_count, const char* const* arguments);

// The whole program: start, PARAM.SYS (with its retry), the menu "Grundwerte eingeben/ändern"
// and leaving by exec of BELVIN.EXE. Returns only when that hand-over did not happen; the
// screen has then been given back (platform_end). The entry "9  Fiskaldaten ändern" stands
// before "E  Ende" when `fiscal_entry` asks for it, when FISKAL.SYS switches the legal mode on,
// or when FISKAL.SYS cannot be read; otherwise the menu has the shop's eight entries and Ende.
void run_belvinan(bool fiscal_entry = false);

}  // namespace kasse::belvinan
