#include <string>
#include <vector>

#include "config/rate_records.h"
#include "config/setting_line.h"
#include "platform/cp437.h"
#include "tests/config/config_fixture.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::testing;
using kasse::Status;

// --- the line reader -------------------------------------------------------------------------

struct ReaderCase {
  std::string content;
  int width;
  std::vector<std::string> values;  // the values read one after another
  std::vector<bool> at_end;         // the end-of-file condition after each
  std::vector<bool> cut = {};       // the value longer than the width (empty: none)
  std::vector<bool> not_text = {};  // a control character in it (empty: none)
};
// Test names show the content read.
void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << escaped(c.content) << " width " << c.width;
}

class SettingLineReader : public ConfigTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(SettingLineReader, ReadsValuesAsTheLineReaderDefinesThem) {
  const ReaderCase& c = GetParam();
  write_host_file("T.TXT", c.content);
  DosFile file;
  ASSERT_TRUE(file.open("T.TXT", FileMode::read_text));
  SettingReader reader{&file};
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    char value[128];
    std::memset(value, 'X', sizeof value);
    read_setting_line(reader, value, c.width);
    EXPECT_EQ(std::string(value), c.values[i]) << "value " << i;
    EXPECT_EQ(reader.at_end, c.at_end[i]) << "value " << i;
    EXPECT_EQ(reader.cut, i < c.cut.size() && c.cut[i]) << "value " << i;
    EXPECT_EQ(reader.not_text, i < c.not_text.size() && c.not_text[i]) << "value " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingLineReader,
    ::testing::Values(
        // A value with its line end; the next read finds the end of the file.
        ReaderCase{"DM\r\n", 4, {"DM", ""}, {false, true}},
        // Exactly the width: the line end is the (w + 1)th character.
        ReaderCase{"ABCD\r\nX\r\n", 4, {"ABCD", "X"}, {false, false}},
        // Longer than the width: w + 1 characters are read, the last dropped, the rest of the
        // line is the next value.
        ReaderCase{"ABCDEFG\r\n", 4, {"ABCD", "FG"}, {false, false}, {true, false}},
        // A last line without a line end is read whole, and the end holds.
        ReaderCase{"C:/\r\nC:/DATEN/", 51, {"C:/", "C:/DATEN/"}, {false, true}},
        ReaderCase{"12", 6, {"12"}, {true}},
        // Exactly the width without a line end; one more is cut.
        ReaderCase{"ABCD", 4, {"ABCD"}, {true}},
        ReaderCase{"ABCDE", 4, {"ABCD", ""}, {false, true}, {true, false}},
        // Control characters are told (NUL, a lone CR, ESC); a tab and CP437 letters are text.
        ReaderCase{std::string("1\0"
                               "2\r\nA\rB\r\n\x1b\r\n\tK\x94ln\r\n",
                               20),
                   10,
                   {"1", "A\rB", "\x1b", "\tK\x94ln"},
                   {false, false, false, false},
                   {},
                   {true, true, true, false}},
        // An empty line and an empty file.
        ReaderCase{"\r\n", 10, {"", ""}, {false, true}}, ReaderCase{"", 10, {""}, {true}}));

TEST(SettingNumber, PlainDecimalConversion) {
  struct {
    const char* text;
    int value;
  } cases[] = {{"36", 36}, {"-72", -72}, {" \t+5", 5}, {"12x3", 12},        {"", 0},
               {"abc", 0}, {"- 3", 0},   {"0", 0},     {"99999999", 32767}, {"-99999", -32768}};
  for (const auto& c : cases) EXPECT_EQ(parse_setting_number(c.text), c.value) << c.text;
}

// --- PARAM.SYS -------------------------------------------------------------------------------

using PathSettingsFile = ConfigTest;

TEST_F(PathSettingsFile, LoadsBothDirectories) {
  write_host_file("PARAM.SYS", crlf_lines({"C:/", "C:/DATEN/"}));
  Status status = load_path_settings();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(status.code(), 0);
  EXPECT_STREQ(path_settings.program_directory, "C:/");
  EXPECT_STREQ(path_settings.data_directory, "C:/DATEN/");
}

