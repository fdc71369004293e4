#include "tse/ustar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kasse::tse {

namespace {

// An octal number of `width` - 1 digits and a NUL, as the header's numeric fields hold them.
void put_octal(char* field, std::size_t width, std::uint64_t value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*llo", static_cast<int>(width - 1),
                static_cast<unsigned long long>(value));
  std::memcpy(field, digits, width - 1);
  field[width - 1] = '\0';
}

std::string header(const TarMember& member, std::int64_t modified) {
  char block[tar_block] = {};
  std::memcpy(block, member.name.data(), std::min<std::size_t>(member.name.size(), 100));
  put_octal(block + 100, 8, 0644);  // mode
  put_octal(block + 108, 8, 0);     // uid
  put_octal(block + 116, 8, 0);     // gid
  put_octal(block + 124, 12, member.content.size());
  put_octal(block + 136, 12, static_cast<std::uint64_t>(modified < 0 ? 0 : modified));
  block[156] = '0';  // a regular file
  std::memcpy(block + 257, "ustar", 6);
  std::memcpy(block + 263, "00", 2);
  // The checksum: the sum of the header's bytes with its own field as spaces, six octal digits,
  // a NUL and a space.
  std::memset(block + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06o", sum);
  std::memcpy(block + 148, digits, 6);
  block[154] = '\0';
  block[155] = ' ';
  return std::string(block, tar_block);
}

}  // namespace

std::string ustar_archive(const std::vector<TarMember>& members, std::int64_t modified) {
  std::string archive;
  for (const TarMember& member : members) {
    archive += header(member, modified);
    archive += member.content;
    archive.append((tar_block - member.content.size() % tar_block) % tar_block, '\0');
  }
  archive.append(2 * tar_block, '\0');
  return archive;
}

}  // namespace kasse::tse
