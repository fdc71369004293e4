#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest-spi.h>

#include "platform/error_table.h"
#include "platform/file_seam.h"
#include "tests/support/file_faults.h"
#include "tests/support/permissions_bind.h"
#include "tests/support/test_support.h"

using namespace kasse::platform;
using namespace kasse::testing;
using kasse::Status;

namespace {

class Files : public ShopDirectory {};

TEST_F(Files, DrivesMapToTheInstallationDirectoryAndTheDriveVariables) {
  ASSERT_EQ(::mkdir("DATEN", 0777), 0);
  write_host_file("DATEN/PARAM.SYS", "x");
  ::setenv("DOSDRIVE_A", (root + "/DATEN").c_str(), 1);
  ::unsetenv("DOSDRIVE_B");
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:", "."},
      {"C:/DATEN/", "DATEN/"},
      {"c:\\daten\\param.sys", "DATEN/PARAM.SYS"},  // DOS names ignore case
      {"\\DATEN\\PARAM.SYS", "DATEN/PARAM.SYS"},
      {"PARAM.SYS", "PARAM.SYS"},
      {"A:/PARAM.SYS", root + "/DATEN/PARAM.SYS"},
      {"B:/PARAM.SYS", ""},  // unmapped drive
      {"Q:/X", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(host_path(c.dos), c.host) << c.dos;
  EXPECT_TRUE(dos_file_exists("a:param.sys"));
  EXPECT_FALSE(dos_file_exists("B:/PARAM.SYS"));
  EXPECT_TRUE(dos_directory_exists("C:/DATEN/"));
  ::unsetenv("DOSDRIVE_A");
}

// A path stays inside its drive: a ".." above the drive's root, and a link that leads out of the
// drive's directory, give no file (not found), for opening, creating, removing and listing; a
// link that stays inside works.
TEST_F(Files, PathsStayInsideTheirDrive) {
  ASSERT_EQ(::mkdir("DATEN", 0777), 0);
  write_host_file("PARAM.SYS", "x");
  for (const char* directory : {"A", "A/DATEN", "outside"}) ASSERT_EQ(::mkdir(directory, 0777), 0);
  write_host_file("outside/SECRET.DAT", "s");
  write_host_file("A/DATEN/X.DAT", "x");
  ::setenv("DOSDRIVE_A", (root + "/A").c_str(), 1);
  ASSERT_EQ(::symlink((root + "/outside").c_str(), "A/DATEN/LINK"), 0);
  ASSERT_EQ(::symlink("../../outside", "A/DATEN/REL"), 0);
  ASSERT_EQ(::symlink((root + "/outside/SECRET.DAT").c_str(), "A/DATEN/S.DAT"), 0);
  ASSERT_EQ(::symlink((root + "/A/DATEN").c_str(), "A/IN"), 0);
  ASSERT_EQ(::symlink("/etc", "DATEN/ETC"), 0);
  ASSERT_EQ(::symlink("../..", "DATEN/UP"), 0);
  // Out and back in again is inside.
  const std::string base = std::filesystem::path(root).filename().string();
  EXPECT_TRUE(dos_file_exists(("C:/DATEN/UP/" + base + "/PARAM.SYS").c_str()));

  EXPECT_EQ(host_path("C:/../PARAM.SYS"), "");
  EXPECT_EQ(host_path("C:/DATEN/../../x"), "");
  EXPECT_EQ(host_path("A:/DATEN/../../outside/SECRET.DAT"), "");
  EXPECT_EQ(host_path("C:/DATEN/../PARAM.SYS"), "PARAM.SYS");
  EXPECT_EQ(host_path("A:/IN/X.DAT"), root + "/A/IN/X.DAT");
  for (const std::string& path :
       {std::string("A:/DATEN/LINK/SECRET.DAT"), std::string("A:/DATEN/REL/SECRET.DAT"),
        std::string("A:/DATEN/S.DAT"), std::string("C:/DATEN/ETC/passwd"),
        std::string("C:/../PARAM.SYS")}) {
    SCOPED_TRACE(path);
    DosFile file;
    EXPECT_FALSE(file.open(path.c_str(), FileMode::read_binary));
    EXPECT_TRUE(file.not_found());
    EXPECT_FALSE(dos_file_exists(path.c_str()));
    EXPECT_EQ(dos_file_size(path.c_str()), -1);
  }
  EXPECT_FALSE(dos_remove_file("A:/DATEN/LINK/SECRET.DAT"));
  EXPECT_EQ(read_host_file("outside/SECRET.DAT"), "s");
  DosFile created;
  EXPECT_FALSE(created.open("A:/DATEN/LINK/NEW.DAT", FileMode::create_new_binary));
  EXPECT_FALSE(host_file_exists("outside/NEW.DAT"));
  EXPECT_FALSE(dos_directory_exists("A:/DATEN/LINK/"));
  EXPECT_EQ(dos_file_names("A:/DATEN/"), std::vector<std::string>{"X.DAT"});
  EXPECT_TRUE(dos_file_names("A:/DATEN/LINK/").empty());
  EXPECT_FALSE(dos_directory_exists("C:/DATEN/UP/"));
  EXPECT_TRUE(dos_file_names("C:/DATEN/UP/").empty());
  DosFile inside;
  EXPECT_TRUE(inside.open("A:/IN/X.DAT", FileMode::read_binary));
  ::unsetenv("DOSDRIVE_A");
}

// Opening reads the name as written first; a name that differs in case still finds the file in
// every mode, and the modes that create never make a second file beside it.
TEST_F(Files, EveryModeFindsAFileWhoseNameDiffersInCase) {
  ASSERT_EQ(::mkdir("daten", 0777), 0);
  const FileMode modes[] = {FileMode::read_text, FileMode::read_binary, FileMode::update_binary,
                            FileMode::write_text, FileMode::create_binary};
  for (FileMode mode : modes) {
    write_host_file("daten/Art.dat", "old");
    DosFile file;
    ASSERT_TRUE(file.open("C:/DATEN/ART.DAT", mode)) << static_cast<int>(mode);
    EXPECT_EQ(file.opened_size(),
              mode == FileMode::write_text || mode == FileMode::create_binary ? 0 : 3);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("daten"), {}), 1)
        << static_cast<int>(mode);
  }
  DosFile missing;
  EXPECT_FALSE(missing.open("C:/DATEN/NEU.DAT", FileMode::read_binary));
  EXPECT_FALSE(missing.open("C:/DATEN/", FileMode::read_binary));  // a directory is no file
  EXPECT_FALSE(missing.open("B:/ART.DAT", FileMode::update_binary));
}

