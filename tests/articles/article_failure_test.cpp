// The changes of article maintenance with each of their writes, syncs and renames failing in
// turn, as on a full disk or at a power cut: the files must then hold the articles as they were
// or as the change leaves them, as the sale reads them and again after the next opening for
// update; no article lost, doubled or found under another record, and the next batch gives out
// fresh record numbers.
#include <functional>
#include <map>
#include <set>

#include "tests/articles/article_fixture.h"
#include "tests/support/file_faults.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::articles;
using namespace kasse::testing;
using kasse::Status;

namespace {

std::int32_t get32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
  return static_cast<std::int32_t>(v);
}

// An article as the files give it: its number as stored and its article part.
struct Stored {
  std::string number;
  std::string part;
  bool operator==(const Stored&) const = default;
};
using Articles = std::map<std::string, Stored>;  // by folded key

// The articles that DATEN.SCH and DATEN.DAT hold, read from their bytes as the shop's formats
// define them, with what every state of the two files must keep: entries sorted by folded key
// without doubles, each on a record that was given out, no record under two entries, no entry on
// a cleared record.
Articles articles_of(const std::string& index, const std::string& data) {
  Articles out;
  EXPECT_GE(index.size(), 6u);
  EXPECT_GE(data.size(), 10u);
  if (index.size() < 6 || data.size() < 10) return out;
  const std::int32_t count = get32(index, 2), records = get32(data, 2);
  EXPECT_GE(index.size(), count == 0 ? 6u : (count + 1u) * 18u) << "count beyond the index";
  EXPECT_GE(data.size(), records == 0 ? 10u : (records + 1u) * 68u) << "count beyond the data";
  std::string previous;
  std::set<std::int32_t> used;
  for (std::int32_t slot = 1; slot <= count && (slot + 1u) * 18u <= index.size(); ++slot) {
    std::string number = index.substr(slot * 18u, 13);
    std::int32_t record = get32(index, slot * 18u + 14);
    std::string key = model_key(number);
    EXPECT_GT(key, previous) << "slot " << slot;
    previous = key;
    EXPECT_TRUE(record >= 1 && record <= records) << "slot " << slot << " record " << record;
    EXPECT_TRUE(used.insert(record).second) << "record " << record << " twice";
    if (record < 1 || (record + 1u) * 68u > data.size()) continue;
    std::string part = data.substr(record * 68u, 28);
    EXPECT_NE(part[0], '\0') << "slot " << slot << " on a cleared record";
    out[key] = {number, part};
  }
  return out;
}

struct Change {
  const char* name;
  std::vector<Entry> index;
  std::vector<Article> data;
  std::function<Status()> run;
  std::string note{};        // bytes 6 to 17 of the index: an earlier deletion
  std::int32_t deleted = 0;  // the deleted count of the data file
};

class FailingChange : public ArticleFilesTest {
 protected:
  Articles stored() { return articles_of(index_bytes(), data_bytes()); }

  void check(const Change& change) {
    SCOPED_TRACE(change.name);
    const std::string old_index = index_file(change.index, change.note);
    const std::string old_data = data_file(change.data, change.deleted);
    write_index(old_index);
    write_data(old_data);
    const Articles before = stored();
    open_both(article_update);
    ScopedFileFaults faults;
    fail_file_change(0);
    ASSERT_EQ(change.run(), 0);
    const long changes = file_changes_counted();
    const std::string new_index = index_bytes(), new_data = data_bytes();
    const Articles after = stored();
    ASSERT_NE(after, before);

    for (long k = 1; k <= changes; ++k) {
      SCOPED_TRACE("change " + std::to_string(k) + " of " + std::to_string(changes) + " fails");
      write_index(old_index);
      write_data(old_data);
      static_cast<void>(dos_remove_file("C:/DATEN/.DATEN.SCH.spare"));
      open_both(article_update);
      fail_file_change(k);
      Status status = change.run();
      EXPECT_EQ(status, error_write);
      fail_file_change(0);
      EXPECT_EQ(message(status).rfind("Fehler beim Schreiben auf C:/DATEN/DATEN.", 0), 0u);

      // As the sale finds the articles before anything is mended.
      Articles seen = stored();
      EXPECT_TRUE(seen == before || seen == after);
      close_article_files();
      open_both(article_read_only);
      EXPECT_EQ(stored(), seen);

      // The next opening for update finishes what the new index tells of.
      close_article_files();
      open_both(article_update);
      EXPECT_EQ(stored(), seen);
      if (seen == after) {
        EXPECT_EQ(index_bytes(), new_index);
        EXPECT_EQ(data_bytes(), new_data);
      } else {
        EXPECT_EQ(index_bytes(), old_index);
        // Records appended before the failure stay counted and unreferenced.
        EXPECT_GE(get32(data_bytes(), 2), get32(old_data, 2));
        EXPECT_EQ(get32(data_bytes(), 6), get32(old_data, 6));
      }

      // A batch afterwards stores a fresh article on a record of its own.
      NewArticle row = new_article("ZZZ", "Neu", 100, '1');
      ASSERT_EQ(insert_article_batch(&row, 1), 0);
      Articles next = stored();
      EXPECT_EQ(next.size(), seen.size() + 1);
      EXPECT_EQ(next.count(model_key("ZZZ")), 1u);
    }
  }
};

