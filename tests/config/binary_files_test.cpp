/*
 * Checks the configuration files byte by byte: what load takes from them into the global records,
 * what create and save write, and which status code and message a failure gives. A test usually
 * puts a file into the host directory, calls one operation and then compares the globals or the
 * file. The globals, such as vat_table and printer_record, are shared with the code under test, so
 * tests set them to telling values first. The later tests make writing, syncing or opening fail,
 * or let two processes create the same file, and check that the old file stays or that no partial
 * new one is left.
 */
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "config/rate_records.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "tests/config/config_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/file_size_limit.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::testing;
using kasse::Status;

namespace {

// DRUCK.SYS as create writes it: the Epson codes.
std::string default_printer_file() {
  // Ten control codes of five bytes each, filled up with zeros; the line breaks do not follow the
  // codes. The second code is 13, 10 and the third 27, 69.
  std::string slots = bytes({0, 0,  0, 0,  0, 13, 10, 0, 0,  0, 27, 69, 0, 0,  0, 27, 70,
                             0, 0,  0, 14, 0, 0,  0,  0, 20, 0, 0,  0,  0, 15, 0, 0,  0,
                             0, 18, 0, 0,  0, 0,  0,  0, 0,  0, 0,  0,  0, 0,  0, 0});
  // Three 16-bit values before the 50 code bytes and four behind them make 64 bytes.
  return le16(72) + le16(2) + le16(72) + slots + le16(1) + le16(1) + le16(2) + le16(1);
}

// A printer record with a value in every field.
std::string sample_printer_file() {
  std::string slots(50, '\0');
  // Each byte's value tells its position, so a shifted or swapped code is noticed: control[1][0]
  // is byte 5 and holds 105, control[9][3] is byte 48 and holds 148. Every fifth byte is the
  // code's closing zero.
  for (int k = 0; k < 50; ++k) slots[k] = static_cast<char>(k % 5 == 4 ? 0 : 100 + k);
  return le16(66) + le16(-3) + le16(136) + slots + le16(2) + le16(17) + le16(0x1234) + le16(0);
}

// Names in a host directory other than . and ..
int entry_count(const std::string& directory) {
  // Counts whatever names are there, so a leftover temporary file shows up without the test
  // knowing what it is called.
  int n = 0;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    closedir(dir);
  }
  return n;
}

}  // namespace

// --- MWST.SYS --------------------------------------------------------------------------------

using VatTableFile = ConfigTest;

TEST_F(VatTableFile, LoadsTenLittleEndianRates) {
  // Rates are hundredths of a percent, and key n stands at byte 2 * n: 1600 is 16.00 %. 9999 is
  // the highest rate that load accepts.
  write_host_file(data("MWST.SYS"), le16(0) + le16(1600) + le16(700) + le16(9999) + le16(0) +
                                        le16(0) + le16(0) + le16(0) + le16(0) + le16(1234));
  EXPECT_EQ(load_vat_table(), 0);
  EXPECT_EQ(vat_table.rates[1], 1600);
  EXPECT_EQ(vat_table.rates[2], 700);
  EXPECT_EQ(vat_table.rates[3], 9999);
  EXPECT_EQ(vat_table.rates[9], 1234);
}