TEST_F(Files, TextModeWritesCrLfAndReadsItAsOneLineEnd) {
  DosFile out;
  ASSERT_TRUE(out.open("T.TXT", FileMode::write_text));
  ASSERT_TRUE(out.write_text("ab\ncd\n"));
  ASSERT_TRUE(out.close());
  EXPECT_EQ(read_host_file("T.TXT"), "ab\r\ncd\r\n");

  write_host_file("U.TXT", "a\r\nb\rc\r\n\x1Aignored");
  DosFile in;
  ASSERT_TRUE(in.open("U.TXT", FileMode::read_text));
  std::string got;
  for (int ch; (ch = in.get_char()) >= 0;) got += static_cast<char>(ch);
  EXPECT_EQ(got, "a\nb\rc\n");  // a lone CR stays, Ctrl+Z ends the text
  EXPECT_FALSE(in.error());
}

TEST_F(Files, ExclusiveCreateRefusesAnExistingFile) {
  write_host_file("X.DAT", "old");
  DosFile f;
  EXPECT_FALSE(f.open("X.DAT", FileMode::create_new_binary));
  EXPECT_EQ(read_host_file("X.DAT"), "old");
}

TEST_F(Files, ReplacementKeepsTheOldFileUntilCommitAndKeepsItsMode) {
  write_host_file("R.SYS", "old");
  ASSERT_EQ(::chmod("R.SYS", 0640), 0);
  {
    FileReplacement r;
    ASSERT_TRUE(r.begin("R.SYS", false));
    ASSERT_TRUE(r.file().write("new", 3));
    EXPECT_EQ(read_host_file("R.SYS"), "old");
    // Not committed: the temporary file goes away and the old file stays.
  }
  EXPECT_EQ(read_host_file("R.SYS"), "old");
  FileReplacement r;
  ASSERT_TRUE(r.begin("R.SYS", false));
  ASSERT_TRUE(r.file().write("new", 3));
  ASSERT_TRUE(r.commit());
  EXPECT_EQ(read_host_file("R.SYS"), "new");
  struct stat st;
  ASSERT_EQ(::stat("R.SYS", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing but the file itself is left in the directory.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(root)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

// Another program's save may find a new temporary before its maker has locked it, take it for
// one a crash left and remove it: the maker then makes another, for a new file as for a
// replacement.
namespace removed_once {
bool removed = false;
int host_make_temporary(std::string& pattern) { return ::mkstemp(pattern.data()); }
// Removed just after its maker opened it for writing, before the lock is taken.
int open_and_lose(const std::string& path, int flags, unsigned mode) {
  const int fd = ::open(path.c_str(), flags, mode);
  if (fd >= 0 && !removed && path.find(".replace-") != std::string::npos) {
    removed = true;
    ::unlink(path.c_str());
  }
  return fd;
}
int host_rename(const std::string& from, const std::string& to, unsigned flags, bool) {
  return flags == 0 ? ::rename(from.c_str(), to.c_str())
                    : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}
int host_link(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str());
}
int host_unlink(const std::string& path, bool) { return ::unlink(path.c_str()); }
const file_seam::Hooks hooks = {
    [] { return true; },
    [](FileStep) { return false; },
    [](int) {},
    [](int, long, const void*, std::size_t) {},
    [](int, long) {},
    [](int) {},
    [](const std::string&) {},
    open_and_lose,
    host_make_temporary,
    host_rename,
    host_link,
    host_unlink,
};
struct Guard {
  Guard() {
    removed = false;
    file_seam::set_hooks(&hooks);
  }
  ~Guard() { file_seam::set_hooks(nullptr); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};
}  // namespace removed_once

TEST_F(Files, ATemporaryRemovedByAnotherProgramBeforeItsLockIsMadeAgain) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacement" : "new file");
    if (existing) write_host_file("R.SYS", "old");
    removed_once::Guard guard;
    FileReplacement r;
    ASSERT_TRUE(existing ? r.begin("R.SYS", false) : r.begin_new("R.SYS", false));
    EXPECT_TRUE(removed_once::removed);
    ASSERT_TRUE(r.file().write("new", 3));
    ASSERT_TRUE(r.commit());
    EXPECT_EQ(read_host_file("R.SYS"), "new");
  }
}

// A crash leaves a replacement's temporary behind; the next save of that file removes it (and
// those of earlier versions, of any file), but never the temporary of a save still at work, nor
// that of another file.
TEST_F(Files, TheNextSaveRemovesTheTemporariesThatACrashLeft) {
  write_host_file("R.SYS", "old");
  write_host_file(".R.SYS.replace-a1B2c3", "left by a crash");
  write_host_file(".replace-Zz9Yy8", "left by an earlier version");
  write_host_file(".Q.SYS.replace-q1w2e3", "of another file");
  FileReplacement at_work;
  ASSERT_TRUE(at_work.begin("R.SYS", false));
  ASSERT_TRUE(at_work.file().write("first", 5));
  {
    FileReplacement r;
    ASSERT_TRUE(r.begin("R.SYS", false));
    ASSERT_TRUE(r.file().write("second", 6));
    ASSERT_TRUE(r.commit());
  }
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(root))
    names.insert(e.path().filename().string());
  EXPECT_EQ(names.count(".R.SYS.replace-a1B2c3"), 0u);
  EXPECT_EQ(names.count(".replace-Zz9Yy8"), 0u);
  EXPECT_EQ(names.count(".Q.SYS.replace-q1w2e3"), 1u);
  EXPECT_EQ(names.size(), 3u);  // R.SYS, the other file's and the one still at work
  ASSERT_TRUE(at_work.commit());
  EXPECT_EQ(read_host_file("R.SYS"), "first");
}

