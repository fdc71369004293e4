// FISKAL.SYS: its lines read as the header describes them, a damaged file refused with its line,
// the save's bytes, and the shapes of the tax numbers.
#include <string>
#include <vector>

#include "config/device_record.h"
#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "fiscal/fiscal_settings.h"
#include "platform/cp437.h"
#include "tests/config/config_fixture.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "toolkit/messages.h"

using namespace kasse;
using namespace kasse::fiscal;
using namespace kasse::testing;

namespace {

// The line counts from 1, as in the error messages and the line_ constants, and must lie between 1
// and 18. The value comes without CR LF, which fiscal_file_of adds.
std::vector<std::string> with_line(int line, const std::string& value) {
  std::vector<std::string> lines = shop_fiscal_lines();
  lines[static_cast<std::size_t>(line - 1)] = value;
  return lines;
}

// The settings are one global object shared by the tests of this program. They are reset before
// each test, so that none starts from another's values, and again afterwards, so that the fiscal
// mode does not stay on for tests of other fixtures.
class FiscalFile : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    fiscal_settings = default_fiscal_settings();
  }
  void TearDown() override {
    fiscal_settings = default_fiscal_settings();
    ConfigTest::TearDown();
  }
  // The host's path of the file that the code under test knows as C:/DATEN/FISKAL.SYS.
  std::string fiscal_file() const { return data("FISKAL.SYS"); }
};

// Writes the keys as one row of digits in the order of the register's keys 0 to 9. Keys are 1 to
// 8, so no separator is needed, and a failed comparison shows the whole row at once.
std::string vat_keys_of(const FiscalSettings& s) {
  std::string out;
  for (DsfinvkVatKey key : s.vat_keys) out += std::to_string(static_cast<int>(key));
  return out;
}

TEST_F(FiscalFile, WithoutTheFileTheModeIsOffAndTheDefaultsHold) {
  fiscal_settings.legal_mode = true;  // left from before: the load starts afresh
  ASSERT_TRUE(load_fiscal_settings().ok());
  EXPECT_FALSE(legal_mode_on());
  EXPECT_EQ(std::string(fiscal_settings.shop_name), "");
  EXPECT_EQ(std::string(fiscal_settings.tax_number), "");
  EXPECT_EQ(vat_keys_of(fiscal_settings), "5127777777");
  EXPECT_FALSE(fiscal_settings.receipt_exempt);
  EXPECT_FALSE(host_file_exists(fiscal_file()));  // the load makes no file
}

TEST_F(FiscalFile, AWholeFileIsTakenLineByLine) {
  write_host_file(fiscal_file(), fiscal_file_of(shop_fiscal_lines()));
  ASSERT_TRUE(load_fiscal_settings().ok());
  EXPECT_TRUE(legal_mode_on());
  EXPECT_EQ(std::string(fiscal_settings.shop_name), "Kurz & Gut");
  // The file and the settings hold code page 437, where ß is the single byte E1, so the expected
  // text has to be converted before comparing.
  EXPECT_EQ(std::string(fiscal_settings.street), "Hauptstraße 12"_cp);
  EXPECT_EQ(std::string(fiscal_settings.postcode), "24103");
  EXPECT_EQ(std::string(fiscal_settings.town), "Kiel");
  EXPECT_EQ(std::string(fiscal_settings.tax_number), "DE123456789");
  EXPECT_EQ(std::string(fiscal_settings.till_serial), "KASSE-0001/A");
  EXPECT_EQ(vat_keys_of(fiscal_settings), "5123467871");
  EXPECT_FALSE(fiscal_settings.receipt_exempt);
}

// Files that are taken: what they give.
struct TakenCase {
  const char* what;
  std::string content;
  bool mode;
  bool exempt;
  std::string tax_number;
};

