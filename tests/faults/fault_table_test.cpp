// Every operation that writes a file of the shop, under every fault the file layer can have at
// each of its steps: an error (EIO on any change, a full disk on a write, no permission on an
// open), the program killed there, or the machine stopping there, with every outcome the disk
// may leave of what had not reached the device (platform/file_faults.h). For each fault point the operation reports the failure (never success when an
// error was injected), and the files, read again as the programs read them, hold either the old
// or the new state: never a torn one, never a receipt or an article lost, doubled or pointing at
// another's record. After an error, doing the operation again gives the new state once.
//
// Each operation prints one line per kind of fault: "fault-table: OPERATION KIND tried N held M"
// (scripts/reliability gathers them for the README).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "articles/article_files.h"
#include "config/device_record.h"
#include "config/path_settings.h"
#include "config/rate_records.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "daybook/line_table.h"
#include "fiscal/fiscal_records.h"
#include "fiscal/fiscal_settings.h"
#include "tests/config/config_fixture.h"
#include "tests/faults/shop_state.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/register/sale_fixture.h"
#include "tests/support/file_faults.h"
#include "toolkit/messages.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::config;
using namespace kasse::articles;
using namespace kasse::daybook;
using namespace kasse::testing;
using kasse::Status;

namespace {

// One writing operation: the files before it, the operation itself (run as the program runs
// it, opening what it needs), and how its files are read back.
struct Operation {
  const char* name;
  std::function<void()> prepare;  // lays out the old state, byte for byte
  std::function<Status()> run;
  std::function<std::string()> state;
};

struct FaultKind {
  const char* name;
  unsigned steps;
  int error;  // for the injected errors
  int crash;  // 0 an error, 1 the program killed, 2 the machine stopped
};

const FaultKind fault_kinds[] = {
    {"error", file_change_steps, EIO, 0},        {"disk-full", file_step_write, ENOSPC, 0},
    {"open-refused", file_step_open, EACCES, 0}, {"killed", file_change_steps, 0, 1},
    {"power-cut", file_change_steps, 0, 2},
};

class FaultTable : public ShopFiles {
 protected:
  // Removes every file of the shop but PARAM.SYS and lays out the old state again.
  void reset(const Operation& op) {
    close_day_file().ignore();
    close_article_files();
    end_file_faults();
    for (const std::string& name : directory_entries(root + "/DATEN"))
      ::unlink((root + "/DATEN/" + name).c_str());
    write_host_file(root + "/PARAM.SYS", crlf_lines({"C:/", "C:/DATEN/"}));
    reset_configuration();
    std::strcpy(path_settings.data_directory, "C:/DATEN/");
    std::strcpy(path_settings.program_directory, "C:/");
    form_article_paths();
    day_file_name("050391");
    op.prepare();
  }

  // What the files hold, read as the programs read them, with the plan of the seam ended.
  std::string read_state(const Operation& op) {
    close_day_file().ignore();
    close_article_files();
    reset_configuration();
    std::strcpy(path_settings.data_directory, "C:/DATEN/");
    form_article_paths();
    day_file_name("050391");
    return op.state();
  }