TEST_F(PathSettingsFile, MissingOrShortFilesFailAndKeepTheValues) {
  struct {
    const char* content;  // nullptr: no file
    int code;
    const char* message;
  } cases[] = {
      {nullptr, 14, "PARAM.SYS ist nicht vorhanden"},
      {"C:/\r\nC:/DATEN/", 12, "Fehler beim Lesen von PARAM.SYS"},  // no final line end
      {"C:/\r\n", 12, "Fehler beim Lesen von PARAM.SYS"},
      {"", 12, "Fehler beim Lesen von PARAM.SYS"},
  };
  for (const auto& c : cases) {
    std::remove("PARAM.SYS");
    if (c.content) write_host_file("PARAM.SYS", c.content);
    std::strcpy(path_settings.data_directory, "C:/KEEP/");
    Status status = load_path_settings();
    EXPECT_EQ(status, c.code);
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.text(), c.message);
    EXPECT_STREQ(path_settings.data_directory, "C:/KEEP/");
  }
}

// The old content is replaced as a whole, and the directories are written as they stand: "C:" gets
// no separator added.
TEST_F(PathSettingsFile, SaveWritesTwoLinesWithCrLf) {
  write_host_file("PARAM.SYS", "old");
  std::strcpy(path_settings.program_directory, "D:/KASSE/");
  std::strcpy(path_settings.data_directory, "C:");
  EXPECT_EQ(save_path_settings(), 0);
  EXPECT_EQ(read_host_file("PARAM.SYS"), "D:/KASSE/\r\nC:\r\n");
}

// Directory and name are simply joined, so a directory has to bring its own trailing slash. "C:"
// gives "C:DATEN.SCH", and an empty directory leaves the bare name.
TEST_F(PathSettingsFile, DataFileNamesAppendTheNameWithoutSeparator) {
  char path[data_path_size];
  struct {
    const char* directory;
    const char* index;
    const char* data;
  } cases[] = {{"C:/SHOP/", "C:/SHOP/DATEN.SCH", "C:/SHOP/DATEN.DAT"},
               {"C:", "C:DATEN.SCH", "C:DATEN.DAT"},
               {"", "DATEN.SCH", "DATEN.DAT"}};
  for (const auto& c : cases) {
    std::strcpy(path_settings.data_directory, c.directory);
    // Fills the two shared article paths from the directory as it is now, so it has to run again
    // after each change of data_directory.
    form_article_paths();
    EXPECT_STREQ(article_index_path, c.index);
    EXPECT_STREQ(article_data_path, c.data);
    make_data_path(path, sizeof path, "MWST.SYS");
    EXPECT_EQ(std::string(path), std::string(c.directory) + "MWST.SYS");
  }
}

TEST_F(PathSettingsFile, EmptyDataDirectoryFindsTheFilesInTheCurrentDirectory) {
  path_settings.data_directory[0] = '\0';
  // Twenty bytes of 16-bit values, low byte first; the second value, at offset 2, is the one
  // expected in rates[1].
  write_host_file("MWST.SYS", le16(0) + le16(1600) + std::string(16, '\0'));
  EXPECT_EQ(load_vat_table(), 0);
  EXPECT_EQ(vat_table.rates[1], 1600);
}

// --- BELVIN.SYS ------------------------------------------------------------------------------

// A full file of this release: eighteen lines.
const std::string full_shop_file = crlf_lines(
    {"DM", "2", "-72", "Laden Müller"_cp, "Hauptstr. 1", "12345 Stadt", "Danke", "Text 2", "Text 3",
     "Text 4", "Text 5", "1021300000", "2", "1", "AB", "2.500", "X", "10"});

using ShopSettingsFile = ConfigTest;

