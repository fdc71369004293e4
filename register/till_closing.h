// "Kassenabschluss" of RUMO's main menu (the legal mode on): VONRUMO's transfer first, the
// figures since the last closing, the Zählprotokoll (the cash counted per denomination against
// the book cash), the closing recorded under its Z number and printed as the Z report, and the
// transfer again, so that the journal holds the closing.
#pragma once

namespace kasse::rumo {

void till_closing(const char* title);

}  // namespace kasse::rumo
