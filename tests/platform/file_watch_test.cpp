// The watch of a file kept open: every change of the file or of a name on its path, made by
// another open file as another program makes it, is told of by the next look, once; a look with
// nothing in between tells of nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "platform/file_watch.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

using namespace kasse::platform;
using namespace kasse::testing;

namespace {

// Checks a FileWatch against a real file in a directory made anew for each test. The watch is
// started by DOS path, while the changes go through host calls below root, so both spellings must
// lead to the same file. One test runs a table of changes with a fresh watch for each, another
// makes neighbouring changes that must go unnoticed, and the last starts a watch on a missing
// file.
class FileWatchTest : public ShopDirectory {
 protected:
  void SetUp() override {
    ShopDirectory::SetUp();
    ASSERT_TRUE(dos_make_directory("C:/DATEN"));
    write_host_file(file(), "0123456789");
  }
  std::string file() const { return root + "/DATEN/DATEN.DAT"; }
};

TEST_F(FileWatchTest, EveryChangeOfTheFileOrItsPathIsToldOfOnce) {
  const struct {
    const char* change;
    // A failed ASSERT in here returns from the lambda only; the loop still goes on to look at the
    // watch.
    std::function<void(const std::string& root, const std::string& file)> make;
  } cases[] = {
      {"written in place by another open file",
       [](const std::string&, const std::string& file) {
         int fd = ::open(file.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         // Makes "012x456789": the size stays 10, so a comparison of sizes would miss this change.
         ASSERT_EQ(::pwrite(fd, "x", 1, 3), 1);
         ::close(fd);
       }},
      {"cut", [](const std::string&,
                 const std::string& file) { ASSERT_EQ(::truncate(file.c_str(), 4), 0); }},
      {"written over by a copy",
       [](const std::string&, const std::string& file) { write_host_file(file, "0123456789"); }},
      {"permissions changed",
       [](const std::string&, const std::string& file) {
         ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
       }},
      {"another file renamed onto its name",
       [](const std::string& root, const std::string& file) {
         write_host_file(root + "/DATEN/NEW", "abc");
         // The name now leads to a different file, though nothing was written into the watched
         // one.
         ASSERT_EQ(std::rename((root + "/DATEN/NEW").c_str(), file.c_str()), 0);
       }},
      {"removed",
       [](const std::string&, const std::string& file) { ASSERT_EQ(::unlink(file.c_str()), 0); }},
      {"a file of its name in another case made beside it",
       [](const std::string& root, const std::string&) {
         // DOS names ignore case, so this second name fits the watched path too, while DATEN.DAT
         // itself is untouched.
         write_host_file(root + "/DATEN/daten.dat", "abc");
       }},
      {"its directory renamed",
       [](const std::string& root, const std::string&) {
         ASSERT_EQ(std::rename((root + "/DATEN").c_str(), (root + "/ALT").c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    FileWatch watch;
    ASSERT_TRUE(watch.start("C:/DATEN/DATEN.DAT"));
    // Shows that starting leaves nothing pending, so the change told of below comes from make.
    EXPECT_FALSE(watch.changed());
    c.make(root, file());
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());  // told of once
    watch.stop();
    // The next case starts from the same directory and file.
    std::rename((root + "/ALT").c_str(), (root + "/DATEN").c_str());
    ::unlink((root + "/DATEN/daten.dat").c_str());
    // Must follow the renaming back, because the path of the file goes through DATEN.
    write_host_file(file(), "0123456789");
    ::chmod(file().c_str(), 0644);
  }
}

TEST_F(FileWatchTest, OtherFilesOfTheDirectoryAreNoChange) {
  FileWatch watch;
  ASSERT_TRUE(watch.start("C:/DATEN/DATEN.DAT"));
  write_host_file(root + "/DATEN/DATEN.SCH", "abc");
  ASSERT_EQ(std::rename((root + "/DATEN/DATEN.SCH").c_str(), (root + "/DATEN/ALT.SCH").c_str()), 0);
  // This one lies in the parent directory, which is also on the watched path.
  write_host_file(root + "/BELVIN.SYS", "abc");
  DosFile reader;
  ASSERT_TRUE(reader.open("C:/DATEN/DATEN.DAT", FileMode::read_binary));
  char bytes[4];
  ASSERT_TRUE(reader.read_at(0, bytes, sizeof bytes));
  EXPECT_FALSE(watch.changed());
  EXPECT_FALSE(watch.blind());
}

TEST_F(FileWatchTest, AWatchOfNoFileIsBlindAndAlwaysTellsOfAChange) {
  FileWatch watch;
  EXPECT_FALSE(watch.start("C:/DATEN/FEHLT.DAT"));
  EXPECT_TRUE(watch.blind());
  // Unlike a working watch, a blind one is not quieted by a look.
  EXPECT_TRUE(watch.changed());
  EXPECT_TRUE(watch.changed());
}

}  // namespace
