// The day file: byte layout of header, receipt header and position records, creating, opening,
// booking and reading back, and bookings that fail half-way on real write errors.
#include "daybook/day_file.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "tests/config/config_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::daybook;
using namespace kasse::testing;
using kasse::Status;

namespace {

// ---- Fixture writers, independent of the code under test ----

std::string le_double(double value) {
  auto v = std::bit_cast<std::uint64_t>(value);
  std::string out;
  for (int k = 0; k < 8; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
  return out;
}

std::string zeros(std::size_t count) { return std::string(count, '\0'); }

std::string day_header(int slots, int receipts, double sum, double discount, int booked) {
  return le16(56) + le32(slots) + le16(receipts) + le_double(sum) + le_double(discount) +
         le32(booked);
}

// Text field of `width` bytes: the text, then zeros.
std::string field(const std::string& text, std::size_t width) {
  return text + zeros(width - text.size());
}

std::string receipt_slot(int n, int sum, int discount, const char* time, int payment, int text) {
  return le16(n) + le32(sum) + le32(discount) + le16(0) + field(time, 6) + le16(payment) +
         le16(text) + zeros(34);
}

std::string position_slot(const std::string& article, const std::string& description, int price,
                          int quantity, int total, int share, char vat) {
  return field(article, 14) + field(description, 22) + le32(price) + le32(quantity) + le32(total) +
         le32(share) + std::string(1, vat) + zeros(1) + le16(0);
}

// ---- Records in memory ----

struct Position {
  const char* article;
  const char* description;
  int price, quantity, total, share;
  char vat;
};

// Fills line_table[first..] with the positions; bytes behind the texts and the key field are
// left with garbage, as the sale's records may be.
void fill_lines(int first, std::initializer_list<Position> positions) {
  int i = first;
  for (const Position& p : positions) {
    LineRecord& line = line_table[i++];
    std::memset(&line, 0xAA, sizeof line);
    std::snprintf(line.article_number, sizeof line.article_number, "%s", p.article);
    std::snprintf(line.description, sizeof line.description, "%s", p.description);
    line.price = p.price;
    line.quantity = p.quantity;
    line.total = p.total;
    line.discount_share = p.share;
    line.vat_key = p.vat;
    line.reserved = 0;
    line.booked_marker = 7;  // not RUMO's to write: the file gets 0
  }
}

ReceiptHeader receipt(int n, int sum, int discount, const char* time, int payment, int text) {
  ReceiptHeader header{};
  header.position_count = static_cast<std::int16_t>(n);
  header.sum = sum;
  header.discount = discount;
  std::snprintf(header.time, sizeof header.time, "%s", time);
  header.payment_kind = static_cast<std::int16_t>(payment);
  header.text_number = static_cast<std::int16_t>(text);
  return header;
}

// The three positions of the first receipt, and their bytes in the file.
void fill_first_receipt() {
  fill_lines(1, {{"4711", "Kaffee", 899, 2, 1798, -54, '1'},
                 {"", "Brötchen"_cp, 35, 3, 105, -3, '2'},
                 {"ABCDEFGHIJKLM", "Zwanzig Zeichen lang", 100, -1, -100, 3, '0'}});
}

std::string first_receipt_bytes() {
  return receipt_slot(3, 1803, -54, "0930", 1, 2) +
         position_slot("4711", "Kaffee", 899, 2, 1798, -54, '1') +
         position_slot("", "Brötchen"_cp, 35, 3, 105, -3, '2') +
         position_slot("ABCDEFGHIJKLM", "Zwanzig Zeichen lang", 100, -1, -100, 3, '0');
}

void fill_second_receipt() { fill_lines(1, {{"0815", "Tee", 450, 1, 450, 0, '2'}}); }

std::string second_receipt_bytes() {
  return receipt_slot(1, 450, 0, "1745", 2, 5) + position_slot("0815", "Tee", 450, 1, 450, 0, '2');
}

Status book_first() { return book_receipt(receipt(3, 1803, -54, "0930", 1, 2), &line_table[1]); }
Status book_second() { return book_receipt(receipt(1, 450, 0, "1745", 2, 5), &line_table[1]); }

// Runs `body` on a thread of its own under a seccomp filter that makes some system calls of
// that thread fail with EIO; the filter ends with the thread. False when no filter could be set.
struct FailingCall {
  int number;
  long count = -1;  // -1: any; otherwise only calls whose third argument (the count) is this
};

bool run_with_failing_calls(const std::vector<FailingCall>& calls,
                            const std::function<void()>& body) {
#if defined(__x86_64__)
  constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  std::vector<sock_filter> program;
  auto add = [&](sock_filter f) { program.push_back(f); };
  add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0));
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  for (const FailingCall& call : calls) {
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    if (call.count < 0) {
      add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call.number), 0, 1));
      add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO));
    } else {
      add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call.number), 0, 5));
      add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])));
      add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call.count), 0, 3));
      add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]) + 4));
      add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1));
      add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO));
    }
  }
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};

  bool installed = false;
  std::thread worker([&] {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &fprog) != 0) return;
    installed = true;
    body();
  });
  worker.join();
  return installed;
}