TEST_F(FiscalFile, FilesThatAreTaken) {
  // These lines have the mode off and empty master data. Setting the exemption as well shows that
  // the last line is read even when the mode is off.
  std::vector<std::string> off_empty = default_fiscal_lines();
  off_empty[line_exempt - 1] = "1";
  std::string last_line_open = fiscal_file_of(shop_fiscal_lines());
  last_line_open.resize(last_line_open.size() - 2);
  // The limits are met exactly here: a name of 40 characters and a Steuernummer of 13 digits. The
  // refused files below go one character over for the name.
  const TakenCase cases[] = {
      {"mode off without master data", fiscal_file_of(off_empty), false, true, ""},
      {"a last line without a line end", last_line_open, true, false, "DE123456789"},
      {"lines after line 18 ignored", fiscal_file_of(shop_fiscal_lines()) + "what comes later\r\n",
       true, false, "DE123456789"},
      {"a Steuernummer with slashes", fiscal_file_of(with_line(6, "21/815/08150")), true, false,
       "21/815/08150"},
      {"a Steuernummer of 13 digits", fiscal_file_of(with_line(6, "2181508150123")), true, false,
       "2181508150123"},
      {"the longest name", fiscal_file_of(with_line(2, std::string(40, 'N'))), true, false,
       "DE123456789"},
  };
  // The fixture resets the settings once per test, not per row, so each load has to replace what
  // the row before left. The first row leaves the exemption on, and the second passes only if the
  // load turns it off again.
  for (const TakenCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_host_file(fiscal_file(), c.content);
    Status loaded = load_fiscal_settings();
    ASSERT_TRUE(loaded.ok()) << loaded.text();
    EXPECT_EQ(legal_mode_on(), c.mode);
    EXPECT_EQ(fiscal_settings.receipt_exempt, c.exempt);
    EXPECT_EQ(std::string(fiscal_settings.tax_number), c.tax_number);
  }
}

// Damaged files: refused with their line, the settings left at the defaults (mode off, but the
// load's failure is what the programs act on).
struct RefusedCase {
  // Kept as std::string because one of the contents has a NUL byte inside.
  std::string content;
  std::string text;  // after "C:/DATEN/FISKAL.SYS, "
};

TEST_F(FiscalFile, DamagedFilesAreRefusedWithTheirLine) {
  std::vector<std::string> short_file = shop_fiscal_lines();
  short_file.pop_back();
  // The first four lines take 3 + 12 + 16 + 7 = 38 bytes, so 40 bytes end after "Ki" of "Kiel". A
  // cut line passes as a shorter town, and the first line found missing is 6.
  std::string torn = fiscal_file_of(shop_fiscal_lines()).substr(0, 40);
  const RefusedCase cases[] = {
      {"", "Zeile 1: fehlt"},
      {fiscal_file_of(short_file), "Zeile 18: fehlt"},
      {torn, "Zeile 6: fehlt"},  // cut inside line 5, whose rest is read whole
      {fiscal_file_of(with_line(1, "2")), "Zeile 1: ist nicht 0 oder 1"},
      {fiscal_file_of(with_line(1, "ein")), "Zeile 1: ist nicht 0 oder 1"},
      {fiscal_file_of(with_line(18, "")), "Zeile 18: ist nicht 0 oder 1"},
      {fiscal_file_of(with_line(18, "01")), "Zeile 18: ist nicht 0 oder 1"},
      {fiscal_file_of(with_line(2, std::string(41, 'N'))), "Zeile 2: ist zu lang"},
      {fiscal_file_of(with_line(4, "241030")), "Zeile 4: ist zu lang"},
      {fiscal_file_of(with_line(2, std::string("Kurz\0Gut", 8))),
       "Zeile 2: enthält Steuerzeichen"_cp},
      {fiscal_file_of(with_line(3, "Haupt\tstr. 1")),
       "Zeile 3: Straße und Hausnummer enthält Steuerzeichen"_cp},
      {fiscal_file_of(with_line(4, "2410")), "Zeile 4: Postleitzahl ist nicht fünfstellig"_cp},
      {fiscal_file_of(with_line(6, "DE12345678")),
       "Zeile 6: Steuernummer oder USt-IdNr. ist ungültig"_cp},
      {fiscal_file_of(with_line(6, "12//815/08150")),
       "Zeile 6: Steuernummer oder USt-IdNr. ist ungültig"_cp},
      {fiscal_file_of(with_line(7, "Kasse\x81")),
       "Zeile 7: Kassen-Seriennummer mit unzulässigem Zeichen"_cp},
      {fiscal_file_of(with_line(7, "KASSE#1")),
       "Zeile 7: Kassen-Seriennummer mit unzulässigem Zeichen"_cp},
      {fiscal_file_of(with_line(8, "0")), "Zeile 8: DSFinV-K-Schlüssel ist nicht 1 bis 8"_cp},
      {fiscal_file_of(with_line(17, "9")), "Zeile 17: DSFinV-K-Schlüssel ist nicht 1 bis 8"_cp},
      {fiscal_file_of(with_line(12, "11")), "Zeile 12: DSFinV-K-Schlüssel ist nicht 1 bis 8"_cp},
      {fiscal_file_of(with_line(2, "")), "Zeile 2: Im Fiskalmodus fehlt: Name des Geschäfts"_cp},
      {fiscal_file_of(with_line(7, "")), "Zeile 7: Im Fiskalmodus fehlt: Kassen-Seriennummer"},
  };
  for (const RefusedCase& c : cases) {
    // The contents hold line ends and control bytes, so they are escaped to stay readable in a
    // failure message.
    SCOPED_TRACE(escaped(c.content));
    write_host_file(fiscal_file(), c.content);
    Status loaded = load_fiscal_settings();
    EXPECT_EQ(loaded.code(), 12);
    EXPECT_EQ(loaded.text(), "C:/DATEN/FISKAL.SYS, " + c.text);
    EXPECT_EQ(loaded.path(), "C:/DATEN/FISKAL.SYS");
    EXPECT_FALSE(legal_mode_on());
    EXPECT_EQ(std::string(fiscal_settings.shop_name), "");
  }
}

