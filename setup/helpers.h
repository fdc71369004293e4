// Small helpers that the setup program's screens share.
#pragma once

#include <functional>

#include "toolkit/menus.h"

namespace kasse::belvinan {

// The line of a multi-line form after the key that ended its field: CR or Down the next one
// (not beyond `last`), Up the one before (not before 1), PgUp line 1, PgDn `last`.
int next_form_line(int line, int last);

// How the question at the end of an editing round was answered.
enum class SaveRound { ended, again };

// The end of an editing round: "Speichern  Wiederholen  Nicht speichern" on `row` (column 1,
// closed as `finish` says). "Speichern" takes the edited values into the record (`apply`) and
// saves it (`save`, tried again as long as the user wishes), and the editing ends;
// "Wiederholen" clears the rows `first` to `last` for the round to begin again; "Nicht
// speichern" (or ESC) ends the editing and saves nothing. With `allowed` given, "Speichern"
// asks it first: false is as "Wiederholen".
[[nodiscard]] SaveRound save_or_repeat(int row, toolkit::ChoiceFinish finish, int first, int last,
                                       const std::function<void()>& apply, Status (*save)(),
                                       const std::function<bool(int row)>& allowed = {});

}  // namespace kasse::belvinan
