// RUMO's configuration start-up: the four configuration files, each with a retry, and the
// article file paths.
#pragma once

namespace kasse::rumo {

// 0 when PARAM.SYS, BELVIN.SYS, MWST.SYS and DRUCK.SYS are loaded (in this order), 27 when the
// user gave up a failed file with ESC.
int load_startup_configuration();

}  // namespace kasse::rumo