ino_t inode_of(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 ? st.st_ino : 0;
}

// A replacement in the spare: the old file is untouched until commit, then the two names change
// places, so that the next replacement writes over the blocks of the old content.
TEST_F(Files, ReplacementInTheSpareExchangesTheNames) {
  write_host_file("I.SCH", "old content");
  ASSERT_EQ(::chmod("I.SCH", 0640), 0);
  const ino_t old_inode = inode_of("I.SCH");
  {
    FileReplacement r;
    ASSERT_TRUE(r.begin_in_spare("i.sch", 3));
    ASSERT_TRUE(r.file().write_at(0, "new", 3));
    EXPECT_EQ(read_host_file("I.SCH"), "old content");
  }
  // Not committed: the old file stays; the spare is left for the next time with what was
  // written into it, and the next content is written over it whole.
  EXPECT_EQ(read_host_file("I.SCH"), "old content");
  EXPECT_EQ(read_host_file(".I.SCH.spare"), "new");
  FileReplacement r;
  ASSERT_TRUE(r.begin_in_spare("I.SCH", 4));
  ASSERT_TRUE(r.file().write_at(0, "four", 4));
  ASSERT_TRUE(r.commit());
  EXPECT_EQ(read_host_file("I.SCH"), "four");
  EXPECT_EQ(read_host_file(".I.SCH.spare"), "old content");
  EXPECT_EQ(inode_of(".I.SCH.spare"), old_inode);
  struct stat st;
  ASSERT_EQ(::stat("I.SCH", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The next replacement writes over the old file's blocks.
  FileReplacement again;
  ASSERT_TRUE(again.begin_in_spare("I.SCH", 5));
  ASSERT_TRUE(again.file().write_at(0, "third", 5));
  ASSERT_TRUE(again.commit());
  EXPECT_EQ(read_host_file("I.SCH"), "third");
  EXPECT_EQ(inode_of("I.SCH"), old_inode);
}

// A spare that is another name of the file itself is never written over.
TEST_F(Files, ASpareThatIsTheFileItselfIsMadeAnew) {
  write_host_file("I.SCH", "old");
  ASSERT_EQ(::link("I.SCH", ".I.SCH.spare"), 0);
  FileReplacement r;
  ASSERT_TRUE(r.begin_in_spare("I.SCH", 3));
  ASSERT_TRUE(r.file().write_at(0, "new", 3));
  EXPECT_EQ(read_host_file("I.SCH"), "old");
  ASSERT_TRUE(r.commit());
  EXPECT_EQ(read_host_file("I.SCH"), "new");
  EXPECT_EQ(read_host_file(".I.SCH.spare"), "old");
}

// Nor when it cannot be taken away (a directory that may not be changed): the replacement does
// not begin, and the file keeps its bytes.
TEST_F(Files, ASpareThatIsTheFileItselfAndCannotBeRemovedIsNotWritten) {
  write_host_file("I.SCH", "old");
  ASSERT_EQ(::link("I.SCH", ".I.SCH.spare"), 0);
  ASSERT_EQ(::chmod(root.c_str(), 0555), 0);
  {
    PermissionsBind binding;
    ASSERT_TRUE(binding.ok());
    FileReplacement r;
    EXPECT_FALSE(r.begin_in_spare("I.SCH", 5));
  }
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  EXPECT_EQ(read_host_file("I.SCH"), "old");
}

// Each write, sync and rename of a replacement failing in turn: the file is always whole, old
// before the rename and new after it, and commit reports every failure.
TEST_F(Files, AFailingChangeLeavesTheOldOrTheNewFile) {
  for (bool spare : {false, true}) {
    SCOPED_TRACE(spare ? "spare" : "temporary file");
    write_host_file("R.SYS", "old");
    auto replace = [spare] {
      FileReplacement r;
      if (spare ? !r.begin_in_spare("R.SYS", 3) : !r.begin("R.SYS", false)) return false;
      return r.file().write_at(0, "new", 3) && r.commit();
    };
    ScopedFileFaults faults;
    fail_file_change(0);
    ASSERT_TRUE(replace());
    const long changes = file_changes_counted();
    EXPECT_EQ(changes, spare ? 5 : 4);  // (truncate,) write, fsync, rename, directory sync
    for (long k = 1; k <= changes; ++k) {
      SCOPED_TRACE(k);
      write_host_file("R.SYS", "old");
      fail_file_change(k);
      EXPECT_FALSE(replace());
      EXPECT_EQ(read_host_file("R.SYS"), k < changes ? "old" : "new");
    }
  }
}

// A lock of one open file refuses every other open of the file, in this process too, until it is
// given back or its file closed.
TEST_F(Files, ExclusiveLockHoldsAgainstEveryOtherOpen) {
  write_host_file("T.DAT", "x");
  DosFile first, second;
  ASSERT_TRUE(first.open("T.DAT", FileMode::update_binary));
  ASSERT_TRUE(second.open("t.dat", FileMode::update_binary));
  ASSERT_TRUE(first.lock_exclusive(false));
  EXPECT_FALSE(second.lock_exclusive(false));
  first.unlock();
  EXPECT_TRUE(second.lock_exclusive(false));
  EXPECT_FALSE(first.lock_exclusive(false));
  static_cast<void>(second.close());
  EXPECT_TRUE(first.lock_exclusive(false));
  DosFile closed;
  EXPECT_FALSE(closed.lock_exclusive(false));
}

// A lock that cannot be taken is a failure of the error table: 22 when another program keeps
// it, the caller's number when there is nothing to lock; the message names the file.
TEST_F(Files, LockThatCannotBeTakenSaysWhy) {
  write_host_file("T.DAT", "x");
  FileLock first, second;
  ASSERT_EQ(first.acquire("T.DAT", 0, error_access), 0);
  Status held = second.acquire("T.DAT", 20, error_access);
  EXPECT_EQ(held, error_in_use);
  EXPECT_EQ(held.text(), "T.DAT wird von einem anderen Programm benutzt");
  EXPECT_EQ(held.path(), "T.DAT");
  EXPECT_EQ(second.acquire_directory_of("T.DAT", 0, error_write), 0);  // the directory's: free
  Status missing = FileLock().acquire("FEHLT.DAT", 0, error_missing);
  EXPECT_EQ(missing, error_missing);
  EXPECT_EQ(missing.text(), "FEHLT.DAT ist nicht vorhanden");

  DosFile one, other;
  ASSERT_TRUE(one.open("T.DAT", FileMode::update_binary));
  ASSERT_TRUE(other.open("T.DAT", FileMode::update_binary));
  ASSERT_EQ(one.lock_exclusive_within(0, "T.DAT", error_write), 0);
  Status records = other.lock_exclusive_within(20, "T.DAT", error_write);
  EXPECT_EQ(records, error_in_use);
  EXPECT_EQ(records.text(), "T.DAT wird von einem anderen Programm benutzt");
  EXPECT_EQ(DosFile().lock_exclusive_within(0, "T.DAT", error_write), error_write);  // none open
}

TEST_F(Files, FileNamesOfADirectorySortedWithoutDirectories) {
  ASSERT_TRUE(dos_make_directory("DATEN"));
  ASSERT_TRUE(dos_make_directory("DATEN/T_010191.DAT"));  // a directory of that name
  for (const char* name : {"T_050391.DAT", "BELVIN.SYS", "T_040391.DAT"})
    write_host_file(std::string("DATEN/") + name, "x");
  EXPECT_EQ(dos_file_names("C:/DATEN/"),
            (std::vector<std::string>{"BELVIN.SYS", "T_040391.DAT", "T_050391.DAT"}));
  EXPECT_TRUE(dos_file_names("C:/FEHLT/").empty());
  EXPECT_TRUE(dos_file_names("F:/").empty());  // a drive no variable maps
}

}  // namespace

namespace {

class FileFaults : public ShopDirectory {};

// A chosen step fails with the chosen error; the steps of other kinds are not counted.
TEST_F(FileFaults, TheChosenStepFailsWithTheChosenError) {
  struct Case {
    unsigned steps;
    long k;
    int error;
  } cases[] = {
      {file_step_open, 1, EACCES}, {file_step_open, 2, EMFILE},  {file_step_write, 1, ENOSPC},
      {file_step_sync, 1, EIO},    {file_step_rename, 1, EXDEV}, {file_step_sync, 2, EROFS},
  };
  ScopedFileFaults faults;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps << "/" << c.k);
    write_host_file("R.SYS", "old");
    fail_file_steps(c.steps, c.k, c.error);
    errno = 0;
    FileReplacement r;
    bool ok = r.begin("R.SYS", false) && r.file().write_at(0, "new", 3) && r.commit();
    EXPECT_FALSE(ok);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(read_host_file("R.SYS"), c.k == 2 && c.steps == file_step_sync ? "new" : "old");
  }
  // Only opens counted: an open for reading is one too.
  fail_file_steps(file_step_open, 1, ENOENT);
  DosFile file;
  EXPECT_FALSE(file.open_host("R.SYS", FileMode::read_binary));
  EXPECT_TRUE(file.not_found());
  EXPECT_EQ(file_steps_counted(), 1);
  EXPECT_TRUE(file.open("R.SYS", FileMode::read_binary));
}