// A rate that BELVINAN's editor does not take (0.00 to 99.99 %) is refused with its key; the
// table in memory stays as it was. Key 0 carries no VAT and is not looked at.
TEST_F(VatTableFile, RatesOutsideTheEditorsRangeAreRefusedWithTheirKey) {
  struct Case {
    int key;
    std::int16_t rate;
    const char* message;
  };
  // 10001 and -1 lie close outside the two ends of the range. For -1 the whole part is 0, so the
  // message must still carry the sign: -0.01.
  const Case cases[] = {
      {3, -10000, "C:/DATEN/MWST.SYS: Satz -100.00 für Schlüssel 3 außerhalb 0.00 bis 99.99"},
      {1, -1400, "C:/DATEN/MWST.SYS: Satz -14.00 für Schlüssel 1 außerhalb 0.00 bis 99.99"},
      {2, 32700, "C:/DATEN/MWST.SYS: Satz 327.00 für Schlüssel 2 außerhalb 0.00 bis 99.99"},
      {9, 10001, "C:/DATEN/MWST.SYS: Satz 100.01 für Schlüssel 9 außerhalb 0.00 bis 99.99"},
      {5, -1, "C:/DATEN/MWST.SYS: Satz -0.01 für Schlüssel 5 außerhalb 0.00 bis 99.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string bytes = le16(0) + le16(1900) + le16(700) + std::string(14, '\0');
    // Only the rate under test is replaced, two bytes at twice its key; the other keys stay valid,
    // so the message can name just this one.
    bytes.replace(2 * static_cast<std::size_t>(c.key), 2, le16(c.rate));
    write_host_file(data("MWST.SYS"), bytes);
    // Rates 1 and 2 differ from the 1900 and 700 in the file, so a table taken over before the
    // check fails would be seen.
    vat_table = VatTable{{0, 1600, 500, 0, 0, 0, 0, 0, 0, 0}};
    Status status = load_vat_table();
    EXPECT_EQ(status, 12);
    EXPECT_EQ(status.code(), 12);
    // Status texts are in code page 437, while the expected texts in this source are UTF-8 and
    // contain umlauts.
    EXPECT_EQ(status.text(), utf8_to_cp437(c.message));
    EXPECT_EQ(vat_table.rates[1], 1600);
    EXPECT_EQ(vat_table.rates[2], 500);
  }
  // The same -10000 that is refused for key 3 is accepted for key 0.
  write_host_file(data("MWST.SYS"), le16(-10000) + le16(1900) + std::string(16, '\0'));
  EXPECT_EQ(load_vat_table(), 0);
  EXPECT_EQ(vat_table.rates[1], 1900);
}

TEST_F(VatTableFile, ShortOrMissingFilesFail) {
  // One byte short of the 20. The bytes would give 257 for key 1, a valid rate, so the 999 that
  // stays shows that nothing of a short file is taken over.
  write_host_file(data("MWST.SYS"), std::string(19, '\x01'));
  vat_table.rates[1] = 999;
  Status status = load_vat_table();
  EXPECT_EQ(status, 12);
  EXPECT_EQ(status.text(), "Fehler beim Lesen von C:/DATEN/MWST.SYS");
  EXPECT_EQ(vat_table.rates[1], 999);
  std::remove(data("MWST.SYS").c_str());
  status = load_vat_table();
  EXPECT_EQ(status, 14);
  EXPECT_EQ(status.text(), "C:/DATEN/MWST.SYS ist nicht vorhanden");
}

TEST_F(VatTableFile, CreateAndSaveWriteTwentyBytes) {
  EXPECT_EQ(create_vat_table(), 0);
  std::string created = le16(0) + le16(1400) + le16(700) + std::string(14, '\0');
  EXPECT_EQ(read_host_file(data("MWST.SYS")), created);
  Status status = create_vat_table();
  EXPECT_EQ(status, 13);
  EXPECT_EQ(status.text(), "C:/DATEN/MWST.SYS ist schon vorhanden");
  // Keys 1 and 9 are set here; the 700 expected for key 2 must already be in vat_table. The -2
  // goes into the last two bytes as FE FF, which checks the signed encoding and the end of the
  // table.
  vat_table.rates[1] = 1900;
  vat_table.rates[9] = -2;
  EXPECT_EQ(save_vat_table(), 0);
  EXPECT_EQ(read_host_file(data("MWST.SYS")),
            le16(0) + le16(1900) + le16(700) + std::string(12, '\0') + le16(-2));
}

// --- DRUCK.SYS -------------------------------------------------------------------------------

using DeviceRecordFile = ConfigTest;

TEST_F(DeviceRecordFile, CreateWritesTheEpsonDefaults) {
  EXPECT_EQ(create_device_record(), 0);
  EXPECT_EQ(escaped(read_host_file(data("DRUCK.SYS"))), escaped(default_printer_file()));
  // A file with other contents than the defaults, so that a second create that overwrote it would
  // be noticed.
  write_host_file(data("DRUCK.SYS"), sample_printer_file());
  EXPECT_EQ(create_device_record(), 13);
  EXPECT_EQ(read_host_file(data("DRUCK.SYS")), sample_printer_file());
}

TEST_F(DeviceRecordFile, LoadDecodesEveryFieldAndSaveWritesThemBack) {
  write_host_file(data("DRUCK.SYS"), sample_printer_file() + "extra");  // 69 bytes
  EXPECT_EQ(load_device_record(), 0);
  EXPECT_EQ(printer_record.lines_per_page, 66);
  EXPECT_EQ(printer_record.left_margin, -3);
  EXPECT_EQ(printer_record.characters_per_line, 136);
  EXPECT_EQ(printer_record.control[0][0], 100);
  EXPECT_EQ(printer_record.control[1][0], 105);
  EXPECT_EQ(printer_record.control[9][3], 148);
  EXPECT_EQ(printer_record.control[9][4], 0);
  EXPECT_EQ(printer_record.character_set, 2);
  EXPECT_EQ(printer_record.current_line, 17);
  EXPECT_EQ(printer_record.reserved, 0x1234);
  EXPECT_EQ(printer_record.end_of_sheet, 0);
  // Load accepts the five bytes behind the record, and save writes the 64 bytes of the record
  // alone, so they are gone afterwards.
  EXPECT_EQ(save_device_record(), 0);
  EXPECT_EQ(escaped(read_host_file(data("DRUCK.SYS"))), escaped(sample_printer_file()));
}

// A character set that is neither IBM (1) nor Epson (2) loads as IBM, never as the screen's 0.
TEST_F(DeviceRecordFile, UnknownCharacterSetLoadsAsIbm) {
  for (int set : {0, 3, -1, 2, 1}) {
    std::string file = default_printer_file();
    // The character set follows three 16-bit values and 50 code bytes, so it starts at byte 56.
    file.replace(56, 2, le16(set));
    write_host_file(data("DRUCK.SYS"), file);
    ASSERT_EQ(load_device_record(), 0);
    EXPECT_EQ(printer_record.character_set, set == 2 ? 2 : 1) << set;
  }
}

TEST_F(DeviceRecordFile, LoadBuildsTheScreenRecordAndSelectsTheScreen) {
  write_host_file(data("DRUCK.SYS"), default_printer_file());
  // Blank record and printer stream first, so that the screen's values and the switch to the
  // screen can only come from the load.
  current_record = DeviceRecord{};
  current_stream = OutputStream::printer;
  ASSERT_EQ(load_device_record(), 0);
  unsigned char encoded[device_record_size];
  encode_device_record(current_record, encoded);
  // 24 lines of 80 characters without a margin. Of the control codes only the second is filled,
  // with 13, 10; seven listed bytes and 43 zeros make up the 50. The character set is the screen's
  // 0.
  std::string screen = le16(24) + le16(0) + le16(80) + bytes({0, 0, 0, 0, 0, 13, 10}) +
                       std::string(43, '\0') + le16(0) + le16(1) + le16(1) + le16(0);
  EXPECT_EQ(escaped(std::string(reinterpret_cast<char*>(encoded), sizeof encoded)),
            escaped(screen));
  EXPECT_EQ(current_stream, OutputStream::screen);
  EXPECT_EQ(screen_record.lines_per_page, 24);
}

TEST_F(DeviceRecordFile, ShortOrMissingFilesFail) {
  // One byte less than the 64 of a whole record.
  write_host_file(data("DRUCK.SYS"), sample_printer_file().substr(0, 63));
  Status status = load_device_record();
  EXPECT_EQ(status, 12);
  EXPECT_EQ(status.text(), "Fehler beim Lesen von C:/DATEN/DRUCK.SYS");
  std::remove(data("DRUCK.SYS").c_str());
  status = load_device_record();
  EXPECT_EQ(status, 14);
  EXPECT_EQ(status.text(), "C:/DATEN/DRUCK.SYS ist nicht vorhanden");
}

// --- failures while writing ------------------------------------------------------------------

using ConfigWriteFailure = ConfigTest;

TEST_F(ConfigWriteFailure, FailedSavesReportCode11AndKeepTheOldFile) {
  write_host_file(data("BELVIN.SYS"),
                  crlf_lines({"DM", "0", "36", "A1", "A2", "A3", "T1", "T2", "T3", "T4", "T5",
                              "1111100000", "2", "1", "AB", "5", "", ""}));
  write_host_file(data("MWST.SYS"), std::string(20, '\x07'));
  write_host_file(data("DRUCK.SYS"), sample_printer_file());
  write_host_file("PARAM.SYS", "C:/\r\nC:/DATEN/\r\n");
  ASSERT_EQ(load_shop_settings(), 0);
  ASSERT_EQ(load_vat_table(), 0);  // saved unchanged: no change for the rates' history
  ASSERT_EQ(load_device_record(), 0);
  // A path other than the one in PARAM.SYS, so that the save has different contents to write and
  // an unchanged file proves that the old one was kept.
  std::strcpy(path_settings.program_directory, "C:/ANDERS/ANDERS/ANDERS/");
  struct {
    Status (*save)();
    const char* message;
    std::string file;
  } cases[] = {
      {save_shop_settings, "Fehler beim Schreiben auf C:/DATEN/BELVIN.SYS", data("BELVIN.SYS")},
      {save_vat_table, "Fehler beim Schreiben auf C:/DATEN/MWST.SYS", data("MWST.SYS")},
      {save_device_record, "Fehler beim Schreiben auf C:/DATEN/DRUCK.SYS", data("DRUCK.SYS")},
      {save_path_settings, "Fehler beim Schreiben auf PARAM.SYS", root + "/PARAM.SYS"},
  };
  for (const auto& c : cases) {
    std::string before = read_host_file(c.file);
    // Declared outside the block, because the size limit must end before the result is checked and
    // the file read again.
    Status result;
    {
      // Ten bytes are fewer than any of the four files needs, so each save runs into the limit
      // while writing.
      FileSizeLimit limit(10);
      ASSERT_TRUE(limit.ok());
      result = c.save();
    }
    EXPECT_EQ(result, 11) << c.message;
    EXPECT_EQ(result.code(), 11);
    EXPECT_EQ(result.text(), c.message);
    EXPECT_EQ(read_host_file(c.file), before) << c.message;
  }
  // No temporary file is left behind.
  EXPECT_EQ(entry_count(root + "/DATEN"), 3);
  EXPECT_EQ(entry_count(root), 2);  // PARAM.SYS and DATEN
}

TEST_F(ConfigWriteFailure, FailedCreatesReportCode11AndLeaveNoFile) {
  // Collected under the limit and checked after it has been lifted.
  Status results[3];
  {
    FileSizeLimit limit(10);
    ASSERT_TRUE(limit.ok());
    results[0] = create_shop_settings(0);
    results[1] = create_vat_table();
    results[2] = create_device_record();
  }
  EXPECT_EQ(results[0], 11);
  EXPECT_EQ(results[1], 11);
  EXPECT_EQ(results[2], 11);
  EXPECT_EQ(results[2].text(), "Fehler beim Schreiben auf C:/DATEN/DRUCK.SYS");
  // A partly written file must be removed again; if its name stayed, the next create would report
  // 13 instead of making the file.
  EXPECT_EQ(entry_count(root + "/DATEN"), 0);
  // Once the disk takes them again, the creates succeed.
  EXPECT_EQ(create_shop_settings(0), 0);
  EXPECT_EQ(create_vat_table(), 0);
  EXPECT_EQ(create_device_record(), 0);
}

// The directory that holds a new or replaced file cannot be synced: the name may not survive a
// power cut, so the save or the creation counts as failed; a new file gives its name up again,
// so that the retry creates it.
TEST_F(ConfigWriteFailure, FailedDirectorySyncIsAFailedSave) {
  write_host_file("PARAM.SYS", "C:/\r\nC:/DATEN/\r\n");
  struct {
    Status (*operation)();
    const char* message;
    // True for the operations that make a new file. They come first in the table, and the files
    // from their retries are there when the saves follow.
    bool creates;
  } cases[] = {
      {[] { return create_shop_settings(0); }, "Fehler beim Schreiben auf C:/DATEN/BELVIN.SYS",
       true},
      {create_vat_table, "Fehler beim Schreiben auf C:/DATEN/MWST.SYS", true},
      {create_device_record, "Fehler beim Schreiben auf C:/DATEN/DRUCK.SYS", true},
      {save_shop_settings, "Fehler beim Schreiben auf C:/DATEN/BELVIN.SYS", false},
      {save_vat_table, "Fehler beim Schreiben auf C:/DATEN/MWST.SYS", false},
      {save_device_record, "Fehler beim Schreiben auf C:/DATEN/DRUCK.SYS", false},
      {save_path_settings, "Fehler beim Schreiben auf PARAM.SYS", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    {
      ScopedFileFaults faults;
      fail_file_steps(file_step_sync, 2, EIO);  // the file's sync works, its directory's fails
      Status status = c.operation();
      EXPECT_EQ(status, error_write);
      EXPECT_EQ(status.text(), c.message);
      // The failing directory sync is the last one: the operation neither repeats it nor syncs
      // anything after it.
      EXPECT_EQ(file_steps_counted(), 2);
    }
    if (c.creates) {
      // This would give 13 if the failed creation had left its name behind.
      EXPECT_EQ(c.operation(), 0);  // created on the retry
    }
  }
}

TEST_F(ConfigWriteFailure, SaveOfParamSysThatCannotBeOpenedReports14) {
  // A current directory that has been removed: nothing can be created in it.
  ASSERT_TRUE(dos_make_directory("GONE"));
  ASSERT_EQ(chdir("GONE"), 0);
  // The process keeps the removed directory as its current one, but the system lets no new name be
  // made in it. PARAM.SYS is given without a directory, so the save ends up there.
  ASSERT_EQ(rmdir((root + "/GONE").c_str()), 0);
  std::strcpy(path_settings.data_directory, "C:/DATEN/");
  Status result = save_path_settings();
  // Back to the root before the result is checked, so that a failing check does not leave the
  // process in a directory that is gone.
  ASSERT_EQ(chdir(root.c_str()), 0);
  // The system reports a missing directory here, and so the save gives the code for a missing
  // file, not the 11 of a failed write.
  EXPECT_EQ(result, 14);
  EXPECT_EQ(result.text(), "PARAM.SYS ist nicht vorhanden");
}

// A configuration file that is there but cannot be opened (no permission, a failing device) is
// an access error, never "missing" and never the request to create the base files.
using ConfigOpenFailure = ConfigTest;

TEST_F(ConfigOpenFailure, FileThatCannotBeOpenedIsAnAccessError) {
  struct Case {
    const char* file;
    Status (*load)();
    const char* message;
  };
  const Case cases[] = {
      {"PARAM.SYS", load_path_settings, "Fehler bei Zugriff auf PARAM.SYS"},
      {"DATEN/BELVIN.SYS", load_shop_settings, "Fehler bei Zugriff auf C:/DATEN/BELVIN.SYS"},
      {"DATEN/MWST.SYS", load_vat_table, "Fehler bei Zugriff auf C:/DATEN/MWST.SYS"},
      {"DATEN/DRUCK.SYS", load_device_record, "Fehler bei Zugriff auf C:/DATEN/DRUCK.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The file has to exist, but its contents do not matter, since the load fails at the opening.
    write_host_file(root + "/" + c.file, "x");
    // No permission, a device error and too many open files: none of them says that the file is
    // missing.
    for (int error : {EACCES, EIO, EMFILE}) {
      SCOPED_TRACE(error);
      Status status;
      {
        ScopedFileFaults faults;
        fail_file_steps(file_step_open, 1, error);
        status = c.load();
        EXPECT_EQ(status, error_access);
      }
      EXPECT_EQ(status.code(), error_access);
      EXPECT_EQ(status.text(), c.message);
    }
  }
}

TEST_F(ConfigWriteFailure, TwoProgramsCreatingAtOnceNeverBothSucceed) {
  // Which process comes first is up to the scheduler, so the race is run 40 times, each time from
  // a directory without MWST.SYS.
  for (int round = 0; round < 40; ++round) {
    std::remove(data("MWST.SYS").c_str());
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        char byte;
        // The read ends only when every copy of the write end is closed, so each child gives up
        // its own; the parent closes the last one after both forks.
        close(go[1]);
        if (read(go[0], &byte, 1) < 0) _exit(99);  // both start when the pipe closes
        // _exit ends the child at once, so it does not run on into the rest of the test. The
        // status code becomes the exit code that the parent collects.
        _exit(create_vat_table().code());
      }
    }
    close(go[0]);
    close(go[1]);
    int results[2];
    for (int k = 0; k < 2; ++k) {
      int status = 0;
      waitpid(children[k], &status, 0);
      // A child ended by a signal counts as -1, which fails the check of the smaller result.
      results[k] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // One process must succeed and the other must find the file already there. Two successes give
    // a maximum of 0, two refusals a minimum of 13, and a failed pipe read shows as 99.
    EXPECT_EQ(std::min(results[0], results[1]), 0) << round;
    EXPECT_EQ(std::max(results[0], results[1]), 13) << round;
    // The file is the winner's, whole and untouched by the process that was refused.
    EXPECT_EQ(read_host_file(data("MWST.SYS")),
              le16(0) + le16(1400) + le16(700) + std::string(14, '\0'));
  }
}
