// DATEN.SCH and DATEN.DAT: creation, opening with its checks, the reads, the search with the
// folded key, and the four changes of article maintenance, each against files written byte for
// byte.
#include <cerrno>
#include <functional>

#include "tests/articles/article_fixture.h"
#include "tests/support/file_faults.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::articles;
using namespace kasse::testing;
using kasse::Status;

namespace {

using ArticleFiles = ArticleFilesTest;

// ---- creation ----

TEST_F(ArticleFiles, CreatedFilesAreExactlyTheirHeadersAndOpen) {
  EXPECT_EQ(create_article_index(index_dos_path), 0);
  EXPECT_EQ(create_article_data(data_dos_path), 0);
  // The record length 18 comes first as two bytes, low byte first, then the entry count in four.
  // The file ends there, before the bytes that pad the header up to slot 1 at byte 18.
  EXPECT_EQ(index_bytes(), bytes({0x12, 0, 0, 0, 0, 0}));
  // Here the record length is 68 and two counts follow, records and deleted records, so the header
  // takes 10 bytes and record 1 would begin at byte 68.
  EXPECT_EQ(data_bytes(), bytes({0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Nothing is closed between the two passes, so an opening also has to work while the file is
  // still open in the other mode.
  for (int mode : {article_read_only, article_update}) {
    EXPECT_EQ(open_article_index(index_dos_path, mode), 0);
    EXPECT_EQ(open_article_data(data_dos_path, mode), 0);
  }
  // The start values of -1 make a read that reports success without setting its counts fail the
  // comparisons with 0.
  std::int32_t entries = -1, records = -1, deleted = -1;
  EXPECT_EQ(read_index_count(entries), 0);
  EXPECT_EQ(read_data_counts(records, deleted), 0);
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(records, 0);
  EXPECT_EQ(deleted, 0);
}

// Creation must refuse a file that is already there, because writing a fresh header over it would
// set the counts to 0 and lose the stored articles.
TEST_F(ArticleFiles, CreateLeavesAnExistingFileUntouched) {
  std::string old_index = index_file({{"4711", 1}});
  std::string old_data = data_file({{"Seife", 150, '1'}});
  write_index(old_index);
  write_data(old_data);
  Status status = create_article_index(index_dos_path);
  EXPECT_EQ(status, error_exists);
  EXPECT_EQ(status.code(), error_exists);
  EXPECT_EQ(message(status), "C:/DATEN/DATEN.SCH ist schon vorhanden");
  status = create_article_data(data_dos_path);
  EXPECT_EQ(status, error_exists);
  EXPECT_EQ(message(status), "C:/DATEN/DATEN.DAT ist schon vorhanden");
  EXPECT_EQ(index_bytes(), old_index);
  EXPECT_EQ(data_bytes(), old_data);
}

TEST_F(ArticleFiles, CreateInAMissingDirectoryFails) {
  // A missing directory is reported as error_create with the full path, so it cannot be confused
  // with the error_exists of a file that is already there.
  Status status = create_article_index("C:/FEHLT/DATEN.SCH");
  EXPECT_EQ(status, error_create);
  EXPECT_EQ(message(status), "Fehler beim Anlegen von C:/FEHLT/DATEN.SCH");
  status = create_article_data("C:/FEHLT/DATEN.DAT");
  EXPECT_EQ(status, error_create);
  EXPECT_EQ(message(status), "Fehler beim Anlegen von C:/FEHLT/DATEN.DAT");
}

// ---- opening ----

TEST_F(ArticleFiles, OpeningRefusesBrokenFiles) {
  struct Case {
    const char* name;
    // True puts the bytes into DATEN.SCH, false into DATEN.DAT. The other file does not exist
    // during the case, so each opening is judged on its own file.
    bool index;
    std::string bytes;  // empty: no file
    int error;
    std::string text;
    bool taken_back = false;  // a data count beyond the file: opened for update, it is repaired
  } cases[] = {
      {"index missing", true, "", error_missing, "C:/DATEN/DATEN.SCH ist nicht vorhanden"},
      {"index record length 17", true, le16(17) + le32(0), error_record_length,
       "Satzlänge stimmt nicht bei C:/DATEN/DATEN.SCH"},
      {"index short header", true, bytes({0x12, 0, 0, 0}), error_read,
       "Fehler beim Lesen von C:/DATEN/DATEN.SCH"},
      {"index count beyond the file", true,
       index_header(3) + std::string(12, '\0') + index_entry("A", 1) + index_entry("B", 2),
       error_read, "Fehler beim Lesen von C:/DATEN/DATEN.SCH"},
      {"index count beyond the last byte", true,
       index_header(2) + std::string(12, '\0') + index_entry("A", 1) +
           index_entry("B", 2).substr(0, 17),
       error_read, "Fehler beim Lesen von C:/DATEN/DATEN.SCH"},
      {"index negative count", true, index_header(-1), error_read,
       "Fehler beim Lesen von C:/DATEN/DATEN.SCH"},
      {"data missing", false, "", error_missing, "C:/DATEN/DATEN.DAT ist nicht vorhanden"},
      {"data record length 18", false, le16(18) + le32(0) + le32(0), error_record_length,
       "Satzlänge stimmt nicht bei C:/DATEN/DATEN.DAT"},
      {"data short header", false, le16(68) + le32(0) + bytes({0, 0, 0}), error_read,
       "Fehler beim Lesen von C:/DATEN/DATEN.DAT"},
      {"data count beyond the file", false,
       data_header(2, 0) + std::string(58, '\0') + article_record({"Seife", 150, '1'}), error_read,
       "Fehler beim Lesen von C:/DATEN/DATEN.DAT", true},
  };
  // The sizes follow from slot × 18 and record × 68. An index with count 3 needs (3 + 1) × 18 = 72
  // bytes and gets 54; with count 2 it needs 54 and gets 53, one byte short. The data file with
  // count 2 ends at byte 136, just where record 2 would begin.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The results are dropped because there may be no file to remove, as after a case that tests a
    // missing one.
    static_cast<void>(dos_remove_file(index_dos_path));
    static_cast<void>(dos_remove_file(data_dos_path));
    if (!c.bytes.empty()) (c.index ? write_index(c.bytes) : write_data(c.bytes));
    // Reading comes first on purpose: the opening for update changes a data header that counts too
    // many records, and a read-only opening after it would no longer meet the broken count.
    for (int mode : {article_read_only, article_update}) {
      Status result = c.index ? open_article_index(index_dos_path, mode)
                              : open_article_data(data_dos_path, mode);
      // A data count that is too high is an error to the reader but not to the updater, which
      // corrects it. An index count that is too high has no such way out and fails in both modes.
      if (c.taken_back && mode == article_update) {
        EXPECT_EQ(result, 0);
        continue;
      }
      EXPECT_EQ(result, c.error);
      EXPECT_EQ(result.code(), c.error);
      EXPECT_EQ(message(result), c.text);
    }
  }
}

// The stock extension belongs to another program: a last record that lacks bytes of it opens
// and reads; one that lacks a byte of its article part is a count beyond the file.
TEST_F(ArticleFiles, LastRecordNeedsOnlyItsArticlePart) {
  write_index(index_file({{"A", 1}, {"B", 2}}));
  // With two records the file has 3 × 68 = 204 bytes. Record 2 begins at byte 136 and its article
  // part of 28 bytes ends at 164.
  std::string data = data_file({{"Eins", 100, '1'}, {"Zwei", 200, '2'}});
  struct Case {
    // With 40 bytes missing the file ends at 164, exactly behind the article part, and record 2
    // still counts. With 41 it ends at 163 and record 2 is not whole; with 68 nothing of it is
    // left.
    std::size_t missing;  // bytes missing at the end of the last record
    int error;
  } cases[] = {{1, 0}, {40, 0}, {41, error_read}, {68, error_read}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    write_data(data.substr(0, data.size() - c.missing));
    // The file is written once for both modes, so the read-only opening has to come before the one
    // for update, which may lower the count in it.
    for (int mode : {article_read_only, article_update}) {
      // Opened for update, a count beyond the file is taken back to the whole records.
      int error = mode == article_update ? 0 : c.error;
      Status status = open_article_data(data_dos_path, mode);
      EXPECT_EQ(status, error);
      if (error != 0) {
        EXPECT_EQ(message(status), "Fehler beim Lesen von C:/DATEN/DATEN.DAT");
        continue;
      }
      // This is reached after an opening for update on a file that lost part of record 2's article
      // part: the count has gone from 2 to 1, and record 2 must not be read any more.
      if (c.error != 0) {
        std::int32_t records = 0, deleted = 0;
        ASSERT_EQ(read_data_counts(records, deleted), 0);
        EXPECT_EQ(records, 1);
        continue;
      }
      // Record 2 is read although the file ends inside its extension or right before it, so the
      // read must not insist on the full 68 bytes.
      ArticleRecord record{};
      ASSERT_EQ(read_article(2, record), 0);
      EXPECT_EQ(std::string(record.description), "Zwei");
      EXPECT_EQ(record.price, 200);
      EXPECT_EQ(record.vat_key, '2');
    }
  }
  // Appending behind such a record leaves its extension zero and the new record whole.
  write_data(data.substr(0, data.size() - 1));
  open_both(article_update);
  NewArticle row = new_article("C", "Drei", 300, '1');
  // The file has 203 bytes here, but record 3 must still start at 3 × 68 = 204. Appending at the
  // end of the file instead would shift the new record by one byte.
  ASSERT_EQ(insert_article_batch(&row, 1), 0);
  // The batch stores its description filled with blanks to 20 characters, whereas the two
  // descriptions written by the test stay as they were given.
  std::string expected = data_file(
      {{"Eins", 100, '1'}, {"Zwei", 200, '2'}, {padded("Drei", 20), 300, '1'}});
  EXPECT_EQ(escaped(data_bytes()), escaped(expected));
}

// An index entry that points to a record the data file does not hold: the message names the
// article and the record, not a missing file.
TEST_F(ArticleFiles, FoundEntryWithoutItsRecordNamesTheArticle) {
  write_index(index_file({{"4711", 1}, {"4712", 9}}));
  write_data(data_file({{"Seife", 150, '1'}}));
  // Both openings succeed, since each file is consistent in itself. That entry 4712 points to
  // record 9 of a file with one record comes to light when the article is looked up.
  open_both(article_read_only);
  IndexCursor cursor = cursor_for("4712");
  ASSERT_EQ(find_article(cursor), 0);
  ArticleRecord record{};
  Status status = read_found_article(cursor, record);
  EXPECT_EQ(status, error_missing);
  EXPECT_EQ(status.code(), error_missing);
  EXPECT_EQ(message(status), "Artikel 4712: Satz 9 fehlt in DATEN.DAT");
  // One entry without its record must not stop the sale of the others: the same open files still
  // give article 4711.
  cursor = cursor_for("4711");
  ASSERT_EQ(find_article(cursor), 0);
  EXPECT_EQ(read_found_article(cursor, record), 0);
  EXPECT_EQ(std::string(record.description), "Seife");
}

// Files that are there but cannot be opened (no permission, a failing device) are access errors:
// neither missing nor taken for an index and a data file that do not fit together.
TEST_F(ArticleFiles, FilesThatCannotBeOpenedAreAccessErrors) {
  write_index(index_file({{"4711", 1}}));
  write_data(data_file({{"Seife", 150, '1'}}));
  // The three errors stand for a refused permission, a failing device and a process with too many
  // open files. In each case the file exists, so error_missing would mislead.
  for (int error : {EACCES, EIO, EMFILE}) {
    SCOPED_TRACE(error);
    ScopedFileFaults faults;
    fail_file_steps(file_step_open, 1, error);
    Status status = open_article_index(index_dos_path, article_read_only);
    EXPECT_EQ(status, error_access);
    EXPECT_EQ(message(status), "Fehler bei Zugriff auf " + std::string(index_dos_path));
    close_article_files();
    // No reset is needed before this opening: the fault was used up by the one above. The index is
    // opened properly so that the next fault meets DATEN.DAT.
    ASSERT_EQ(open_article_index(index_dos_path, article_read_only), 0);
    fail_file_steps(file_step_open, 1, error);
    status = open_article_data(data_dos_path, article_read_only);
    EXPECT_EQ(status, error_access);
    EXPECT_EQ(message(status), "Fehler bei Zugriff auf " + std::string(data_dos_path));
    close_article_files();

    open_both(article_read_only);
    // The search is done before the fault is set, so the cursor is valid and the error below can
    // come from the data file alone.
    IndexCursor cursor = cursor_for("4711");
    ASSERT_EQ(find_article(cursor), 0);
    ArticleRecord record{};
    // The sale keeps the files open: written elsewhere, DATEN.DAT is opened afresh by the next
    // lookup, which reports the opening that fails.
    write_data(data_file({{"Seife", 150, '1'}}));
    // The fault is set after DATEN.DAT has been rewritten, so that it is the lookup's own opening
    // that runs into it.
    fail_file_steps(file_step_open, 1, error);
    status = read_found_article(cursor, record);
    EXPECT_EQ(status, error_access);
    EXPECT_EQ(message(status), "Fehler bei Zugriff auf " + std::string(data_dos_path));
    end_file_faults();  // the lookup after it opens again
    // The failed opening must not leave the data file unusable: the same cursor works again
    // without the caller opening anything.
    EXPECT_EQ(read_found_article(cursor, record), 0);
    close_article_files();
  }
}

// A header that counts records the file does not hold whole, as a power cut left it when the
// header reached the device before the records: the sale refuses it, and the opening for update
// takes the count back to the whole records (the others were never confirmed) and touches
// nothing else; the next batch gives their numbers out again.
TEST_F(ArticleFiles, ACountBeyondTheFileIsTakenBackAtOpeningForUpdate) {
  write_index(index_file({{"A", 1}, {"B", 2}}));
  // Cutting off the 10 header bytes leaves the 58 bytes of padding and the two records, so that
  // another header can be put in front.
  const std::string whole = data_file({{"Eins", 100, '1'}, {"Zwei", 200, '2'}}).substr(10);
  // Twenty bytes are less than the 28 of an article part, so this piece does not count as a
  // record.
  const std::string torn = article_record({"Drei", 300, '1'}).substr(0, 20);
  // The header claims 5 records. The file has 10 + 194 + 20 = 224 bytes, while record 3 starts at
  // 204 and would need them up to 232, so 2 records are whole.
  write_data(data_header(5, 1) + whole + torn);
  // The refused read-only opening must leave the header alone; the comparison after the opening
  // for update starts from these same bytes.
  EXPECT_EQ(open_article_data(data_dos_path, article_read_only), error_read);
  close_article_files();
  open_both(article_update);
  // The record count goes from 5 to 2. The deleted count of 1 and the 20 torn bytes behind record
  // 2 stay as they are.
  EXPECT_EQ(escaped(data_bytes()), escaped(data_header(2, 1) + whole + torn));
  NewArticle row = new_article("C", "Drei", 300, '1');
  ASSERT_EQ(insert_article_batch(&row, 1), 0);
  close_article_files();
  open_both(article_read_only);
  IndexCursor cursor = cursor_for("C");
  ASSERT_EQ(find_article(cursor), 0);
  // The new article gets number 3, the first after the corrected count, and its record at byte 204
  // replaces the torn piece.
  EXPECT_EQ(cursor.record_number, 3);
  ArticleRecord record{};
  ASSERT_EQ(read_found_article(cursor, record), 0);
  EXPECT_EQ(std::string(record.description), padded("Drei", 20));
  std::int32_t records = 0, deleted = 0;
  ASSERT_EQ(read_data_counts(records, deleted), 0);
  // The count is the 2 whole records plus the new one. The deleted count has passed through the
  // correction and the batch unchanged.
  EXPECT_EQ(records, 3);
  EXPECT_EQ(deleted, 1);
}

// A count beyond the file is refused by every operation, not only by the opening: the files may
// change between two operations.
TEST_F(ArticleFiles, EveryOperationRefusesACountBeyondTheFile) {
  std::string index = index_file({{"A", 1}, {"B", 2}});
  std::string data = data_file({{"Eins", 100, '1'}, {"Zwei", 200, '2'}});
  write_index(index);
  write_data(data);
  open_both(article_update);
  // The entries are the same but the count is 3, which needs 72 bytes where the file has 54. The
  // data count of 3 below needs 3 × 68 + 28 = 232 bytes where there are 204.
  std::string broken_index = index_header(3) + index.substr(6);
  std::string broken_data = data_header(3, 0) + data.substr(10);
  // The headers are replaced while the files are open for update, so a count remembered from the
  // opening would let the operations go on.
  write_index(broken_index);
  write_data(broken_data);

  IndexCursor cursor = cursor_for("A");
  ArticleRecord record{};
  NewArticle row = new_article("C", "Drei", 300, '1');
  // This cursor is filled by hand because a search would itself be refused. It matches the real
  // entry A, so the deletion and the new number cannot fail for a wrong cursor.
  IndexCursor found = cursor_for("A");
  found.slot = 1;
  found.record_number = 1;
  struct Case {
    const char* name;
    std::function<Status()> run;
    // Both files are broken at once, so the path also shows which one is reported: the batch and
    // the deletion, which change both files, name the index.
    const char* path;
  } cases[] = {
      {"find", [&] { return find_article(cursor); }, index_dos_path},
      {"read entry", [&] { return read_index_entry(1, cursor); }, index_dos_path},
      {"read article", [&] { return read_article(1, record); }, data_dos_path},
      {"change", [&] { return change_article(1, "Neu", 1, '1'); }, data_dos_path},
      {"move gap", [&] { return move_gap(1, 2); }, index_dos_path},
      {"batch", [&] { return insert_article_batch(&row, 1); }, index_dos_path},
      {"delete", [&] { return delete_article(found); }, index_dos_path},
      {"new number", [&] { return renumber_article(found, "Z"); }, index_dos_path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status status = c.run();
    EXPECT_EQ(status, error_read);
    EXPECT_EQ(status.code(), error_read);
    EXPECT_EQ(message(status), std::string("Fehler beim Lesen von ") + c.path);
  }
  // Though the files are open for update, the operations do not correct the counts. They refuse
  // and write nothing; taking a data count back is left to the opening.
  EXPECT_EQ(index_bytes(), broken_index);
  EXPECT_EQ(data_bytes(), broken_data);
}

TEST_F(ArticleFiles, ClosedOrReadOnlyFilesAreNotWritten) {
  std::string index = index_file({{"A", 1}});
  std::string data = data_file({{"Eins", 100, '1'}});
  write_index(index);
  write_data(data);
  NewArticle row = new_article("B", "Zwei", 200, '1');
  // The cursor fits entry A exactly, so the refusals below come from the mode of the files and not
  // from a mismatch with the entry.
  IndexCursor found = cursor_for("A");
  found.slot = 1;
  found.record_number = 1;

  open_both(article_read_only);
  // The batch would write to both files and reports the index; the change of an article, which
  // leaves the index alone, reports DATEN.DAT.
  Status status = insert_article_batch(&row, 1);
  EXPECT_EQ(status, error_write);
  EXPECT_EQ(message(status), "Fehler beim Schreiben auf C:/DATEN/DATEN.SCH");
  status = change_article(1, "Neu", 1, '1');
  EXPECT_EQ(status, error_write);
  EXPECT_EQ(message(status), "Fehler beim Schreiben auf C:/DATEN/DATEN.DAT");
  EXPECT_EQ(delete_article(found), error_write);
  EXPECT_EQ(renumber_article(found, "Z"), error_write);

  close_article_files();
  // Without an open file the operations answer error_missing, and the text says the file is not
  // there although it still exists on disk. A caller cannot tell the two apart by this status.
  status = find_article(found);
  EXPECT_EQ(status, error_missing);
  EXPECT_EQ(message(status), "C:/DATEN/DATEN.SCH ist nicht vorhanden");
  ArticleRecord record{};
  EXPECT_EQ(read_article(1, record), error_missing);
  EXPECT_EQ(index_bytes(), index);
  EXPECT_EQ(data_bytes(), data);
}

// ---- reads ----

TEST_F(ArticleFiles, ReadsGiveTheStoredFieldsAndRefuseSlotsNotInUse) {
  // The reserved byte and the extension are filled with values other than zero, so that a read
  // taking its fields from the wrong offset is noticed.
  Article seife{"Seife               ", 150, '1', 0x5A, std::string(40, 'x')};
  // Slot order and record order are opposite here: slot 1 leads to record 2 and slot 2 to record
  // 1. Mixing up the two numbers therefore gives the wrong article.
  write_index(index_file({{"4711", 2}, {"Ärmel"_cp, 1}}));
  write_data(data_file({{"Hemd", 2995, '2'}, seife}));
  open_both(article_read_only);

  IndexCursor cursor{};
  ASSERT_EQ(read_index_entry(2, cursor), 0);
  // The number comes back in its stored spelling and filled to 13 characters, while the folded key
  // beside it has A for Ä and is what entries are compared by.
  EXPECT_EQ(std::string(cursor.article_number), padded("Ärmel"_cp, 13));
  EXPECT_EQ(std::string(cursor.folded_key), "ARMEL        ");
  EXPECT_EQ(cursor.record_number, 1);
  EXPECT_EQ(cursor.slot, 2);

  ArticleRecord record{};
  ASSERT_EQ(read_article(2, record), 0);
  EXPECT_EQ(std::string(record.description), "Seife               ");
  EXPECT_EQ(record.price, 150);
  EXPECT_EQ(record.vat_key, '1');
  EXPECT_EQ(record.reserved, 0x5A);

  // Slots and records count from 1. With two of each, 0 and 3 are just outside the range on either
  // side, and both are refused with the error and text of a missing file.
  struct Case {
    const char* name;
    std::function<Status()> run;
    int error;
    std::string text;
  } cases[] = {
      {"slot above the count", [&] { return read_index_entry(3, cursor); }, error_missing,
       "C:/DATEN/DATEN.SCH ist nicht vorhanden"},
      {"slot 0", [&] { return read_index_entry(0, cursor); }, error_missing,
       "C:/DATEN/DATEN.SCH ist nicht vorhanden"},
      {"record above the count", [&] { return read_article(3, record); }, error_missing,
       "C:/DATEN/DATEN.DAT ist nicht vorhanden"},
      {"record 0", [&] { return read_article(0, record); }, error_missing,
       "C:/DATEN/DATEN.DAT ist nicht vorhanden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status status = c.run();
    EXPECT_EQ(status, c.error);
    EXPECT_EQ(status.code(), c.error);
    EXPECT_EQ(message(status), c.text);
  }
}

TEST_F(ArticleFiles, ReadsFromEmptyFilesGiveNoEntry) {
  write_index(index_file({}));
  write_data(data_file({}));
  open_both(article_read_only);
  IndexCursor cursor{};
  Status status = read_index_entry(1, cursor);
  // With a count of 0 the answer is error_no_entry, not the error_missing given for a slot or
  // record beyond a count above 0. Callers can thus tell an empty file from a wrong number.
  EXPECT_EQ(status, error_no_entry);
  EXPECT_EQ(status.code(), error_no_entry);
  // Searching backwards from position 0 finds the text only at the very start, so this checks how
  // the message begins and leaves the rest open.
  EXPECT_EQ(message(status).rfind("Kein Eintrag", 0), 0u);
  ArticleRecord record{};
  status = read_article(1, record);
  EXPECT_EQ(status, error_no_entry);
  EXPECT_EQ(message(status).rfind("Kein Eintrag", 0), 0u);
}

TEST_F(ArticleFiles, ReadIndexEntriesStopsAtTheEnd) {
  write_index(index_file({{"A", 3}, {"B", 1}, {"C", 2}}));
  ASSERT_EQ(open_article_index(index_dos_path, article_read_only), 0);
  IndexCursor entries[5];
  int read = 0;
  // Five entries are asked for from slot 2 on, but the index ends at slot 3. That is a success
  // with 2 entries, so the caller must go by the number read and not by the number asked for.
  ASSERT_EQ(read_index_entries(2, 5, entries, read), 0);
  ASSERT_EQ(read, 2);
  EXPECT_EQ(std::string(entries[0].article_number), padded("B", 13));
  EXPECT_EQ(entries[0].slot, 2);
  EXPECT_EQ(entries[1].record_number, 2);
  EXPECT_EQ(entries[1].slot, 3);
  // A start beyond the last slot is an error and not a read of 0 entries, so a loop reading in
  // blocks has to compare its next slot with the count before it goes on.
  EXPECT_EQ(read_index_entries(4, 5, entries, read), error_missing);
}

// ---- the folded key and the search ----

TEST_F(ArticleFiles, FoldedKeys) {
  // Folding makes ASCII letters upper case, turns ä, ö and ü into A, O and U and ß into a single
  // S, and fills up with blanks or cuts off at 13 characters. MUELLER and Müller therefore remain
  // two different keys.
  struct Case {
    std::string number;
    std::string key;
  } cases[] = {
      {"müller"_cp, "MULLER       "},     {"Müller"_cp, "MULLER       "},
      {"MULLER", "MULLER       "},        {"MUELLER", "MUELLER      "},
      {"Straße"_cp, "STRASE       "},     {"äÄöÖüÜ"_cp, "AAOOUU       "},
      {"café 1"_cp, "CAF\x82 1       "},  // other accented letters stay as they are
      {"1234567890123", "1234567890123"}, {"12345678901234", "1234567890123"},
  };
  for (const Case& c : cases) {
    // The key is read back as a C string, so the buffer needs room for the 13 characters and the
    // zero that ends them.
    char key[article_number_size];
    fold_article_number(c.number.c_str(), key);
    EXPECT_EQ(std::string(key), c.key) << escaped(c.number);
  }
}

TEST_F(ArticleFiles, SearchFindsByFoldedKeyAndGivesTheInsertionSlot) {
  // Sorted by folded key: bytes 128 and above after all ASCII characters.
  write_index(
      index_file({{"4711", 4}, {"abc", 2}, {"Müller"_cp, 1}, {"Zebra", 3}, {"\x82lan", 5}}));
  ASSERT_EQ(open_article_index(index_dos_path, article_read_only), 0);
  // The order is that of unsigned bytes; compared as signed characters, \x82 would come before the
  // digits and the search would go astray.
  struct Case {
    std::string typed;
    int result;  // 0 found
    // After a miss this is the slot where the key belongs. MUELLER sorts before MULLER because E
    // comes before L, which gives slot 3; Zeder comes after ZEBRA and before the key starting with
    // \x82, which gives 5; a key above the last gives the count plus one, 6.
    std::int32_t slot;
    // After a miss the cursor has -7 here, which is no record's number since records count from 1.
    // The slot alone is of use then.
    std::int32_t record;
  } cases[] = {
      {"müller"_cp, 0, 3, 1}, {"MULLER", 0, 3, 1},  {"Müller"_cp, 0, 3, 1}, {"MUELLER", 1, 3, -7},
      {"ABC", 0, 2, 2},       {"abc", 0, 2, 2},     {"4711", 0, 1, 4},      {"0815", 1, 1, -7},
      {"zebra", 0, 4, 3},     {"\x82lan", 0, 5, 5}, {"ÿ"_cp, 1, 6, -7},     {"Zeder", 1, 5, -7},
      {"", 1, 1, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escaped(c.typed));
    IndexCursor cursor = cursor_for(c.typed);
    Status result = find_article(cursor);
    EXPECT_EQ(result == 0, c.result == 0);
    // A miss must be article_not_found and no other error, since a caller who wants to insert
    // treats it as the normal case.
    EXPECT_TRUE(result.ok() || result.code() == article_not_found);
    EXPECT_EQ(cursor.slot, c.slot);
    EXPECT_EQ(cursor.record_number, c.record);
    // The expected key comes from the tests' own folding, model_key, and must be set whether or
    // not the article was found, because deletion and renumbering compare it with the entry.
    EXPECT_EQ(std::string(cursor.folded_key), model_key(c.typed));
    // The stored spelling is not copied into the cursor: a search for müller that finds Müller
    // still holds müller afterwards, without blanks added.
    EXPECT_EQ(std::string(cursor.article_number), c.typed);  // kept as typed
  }
}

TEST_F(ArticleFiles, SearchInAnEmptyIndexGivesSlotOne) {
  write_index(index_file({}));
  ASSERT_EQ(open_article_index(index_dos_path, article_read_only), 0);
  IndexCursor cursor = cursor_for("4711");
  // The search answers an empty index differently from read_index_entry, which gives
  // error_no_entry. Here the miss comes with slot 1, the place for the first entry.
  Status status = find_article(cursor);
  EXPECT_EQ(status.code(), article_not_found);  // not found, no read error
  EXPECT_EQ(cursor.slot, 1);
  EXPECT_EQ(cursor.record_number, -7);
}

// ---- batch insert ----

TEST_F(ArticleFiles, BatchMergesIntoTheIndexAndAppendsInDescendingKeyOrder) {
  write_index(index_file({{"B", 1}, {"D", 2}}));
  write_data(data_file({{"Bee", 10, '1'}, {"Dee", 20, '2'}}, 0));
  open_both(article_update);
  // Given in ascending key order as article entry prepares them.
  NewArticle rows[] = {new_article("a", "Ah", 100, '1'), new_article("C", "Zeh", 300, '2'),
                       new_article("E", "Eh", 500, '0')};
  ASSERT_EQ(insert_article_batch(rows, 3), 0);
  // Two records exist, so the new ones are 3 to 5, given out from the highest key down: E gets 3,
  // C gets 4 and a gets 5. In the index they are merged by key, and B and D keep their records
  // while their slots move from 1 and 2 to 2 and 4.
  EXPECT_EQ(index_bytes(), index_file({{"a", 5}, {"B", 1}, {"C", 4}, {"D", 2}, {"E", 3}}));
  EXPECT_EQ(data_bytes(), data_file({{"Bee", 10, '1'},
                                     {"Dee", 20, '2'},
                                     {"Eh                  ", 500, '0'},
                                     {"Zeh                 ", 300, '2'},
                                     {"Ah                  ", 100, '1'}}));
}

TEST_F(ArticleFiles, BatchIntoNewFilesFillsTheUnwrittenHeaderBytesWithZeros) {
  // The created files have 6 and 10 bytes, but slot 1 lies at byte 18 and record 1 at byte 68. The
  // 12 and 58 bytes between must be written too, or the entries would stand in the wrong place.
  ASSERT_EQ(create_article_index(index_dos_path), 0);
  ASSERT_EQ(create_article_data(data_dos_path), 0);
  open_both(article_update);
  // Out of order: the batch is taken in ascending key order all the same.
  NewArticle rows[] = {new_article("4712", "Kamm", 250, '1'),
                       new_article("4711", "Seife", 150, '1')};
  ASSERT_EQ(insert_article_batch(rows, 2), 0);
  // The higher key 4712 takes record 1 although the batch is given with it first for another
  // reason: its order in the call has no influence, and 4711 gets slot 1 and record 2.
  EXPECT_EQ(index_bytes(), index_file({{"4711", 2}, {"4712", 1}}));
  EXPECT_EQ(data_bytes(),
            data_file({{"Kamm                ", 250, '1'}, {"Seife               ", 150, '1'}}));
}

TEST_F(ArticleFiles, BatchWithAKeyAlreadyThereWritesNothing) {
  std::string index = index_file({{"abc", 1}, {"Müller"_cp, 2}});
  std::string data = data_file({{"Eins", 1, '1'}, {"Zwei", 2, '1'}});
  write_index(index);
  write_data(data);
  open_both(article_update);
  struct Case {
    const char* name;
    std::vector<NewArticle> rows;
    std::string text;
  } cases[] = {
      {"same key as stored",
       {new_article("0815", "x", 1, '1'), new_article("ABC", "y", 1, '1')},
       "ABC ist schon vorhanden"},
      {"umlaut", {new_article("MULLER", "x", 1, '1')}, "MULLER ist schon vorhanden"},
      {"twice in the batch",
       {new_article("neu", "x", 1, '1'), new_article("NEU", "y", 1, '1')},
       "NEU ist schon vorhanden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The batch is stored whole or not at all. In the first case 0815 is new and could be stored,
    // but ABC folds to the key of abc, so neither file may change.
    Status status = insert_article_batch(c.rows.data(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(status, error_exists);
    EXPECT_EQ(status.code(), error_exists);
    // The message names the number as it was given in the batch, not the stored spelling; for a
    // number given twice it is the second one.
    EXPECT_EQ(message(status), c.text);
    EXPECT_EQ(index_bytes(), index);
    EXPECT_EQ(data_bytes(), data);
  }
}

TEST_F(ArticleFiles, BatchOfMoreThanFiftyIsRefused) {
  write_index(index_file({}));
  write_data(data_file({}));
  open_both(article_update);
  std::vector<NewArticle> rows;
  // The numbers 1000 to 1050 are all different, so nothing but the size of the batch can be the
  // reason for the refusal.
  for (int k = 0; k < 51; ++k) rows.push_back(new_article(std::to_string(1000 + k), "x", 1, '1'));
  EXPECT_EQ(insert_article_batch(rows.data(), 51), error_write);
  EXPECT_EQ(index_bytes(), index_file({}));
  // Fifty is the largest batch accepted. That it succeeds right after the refusal shows that the
  // refused call left the open files usable.
  EXPECT_EQ(insert_article_batch(rows.data(), 50), 0);
  std::int32_t entries = 0;
  EXPECT_EQ(read_index_count(entries), 0);
  EXPECT_EQ(entries, 50);
}

// ---- change, delete, new number ----

TEST_F(ArticleFiles, ChangeRewritesTheArticlePartOnly) {
  std::string index = index_file({{"4711", 1}});
  write_index(index);
  // The reserved byte and the extension carry marks, because rewriting the record as a whole would
  // wipe out the article's stock data.
  write_data(data_file({{"Seife", 150, '1', 0x33, std::string(40, '\x7f')}}));
  open_both(article_update);
  ASSERT_EQ(change_article(1, "Kernseife", 199, '2'), 0);
  // Description, price and VAT key are new, the reserved byte 0x33 and the 40 bytes of the
  // extension are the old ones.
  EXPECT_EQ(data_bytes(),
            data_file({{"Kernseife           ", 199, '2', 0x33, std::string(40, '\x7f')}}));
  EXPECT_EQ(index_bytes(), index);
  // A change cannot add a record: number 2 lies beyond the count of 1 and is refused.
  EXPECT_EQ(change_article(2, "x", 1, '1'), error_missing);
}

TEST_F(ArticleFiles, DeleteOfTheLastSlotOnlyLowersTheCountAndClearsTheRecord) {
  write_index(index_file({{"A", 2}, {"B", 1}}));
  // The deleted count starts at 4, so that the 5 expected below must come from raising the stored
  // value and not from setting it to 1.
  write_data(data_file({{"Bee", 10, '1', 7, std::string(40, 'S')}, {"Ah", 20, '2'}}, 4));
  open_both(article_update);
  // The lower-case number finds the stored B, and the deletion accepts the cursor because it goes
  // by the folded key.
  IndexCursor cursor = cursor_for("b");
  ASSERT_EQ(find_article(cursor), 0);
  ASSERT_EQ(delete_article(cursor), 0);
  // The new index tells of the record it cleared.
  EXPECT_EQ(index_bytes(), index_file({{"A", 2}}, deletion_note(1, 5)));
  // The record count stays at 2 and record 1 is cleared where it stands. Closing the gap would
  // change the number of record 2, to which entry A points.
  EXPECT_EQ(data_bytes(), data_header(2, 5) + std::string(58, '\0') + cleared_record() +
                              article_record({"Ah", 20, '2'}));
}

TEST_F(ArticleFiles, DeleteMovesTheEntriesAboveDown) {
  write_index(index_file({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}));
  write_data(data_file({{"a", 1, '1'}, {"b", 2, '1'}, {"c", 3, '1'}, {"d", 4, '1'}}));
  open_both(article_update);
  IndexCursor cursor = cursor_for("B");
  ASSERT_EQ(find_article(cursor), 0);
  ASSERT_EQ(delete_article(cursor), 0);
  // C and D move from slots 3 and 4 to 2 and 3 but keep records 3 and 4. The note in the header
  // names record 2 and the deleted count of 1 that goes with it.
  EXPECT_EQ(index_bytes(), index_file({{"A", 1}, {"C", 3}, {"D", 4}}, deletion_note(2, 1)));
  EXPECT_EQ(data_bytes(), data_header(4, 1) + std::string(58, '\0') +
                              article_record({"a", 1, '1'}) + cleared_record() +
                              article_record({"c", 3, '1'}) + article_record({"d", 4, '1'}));
  // The record number is never given out again; the next new index has no note.
  NewArticle row = new_article("E", "e", 5, '1');
  // The new article gets record 5, the count of 4 plus one, although record 2 is cleared. Numbers
  // come from the record count, which is why a deletion must not lower it.
  ASSERT_EQ(insert_article_batch(&row, 1), 0);
  IndexCursor e = cursor_for("E");
  ASSERT_EQ(find_article(e), 0);
  EXPECT_EQ(e.record_number, 5);
  EXPECT_EQ(index_bytes(), index_file({{"A", 1}, {"C", 3}, {"D", 4}, {"E", 5}}));
}

TEST_F(ArticleFiles, DeletingTheLastArticleLeavesAnEmptyIndex) {
  write_index(index_file({{"A", 1}}));
  write_data(data_file({{"a", 1, '1'}}));
  open_both(article_update);
  IndexCursor cursor = cursor_for("a");
  ASSERT_EQ(find_article(cursor), 0);
  ASSERT_EQ(delete_article(cursor), 0);
  // Even with no entry left the index keeps its note in bytes 6 to 17, so an empty index can be
  // longer than the 6 bytes of a freshly created one.
  EXPECT_EQ(index_bytes(), index_file({}, deletion_note(1, 1)));
  close_article_files();
  // The opening for update has to accept an index that has a note but no entries; the search after
  // it then finds nothing and gives slot 1.
  open_both(article_update);
  EXPECT_NE(find_article(cursor), 0);
  EXPECT_EQ(cursor.slot, 1);
}

TEST_F(ArticleFiles, DeleteOrNewNumberWithACursorThatDoesNotMatchTheEntryChangesNothing) {
  std::string index = index_file({{"A", 1}, {"B", 2}});
  std::string data = data_file({{"a", 1, '1'}, {"b", 2, '1'}});
  write_index(index);
  write_data(data);
  open_both(article_update);
  // The key B fits slot 2, but the entry there points to record 2 and not to 1. Going on would
  // clear the record of article A.
  IndexCursor wrong_record = cursor_for("B");
  wrong_record.slot = 2;
  wrong_record.record_number = 1;
  // Slot and record fit the entry but the key does not, as when the index has changed since the
  // search. Without this check B would be removed in place of C.
  IndexCursor wrong_key = cursor_for("C");
  wrong_key.slot = 2;
  wrong_key.record_number = 2;
  // Slot 3 lies beyond the count of 2, so there is no entry to compare with.
  IndexCursor beyond = cursor_for("B");
  beyond.slot = 3;
  beyond.record_number = 2;
  for (const IndexCursor& cursor : {wrong_record, wrong_key, beyond}) {
    Status status = delete_article(cursor);
    EXPECT_EQ(status, error_missing);
    EXPECT_EQ(message(status), std::string(cursor.article_number) + " ist nicht vorhanden");
    // Renumbering makes the same comparison before it looks at the new number; Z is free, so the
    // old entry alone can be the reason for the refusal.
    EXPECT_EQ(renumber_article(cursor, "Z"), error_missing);
  }
  EXPECT_EQ(index_bytes(), index);
  EXPECT_EQ(data_bytes(), data);
}

TEST_F(ArticleFiles, NewNumber) {
  struct Case {
    const char* name;
    const char* old_number;
    const char* new_number;
    int result;
    // For A to CC the entries B and C move down one slot and CC takes slot 3, while D stays. For D
    // to 0 the entries A, B and C move up one and 0 takes slot 1. The record number goes along
    // with the entry each time.
    std::vector<Entry> after;
  } cases[] = {
      {"directly after its own key: rewritten in place",
       "B",
       "BA",
       0,
       {{"A", 1}, {"BA", 2}, {"C", 3}, {"D", 4}}},
      {"upwards", "A", "CC", 0, {{"B", 2}, {"C", 3}, {"CC", 1}, {"D", 4}}},
      {"to the end", "B", "Z", 0, {{"A", 1}, {"C", 3}, {"D", 4}, {"Z", 2}}},
      {"downwards to the start", "D", "0", 0, {{"0", 4}, {"A", 1}, {"B", 2}, {"C", 3}}},
      {"to a stored number", "A", "c", error_exists, {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}},
      {"to its own key in other letters",
       "A",
       "a",
       error_exists,
       {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_index(index_file({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}));
    std::string data = data_file({{"a", 1, '1'}, {"b", 2, '1'}, {"c", 3, '1'}, {"d", 4, '1'}});
    write_data(data);
    open_both(article_update);
    IndexCursor cursor = cursor_for(c.old_number);
    ASSERT_EQ(find_article(cursor), 0);
    // A new number that folds to a stored key is refused, also when that key is the article's own.
    // The spelling from A to a therefore cannot be changed this way.
    Status status = renumber_article(cursor, c.new_number);
    EXPECT_EQ(status, c.result);
    if (c.result == error_exists) {
      EXPECT_EQ(message(status), std::string(c.new_number) + " ist schon vorhanden");
    }
    EXPECT_EQ(index_bytes(), index_file(c.after));
    // The number is kept in the index alone, so renumbering leaves DATEN.DAT untouched, and the
    // article keeps its record together with its stock data.
    EXPECT_EQ(data_bytes(), data);
  }
}

TEST_F(ArticleFiles, MoveGap) {
  struct Case {
    // The gap at slot `from` is moved to slot `to` by shifting the entries between them by one.
    // From 4 to 2, entries 2 and 3 go to slots 3 and 4 and D is overwritten; from 1 to 3, entries
    // 2 and 3 go to slots 1 and 2 and A is overwritten.
    std::int32_t from, to;
    int result;
    std::vector<Entry> after;
  } cases[] = {
      {2, 2, 0, {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}},
      {4, 2, 0, {{"A", 1}, {"B", 2}, {"B", 2}, {"C", 3}}},
      {5, 1, 0, {{"A", 1}, {"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}},
      {1, 3, 0, {{"B", 2}, {"C", 3}, {"C", 3}, {"D", 4}}},
      {1, 5, error_missing, {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}},
      {0, 2, error_missing, {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    write_index(index_file({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}));
    ASSERT_EQ(open_article_index(index_dos_path, article_update), 0);
    // The gap may start at 5, one slot behind the count of 4, which makes room for one more entry.
    // As a target 5 is refused, and so is slot 0 as a start.
    EXPECT_EQ(move_gap(c.from, c.to), c.result);
    // Slot `to` still holds its old entry afterwards, which is why one article appears twice. The
    // caller has to fill that slot, and must set the count itself when the number of entries
    // changes.
    std::string want = index_file(c.after);
    want.replace(2, 4, le32(4));  // the count is not changed here
    EXPECT_EQ(index_bytes(), want);
  }
}

}  // namespace
