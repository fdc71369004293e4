// The sale keeps the article files open: its lookups open nothing, and every change that another
// program makes between two lookups (article maintenance in another process, a file written over
// or put in place by name) is seen by the next lookup of the same session.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>

#include "tests/articles/article_fixture.h"
#include "tests/support/file_faults.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::articles;
using namespace kasse::testing;
using kasse::Status;

namespace {

class KeptFiles : public ArticleFilesTest {
 protected:
  // The shop: 100000, 200000, 300000 (records 1 to 3), and `more` articles behind them, so
  // that an index of more than 32 KiB is searched by windows rather than read whole.
  void write_shop(int more) {
    std::vector<Entry> entries = {{"100000", 1}, {"200000", 2}, {"300000", 3}};
    std::vector<Article> articles = {{"Seife", 150, '1'}, {"Brot", 250, '2'}, {"Milch", 99, '1'}};
    for (int k = 0; k < more; ++k) {
      entries.push_back({std::to_string(400000 + k), 4 + k});
      articles.push_back({"Artikel", 100 + k, '1'});
    }
    write_index(index_file(entries));
    write_data(data_file(articles));
  }

  // Article maintenance in a process of its own: the files opened for update, `change` done,
  // the files closed. The process's result is that of the change.
  static int maintain(const std::function<Status()>& change) {
    pid_t pid = ::fork();
    if (pid == 0) {
      close_article_files();  // the sale's files, as the child inherited them
      Status result = open_article_index(index_dos_path, article_update);
      if (result == 0) result = open_article_data(data_dos_path, article_update);
      if (result == 0) result = change();
      close_article_files();
      ::_exit(result.code());
    }
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  static IndexCursor found(const std::string& number) {
    IndexCursor cursor = cursor_for(number);
    if (find_article(cursor) != 0) cursor.record_number = 0;
    return cursor;
  }
};

// What the sale's lookup gives for a number: "-" when it is not found, else description and
// price.
std::string lookup(const std::string& number) {
  IndexCursor cursor = cursor_for(number);
  Status result = find_article(cursor);
  if (result.code() == article_not_found) return "-";
  if (!result.ok()) return "error " + message(result);
  ArticleRecord record{};
  if (Status read = read_found_article(cursor, record); !read.ok()) return "error " + message(read);
  std::string description = record.description;
  description.resize(description.find_last_not_of(' ') + 1);
  return description + " " + std::to_string(record.price);
}

TEST_F(KeptFiles, LookupsOpenNoFile) {
  for (int more : {0, 3000}) {
    SCOPED_TRACE(more);
    write_shop(more);
    open_both(article_read_only);
    ASSERT_EQ(lookup("200000"), "Brot 250");
    ScopedFileFaults faults;
    fail_file_steps(file_step_open, 1000000, EIO);  // counts the openings, fails none
    for (int k = 0; k < 20; ++k) {
      EXPECT_EQ(lookup("100000"), "Seife 150");
      EXPECT_EQ(lookup("300000"), "Milch 99");
      EXPECT_EQ(lookup("250000"), "-");
    }
    std::int32_t entries = 0, records = 0, deleted = 0;
    EXPECT_EQ(read_index_count(entries), 0);
    EXPECT_EQ(read_data_counts(records, deleted), 0);
    EXPECT_EQ(entries, 3 + more);
    EXPECT_EQ(records, 3 + more);
    EXPECT_EQ(file_steps_counted(), 0);
    close_article_files();
  }
}

TEST_F(KeptFiles, EveryChangeElsewhereIsSeenByTheNextLookup) {
  for (int more : {0, 3000}) {
    SCOPED_TRACE(more);
    write_shop(more);
    open_both(article_read_only);
    ASSERT_EQ(lookup("200000"), "Brot 250");
    const struct {
      const char* change;
      std::function<void()> make;
      std::map<std::string, std::string> seen;  // number -> what the lookup gives
    } steps[] = {
        {"a price and description changed in place",
         [] { EXPECT_EQ(maintain([] { return change_article(2, "Vollkornbrot", 275, '2'); }), 0); },
         {{"200000", "Vollkornbrot 275"}}},
        {"a batch appended and its index put in place",
         [] {
           EXPECT_EQ(maintain([] {
                       NewArticle row = new_article("250000", "Butter", 189, '1');
                       return insert_article_batch(&row, 1);
                     }),
                     0);
         },
         {{"250000", "Butter 189"}, {"200000", "Vollkornbrot 275"}}},
        {"an article deleted",
         [] { EXPECT_EQ(maintain([] { return delete_article(found("100000")); }), 0); },
         {{"100000", "-"}, {"300000", "Milch 99"}}},
        {"an article renumbered",
         [] { EXPECT_EQ(maintain([] { return renumber_article(found("300000"), "350000"); }), 0); },
         {{"300000", "-"}, {"350000", "Milch 99"}}},
        {"renumbered again, into the index that the sale read before",
         [] { EXPECT_EQ(maintain([] { return renumber_article(found("250000"), "260000"); }), 0); },
         {{"250000", "-"}, {"260000", "Butter 189"}, {"350000", "Milch 99"}}},
        {"DATEN.DAT put in place by name",
         [this] {
           std::string bytes = data_bytes();
           bytes.replace(2 * 68 + 22, 4, le32(301));
           write_host_file(root + "/DATEN/DATEN.NEU", bytes);
           ASSERT_EQ(std::rename((root + "/DATEN/DATEN.NEU").c_str(), data_host().c_str()), 0);
         },
         {{"200000", "Vollkornbrot 301"}}},
        {"DATEN.SCH written over in place by another program",
         [this] {
           std::string bytes = index_bytes();
           std::size_t at = bytes.find("200000");
           ASSERT_NE(at, std::string::npos);
           bytes.replace(at, 6, "210000");
           write_index(bytes);
         },
         {{"200000", "-"}, {"210000", "Vollkornbrot 301"}}},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.change);
      step.make();
      for (const auto& [number, seen] : step.seen) EXPECT_EQ(lookup(number), seen) << number;
    }
    close_article_files();
  }
}

}  // namespace
