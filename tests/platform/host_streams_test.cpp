// The host's standard error caught while a host library may write to it, so that nothing of it
// reaches the terminal of the screen.
#include "platform/host_streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace kasse::platform;

namespace {

struct FileIdentity {
  dev_t device;
  ino_t inode;
};

// The device and inode pair identifies the open file itself, so equal pairs before and after the
// capture show that descriptor 2 leads to the same file again.
FileIdentity standard_error_identity() {
  struct stat status {};
  EXPECT_EQ(::fstat(STDERR_FILENO, &status), 0);
  return {status.st_dev, status.st_ino};
}

TEST(HostErrors, WhatIsWrittenMeanwhileIsCaughtAndStandardErrorComesBack) {
  FileIdentity before = standard_error_identity();
  std::string caught = capture_host_errors([] {
    std::fprintf(stderr, "WARNING: buffered ");
    const char direct[] = "and direct\n";
    // The size without the terminating NUL is 11, so no NUL byte ends up in the caught text. The
    // text from the stream must come before the one written straight to the descriptor.
    ASSERT_EQ(::write(STDERR_FILENO, direct, sizeof direct - 1),
              static_cast<ssize_t>(sizeof direct - 1));
  });
  EXPECT_EQ(caught, "WARNING: buffered and direct\n");
  FileIdentity after = standard_error_identity();
  EXPECT_EQ(after.device, before.device);
  EXPECT_EQ(after.inode, before.inode);
}

TEST(HostErrors, NothingWrittenGivesNothingAndALongTextIsKeptToItsFirstPart) {
  bool ran = false;
  EXPECT_EQ(capture_host_errors([&] { ran = true; }), "");
  EXPECT_TRUE(ran);
  std::string caught = capture_host_errors([] {
    // 1000 times 10 characters make 10000 bytes, of which the first 4096 are returned.
    for (int k = 0; k < 1000; ++k) std::fprintf(stderr, "0123456789");
  });
  EXPECT_EQ(caught.size(), 4096u);
  EXPECT_EQ(caught.substr(0, 20), "01234567890123456789");
}

}  // namespace