// A USt-IdNr. is DE and exactly nine digits. A Steuernummer passes with 10 and with 13 digits but
// not with 9 or 14; slashes are not counted and may stand only singly between digits, so
// "21/815/08150" has 10. Empty text is a kind of its own, not invalid, since the number may be
// missing while the mode is off.
TEST_F(FiscalFile, TaxNumberShapes) {
  struct Case {
    const char* text;
    TaxNumberKind kind;
  };
  const Case cases[] = {
      {"", TaxNumberKind::none},
      {"DE123456789", TaxNumberKind::ust_id},
      {"DE12345678", TaxNumberKind::invalid},
      {"DE1234567890", TaxNumberKind::invalid},
      {"DE12345678X", TaxNumberKind::invalid},
      {"AT123456789", TaxNumberKind::invalid},
      {"21/815/08150", TaxNumberKind::steuernummer},
      {"2181508150", TaxNumberKind::steuernummer},
      {"2181508150123", TaxNumberKind::steuernummer},
      {"218150815", TaxNumberKind::invalid},       // 9 digits
      {"21815081501234", TaxNumberKind::invalid},  // 14 digits
      {"/21/815/08150", TaxNumberKind::invalid},
      {"21/815/08150/", TaxNumberKind::invalid},
      {"21//815/08150", TaxNumberKind::invalid},
      {"21 815 08150", TaxNumberKind::invalid},
  };
  for (const Case& c : cases) EXPECT_EQ(tax_number_kind(c.text), c.kind) << c.text;
}

TEST_F(FiscalFile, SaveWritesTheLinesAndTheLoadGivesThemBack) {
  ASSERT_TRUE(load_fiscal_settings().ok());  // no file: the defaults
  fiscal_settings.legal_mode = true;
  // The fields are char arrays of fixed size, and strcpy does not check them: a text put in here
  // must fit with its closing NUL.
  std::strcpy(fiscal_settings.shop_name, "Kurz & Gut");
  std::strcpy(fiscal_settings.street, "Hauptstraße 12"_cp);
  std::strcpy(fiscal_settings.postcode, "24103");
  std::strcpy(fiscal_settings.town, "Kiel");
  std::strcpy(fiscal_settings.tax_number, "DE123456789");
  std::strcpy(fiscal_settings.till_serial, "KASSE-0001/A");
  const int keys[] = {5, 1, 2, 3, 4, 6, 7, 8, 7, 1};
  // The list above needs an entry for each of the register's keys, in their order, since the loop
  // runs to the settings' count and not to the list's.
  for (int k = 0; k < register_vat_key_count; ++k)
    fiscal_settings.vat_keys[k] = static_cast<DsfinvkVatKey>(keys[k]);
  ASSERT_TRUE(save_fiscal_settings().ok());
  EXPECT_EQ(read_host_file(fiscal_file()), fiscal_file_of(shop_fiscal_lines()));
  // Clears the memory first, so that the values checked next can come only from the file.
  fiscal_settings = default_fiscal_settings();
  ASSERT_TRUE(load_fiscal_settings().ok());
  EXPECT_TRUE(legal_mode_on());
  EXPECT_EQ(std::string(fiscal_settings.street), "Hauptstraße 12"_cp);
  EXPECT_EQ(vat_keys_of(fiscal_settings), "5123467871");

  // The defaults as a file.
  fiscal_settings = default_fiscal_settings();
  // The defaults pass the check because the mode is off. Empty fields are still written as empty
  // lines, as a field is known only by its line number.
  ASSERT_TRUE(save_fiscal_settings().ok());
  EXPECT_EQ(read_host_file(fiscal_file()), fiscal_file_of(default_fiscal_lines()));
}

