/*
 * Clears three capability bits in the effective set by raw capget and capset calls, and writes the
 * saved words back at destruction. Only a successful drop sets changed_; without it the destructor
 * touches nothing.
 */
#include "tests/support/permissions_bind.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kasse::testing {

namespace {

bool get(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool set(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

// The three numbers are below 32, so they lie in data[0].
constexpr unsigned overriding = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                (1u << CAP_FOWNER);

}  // namespace

PermissionsBind::PermissionsBind() {
  __user_cap_data_struct data[2] = {};
  if (!get(data)) return;
  effective_[0] = data[0].effective;
  effective_[1] = data[1].effective;
  if ((data[0].effective & overriding) == 0) {
    ok_ = true;
    return;
  }
  data[0].effective &= ~overriding;
  ok_ = changed_ = set(data);
}

PermissionsBind::~PermissionsBind() {
  if (!changed_) return;
  __user_cap_data_struct data[2] = {};
  // Read again because capset replaces the permitted and inheritable sets too.
  if (!get(data)) return;
  data[0].effective = effective_[0];
  data[1].effective = effective_[1];
  (void)set(data);
}

}  // namespace kasse::testing