const std::vector<Entry> four = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}};
const std::vector<Article> four_articles = {{"Ah", 10, '1'},
                                            {"Bee", 20, '1'},
                                            {"Zeh", 30, '2'},
                                            {"Dee", 40, '2', 0, std::string(40, 's')}};

// A cursor on the stored entry of `number`, as the search gives it.
IndexCursor found(const std::string& number) {
  IndexCursor cursor = cursor_for(number);
  EXPECT_EQ(find_article(cursor), 0) << number;
  return cursor;
}

TEST_F(FailingChange, Delete) {
  for (const char* number : {"A", "C", "D"})
    check({number, four, four_articles, [number] { return delete_article(found(number)); }});
}

// Record 5 (E) was deleted before; the index still tells of it. A deletion or a new number now
// must leave that earlier deletion whole: the new index of a deletion replaces the word of the
// earlier one only once DATEN.DAT is on the device, a new number carries it on.
const std::vector<Article> five_with_cleared = {
    {"Ah", 10, '1'}, {"Bee", 20, '1'}, {"Zeh", 30, '2'}, {"Dee", 40, '2'}, {"", 0, 0}};

TEST_F(FailingChange, AfterAnEarlierDeletion) {
  check({"delete", four, five_with_cleared, [] { return delete_article(found("B")); },
         deletion_note(5, 1), 1});
  check({"new number", four, five_with_cleared, [] { return renumber_article(found("B"), "X"); },
         deletion_note(5, 1), 1});
  check({"batch", four, five_with_cleared,
         [] {
           NewArticle row = new_article("BB", "Bebe", 25, '2');
           return insert_article_batch(&row, 1);
         },
         deletion_note(5, 1), 1});
}

TEST_F(FailingChange, ANewNumberKeepsTheWordOfAnEarlierDeletion) {
  write_index(index_file(four, deletion_note(5, 1)));
  write_data(data_file(five_with_cleared, 1));
  open_both(article_update);
  ASSERT_EQ(renumber_article(found("A"), "E"), 0);
  EXPECT_EQ(index_bytes(),
            index_file({{"B", 2}, {"C", 3}, {"D", 4}, {"E", 1}}, deletion_note(5, 1)));
  // A deletion syncs DATEN.DAT first (the first change it counts fails here, and the index still
  // tells of record 5) and then tells of its own record.
  const std::string renumbered = index_bytes();
  ScopedFileFaults faults;
  fail_file_change(1);
  Status status = delete_article(found("C"));
  EXPECT_EQ(status, error_write);
  EXPECT_EQ(message(status), "Fehler beim Schreiben auf C:/DATEN/DATEN.DAT");
  EXPECT_EQ(index_bytes(), renumbered);
  fail_file_change(0);
  ASSERT_EQ(delete_article(found("C")), 0);
  EXPECT_EQ(index_bytes(), index_file({{"B", 2}, {"D", 4}, {"E", 1}}, deletion_note(3, 2)));
  std::string data = data_file(five_with_cleared, 2);
  data.replace(3 * 68, 68, cleared_record());
  EXPECT_EQ(data_bytes(), data);
}

TEST_F(FailingChange, NewNumber) {
  struct Case {
    const char* old_number;
    const char* new_number;
  } cases[] = {{"A", "CC"}, {"D", "0"}, {"B", "BA"}};
  for (const Case& c : cases)
    check({c.new_number, four, four_articles,
           [c] { return renumber_article(found(c.old_number), c.new_number); }});
}

TEST_F(FailingChange, Batch) {
  std::vector<NewArticle> rows = {new_article("0", "Null", 5, '1'),
                                  new_article("BB", "Bebe", 25, '2'),
                                  new_article("X", "Ix", 99, '1')};
  check({"among the stored", four, four_articles,
         [&rows] { return insert_article_batch(rows.data(), static_cast<int>(rows.size())); }});
  check({"into empty files", {}, {}, [&rows] {
           return insert_article_batch(rows.data(), static_cast<int>(rows.size()));
         }});
}

TEST_F(FailingChange, ChangeOfAnArticle) {
  check({"change", four, four_articles, [] { return change_article(3, "Neu", 333, '1'); }});
}

// A deletion that was cut off after its new index: the sale no longer finds the article, and the
// next opening for update clears its record and counts it, once.
TEST_F(FailingChange, TheNextOpeningFinishesADeletion) {
  write_index(index_file({{"A", 1}, {"C", 3}, {"D", 4}}, deletion_note(2, 1)));
  const std::string data = data_file(four_articles);
  write_data(data);
  open_both(article_read_only);
  EXPECT_EQ(data_bytes(), data);
  close_article_files();
  open_both(article_update);
  std::string cleared = data;
  cleared.replace(2 * 68, 68, cleared_record());
  cleared.replace(6, 4, le32(1));
  EXPECT_EQ(data_bytes(), cleared);
  close_article_files();
  open_both(article_update);
  EXPECT_EQ(data_bytes(), cleared);

  // A note whose check value does not fit is no note.
  std::string note = deletion_note(3, 2);
  note[11] ^= 1;
  write_index(index_file({{"A", 1}, {"D", 4}}, note));
  close_article_files();
  open_both(article_update);
  EXPECT_EQ(data_bytes(), cleared);
}

}  // namespace
