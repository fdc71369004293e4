// Random bytes from the host, for identities that must differ between installations.
#pragma once

#include <cstddef>

namespace kasse::platform {

// Fills `count` bytes from the host's random source; false when it cannot be read.
[[nodiscard]] bool host_random_bytes(unsigned char* bytes, std::size_t count);

}  // namespace kasse::platform