  void run_table(const Operation& op) {
    SCOPED_TRACE(op.name);
    ScopedFileFaults faults;
    reset(op);
    const std::string old_state = read_state(op);
    reset(op);
    ASSERT_EQ(op.run(), 0);
    const std::string new_state = read_state(op);
    ASSERT_NE(old_state, new_state);

    for (const FaultKind& kind : fault_kinds) {
      SCOPED_TRACE(kind.name);
      // The steps of this kind that the operation takes.
      reset(op);
      fail_file_steps(kind.steps, 0, EIO);
      ASSERT_EQ(op.run(), 0);
      const long steps = file_steps_counted();
      long tried = 0, held = 0;
      // A power cut is tried with every outcome that the disk may leave at that step.
      for (long k = 1; k <= steps; ++k) {
        for (long variant = 0, variants = 1; variant < variants; ++variant) {
          SCOPED_TRACE(testing::Message()
                       << "step " << k << " of " << steps << ", outcome " << variant);
          reset(op);
          if (kind.crash == 0) {
            fail_file_steps(kind.steps, k, kind.error);
          } else {
            crash_at_file_step(kind.steps, k, kind.crash == 2, variant);
          }
          Status result = op.run();
          bool reported = !result.ok() && !result.text().empty();
          ++tried;
          if (kind.crash == 0) {
            EXPECT_TRUE(reported) << "a failure reported as success";
          } else {
            EXPECT_TRUE(file_crash_happened());
            if (variant == 0) variants = power_cut_variants();
            recover_from_crash();
          }
          end_file_faults();
          std::string after = read_state(op);
          bool whole = after == old_state || after == new_state;
          EXPECT_TRUE(whole) << "neither the old nor the new state:\n"
                             << after << "\nold:\n"
                             << old_state << "\nnew:\n"
                             << new_state;
          // Done again, the operation gives the new state, once.
          bool again = true;
          if (kind.crash == 0 || after == old_state) {
            op.run().ignore();  // its outcome is the state it leaves
            again = read_state(op) == new_state;
            EXPECT_TRUE(again) << "done again:\n" << read_state(op);
          }
          if ((kind.crash != 0 || reported) && whole && again) ++held;
        }
      }
      std::printf("fault-table: %s %s tried %ld held %ld\n", op.name, kind.name, tried, held);
    }
  }
};

// ---- The old states ----

const std::vector<TestArticle> three_articles = {{"1001", "Brot", 250, '2'},
                                                 {"2002", "Kaffee", 899, '1'},
                                                 {"3003", "Milch", 119, '2'}};

// A day file with one receipt of one position.
void write_day_file_with_one_receipt() {
  write_host_file(data_path("T_050391.DAT"), one_receipt_day_file());
}

// ---- The operations ----

Status book_one_receipt() {
  if (Status result = open_day_file(DayFileMode::update); !result.ok()) return result;
  fill_receipt_positions();
  Status result = book_receipt(test_receipt_header(), &line_table[1]);
  close_day_file().ignore();
  return result;
}

Status open_day_file_for_the_sale() {
  Status result = open_day_file(DayFileMode::update);
  if (result == error_missing) result = create_day_file();
  close_day_file().ignore();
  return result;
}

Status open_articles_for_update() {
  if (Status result = open_article_index(article_index_path, article_update); !result.ok())
    return result;
  return open_article_data(article_data_path, article_update);
}

Status with_articles(const std::function<Status()>& change) {
  Status result = open_articles_for_update();
  if (result.ok()) result = change();
  close_article_files();
  return result;
}

Status find(const char* number, IndexCursor& cursor) {
  std::memset(&cursor, 0, sizeof cursor);
  std::snprintf(cursor.article_number, sizeof cursor.article_number, "%s", number);
  Status result = find_article(cursor);
  // Not found: a failure that no message reports.
  if (result.code() == article_not_found) return Status::failure(error_missing, "");
  return result;
}

// FISKAL.DAT as the next start reads it: every transaction and closing, or why it is refused.
std::string fiscal_records_state() {
  kasse::Result<kasse::fiscal::FiscalLog> log = kasse::fiscal::read_fiscal_log("C:/DATEN/");
  if (!log.ok()) return "refused: " + log.status().text();
  std::string out;
  char line[160];
  for (const kasse::fiscal::Transaction& t : log.value().transactions) {
    std::snprintf(line, sizeof line, "%d kind %d outcome %d amount %d %s\n", t.number,
                  static_cast<int>(t.kind), static_cast<int>(t.outcome), t.amount, t.text);
    out += line;
    if (t.tse.present) {
      std::snprintf(line, sizeof line, "  signed %lld counter %lld key %zu %s\n",
                    static_cast<long long>(t.tse.transaction_number),
                    static_cast<long long>(t.tse.signature_counter), t.tse.public_key.size(),
                    t.tse.process_data.c_str());
      out += line;
    }
  }
  for (const kasse::fiscal::Closing& c : log.value().closings) {
    std::snprintf(line, sizeof line, "Z %d from %d to %lld book %lld counted %lld\n", c.z_number,
                  c.first_number, static_cast<long long>(c.last_number),
                  static_cast<long long>(c.book_cash), static_cast<long long>(c.counted_cash));
    out += line;
  }
  return out;
}

void write_fiscal_records() {
  write_host_file(data_path(kasse::fiscal::fiscal_file_name),
                  fiscal_fixture_head() + entnahme_fixture_frame());
}

// A step of the legal records, with the record file opened as the programs open it.
Status fiscal_step(const std::function<Status(kasse::fiscal::FiscalRecords&)>& step) {
  kasse::fiscal::FiscalRecords records;
  Status status = records.open("C:/DATEN/");
  if (status.ok()) status = step(records);
  return status;
}

NewArticle new_article(const char* number, const char* description, std::int32_t price) {
  NewArticle row{};
  std::snprintf(row.article_number, sizeof row.article_number, "%-13s", number);
  std::snprintf(row.description, sizeof row.description, "%-20s", description);
  row.price = price;
  row.vat_key = '1';
  return row;
}

// FISKAL.SYS as the programs load it.
std::string fiscal_state() {
  Status loaded = kasse::fiscal::load_fiscal_settings();
  if (!loaded.ok()) return "FISKAL.SYS refused: " + loaded.text() + "\n";
  const kasse::fiscal::FiscalSettings& s = kasse::fiscal::fiscal_settings;
  return std::string("FISKAL.SYS ") + (s.legal_mode ? "on " : "off ") + s.shop_name + " " +
         s.till_serial + "\n";
}

const char* const fiscal_file =
    "1\r\nKurz & Gut\r\nHauptstr. 1\r\n24103\r\nKiel\r\nDE123456789\r\nK-1\r\n"
    "5\r\n1\r\n2\r\n7\r\n7\r\n7\r\n7\r\n7\r\n7\r\n7\r\n0\r\n";

// BELVINAN's save of the fiscal form: the file loaded, the form's values saved.
Status save_fiscal_form() {
  if (Status loaded = kasse::fiscal::load_fiscal_settings(); !loaded.ok()) return loaded;
  kasse::fiscal::FiscalSettings& s = kasse::fiscal::fiscal_settings;
  std::strcpy(s.shop_name, "Neuer Name");
  std::strcpy(s.street, "Markt 2");
  std::strcpy(s.postcode, "24103");
  std::strcpy(s.town, "Kiel");
  std::strcpy(s.tax_number, "21/815/08150");
  std::strcpy(s.till_serial, "K-2");
  s.legal_mode = true;
  return kasse::fiscal::save_fiscal_settings();
}

std::vector<Operation> operations() {
  auto articles = [] {
    write_configuration();
    write_articles(three_articles);
  };
  auto config = [] {
    write_configuration();
    write_articles(three_articles);
  };
  return {
      {"booking",
       [] {
         write_configuration();
         write_day_file_with_one_receipt();
       },
       book_one_receipt, day_file_state},
      {"day-file-create", [] { write_configuration(); }, open_day_file_for_the_sale,
       day_file_state},
      {"day-file-reopen",
       [] {
         write_configuration();
         write_day_file_with_one_receipt();
       },
       [] {
         Status result = open_day_file_for_the_sale();
         if (result.ok()) result = book_one_receipt();
         return result;
       },
       day_file_state},
      {"article-batch", articles,
       [] {
         return with_articles([] {
           NewArticle rows[] = {new_article("0500", "Butter", 199), new_article("2500", "Tee", 450),
                                new_article("9000", "Zucker", 99)};
           return insert_article_batch(rows, 3);
         });
       },
       article_state},
      {"article-change", articles,
       [] {
         return with_articles([] {
           IndexCursor cursor;
           if (Status result = find("2002", cursor); !result.ok()) return result;
           return change_article(cursor.record_number, "Kaffee fein          ", 999, '1');
         });
       },
       article_state},
      {"article-delete", articles,
       [] {
         return with_articles([] {
           IndexCursor cursor;
           if (Status result = find("1001", cursor); !result.ok()) return result;
           return delete_article(cursor);
         });
       },
       article_state},
      {"article-renumber", articles,
       [] {
         return with_articles([] {
           IndexCursor cursor;
           if (Status result = find("1001", cursor); !result.ok()) return result;
           return renumber_article(cursor, "5005         ");
         });
       },
       article_state},
      {"save-shop-settings", config,
       [] {
         if (Status result = load_shop_settings(); !result.ok()) return result;
         std::strcpy(shop_settings.address[0], "Neue Adresse");
         return save_shop_settings();
       },
       configuration_state},
      {"save-vat-table", config,
       [] {
         if (Status result = load_vat_table(); !result.ok()) return result;
         vat_table.rates[1] = 1600;
         return save_vat_table();
       },
       configuration_state},
      {"save-device-record", config,
       [] {
         if (Status result = load_device_record(); !result.ok()) return result;
         printer_record.lines_per_page = 66;
         return save_device_record();
       },
       configuration_state},
      {"save-path-settings", config,
       [] {
         if (Status result = load_path_settings(); !result.ok()) return result;
         std::strcpy(path_settings.program_directory, "C:/KASSE/");
         return save_path_settings();
       },
       configuration_state},
      {"create-article-index", [] {}, [] { return create_article_index(article_index_path); },
       base_file_state},
      {"create-article-data", [] {}, [] { return create_article_data(article_data_path); },
       base_file_state},
      {"create-device-record", [] {}, create_device_record, base_file_state},
      {"create-vat-table", [] {}, create_vat_table, base_file_state},
      {"create-shop-settings", [] {}, [] { return create_shop_settings(2); }, base_file_state},
      {"fiscal-cash-movement", [] {},
       [] {
         return fiscal_step([](kasse::fiscal::FiscalRecords& records) {
           return records
               .record_cash_movement(kasse::fiscal::Kind::einlage, fiscal_end, 5000, "Wechselgeld")
               .status();
         });
       },
       fiscal_records_state},
      {"fiscal-closing", write_fiscal_records,
       [] {
         return fiscal_step([](kasse::fiscal::FiscalRecords& records) {
           std::int32_t pieces[kasse::fiscal::denomination_count] = {};
           pieces[3] = 1;  // one 50 EUR note
           return records.record_closing(fiscal_end, pieces).status();
         });
       },
       fiscal_records_state},
      // The device's answer of a transaction, with the device's key before it.
      {"fiscal-device-answer", write_fiscal_records,
       [] {
         return fiscal_step([](kasse::fiscal::FiscalRecords& records) {
           kasse::fiscal::TseRecord answer;
           answer.present = true;
           answer.transaction_number = 7;
           answer.signature_counter = 14;
           answer.serial_number = std::string(32, 'S');
           answer.public_key = std::string(65, 'K');
           answer.signature = std::string(64, 'G');
           answer.process_data = "Privatentnahme^-20.00:Bar";
           return records.record_tse(kasse::fiscal::TseOwner::transaction, 1, answer);
         });
       },
       fiscal_records_state},
      {"save-fiscal-settings", [] { write_host_file(data_path("FISKAL.SYS"), fiscal_file); },
       save_fiscal_form, fiscal_state},
      // The first save, without the file.
      {"save-fiscal-settings-new", [] {}, save_fiscal_form, fiscal_state},
  };
}

class EveryOperation : public FaultTable, public testing::WithParamInterface<int> {};

TEST_P(EveryOperation, HoldsAtEveryFaultPoint) { run_table(operations()[GetParam()]); }

std::string operation_name(const testing::TestParamInfo<int>& info) {
  std::string name = operations()[info.param].name;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, EveryOperation,
                         testing::Range(0, static_cast<int>(operations().size())), operation_name);

}  // namespace