// Several steps in a row fail; after them everything works again.
TEST_F(FileFaults, ARunOfFailingSteps) {
  write_host_file("D.DAT", "abcdef");
  DosFile file;
  ASSERT_TRUE(file.open("D.DAT", FileMode::update_binary));
  ScopedFileFaults faults;
  fail_file_steps(file_step_write, 2, ENOSPC, 2);
  EXPECT_TRUE(file.write_at(0, "1", 1));
  EXPECT_FALSE(file.write_at(1, "2", 1));
  EXPECT_FALSE(file.write_at(2, "3", 1));
  EXPECT_TRUE(file.write_at(3, "4", 1));
  static_cast<void>(file.close());
  EXPECT_EQ(read_host_file("D.DAT"), "1bc4ef");
}

// A plan set in a guarded scope is over when the scope is left early, by a return or by a
// failed assertion: the opens after it are neither failed nor counted.
TEST_F(FileFaults, AGuardedPlanEndsWhenItsScopeIsLeftEarly) {
  write_host_file("R.SYS", "old");
  const auto open_under_plan = [] {
    ScopedFileFaults faults;
    fail_file_steps(file_step_open, 1, EACCES, 1000);  // every open fails
    DosFile file;
    return file.open("R.SYS", FileMode::read_binary);
  };
  EXPECT_FALSE(open_under_plan());
  DosFile after_return;
  EXPECT_TRUE(after_return.open("R.SYS", FileMode::read_binary));
  EXPECT_EQ(file_steps_counted(), 0);

  EXPECT_FATAL_FAILURE(
      {
        ScopedFileFaults faults;
        fail_file_steps(file_step_open, 1, EACCES, 1000);
        DosFile file;
        ASSERT_TRUE(file.open("R.SYS", FileMode::read_binary)) << "refused by the plan";
      },
      "refused by the plan");
  DosFile after_assertion;
  EXPECT_TRUE(after_assertion.open("R.SYS", FileMode::read_binary));
  EXPECT_EQ(file_steps_counted(), 0);
}