TEST_F(ShopSettingsFile, LoadsEveryLineOfAFullFile) {
  write_host_file(data("BELVIN.SYS"), full_shop_file);
  EXPECT_EQ(load_shop_settings(), 0);
  EXPECT_STREQ(shop_settings.currency, "DM");
  EXPECT_EQ(shop_settings.decimal_places, 2);
  EXPECT_EQ(shop_settings.receipt_format, -72);
  EXPECT_STREQ(shop_settings.address[0], "Laden Müller"_cp);
  EXPECT_STREQ(shop_settings.address[2], "12345 Stadt");
  EXPECT_STREQ(shop_settings.texts[0], "Danke");
  EXPECT_STREQ(shop_settings.texts[4], "Text 5");
  EXPECT_STREQ(shop_settings.sale_sequence, "1021300000");
  EXPECT_STREQ(shop_settings.presets[0].code, "2");
  EXPECT_STREQ(shop_settings.presets[0].preset, "1");
  EXPECT_STREQ(shop_settings.presets[1].code, "AB");
  EXPECT_STREQ(shop_settings.presets[1].preset, "2.500");
  EXPECT_STREQ(shop_settings.presets[2].code, "X");
  EXPECT_STREQ(shop_settings.presets[2].preset, "10");
  // A complete file is not rewritten.
  EXPECT_EQ(read_host_file(data("BELVIN.SYS")), full_shop_file);
  // And saving it again gives the same bytes (-72 as "-72").
  EXPECT_EQ(save_shop_settings(), 0);
  EXPECT_EQ(read_host_file(data("BELVIN.SYS")), full_shop_file);
}

// Saving has to cut what the reader could not take back in one piece. With a width of 65, a line
// of 70 characters would be read as 66 with the last dropped, and the remaining 4 would become the
// next value, shifting the settings behind it.
TEST_F(ShopSettingsFile, ValuesAreWrittenCutToTheirReaderWidth) {
  write_host_file(data("BELVIN.SYS"), full_shop_file);
  ASSERT_EQ(load_shop_settings(), 0);
  std::memset(shop_settings.texts[1], 'T', 70);
  shop_settings.texts[1][70] = '\0';
  // A line end inside a value would add a line to the file, and "Zeilen" would be read as the next
  // address line.
  std::strcpy(shop_settings.address[1], "Zwei\r\nZeilen");
  ASSERT_EQ(save_shop_settings(), 0);
  ASSERT_EQ(load_shop_settings(), 0);
  EXPECT_EQ(std::string(shop_settings.texts[1]), std::string(65, 'T'));
  EXPECT_STREQ(shop_settings.address[1], "Zwei");
  EXPECT_STREQ(shop_settings.texts[2], "Text 3");  // nothing ran into the next line
}

// Files of older releases or cut short: what is loaded and what the file becomes.
struct RepairCase {
  const char* name;
  std::string content;
  std::string rewritten;  // the file afterwards
  const char* sale_sequence;
};
// Test names show the case name only.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

const std::string eleven_lines = crlf_lines(
    {"DM", "0", "36", "Adr 1", "Adr 2", "Adr 3", "T1", "T2", "T3", "T4", "T5"});

class ShopSettingsRepair : public ConfigTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(ShopSettingsRepair, LoadsWithoutMessageAndRewritesTheFullFormat) {
  const RepairCase& c = GetParam();
  write_host_file(data("BELVIN.SYS"), c.content);
  Status status = load_shop_settings();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(status.code(), 0);
  EXPECT_STREQ(shop_settings.sale_sequence, c.sale_sequence);
  EXPECT_STREQ(shop_settings.presets[0].code, "2");
  EXPECT_STREQ(shop_settings.presets[0].preset, "1");
  EXPECT_STREQ(shop_settings.presets[1].code, "");
  EXPECT_STREQ(shop_settings.presets[2].preset, "");
  EXPECT_EQ(escaped(read_host_file(data("BELVIN.SYS"))), escaped(c.rewritten));
  EXPECT_EQ(load_shop_settings(), 0);  // the rewritten file loads as it is
  EXPECT_EQ(escaped(read_host_file(data("BELVIN.SYS"))), escaped(c.rewritten));
}

