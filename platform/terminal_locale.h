// Internal to platform/.
// The locale of the terminal programs: ncursesw writes UTF-8 only when the character type of the
// locale is UTF-8.
#pragma once

namespace kasse::platform {

// Takes the character type from the host (or C.UTF-8 when the host's is not UTF-8). Everything
// else stays as in the C locale, so numbers and dates are formatted the same on every host.
// False when no UTF-8 character type can be had.
[[nodiscard]] bool terminal_choose_locale();

}  // namespace kasse::platform