// A crash drops what had not reached the device: the content written since a file's last sync,
// and the names made, changed or removed since their directory's last sync.
TEST_F(FileFaults, ACrashDropsWhatWasNotSynced) {
  write_host_file("A.DAT", "aaaa");
  write_host_file("B.DAT", "bbbb");
  write_host_file("C.DAT", "cccc");
  ScopedFileFaults faults;
  crash_at_file_step(file_change_steps, 8, true);
  {
    DosFile a;  // synced: stays
    ASSERT_TRUE(a.open("A.DAT", FileMode::update_binary));
    ASSERT_TRUE(a.write_at(0, "A", 1));  // 1
    ASSERT_TRUE(a.flush_to_device());    // 2
    ASSERT_TRUE(a.write_at(1, "X", 1));  // 3, never synced: goes
    DosFile b;                           // written without a sync: goes
    ASSERT_TRUE(b.open("B.DAT", FileMode::update_binary));
    ASSERT_TRUE(b.write_at(0, "BBBBBB", 6));  // 4
  }
  // A new file synced, but not its directory: the name goes.
  {
    DosFile n;
    ASSERT_TRUE(n.open("N.DAT", FileMode::create_new_binary));
    ASSERT_TRUE(n.write("new", 3));    // 5
    ASSERT_TRUE(n.flush_to_device());  // 6
  }
  ASSERT_TRUE(dos_remove_file("C.DAT"));  // 7, its directory never synced: comes back
  EXPECT_FALSE(file_crash_happened());
  EXPECT_FALSE(dos_sync_directory_of("C.DAT"));  // 8: the crash
  EXPECT_TRUE(file_crash_happened());
  // Dead from here on.
  DosFile late;
  EXPECT_FALSE(late.open("L.DAT", FileMode::create_new_binary));
  EXPECT_FALSE(host_file_exists("L.DAT"));

  recover_from_crash();
  EXPECT_EQ(read_host_file("A.DAT"), "Aaaa");
  EXPECT_EQ(read_host_file("B.DAT"), "bbbb");
  EXPECT_EQ(read_host_file("C.DAT"), "cccc");
  EXPECT_FALSE(host_file_exists("N.DAT"));
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 3);  // nothing left of the seam's own
}