TEST_F(FiscalFile, SettingsThatDoNotPassAreNotSaved) {
  // A good file has to be there first, so that the end of the test can show that the refused save
  // left its bytes alone.
  write_host_file(fiscal_file(), fiscal_file_of(shop_fiscal_lines()));
  ASSERT_TRUE(load_fiscal_settings().ok());
  // Empties a field that the fiscal mode requires; the mode itself is still on from the file.
  fiscal_settings.till_serial[0] = '\0';
  int line = 0;
  Status checked = check_fiscal_settings(fiscal_settings, &line);
  // The check gives the bare message and hands the line back through the pointer. The file name
  // and "Zeile 7" are put in front only when a file is loaded.
  EXPECT_EQ(checked.text(), "Im Fiskalmodus fehlt: Kassen-Seriennummer");
  EXPECT_EQ(line, line_till_serial);
  Status saved = save_fiscal_settings();
  EXPECT_EQ(saved.code(), 12);
  // The save refuses with the same text as the check, so a program can check first and show what
  // the save would say.
  EXPECT_EQ(saved.text(), checked.text());
  EXPECT_EQ(read_host_file(fiscal_file()), fiscal_file_of(shop_fiscal_lines()));
  // With the mode off the master data may be missing.
  fiscal_settings.legal_mode = false;
  EXPECT_TRUE(check_fiscal_settings(fiscal_settings, &line).ok());
  // The line still held the serial number's from the call before, so a passing check has to set it
  // back to 0.
  EXPECT_EQ(line, 0);
}

// FISKAL.SYS is one of the files whose saves never overwrite another program's save, also
// when a program has loaded every configuration file after it.
TEST_F(FiscalFile, ASaveKeepsAnotherProgramsSaveAfterEveryFileWasLoaded) {
  // The other configuration files are built here only so that their loads succeed; their contents
  // play no part in what is compared at the end.
  write_host_file(fiscal_file(), fiscal_file_of(shop_fiscal_lines()));
  write_host_file(root + "/PARAM.SYS", crlf_lines({"C:/", "C:/DATEN/"}));
  write_host_file(data("BELVIN.SYS"), crlf_lines({"EUR", "2", "36", "A1", "A2", "A3", "T1", "T2",
                                                  "T3", "T4", "T5", "1111100000", "2", "1"}));
  std::string rates;
  // Ten 16-bit values of zero, 20 bytes in all.
  for (int k = 0; k < 10; ++k) rates += le16(0);
  write_host_file(data("MWST.SYS"), rates);
  // The record is 64 bytes long: three 16-bit values, 50 zero bytes and four more 16-bit values.
  std::string printer = le16(72) + le16(2) + le16(72) + std::string(50, '\0') + le16(1) + le16(1) +
                        le16(2) + le16(1);
  write_host_file(data("DRUCK.SYS"), printer);
  // FISKAL.SYS must be loaded before the other four. What the save later needs to notice a changed
  // file has to outlast those loads; loaded last, it would not be put to that test.
  ASSERT_TRUE(load_fiscal_settings().ok());
  ASSERT_TRUE(config::load_path_settings().ok());
  ASSERT_TRUE(config::load_shop_settings().ok());
  ASSERT_TRUE(config::load_vat_table().ok());
  ASSERT_TRUE(config::load_device_record().ok());
  // Another program saves FISKAL.SYS anew (a new file under the name).
  write_host_file(data("FISKAL.SYS.new"), fiscal_file_of(with_line(2, "Anderer Laden")));
  ASSERT_EQ(::rename(data("FISKAL.SYS.new").c_str(), fiscal_file().c_str()), 0);
  std::strcpy(fiscal_settings.shop_name, "Kurz & Gut");
  Status saved = save_fiscal_settings();
  // The code is 23 and not the 12 of settings that do not pass: these are valid, and the save is
  // refused because the file is no longer the one that was loaded.
  EXPECT_EQ(saved.code(), 23);
  // The other program's name stands, and this program's change stays in memory only.
  EXPECT_EQ(read_host_file(fiscal_file()), fiscal_file_of(with_line(2, "Anderer Laden")));
}

}  // namespace
