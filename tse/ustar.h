// A USTAR archive (POSIX tar) in memory: each member a header block of 512 bytes and its
// content padded to whole blocks, then two zero blocks. The export of the device's log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kasse::tse {

struct TarMember {
  std::string name;  // up to 100 bytes
  std::string content;
};

inline constexpr std::size_t tar_block = 512;

// The archive; `modified` the members' time (seconds since 1970 UTC).
std::string ustar_archive(const std::vector<TarMember>& members, std::int64_t modified);

}  // namespace kasse::tse