bool same_header(const DayFileHeader& a, const DayFileHeader& b) {
  return a.record_length == b.record_length && a.slot_count == b.slot_count &&
         a.receipt_count == b.receipt_count && a.sum_total == b.sum_total &&
         a.discount_total == b.discount_total && a.booked_count == b.booked_count;
}

// The data directory C:/DATEN/ and the day file of 05.03.91 in it.
class DayFileTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    day_file_name("050391");
  }
  void TearDown() override {
    close_day_file().ignore();
    ConfigTest::TearDown();
  }
  std::string file_bytes() { return read_host_file(data("T_050391.DAT")); }
  void write_file(const std::string& content) { write_host_file(data("T_050391.DAT"), content); }
  // Opens the file as the sale does: for update, created when it is not there.
  void open_for_sale() {
    Status result = open_day_file(DayFileMode::update);
    if (result == error_missing) result = create_day_file();
    ASSERT_EQ(result, 0);
  }
};

TEST_F(DayFileTest, NameAndPathFollowTheBusinessDate) {
  EXPECT_STREQ(day_file.name, "T_050391.DAT");
  EXPECT_STREQ(day_file.path, "C:/DATEN/T_050391.DAT");
  std::snprintf(path_settings.data_directory, sizeof path_settings.data_directory, "A:");
  day_file_name("311299");
  EXPECT_STREQ(day_file.path, "A:T_311299.DAT");
}

