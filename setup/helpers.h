// Small helpers that the setup program's screens share.
#pragma once

namespace kasse::belvinan {

// The line of a multi-line form after the key that ended its field: CR or Down the next one
// (not beyond `last`), Up the one before (not before 1), PgUp line 1, PgDn `last`.
int next_form_line(int line, int last);

}  // namespace kasse::belvinan