// A power cut may leave any part of what one sync was bringing to the device: the outcomes of
// the crash give every write alone and every write left out (so that a header may be there
// without the records written before it), an appended write as zeros, and of the names not yet
// synced in their directory none, the first, or all.
TEST_F(FileFaults, APowerCutLeavesAnySubsetOfTheUnsyncedWrites) {
  write_host_file("A.DAT", "aaaa");
  std::set<std::string> left;
  for (long variant = 0, variants = 1; variant < variants; ++variant) {
    write_host_file("A.DAT", "aaaa");
    ScopedFileFaults faults;
    crash_at_file_step(file_change_steps, 3, true, variant);
    {
      DosFile a;
      ASSERT_TRUE(a.open("A.DAT", FileMode::update_binary));
      ASSERT_TRUE(a.write_at(4, "RR", 2));  // 1: records appended
      ASSERT_TRUE(a.write_at(0, "H", 1));   // 2: the header that counts them
      EXPECT_FALSE(a.flush_to_device());    // 3: the crash during the one sync
    }
    if (variant == 0) variants = power_cut_variants();
    recover_from_crash();
    left.insert(read_host_file("A.DAT"));
  }
  EXPECT_EQ(left, (std::set<std::string>{"aaaa", "Haaa", "aaaaRR", "HaaaRR",
                                         std::string("Haaa\0\0", 6)}));

  std::set<std::string> names;
  for (long variant = 0, variants = 1; variant < variants; ++variant) {
    for (const char* name : {"N.DAT", "M.DAT"}) ::unlink(name);
    ScopedFileFaults faults;
    crash_at_file_step(file_change_steps, 4, true, variant);
    {
      DosFile n;
      ASSERT_TRUE(n.open("N.DAT", FileMode::create_new_binary));  // a name
      ASSERT_TRUE(n.write("new", 3));                             // 1
      ASSERT_TRUE(n.flush_to_device());                           // 2
    }
    ASSERT_EQ(file_seam::rename("N.DAT", "M.DAT", 0, true), 0);  // 3: a second name change
    EXPECT_FALSE(dos_sync_directory_of("M.DAT"));                // 4: the crash
    if (variant == 0) variants = power_cut_variants();
    recover_from_crash();
    names.insert(std::string(host_file_exists("N.DAT") ? "N" : "") +
                 (host_file_exists("M.DAT") ? "M" + read_host_file("M.DAT") : ""));
  }
  EXPECT_EQ(names, (std::set<std::string>{"", "N", "Mnew"}));
}

