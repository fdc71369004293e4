#include "platform/files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/test_support.h"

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
    EXPECT_EQ(file.opened_size(), mode == FileMode::write_text || mode == FileMode::create_binary ? 0 : 3);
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
  for (auto& e : std::filesystem::directory_iterator(root)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

}  // namespace
