// Two programs of one shop at once, each a process of its own: two RUMOs booking into one day
// file, two article maintenances, two BELVINANs saving one configuration file, and RUMO booking
// while a report reads the day file. The second program is told, waits or gives up, and never
// interleaves; a lock ends with the process that held it, also when it is killed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "articles/article_files.h"
#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "tests/config/config_fixture.h"
#include "tests/faults/shop_state.h"
#include "tests/register/sale_fixture.h"
#include "toolkit/messages.h"

using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::articles;
using namespace kasse::daybook;
using namespace kasse::testing;
using kasse::Status;

namespace {

// A child process that runs `body` and ends with its result; `ready` is written once it holds
// what it is to hold, and it waits for a byte on `go` before it goes on (or for its end).
struct Child {
  pid_t pid = -1;
  int ready[2] = {-1, -1};
  int go[2] = {-1, -1};

  template <typename Body>
  void start(Body body) {
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      ::_exit(body(*this));
    }
    ::close(ready[1]);
    ::close(go[0]);
  }
  // In the child.
  void signal_ready() const { (void)!::write(ready[1], "r", 1); }
  void wait_for_go() const {
    char byte;
    (void)!::read(go[0], &byte, 1);
  }
  // In the parent.
  bool wait_ready() const {
    char byte;
    return ::read(ready[0], &byte, 1) == 1;
  }
  void let_go() const { (void)!::write(go[1], "g", 1); }
  int finish() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    ::close(go[1]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  void kill_now() { ::kill(pid, SIGKILL); }
};

class TwoPrograms : public ShopFiles {
 protected:
  void SetUp() override {
    ShopFiles::SetUp();
    write_configuration();
    write_articles({{"1001", "Brot", 250, '2'}});
    write_host_file(data("T_050391.DAT"), one_receipt_day_file());
  }
};

// The sale's opening, and one booking with the day file opened and closed around it, as the
// sale does; busy: the number of times it was told that another program has the file.
Status book_as_the_sale(int& busy) {
  for (;;) {
    Status result = open_day_file(DayFileMode::update);
    if (result == error_in_use) {  // CR at the retry: try again
      ++busy;
      ::usleep(1000);
      continue;
    }
    if (!result.ok()) return result;
    fill_receipt_positions();
    result = book_receipt(test_receipt_header(), &line_table[1]);
    close_day_file().ignore();
    return result;
  }
}

TEST_F(TwoPrograms, SecondRumoIsToldAndTheLockEndsWithTheFirst) {
  Child first;
  first.start([](const Child& self) {
    if (open_day_file(DayFileMode::update) != 0) return 1;
    self.signal_ready();
    self.wait_for_go();  // killed here
    return 0;
  });
  ASSERT_TRUE(first.wait_ready());
  Status status = open_day_file(DayFileMode::update);
  EXPECT_EQ(status, error_in_use);
  EXPECT_EQ(status.text(), "C:/DATEN/T_050391.DAT wird von einem anderen Programm benutzt");
  EXPECT_FALSE(day_file.file.is_open());
  // Reading (the reports) goes on.
  EXPECT_EQ(open_day_file(DayFileMode::read_only), 0);
  close_day_file().ignore();
  first.kill_now();
  EXPECT_EQ(first.finish(), -SIGKILL);
  EXPECT_EQ(open_day_file(DayFileMode::update), 0);
}

// Both book 40 receipts as fast as they can: every receipt is there once, none written over.
TEST_F(TwoPrograms, TwoRumosBookingNeverInterleave) {
  constexpr int each = 40;
  Child children[2];
  for (Child& child : children) {
    child.start([](const Child& self) {
      self.signal_ready();
      self.wait_for_go();
      int busy = 0;
      for (int k = 0; k < each; ++k)
        if (book_as_the_sale(busy) != 0) return 1;
      return 0;
    });
  }
  for (Child& child : children) ASSERT_TRUE(child.wait_ready());
  for (Child& child : children) child.let_go();
  for (Child& child : children) EXPECT_EQ(child.finish(), 0);
  std::string state = day_file_state();
  EXPECT_EQ(state.find("torn"), std::string::npos) << state;
  char expected[80];
  std::snprintf(expected, sizeof expected, "slots %d receipts %d total %.2f", 2 + 2 * each * 3,
                1 + 2 * each, 2.50 + 2 * each * 18.08);
  EXPECT_EQ(state.rfind(expected, 0), 0u) << state;
}

TEST_F(TwoPrograms, SecondArticleMaintenanceIsTold) {
  Child first;
  first.start([](const Child& self) {
    if (open_article_index(article_index_path, article_update) != 0 ||
        open_article_data(article_data_path, article_update) != 0)
      return 1;
    self.signal_ready();
    self.wait_for_go();
    return 0;
  });
  ASSERT_TRUE(first.wait_ready());
  ASSERT_EQ(open_article_index(article_index_path, article_update), 0);
  Status status = open_article_data(article_data_path, article_update);
  EXPECT_EQ(status, error_in_use);
  EXPECT_EQ(status.text(), "C:/DATEN/DATEN.DAT wird von einem anderen Programm benutzt");
  close_article_files();
  // The sale reads them all the same.
  EXPECT_EQ(open_article_index(article_index_path, article_read_only), 0);
  EXPECT_EQ(open_article_data(article_data_path, article_read_only), 0);
  close_article_files();
  first.kill_now();
  first.finish();
  ASSERT_EQ(open_article_index(article_index_path, article_update), 0);
  EXPECT_EQ(open_article_data(article_data_path, article_update), 0);
}

// Both load BELVIN.SYS, the first saves, then the second: the second is told that the file was
// changed, and the first save stays.
TEST_F(TwoPrograms, SecondBelvinanSavingDoesNotLoseTheFirstSave) {
  Child second;
  second.start([](const Child& self) {
    if (load_shop_settings() != 0) return 1;
    self.signal_ready();
    self.wait_for_go();  // the first has saved
    std::strcpy(shop_settings.texts[0], "Vom zweiten");
    Status saved = save_shop_settings();
    if (saved != error_changed) return 2;
    if (saved.text() != "C:/DATEN/BELVIN.SYS wurde von einem anderen Programm ge\x84ndert")
      return 3;
    // Loaded again, its save goes through.
    if (load_shop_settings() != 0 || std::strcmp(shop_settings.address[0], "Vom ersten") != 0)
      return 4;
    return save_shop_settings() == 0 ? 0 : 5;
  });
  ASSERT_TRUE(second.wait_ready());
  ASSERT_EQ(load_shop_settings(), 0);
  std::strcpy(shop_settings.address[0], "Vom ersten");
  ASSERT_EQ(save_shop_settings(), 0);
  second.let_go();
  EXPECT_EQ(second.finish(), 0);
  ASSERT_EQ(load_shop_settings(), 0);
  EXPECT_STREQ(shop_settings.address[0], "Vom ersten");
}

// A report reads the day file again and again while RUMO books: it always finds a whole file.
TEST_F(TwoPrograms, ReportReadsWhileRumoBooks) {
  constexpr int bookings = 150;
  Child rumo;
  rumo.start([](const Child& self) {
    self.signal_ready();
    int busy = 0;
    for (int k = 0; k < bookings; ++k)
      if (book_as_the_sale(busy) != 0) return 1;
    return 0;
  });
  ASSERT_TRUE(rumo.wait_ready());
  int reads = 0, whole = 0;
  for (;;) {
    int status = 0;
    bool done = ::waitpid(rumo.pid, &status, WNOHANG) == rumo.pid;
    std::string state = day_file_state();
    ++reads;
    if (state.find("torn") == std::string::npos && state.rfind("refused", 0) != 0)
      ++whole;
    else
      ADD_FAILURE() << state;
    if (done) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      break;
    }
  }
  EXPECT_EQ(whole, reads);
  EXPECT_GT(reads, 1);
  std::string state = day_file_state();
  EXPECT_EQ(state.rfind("slots " + std::to_string(2 + 3 * bookings) + " receipts " +
                            std::to_string(1 + bookings),
                        0),
            0u)
      << state;
}

}  // namespace