// A replacement whose directory was synced is whole after the crash; one cut off before the
// directory sync leaves the old file, and a new file whose name reached the device before its
// content is an empty file.
TEST_F(FileFaults, ACrashAroundAReplacement) {
  for (long k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    write_host_file("R.SYS", "old");
    ScopedFileFaults faults;
    crash_at_file_step(file_change_steps, k + 1,
                       true);  // after write, sync, rename, directory sync
    {
      FileReplacement r;
      // Cut off by the crash: whether it commits is what the test finds out below.
      if (r.begin("R.SYS", false) && r.file().write_at(0, "new", 3)) static_cast<void>(r.commit());
    }
    recover_from_crash();
    EXPECT_EQ(read_host_file("R.SYS"), k == 4 ? "new" : "old");
  }
  ScopedFileFaults faults;
  crash_at_file_step(file_change_steps, 3, true);
  {
    DosFile n;
    ASSERT_TRUE(n.open("E.DAT", FileMode::create_new_binary));
    ASSERT_TRUE(n.write("half", 4));              // 1
    ASSERT_TRUE(dos_sync_directory_of("E.DAT"));  // 2: the name, not the content
    EXPECT_FALSE(n.flush_to_device());            // 3: the crash
  }
  recover_from_crash();
  ASSERT_TRUE(host_file_exists("E.DAT"));
  EXPECT_EQ(read_host_file("E.DAT"), "");
}

}  // namespace
