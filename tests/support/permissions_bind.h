// Run as root, the tests would pass every permission check by the capabilities that override
// them. While this guard lives the calling thread works without those capabilities (the
// effective set loses them, the permitted set keeps them), so that a directory made read only
// is read only for it as for any shop's user; the guard puts them back when it goes. Without
// the capabilities (not root) it changes nothing.
#pragma once

namespace kasse::testing {

class PermissionsBind {
 public:
  PermissionsBind();
  ~PermissionsBind();
  PermissionsBind(const PermissionsBind&) = delete;
  PermissionsBind& operator=(const PermissionsBind&) = delete;
  // Whether the capabilities could be dropped (or were not there).
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool changed_ = false;
  unsigned effective_[2] = {};
};

}  // namespace kasse::testing