// EndsAfterCode1 has seventeen lines, one short, so "3", "AB", "5" and "C" are given up.
// LastLineWithoutLineEnd does have an eighteenth, but its "7" is lost with the missing line end,
// so it is repaired to the same bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopSettingsRepair,
    ::testing::Values(
        // Eleven lines become eighteen: the default sequence, "2", "1" and four empty lines.
        RepairCase{"EndsAfterLine11", eleven_lines,
                   eleven_lines + crlf_lines({"1111100000", "2", "1", "", "", "", ""}),
                   "1111100000"},
        // Ends inside the presets: the sequence is kept, the presets are the defaults.
        RepairCase{"EndsAfterTheCount", eleven_lines + crlf_lines({"0100300000", "2"}),
                   eleven_lines + crlf_lines({"0100300000", "2", "1", "", "", "", ""}),
                   "0100300000"},
        RepairCase{"EndsAfterCode1",
                   eleven_lines + crlf_lines({"0100300000", "2", "3", "AB", "5", "C"}),
                   eleven_lines + crlf_lines({"0100300000", "2", "1", "", "", "", ""}),
                   "0100300000"},
        // The last preset without its line end: the end of the file is reached inside them.
        RepairCase{"LastLineWithoutLineEnd",
                   eleven_lines + crlf_lines({"0100300000", "2", "3", "AB", "5", "C"}) + "7",
                   eleven_lines + crlf_lines({"0100300000", "2", "1", "", "", "", ""}),
                   "0100300000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hand-edited values outside their ranges load as the nearest valid ones; the file stays.
TEST_F(ShopSettingsFile, ValuesOutsideTheirRangesLoadAsValidValues) {
  struct {
    const char* decimals;
    const char* format;
    const char* sequence;
    int loaded_decimals;
    int loaded_format;
    const char* loaded_sequence;
  } cases[] = {
      {"2", "36", "1111000000", 2, 36, "1111100000"},  // closing choice 0
      {"2", "36", "1111900000", 2, 36, "1111100000"},  // closing choice 9
      {"2", "36", "1111X00000", 2, 36, "1111100000"},
      {"2", "36", "0010300000", 2, 36, "0010300000"},  // valid values stay
      {"2", "36", "2x16200000", 2, 36, "1111200000"},  // questions 0 or 1, text 0 to 5
      {"2", "36", "0003", 2, 36, "0001100000"},        // a short line, completed
      {"2", "36", "", 2, 36, "1111100000"},
      {"9", "36", "1111100000", 3, 36, "1111100000"},  // quantity decimals
      {"-", "36", "1111100000", 0, 36, "1111100000"},
      {"2", "999", "1111100000", 2, 72, "1111100000"},  // receipt format
      {"2", "-99", "1111100000", 2, -72, "1111100000"},
      {"2", "-72", "1111100000", 2, -72, "1111100000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sequence);
    std::string content = crlf_lines({"DM", c.decimals, c.format, "A1", "A2", "A3", "T1", "T2",
                                      "T3", "T4", "T5", c.sequence, "2", "1", "AB", "2", "CD",
                                      "3"});
    write_host_file(data("BELVIN.SYS"), content);
    EXPECT_EQ(load_shop_settings(), 0);
    EXPECT_EQ(shop_settings.decimal_places, c.loaded_decimals) << c.decimals;
    EXPECT_EQ(shop_settings.receipt_format, c.loaded_format) << c.format;
    EXPECT_STREQ(shop_settings.sale_sequence, c.loaded_sequence);
    EXPECT_EQ(read_host_file(data("BELVIN.SYS")), content);
  }
}

TEST_F(ShopSettingsFile, FewerThanElevenLinesFailAndAreNotRewritten) {
  std::string ten = crlf_lines({"DM", "0", "36", "A1", "A2", "A3", "T1", "T2", "T3", "T4"});
  for (const std::string& content :
       {ten, eleven_lines.substr(0, eleven_lines.size() - 2), std::string()}) {
    write_host_file(data("BELVIN.SYS"), content);
    std::strcpy(shop_settings.currency, "EUR");
    Status status = load_shop_settings();
    EXPECT_EQ(status, 12);
    EXPECT_EQ(status.text(), "Fehler beim Lesen von C:/DATEN/BELVIN.SYS");
    EXPECT_EQ(read_host_file(data("BELVIN.SYS")), content);
    EXPECT_STREQ(shop_settings.currency, "EUR");
  }
}

TEST_F(ShopSettingsFile, MissingFileAsksForTheBaseFiles) {
  Status status = load_shop_settings();
  EXPECT_EQ(status, 14);
  EXPECT_EQ(status.code(), 14);
  EXPECT_EQ(status.text(), "Grund-Dateien fehlen. Bitte anlegen");
}

// There are slots for two coded presets behind slot 0, so the pairs "EF" and "GH" are passed over.
// The save then turns the file's 22 lines into the usual eighteen.
TEST_F(ShopSettingsFile, MoreThanTwoCodedPresetsAreReadAsTwo) {
  std::string content = eleven_lines + crlf_lines({"1111100000", "4", "1", "AB", "2", "CD", "3",
                                                   "EF", "4", "GH", "5"});
  write_host_file(data("BELVIN.SYS"), content);
  EXPECT_EQ(load_shop_settings(), 0);
  // The count is kept as 2, not as the 4 in the file, so that it matches the pairs written behind
  // it at the next save.
  EXPECT_STREQ(shop_settings.presets[0].code, "2");
  EXPECT_STREQ(shop_settings.presets[1].code, "AB");
  EXPECT_STREQ(shop_settings.presets[2].code, "CD");
  EXPECT_STREQ(shop_settings.presets[2].preset, "3");
  // Saving writes two coded presets, never past the slots.
  ASSERT_EQ(save_shop_settings(), 0);
  EXPECT_EQ(read_host_file(data("BELVIN.SYS")),
            eleven_lines + crlf_lines({"1111100000", "2", "1", "AB", "2", "CD", "3"}));
}

TEST_F(ShopSettingsFile, CreateWritesTheDefaults) {
  EXPECT_EQ(create_shop_settings(3), 0);
  EXPECT_EQ(read_host_file(data("BELVIN.SYS")),
            crlf_lines({"DM", "3", "36", "Adresse 1", "Adresse 2", "Adresse 3", "Text 1", "Text 2",
                        "Text 3", "Text 4", "Text 5", "1111100000", "2", "1", "", "", "", ""}));
  // The shared record takes the new values too, so no load is needed after creating.
  EXPECT_EQ(shop_settings.decimal_places, 3);
  EXPECT_STREQ(shop_settings.texts[4], "Text 5");
}

TEST_F(ShopSettingsFile, CreateNeverOverwrites) {
  write_host_file(data("BELVIN.SYS"), full_shop_file);
  std::strcpy(shop_settings.currency, "EUR");
  Status status = create_shop_settings(0);
  EXPECT_EQ(status, 13);
  EXPECT_EQ(status.text(), "C:/DATEN/BELVIN.SYS ist schon vorhanden");
  EXPECT_EQ(read_host_file(data("BELVIN.SYS")), full_shop_file);
  EXPECT_STREQ(shop_settings.currency, "EUR");
}

TEST_F(ShopSettingsFile, NoDirectoryGivesAccessErrors) {
  std::strcpy(path_settings.data_directory, "C:/NOPE/");
  Status status = create_shop_settings(0);
  EXPECT_EQ(status, 19);
  EXPECT_EQ(status.text(), "Fehler bei Zugriff auf C:/NOPE/BELVIN.SYS");
  status = save_shop_settings();
  EXPECT_EQ(status, 19);
  EXPECT_EQ(status.text(), "Fehler bei Zugriff auf C:/NOPE/BELVIN.SYS");
  EXPECT_FALSE(host_file_exists(root + "/NOPE"));
}
