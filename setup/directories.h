// The drives and directories of PARAM.SYS: where the programs are and where the data files are.
#pragma once

namespace kasse::belvinan {

// Rows row to row + 6. True when the user saved and PARAM.SYS holds the new directories (a
// PARAM.SYS that names them already is not written again); false after ESC, "Nicht speichern",
// or ESC after a failed load or save.
bool edit_directories(int row, int column);

}  // namespace kasse::belvinan