TEST_F(DayFileTest, NewDayFileIsTheEmptyHeaderOfTwentyEightBytes) {
  Status status = open_day_file(DayFileMode::update);
  ASSERT_EQ(status, error_missing);
  EXPECT_EQ(status.text(), "C:/DATEN/T_050391.DAT ist nicht vorhanden");
  status = create_day_file();
  ASSERT_EQ(status, 0);
  EXPECT_EQ(status.code(), 0);
  close_day_file().ignore();
  EXPECT_EQ(file_bytes(), bytes({0x38, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DayFileTest, CreateLeavesAnExistingFileUntouched) {
  std::string existing = day_header(2, 1, 4.5, 0.0, 0) + zeros(28) + second_receipt_bytes();
  write_file(existing);
  Status status = create_day_file();
  EXPECT_EQ(status, error_exists);
  EXPECT_EQ(status.code(), error_exists);
  EXPECT_EQ(status.text(), "C:/DATEN/T_050391.DAT ist schon vorhanden");
  EXPECT_FALSE(day_file.file.is_open());
  EXPECT_EQ(file_bytes(), existing);
}

// A day file that is there but cannot be opened (no permission, a failing device) is neither
// missing nor created anew: the message names the access.
TEST_F(DayFileTest, FileThatCannotBeOpenedIsAnAccessError) {
  std::string existing = day_header(2, 1, 4.5, 0.0, 0) + zeros(28) + second_receipt_bytes();
  write_file(existing);
  {
    ScopedFileFaults faults;
    for (int error : {EACCES, EIO, EMFILE}) {
      SCOPED_TRACE(error);
      for (DayFileMode mode : {DayFileMode::read_only, DayFileMode::update}) {
        fail_file_steps(file_step_open, 1, error);
        Status status = open_day_file(mode);
        EXPECT_EQ(status, error_access);
        EXPECT_EQ(status.text(), "Fehler bei Zugriff auf C:/DATEN/T_050391.DAT");
        EXPECT_FALSE(day_file.file.is_open());
      }
      fail_file_steps(file_step_open, 1, error);
      Status status = create_day_file();
      EXPECT_EQ(status, error_access);
      EXPECT_EQ(status.text(), "Fehler bei Zugriff auf C:/DATEN/T_050391.DAT");
      EXPECT_EQ(file_bytes(), existing);
    }
  }
  EXPECT_EQ(open_day_file(DayFileMode::update), 0);
}

TEST_F(DayFileTest, CreateFailsWhereNoFileCanBeMade) {
  std::snprintf(path_settings.data_directory, sizeof path_settings.data_directory, "C:/FEHLT/");
  day_file_name("050391");
  Status status = create_day_file();
  EXPECT_EQ(status, error_create);
  EXPECT_EQ(status.text(), "Fehler beim Anlegen von C:/FEHLT/T_050391.DAT");
}

TEST_F(DayFileTest, OpeningRefusesFilesThatAreNoDayFiles) {
  struct Case {
    const char* what;
    std::string content;
    int result;
    const char* message;
  } cases[] = {
      {"record length 57", le16(57) + zeros(26), error_record_length,
       "Satzlänge stimmt nicht bei C:/DATEN/T_050391.DAT"_cp},
      {"record length 0", zeros(56), error_record_length,
       "Satzlänge stimmt nicht bei C:/DATEN/T_050391.DAT"_cp},
      {"header cut short", day_header(0, 0, 0, 0, 0).substr(0, 27), error_read,
       "Fehler beim Lesen von C:/DATEN/T_050391.DAT"},
      {"empty file", "", error_read, "Fehler beim Lesen von C:/DATEN/T_050391.DAT"},
      // Counts that do not describe the file.
      {"slot count beyond the end", day_header(5, 1, 0, 0, 0) + zeros(28) + zeros(4 * 56),
       error_read, "Fehler beim Lesen von C:/DATEN/T_050391.DAT"},
      {"slot count near the 32-bit limit", day_header(0x7FFFFFFE, 1, 0, 0, 0) + zeros(84),
       error_read, "Fehler beim Lesen von C:/DATEN/T_050391.DAT"},
      {"negative slot count", day_header(-2, 0, 0, 0, 0), error_read,
       "Fehler beim Lesen von C:/DATEN/T_050391.DAT"},
      {"negative receipt count", day_header(0, -1, 0, 0, 0), error_read,
       "Fehler beim Lesen von C:/DATEN/T_050391.DAT"},
      {"more receipts than slots", day_header(1, 2, 0, 0, 0) + zeros(84), error_read,
       "Fehler beim Lesen von C:/DATEN/T_050391.DAT"},
      {"slot count of 120 GB", day_header(2147483600, 1, 1.0, 0, 0) + zeros(28), error_read,
       "Fehler beim Lesen von C:/DATEN/T_050391.DAT"},
      {"a receipt's positions beyond the end",
       day_header(4, 1, 18.03, 0, 0) + zeros(28) + first_receipt_bytes().substr(0, 3 * 56),
       error_read, "Fehler beim Lesen von C:/DATEN/T_050391.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(c.content);
    for (DayFileMode mode : {DayFileMode::read_only, DayFileMode::update}) {
      Status status = open_day_file(mode);
      EXPECT_EQ(status, c.result);
      EXPECT_EQ(status.code(), c.result);
      EXPECT_EQ(status.text(), c.message);
      EXPECT_FALSE(day_file.file.is_open());
    }
    EXPECT_EQ(file_bytes(), c.content);
  }
}

// Opened as found, a damaged file stays open read only and its damage is named; a whole one is
// opened as open_day_file(DayFileMode::read_only) opens it. The file itself is never changed.
TEST_F(DayFileTest, OpeningAsFoundNamesTheDamageAndKeepsTheFileOpen) {
  struct Case {
    const char* what;
    std::string content;
    DayFileDamage damage;
    int slots;  // of the header in memory
    const char* text;
  } cases[] = {
      {"whole", day_header(2, 1, 4.5, 0.0, 0) + zeros(28) + second_receipt_bytes(),
       DayFileDamage::none, 2, ""},
      {"record length 57", le16(57) + zeros(26), DayFileDamage::other_length, 0,
       "andere Satzlänge, keine Tages-Datei dieses Formats"_cp},
      {"header cut short", day_header(3, 1, 0, 0, 0).substr(0, 27), DayFileDamage::header_short, 0,
       "Kopf der Datei unvollständig"_cp},
      {"empty file", "", DayFileDamage::header_short, 0, "Kopf der Datei unvollständig"_cp},
      {"negative slot count", day_header(-2, 0, 0, 0, 0), DayFileDamage::impossible_counts, -2,
       "unmögliche Anzahlen im Kopf"_cp},
      {"more receipts than slots", day_header(1, 2, 0, 0, 0) + zeros(84),
       DayFileDamage::impossible_counts, 1, "unmögliche Anzahlen im Kopf"_cp},
      {"a receipt's positions beyond the end",
       day_header(4, 1, 18.03, 0, 0) + zeros(28) + first_receipt_bytes().substr(0, 3 * 56),
       DayFileDamage::cut_short, 4, "kürzer, als der Kopf angibt"_cp},
      {"the last slot torn",
       day_header(4, 1, 18.03, 0, 0) + zeros(28) + first_receipt_bytes().substr(0, 4 * 56 - 1),
       DayFileDamage::cut_short, 4, "kürzer, als der Kopf angibt"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(c.content);
    ASSERT_EQ(open_damaged_day_file(), 0);
    EXPECT_TRUE(day_file.file.is_open());
    EXPECT_EQ(day_file.damage, c.damage);
    EXPECT_EQ(day_file.header.slot_count, c.slots);
    EXPECT_STREQ(day_file_damage_text(day_file.damage), c.text);
    close_day_file().ignore();
    EXPECT_EQ(open_day_file(DayFileMode::read_only) == 0, c.damage == DayFileDamage::none);
    EXPECT_EQ(day_file.damage, c.damage);
    close_day_file().ignore();
    EXPECT_EQ(file_bytes(), c.content);
  }
  std::remove(data("T_050391.DAT").c_str());
  EXPECT_EQ(open_damaged_day_file(), error_missing);
  EXPECT_FALSE(day_file.file.is_open());
}

// What a failed booking leaves behind the counted slots does not matter.
TEST_F(DayFileTest, OpeningTakesRecordsBehindTheCountedSlots) {
  std::string content = day_header(2, 1, 4.5, 0.0, 0) + zeros(28) + second_receipt_bytes() +
                        first_receipt_bytes().substr(0, 100);
  write_file(content);
  ASSERT_EQ(open_day_file(DayFileMode::update), 0);
  EXPECT_EQ(day_file.header.slot_count, 2);
  close_day_file().ignore();
  write_file(day_header(0, 0, 0, 0, 0));
  EXPECT_EQ(open_day_file(DayFileMode::read_only), 0);
}

TEST_F(DayFileTest, OpeningReadsTheHeaderFields) {
  write_file(day_header(12, 3, 123.45, -1.5, 9) + zeros(28) + zeros(12 * 56));
  ASSERT_EQ(open_day_file(DayFileMode::read_only), 0);
  EXPECT_EQ(day_file.header.record_length, 56);
  EXPECT_EQ(day_file.header.slot_count, 12);
  EXPECT_EQ(day_file.header.receipt_count, 3);
  EXPECT_EQ(day_file.header.sum_total, 123.45);
  EXPECT_EQ(day_file.header.discount_total, -1.5);
  EXPECT_EQ(day_file.header.booked_count, 9);
  EXPECT_EQ(day_file_position_count(), 9);
}

TEST_F(DayFileTest, FirstReceiptOfThreePositionsAndTheSecondBehindIt) {
  open_for_sale();
  fill_first_receipt();
  ASSERT_EQ(book_first(), 0);
  EXPECT_EQ(day_file.header.slot_count, 4);
  EXPECT_EQ(day_file.header.receipt_count, 1);
  std::string expected = day_header(4, 1, 18.03, -0.54, 0) + zeros(28) + first_receipt_bytes();
  ASSERT_EQ(expected.size(), 280u);
  EXPECT_EQ(escaped(file_bytes()), escaped(expected));

  fill_second_receipt();
  ASSERT_EQ(book_second(), 0);
  expected = day_header(6, 2, 18.03 + 4.50, -0.54, 0) + zeros(28) + first_receipt_bytes() +
             second_receipt_bytes();
  EXPECT_EQ(escaped(file_bytes()), escaped(expected));
  EXPECT_EQ(file_bytes().substr(280, 2), le16(1));  // slot 5
}

TEST_F(DayFileTest, TotalsAddTheSumsAndDiscountsInCurrencyUnits) {
  open_for_sale();
  fill_lines(1, {{"1", "Eins", 1999, 1, 1999, -60, '1'}});
  ASSERT_EQ(book_receipt(receipt(1, 1999, -60, "1000", 1, 1), &line_table[1]), 0);
  fill_lines(1, {{"2", "Zwei", 501, 1, 501, 0, '1'}, {"3", "Drei", 0, 1, 0, 0, '0'}});
  ASSERT_EQ(book_receipt(receipt(2, 501, 0, "1001", 1, 1), &line_table[1]), 0);
  close_day_file().ignore();

  // A second run on the same business date reads the totals back and appends behind them.
  open_for_sale();
  EXPECT_EQ(day_file.header.slot_count, 5);
  EXPECT_EQ(day_file.header.receipt_count, 2);
  EXPECT_NEAR(day_file.header.sum_total, 25.00, 1e-9);
  EXPECT_NEAR(day_file.header.discount_total, -0.60, 1e-9);
  EXPECT_EQ(day_file_position_count(), 3);
  fill_second_receipt();
  ASSERT_EQ(book_second(), 0);
  EXPECT_EQ(file_bytes().size(), 7u * 56u + 56u);
  EXPECT_EQ(file_bytes().substr(6 * 56), second_receipt_bytes());
}

TEST_F(DayFileTest, ReadReceiptLoadsHeaderAndPositionsFromAFixture) {
  write_file(day_header(6, 2, 22.53, -0.54, 4) + zeros(28) + first_receipt_bytes() +
             second_receipt_bytes());
  ASSERT_EQ(open_day_file(DayFileMode::read_only), 0);
  std::memset(line_table, 0x55, sizeof line_table);

  ASSERT_EQ(read_receipt(1), 0);
  EXPECT_EQ(receipt_header.position_count, 3);
  EXPECT_EQ(receipt_header.sum, 1803);
  EXPECT_EQ(receipt_header.discount, -54);
  EXPECT_EQ(receipt_header.reserved, 0);
  EXPECT_STREQ(receipt_header.time, "0930");
  EXPECT_EQ(receipt_header.payment_kind, payment_cash);
  EXPECT_EQ(receipt_header.text_number, 2);
  EXPECT_STREQ(line_table[1].article_number, "4711");
  EXPECT_STREQ(line_table[1].description, "Kaffee");
  EXPECT_EQ(line_table[1].price, 899);
  EXPECT_EQ(line_table[1].quantity, 2);
  EXPECT_EQ(line_table[1].total, 1798);
  EXPECT_EQ(line_table[1].discount_share, -54);
  EXPECT_EQ(line_table[1].vat_key, '1');
  EXPECT_EQ(line_table[1].booked_marker, 0);
  EXPECT_STREQ(line_table[2].article_number, "");
  EXPECT_STREQ(line_table[2].description, "Brötchen"_cp);
  EXPECT_STREQ(line_table[3].article_number, "ABCDEFGHIJKLM");
  EXPECT_STREQ(line_table[3].description, "Zwanzig Zeichen lang");
  EXPECT_EQ(line_table[3].quantity, -1);
  // Only the first 56 bytes of each record: key fields and the records behind stay.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(static_cast<unsigned char>(line_table[i].key[0]), 0x55);
  EXPECT_EQ(line_table[4].price, 0x55555555);

  ASSERT_EQ(read_receipt(1 + 3 + 1), 0);
  EXPECT_EQ(receipt_header.position_count, 1);
  EXPECT_EQ(receipt_header.payment_kind, payment_cheque);
  EXPECT_STREQ(receipt_header.time, "1745");
  EXPECT_STREQ(line_table[1].description, "Tee");
  EXPECT_STREQ(line_table[2].description, "Brötchen"_cp);  // from the receipt before
}

TEST_F(DayFileTest, ReadReceiptShowsMarkersWrittenByTheDataTransfer) {
  std::string position = position_slot("9", "Marke", 1, 1, 1, 0, '1');
  position[54] = 1;
  write_file(day_header(2, 1, 0.01, 0, 1) + zeros(28) + receipt_slot(1, 1, 0, "0800", 1, 1) +
             position);
  ASSERT_EQ(open_day_file(DayFileMode::read_only), 0);
  ASSERT_EQ(read_receipt(1), 0);
  EXPECT_EQ(line_table[1].booked_marker, 1);
}

TEST_F(DayFileTest, ReadReceiptRefusesWhatIsNotThere) {
  std::string two = day_header(6, 2, 22.53, -0.54, 0) + zeros(28) + first_receipt_bytes() +
                    second_receipt_bytes();
  std::string too_many = day_header(2, 1, 0, 0, 0) + zeros(28) + receipt_slot(51, 0, 0, "", 1, 1) +
                         std::string(51 * 56, 'x');
  struct Case {
    const char* what;
    std::string content;
    long slot;
  } cases[] = {
      {"slot behind the end", two, 6},
      {"header slot cut short", two.substr(0, 56 + 21), 1},
      {"last position cut short", two.substr(0, two.size() - 1), 5},
      {"position count 51", too_many, 1},
      {"negative position count",
       day_header(2, 1, 0, 0, 0) + zeros(28) + receipt_slot(-1, 0, 0, "", 1, 1), 1},
      {"slot 0 is the day-file header", two, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The opening refuses a header whose slots are not all in the file; here the file is cut
    // back to the case's bytes after it was opened whole, as a file can change while it is open.
    long slots = static_cast<unsigned char>(c.content[2]) | static_cast<unsigned char>(c.content[3])
                                                                << 8;
    std::size_t whole = static_cast<std::size_t>(slots + 1) * 56;
    write_file(c.content.size() < whole ? c.content + zeros(whole - c.content.size()) : c.content);
    ASSERT_EQ(open_day_file(DayFileMode::read_only), 0);
    write_file(c.content);
    std::memset(line_table, 0x55, sizeof line_table);
    Status status = read_receipt(c.slot);
    EXPECT_EQ(status, error_read);
    EXPECT_EQ(status.code(), error_read);
    EXPECT_EQ(status.text(), "Fehler beim Lesen von C:/DATEN/T_050391.DAT");
    EXPECT_EQ(line_table[50].price, 0x55555555);
    close_day_file().ignore();
  }
}

TEST_F(DayFileTest, BookingRefusesACountBeyondTheSlotCountsRange) {
  open_for_sale();
  // A header in memory whose next receipt would carry the slot count past 32 bits: nothing is
  // written, the counts stay as they are.
  day_file.header.slot_count = INT32_MAX - 3;
  DayFileHeader before = day_file.header;
  fill_first_receipt();
  Status status = book_first();
  EXPECT_EQ(status, error_write);
  EXPECT_EQ(status.text(), "Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
  EXPECT_TRUE(same_header(day_file.header, before));
  EXPECT_EQ(dos_file_size(day_file.path), 28);
}

TEST_F(DayFileTest, BookedReceiptsReadBackAsBooked) {
  open_for_sale();
  fill_first_receipt();
  ASSERT_EQ(book_first(), 0);
  fill_second_receipt();
  ASSERT_EQ(book_second(), 0);
  close_day_file().ignore();

  ASSERT_EQ(open_day_file(DayFileMode::read_only), 0);
  long slot = 1;
  int receipts = 0;
  int positions = 0;
  for (int k = 0; k < day_file.header.receipt_count; ++k) {
    ASSERT_EQ(read_receipt(slot), 0);
    ++receipts;
    positions += receipt_header.position_count;
    slot += receipt_header.position_count + 1;
  }
  EXPECT_EQ(receipts, 2);
  EXPECT_EQ(positions, day_file_position_count());
  EXPECT_EQ(slot, day_file.header.slot_count + 1);
  EXPECT_STREQ(receipt_header.time, "1745");
  EXPECT_STREQ(line_table[1].article_number, "0815");
}

TEST_F(DayFileTest, BookingRefusesReceiptsThatCannotBeWritten) {
  open_for_sale();
  fill_first_receipt();
  for (int n : {0, -1, 51}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(book_receipt(receipt(n, 0, 0, "1200", 1, 1), &line_table[1]), error_write);
  }
  close_day_file().ignore();
  // A file opened for reading only takes no booking.
  ASSERT_EQ(open_day_file(DayFileMode::read_only), 0);
  DayFileHeader before = day_file.header;
  Status status = book_first();
  EXPECT_EQ(status, error_write);
  EXPECT_EQ(status.text(), "Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
  EXPECT_TRUE(same_header(day_file.header, before));
  EXPECT_EQ(file_bytes(), day_header(0, 0, 0, 0, 0));
}

// The data transfer keeps the records locked (it writes its markers): the booking waits a few
// seconds, then says that another program uses the file and books nothing, so that the cashier
// may try again; once the transfer is done it books.
TEST_F(DayFileTest, BookingThatWaitsTooLongForTheTransferReportsTheFileInUse) {
  open_for_sale();
  fill_first_receipt();
  DosFile transfer;
  ASSERT_TRUE(transfer.open("C:/DATEN/T_050391.DAT", FileMode::update_binary));
  ASSERT_TRUE(transfer.lock_exclusive(false));
  auto booking = std::async(std::launch::async, [] { return book_first(); });
  if (booking.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    transfer.unlock();  // so that the waiting booking ends
    booking.wait();
    FAIL() << "the booking waited for the lock without end";
  }
  Status status = booking.get();
  EXPECT_EQ(status, error_in_use);
  EXPECT_EQ(status.code(), error_in_use);
  EXPECT_EQ(status.text(), "C:/DATEN/T_050391.DAT wird von einem anderen Programm benutzt");
  EXPECT_EQ(file_bytes(), day_header(0, 0, 0, 0, 0));
  transfer.unlock();
  ASSERT_EQ(book_first(), 0);  // CR at the retry
  EXPECT_EQ(escaped(file_bytes()),
            escaped(day_header(4, 1, 18.03, -0.54, 0) + zeros(28) + first_receipt_bytes()));
}

// The disk fills up while the positions are written: nothing is counted, and the retry writes
// over the partial records.
TEST_F(DayFileTest, FailedRecordWriteIsBookedOnceAtTheRetry) {
  open_for_sale();
  fill_second_receipt();
  ASSERT_EQ(book_second(), 0);
  std::string one_receipt = day_header(2, 1, 4.50, 0.0, 0) + zeros(28) + second_receipt_bytes();
  ASSERT_EQ(file_bytes(), one_receipt);
  DayFileHeader before = day_file.header;

  fill_first_receipt();
  Status status;
  {
    FileSizeLimit limit(one_receipt.size() + 100);
    ASSERT_TRUE(limit.ok());
    status = book_first();
    EXPECT_EQ(status, error_write);
  }
  EXPECT_EQ(status.code(), error_write);
  EXPECT_EQ(status.text(), "Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
  EXPECT_TRUE(same_header(day_file.header, before));
  std::string partial = file_bytes();
  EXPECT_EQ(partial.size(), one_receipt.size() + 100);
  EXPECT_EQ(partial.substr(0, 28), one_receipt.substr(0, 28));  // the header still says one

  ASSERT_EQ(book_first(), 0);
  EXPECT_EQ(escaped(file_bytes()), escaped(day_header(6, 2, 4.50 + 18.03, -0.54, 0) + zeros(28) +
                                           second_receipt_bytes() + first_receipt_bytes()));
}

// The records are written, but the header is not: the receipt must not count in memory, so
// that the retry books it exactly once.
TEST_F(DayFileTest, FailedHeaderWriteIsBookedOnceAtTheRetry) {
  open_for_sale();
  fill_first_receipt();
  DayFileHeader before = day_file.header;
  Status result = Status::failure(-1, "");
  bool filtered = run_with_failing_calls({{SYS_pwrite64, 28}, {SYS_write, 28}},
                                         [&] { result = book_first(); });
  if (!filtered) GTEST_SKIP() << "no seccomp filter on this host";
  EXPECT_EQ(result, error_write);
  EXPECT_EQ(result.text(), "Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
  EXPECT_TRUE(same_header(day_file.header, before));
  // The positions are there, the header on disk does not count them.
  EXPECT_EQ(file_bytes().substr(0, 28), day_header(0, 0, 0, 0, 0));
  EXPECT_EQ(file_bytes().size(), 280u);

  ASSERT_EQ(book_first(), 0);  // CR at the retry
  fill_second_receipt();
  ASSERT_EQ(book_second(), 0);
  close_day_file().ignore();
  EXPECT_EQ(escaped(file_bytes()), escaped(day_header(6, 2, 18.03 + 4.50, -0.54, 0) + zeros(28) +
                                           first_receipt_bytes() + second_receipt_bytes()));
}

// The records cannot be made durable: the header must not be written before they are.
TEST_F(DayFileTest, HeaderIsWrittenOnlyAfterTheRecordsReachedTheDevice) {
  open_for_sale();
  fill_first_receipt();
  DayFileHeader before = day_file.header;
  Status result = Status::failure(-1, "");
  bool filtered = run_with_failing_calls({{SYS_fsync}, {SYS_fdatasync}},
                                         [&] { result = book_first(); });
  if (!filtered) GTEST_SKIP() << "no seccomp filter on this host";
  EXPECT_EQ(result, error_write);
  EXPECT_TRUE(same_header(day_file.header, before));
  EXPECT_EQ(file_bytes().substr(0, 28), day_header(0, 0, 0, 0, 0));

  ASSERT_EQ(book_first(), 0);
  EXPECT_EQ(file_bytes(), day_header(4, 1, 18.03, -0.54, 0) + zeros(28) + first_receipt_bytes());
}

// A new file whose header cannot be made durable is taken away again, so that the retry of the
// sale's opening creates it anew instead of finding a file without header.
TEST_F(DayFileTest, NewFileThatCannotBeCompletedIsRemoved) {
  Status result = Status::failure(-1, "");
  bool filtered = run_with_failing_calls({{SYS_fsync}, {SYS_fdatasync}},
                                         [&] { result = create_day_file(); });
  if (!filtered) GTEST_SKIP() << "no seccomp filter on this host";
  EXPECT_NE(result, 0);
  EXPECT_FALSE(result.text().empty());
  EXPECT_FALSE(host_file_exists(data("T_050391.DAT")));
  EXPECT_FALSE(day_file.file.is_open());

  open_for_sale();
  close_day_file().ignore();
  EXPECT_EQ(file_bytes(), day_header(0, 0, 0, 0, 0));
}

// The header reaches the file but not the device: the booking is reported as failed, so the
// file must not count the receipt either. The previous header is written back, and the retry
// books the receipt once.
TEST_F(DayFileTest, HeaderThatDoesNotReachTheDeviceIsPutBack) {
  open_for_sale();
  fill_second_receipt();
  ASSERT_EQ(book_second(), 0);
  DayFileHeader before = day_file.header;
  std::string one_receipt = file_bytes();

  fill_first_receipt();
  {
    ScopedFileFaults faults;
    fail_file_steps(file_step_sync, 2, EIO);  // the records' sync works, the header's fails
    Status status = book_first();
    EXPECT_EQ(status, error_write);
    EXPECT_EQ(status.text(), "Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
    EXPECT_TRUE(same_header(day_file.header, before));
    EXPECT_EQ(file_bytes().substr(0, 28), one_receipt.substr(0, 28));
  }

  ASSERT_EQ(book_first(), 0);  // CR at the retry
  close_day_file().ignore();
  EXPECT_EQ(escaped(file_bytes()), escaped(day_header(6, 2, 4.50 + 18.03, -0.54, 0) + zeros(28) +
                                           second_receipt_bytes() + first_receipt_bytes()));
}

// Not even the previous header can be put back: the next booking puts it back before anything
// else, and books nothing while that fails; then the receipt is counted once.
TEST_F(DayFileTest, HeaderThatCannotBePutBackGoesBackBeforeTheNextBooking) {
  open_for_sale();
  fill_first_receipt();
  DayFileHeader before = day_file.header;
  // The header's sync, the put-back's and the first retry's fail.
  {
    ScopedFileFaults faults;
    fail_file_steps(file_step_sync, 2, EIO, 3);
    Status status = book_first();
    EXPECT_EQ(status, error_write);
    EXPECT_EQ(status.text(), "Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
    EXPECT_TRUE(same_header(day_file.header, before));
    long size = static_cast<long>(file_bytes().size());
    long steps = file_steps_counted();
    EXPECT_EQ(book_first(), error_write);  // the retry: only the header is tried
    EXPECT_EQ(file_steps_counted(), steps + 1);
    EXPECT_EQ(static_cast<long>(file_bytes().size()), size);
  }

  ASSERT_EQ(book_first(), 0);
  close_day_file().ignore();
  EXPECT_EQ(file_bytes(), day_header(4, 1, 18.03, -0.54, 0) + zeros(28) + first_receipt_bytes());
}

// The close tries once more to put back a header that a failed booking could not put back: the
// close's result says whether that worked, so that the sale can say when it did not.
TEST_F(DayFileTest, CloseReportsAHeaderThatCannotBePutBack) {
  for (bool put_back : {true, false}) {
    SCOPED_TRACE(put_back ? "put back at the close" : "not even at the close");
    open_for_sale();
    fill_first_receipt();
    ScopedFileFaults faults;
    // The header's sync and the put-back's fail; with them, the one at the close.
    fail_file_steps(file_step_sync, 2, EIO, put_back ? 2 : 3);
    EXPECT_EQ(book_first(), error_write);
    Status closed = close_day_file();
    if (put_back) {
      EXPECT_EQ(closed, 0);
      EXPECT_EQ(file_bytes().substr(0, 28), day_header(0, 0, 0, 0, 0));
    } else {
      EXPECT_EQ(closed, error_write);
      EXPECT_EQ(closed.text(), "Fehler beim Schreiben auf C:/DATEN/T_050391.DAT");
    }
    EXPECT_FALSE(day_file.file.is_open());
    EXPECT_EQ(close_day_file(), 0);  // nothing left to put back
  }
}

// The slot count is counted in 64 bits: a receipt that would take it beyond the 32-bit field is
// refused before anything is written, and the file keeps its count.
TEST_F(DayFileTest, ReceiptBeyondTheSlotCountsRangeIsRefused) {
  const std::int32_t slots = INT32_MAX - 3;
  std::string header = day_header(slots, 1000, 0, 0, 0);
  write_file(header);
  // A sparse file as long as its slot count says.
  if (::truncate(data("T_050391.DAT").c_str(), (static_cast<off_t>(slots) + 1) * 56) != 0)
    GTEST_SKIP() << "no sparse file of that size here";
  ASSERT_EQ(open_day_file(DayFileMode::update), 0);
  fill_first_receipt();  // four slots: one too many
  ScopedFileFaults faults;
  fail_file_change(0);
  EXPECT_EQ(book_first(), error_write);
  EXPECT_EQ(file_changes_counted(), 0);
  EXPECT_EQ(day_file.header.slot_count, slots);
  fill_second_receipt();  // two slots fit
  ASSERT_EQ(book_second(), 0);
  EXPECT_EQ(day_file.header.slot_count, INT32_MAX - 1);
  close_day_file().ignore();
  DosFile file;
  ASSERT_TRUE(file.open(day_file.path, FileMode::read_binary));
  unsigned char stored[6];
  ASSERT_TRUE(file.read_at(0, stored, sizeof stored));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), 6), le16(56) + le32(INT32_MAX - 1));
  static_cast<void>(file.close());
  ::unlink(data("T_050391.DAT").c_str());
}

// A crash at any step of the creation, of the program or of the machine, leaves no day file or
// the whole empty one, never a file without its header; the sale's next opening then works.
TEST_F(DayFileTest, CrashWhileCreatingLeavesNoFileOrTheWholeOne) {
  ScopedFileFaults faults;
  fail_file_change(0);
  ASSERT_EQ(create_day_file(), 0);
  const long steps = file_changes_counted();
  close_day_file().ignore();
  ASSERT_EQ(file_bytes(), day_header(0, 0, 0, 0, 0));
  for (bool power_cut : {false, true}) {
    for (long k = 1; k <= steps; ++k) {
      SCOPED_TRACE(testing::Message() << (power_cut ? "power cut at " : "killed at ") << k);
      ::unlink(data("T_050391.DAT").c_str());
      crash_at_file_step(file_change_steps, k, power_cut);
      EXPECT_NE(create_day_file(), 0);
      close_day_file().ignore();
      recover_from_crash();
      if (host_file_exists(data("T_050391.DAT"))) {
        EXPECT_EQ(file_bytes(), day_header(0, 0, 0, 0, 0));
      }
      open_for_sale();
      close_day_file().ignore();
      EXPECT_EQ(file_bytes(), day_header(0, 0, 0, 0, 0));
    }
  }
}

}  // namespace
