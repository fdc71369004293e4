// The DSFinV-K tables of a till day taken from the journal, field by field for the receipt
// heads, their VAT, the lines, the payments and the closing's business cases. On SQLite and
// PostgreSQL alike.
#include <cstring>
#include <string>
#include <vector>

#include "daybook/day_file.h"
#include "dsfinvk/csv_file.h"
#include "dsfinvk/export_files.h"
#include "dsfinvk/export_tables.h"
#include "dsfinvk/self_check.h"
#include "fiscal/fiscal_records.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/support/test_support.h"
#include "tests/transfer/transfer_fixture.h"
#include "transfer/day_transfer.h"
#include "transfer/fiscal_transfer.h"

using namespace kasse;
using namespace kasse::dsfinvk;
using kasse::fiscal::FiscalRecords;
using kasse::fiscal::Kind;
using kasse::testing::host_file_exists;
using kasse::testing::read_host_file;

namespace {

// Fixture for the export tests: SetUp fills the shop settings, till_day books one day and carries
// it into the journal, and rows and columns flatten an Export into strings, so that a whole table
// can be compared with one list of literals.
class DsfinvkExport : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    // create_day_file takes no name, so the day is named here first; the same 050391 comes back as
    // T_050391.DAT in the transfer and as 1991-03-05 in the exported rows.
    daybook::day_file_name("050391");
    settings = fiscal::default_fiscal_settings();
    settings.legal_mode = true;
    // The CP437 umlaut and the double quotes are there for the writers: the CSV must turn them
    // into UTF-8 with doubled quotes, index.xml into UTF-8 with &quot;.
    std::strcpy(settings.shop_name, "M\x81ller \"Eck\"");
    std::strcpy(settings.street, "Hauptstr. 1");
    std::strcpy(settings.postcode, "12345");
    std::strcpy(settings.town, "Berlin");
    std::strcpy(settings.tax_number, "12/345/67890");
    std::strcpy(settings.till_serial, "K-1");
  }
  void TearDown() override {
    // An ASSERT that fails in till_day leaves it before its own close, so the day file is closed
    // here again, ahead of the base class's clean-up.
    daybook::close_day_file().ignore();  // booked whole: nothing to put back
    TransferTest::TearDown();
  }
  // 1 Anfangsbestand 50 EUR, 2 a receipt paid cash, 3 its Storno, 4 an abandoned sale, 5 a
  // receipt by cheque with a discount, 6 an Entnahme; Z 1 counts 20 EUR of 40 (its difference 7).
  void till_day() {
    // The ASSERT macros return from the function they stand in, which is why till_day is void. The
    // order of the bookings matters: each takes the next number, and the expected tables name them
    // by it.
    ASSERT_TRUE(daybook::create_day_file().ok());
    FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    // Amounts are booked in cents: 5000 is exported as 50.00.
    ASSERT_TRUE(records.record_cash_movement(Kind::anfangsbestand, fiscal_start, 5000, "").ok());
    // 2, as the Anfangsbestand already took number 1. The receipt comes to 2 x 8.99 + 0.10 =
    // 18.08.
    ASSERT_EQ(book_with_record(records, TestReceipt()), 2);
    fiscal::TseRecord answer;
    answer.present = true;
    answer.transaction_number = 41;
    // Unix seconds: 1700000000 must come out as 2023-11-14T22:13:20.000Z, and the log time two
    // seconds later.
    answer.start_time = 1700000000;
    answer.log_time = 1700000002;
    answer.signature_counter = 99;
    // Raw bytes, exported in tse.csv as lower-case hex: 01ab.
    answer.serial_number = "\x01\xAB";
    answer.signature_algorithm = "ecdsa-plain-SHA256";
    answer.time_format = "unixTime";
    // The length is given because of the zero byte in the middle; without it the string would end
    // after \xFF. The three bytes FF 00 10 are exported in Base64 as /wAQ.
    answer.signature = std::string("\xFF\x00\x10", 3);
    answer.process_type = "Kassenbeleg-V1";
    answer.process_data = "Beleg^0.00_18.08_0.00_0.00_0.00^18.08:Bar";
    answer.public_key = "\x04\x05\x06";
    // The answer is filed under the number of the receipt, so it can only follow the booking that
    // gave out the 2.
    ASSERT_TRUE(records.record_tse(fiscal::TseOwner::transaction, 2, answer).ok());
    // The sign -1 turns the quantities and with them the amounts negative; the last argument, 2,
    // is the receipt cancelled and becomes REF_BON_ID in references.csv.
    ASSERT_EQ(book_with_record(records, TestReceipt(daybook::payment_cash, -1), Kind::storno, 2),
              3);
    fiscal::TseRecord failure;
    // A failure is a record too: it yields a row in transactions_tse.csv with TSE_ID 0, no times
    // and the error text, but no device in tse.csv.
    failure.present = true;
    failure.failed = true;
    failure.error = "TSE antwortet nicht";
    ASSERT_TRUE(records.record_tse(fiscal::TseOwner::transaction, 3, failure).ok());
    // The abandoned sale uses up number 4 and gets a receipt head with 0.00, but no rows for VAT,
    // lines or payments.
    TestReceipt abandoned;
    ASSERT_TRUE(
        records.record_abandoned(fiscal_start, fiscal_end, abandoned.header, abandoned.positions)
            .ok());
    // The discount of 100 cents brings the total to 17.08. Paid by cheque, it stays out of the
    // cash the closing expects.
    ASSERT_EQ(book_with_record(records, TestReceipt(daybook::payment_cheque, 1, -100)), 5);
    ASSERT_TRUE(records.record_cash_movement(Kind::entnahme, fiscal_end, 1000, "Privat").ok());
    std::int32_t pieces[fiscal::denomination_count] = {};
    // The drawer should hold 50.00 + 18.08 - 18.08 - 10.00 = 40.00. Counting 20.00 makes the
    // closing book -20.00 as transaction 7, which has no call of its own here.
    pieces[4] = 1;  // 1 x 20 EUR
    ASSERT_TRUE(records.record_closing(fiscal_end, pieces).ok());
    // The day file is closed before transfer_day_file takes it up by its name.
    ASSERT_TRUE(daybook::close_day_file().ok());
    Journal journal;
    open(journal);
    vonrumo::TransferCounts counts;
    ASSERT_EQ(vonrumo::transfer_day_file(journal, "T_050391.DAT", counts, nullptr).code(), 0);
    vonrumo::FiscalCounts fiscal;
    ASSERT_TRUE(vonrumo::transfer_fiscal_records(journal, fiscal).ok());
  }
  // The rows of a file, each as its fields joined by "|".
  static std::vector<std::string> rows(const Export& e, const char* file) {
    std::vector<std::string> out;
    for (const auto& row : e.file(file)->rows) {
      std::string line;
      for (std::size_t k = 0; k < row.size(); ++k) line += (k ? "|" : "") + row[k];
      out.push_back(line);
    }
    return out;
  }
  // The named columns of a file's rows, joined by "|".
  static std::vector<std::string> columns(const Export& e, const char* file,
                                          std::vector<const char*> names) {
    std::vector<std::string> out;
    const ExportFile* f = e.file(file);
    for (const auto& row : f->rows) {
      std::string line;
      for (const char* name : names) {
        // A column name the table doesn't know gives "?", so a misspelt name fails the comparison
        // instead of indexing the row with -1.
        int k = column_index(*f->table, name);
        line += (line.empty() ? "" : "|") + (k < 0 ? std::string("?") : row[k]);
      }
      out.push_back(line);
    }
    return out;
  }
  fiscal::FiscalSettings settings;
  using Journal = journal::Journal;
};

TEST_P(DsfinvkExport, ATillDayIsExportedAsRecorded) {
  till_day();
  Journal journal;
  open(journal);
  Export e;
  // {0, 1, 1} covers the one closing till_day makes.
  Status status = collect_export(journal, {0, 1, 1}, settings, e);
  ASSERT_TRUE(status.ok()) << status.text();
  ASSERT_EQ(e.files.size(), 20u);
  for (const ExportFile& f : e.files)
    for (const auto& row : f.rows) {
      // An ASSERT, as the lines below index the row and columns() later relies on each row being
      // as wide as its table.
      ASSERT_EQ(row.size(), f.table->columns.size()) << f.table->file;
      EXPECT_EQ(row[0], "K-1");
      EXPECT_EQ(row[1], "1991-03-05T09:15:40");
      EXPECT_EQ(row[2], "1");
    }
  using V = std::vector<std::string>;
  // Seven heads from six bookings, the last being the closing's difference. The Storno keeps its
  // own type and a negative total.
  EXPECT_EQ(columns(e, "transactions.csv",
                    {"BON_ID", "BON_NR", "BON_TYP", "BON_START", "BON_ENDE", "UMS_BRUTTO"}),
            (V{"1|1|Beleg|1991-03-05T09:14:02|1991-03-05T09:14:02|50.00",
               "2|2|Beleg|1991-03-05T09:14:02|1991-03-05T09:15:40|18.08",
               "3|3|AVBelegstorno|1991-03-05T09:14:02|1991-03-05T09:15:40|-18.08",
               "4|4|AVBelegabbruch|1991-03-05T09:14:02|1991-03-05T09:15:40|0.00",
               "5|5|Beleg|1991-03-05T09:14:02|1991-03-05T09:15:40|17.08",
               "6|6|Beleg|1991-03-05T09:15:40|1991-03-05T09:15:40|-10.00",
               "7|7|Beleg|1991-03-05T09:15:40|1991-03-05T09:15:40|-20.00"}));
  // Tax is split per key: for receipt 2, 17.98 is 15.77 net and 2.21 tax. The discount of receipt
  // 5 falls on key 1 alone, 17.98 - 1.00 = 16.98. Cash movements carry key 5, where net equals
  // gross.
  EXPECT_EQ(columns(e, "transactions_vat.csv",
                    {"BON_ID", "UST_SCHLUESSEL", "BON_BRUTTO", "BON_NETTO", "BON_UST"}),
            (V{"1|5|50.00000|50.00000|0.00000", "2|1|17.98000|15.77000|2.21000",
               "2|2|0.10000|0.09000|0.01000", "3|1|-17.98000|-15.77000|-2.21000",
               "3|2|-0.10000|-0.09000|-0.01000", "5|1|16.98000|14.89000|2.09000",
               "5|2|0.10000|0.09000|0.01000", "6|5|-10.00000|-10.00000|0.00000",
               "7|5|-20.00000|-20.00000|0.00000"}));
  // A Storno line has its sign in MENGE and keeps the price positive; a cash movement has quantity
  // 1.000 and its sign in the price. The discount doesn't show in STK_BR, which stays 8.99 on
  // receipt 5.
  EXPECT_EQ(columns(e, "lines.csv",
                    {"BON_ID", "POS_ZEILE", "GV_TYP", "ART_NR", "ARTIKELTEXT", "MENGE", "STK_BR"}),
            (V{"1|1|Anfangsbestand||Anfangsbestand|1.000|50.00000",
               "2|1|Umsatz|2002|Kaffee|2.000|8.99000", "2|2|Umsatz||T\x81te|1.000|0.10000",
               "3|1|Umsatz|2002|Kaffee|-2.000|8.99000", "3|2|Umsatz||T\x81te|-1.000|0.10000",
               "5|1|Umsatz|2002|Kaffee|2.000|8.99000", "5|2|Umsatz||T\x81te|1.000|0.10000",
               "6|1|Privatentnahme||Privat|1.000|-10.00000",
               "7|1|DifferenzSollIst||DifferenzSollIst|1.000|-20.00000"}));
  EXPECT_EQ(columns(e, "datapayment.csv", {"BON_ID", "ZAHLART_TYP", "BASISWAEH_BETRAG"}),
            (V{"1|Bar|50.00", "2|Bar|18.08", "3|Bar|-18.08", "5|Unbar|17.08", "6|Bar|-10.00",
               "7|Bar|-20.00"}));
  EXPECT_EQ(columns(e, "references.csv", {"BON_ID", "REF_TYP", "REF_KASSE_ID", "REF_BON_ID"}),
            (V{"3|Transaktion|K-1|2"}));
  // Umsatz of the receipts of type Beleg only (2 and 5; the Storno 3 not), the movements and
  // the difference from the closing.
  EXPECT_EQ(columns(e, "businesscases.csv",
                    {"GV_TYP", "UST_SCHLUESSEL", "Z_UMS_BRUTTO", "Z_UMS_NETTO", "Z_UST"}),
            (V{"Umsatz|1|34.96000|30.66000|4.30000", "Umsatz|2|0.20000|0.18000|0.02000",
               "Anfangsbestand|5|50.00000|50.00000|0.00000",
               "Privatentnahme|5|-10.00000|-10.00000|0.00000",
               "DifferenzSollIst|5|-20.00000|-20.00000|0.00000"}));
  // Every payment of the closing: what the drawer holds, and the cheque.
  EXPECT_EQ(columns(e, "payment.csv", {"ZAHLART_TYP", "Z_ZAHLART_BETRAG"}),
            (V{"Bar|20.00", "Unbar|17.08"}));
  // Z_SE_ZAHLUNGEN is cash and cheque together, 20.00 + 17.08 = 37.08. The Z_ENDE_ID 7 takes in
  // the difference booked by the closing itself.
  EXPECT_EQ(columns(e, "cashpointclosing.csv",
                    {"Z_BUCHUNGSTAG", "Z_START_ID", "Z_ENDE_ID", "NAME", "STNR", "USTID",
                     "Z_SE_ZAHLUNGEN", "Z_SE_BARZAHLUNGEN"}),
            (V{"1991-03-05|1|7|M\x81ller \"Eck\"|12/345/67890||37.08|20.00"}));
  // Eight rows although the day uses only the keys 1, 2 and 5: the table lists keys whether or not
  // they were used.
  EXPECT_EQ(rows(e, "vat.csv").size(), 8u);
  EXPECT_EQ(rows(e, "location.csv").size(), 1u);
  EXPECT_EQ(rows(e, "cashregister.csv").size(), 1u);
  // The device's answer as stored, and the failure's text for the receipt made without it.
  EXPECT_EQ(columns(e, "transactions_tse.csv",
                    {"BON_ID", "TSE_ID", "TSE_TANR", "TSE_TA_START", "TSE_TA_ENDE",
                     "TSE_TA_VORGANGSART", "TSE_TA_SIGZ", "TSE_TA_SIG", "TSE_TA_FEHLER",
                     "TSE_VORGANGSDATEN"}),
            (V{"2|1|41|2023-11-14T22:13:20.000Z|2023-11-14T22:13:22.000Z|Kassenbeleg-V1|99|/wAQ||"
               "Beleg^0.00_18.08_0.00_0.00_0.00^18.08:Bar",
               "3|0|0||||0||TSE antwortet nicht|"}));
  EXPECT_EQ(columns(e, "tse.csv",
                    {"TSE_ID", "TSE_SERIAL", "TSE_SIG_ALGO", "TSE_ZEITFORMAT", "TSE_PUBLIC_KEY"}),
            (V{"1|01ab|ecdsa-plain-SHA256|unixTime|BAUG"}));
  // Nothing in the day fills these five tables, yet they are part of the 20 files and must be
  // there without rows.
  for (const char* empty :
       {"slaves.csv", "pa.csv", "allocation_groups.csv", "itemamounts.csv", "subitems.csv"})
    EXPECT_TRUE(e.file(empty)->rows.empty()) << empty;
}

// The export passes its own check; a row broken by hand is named by file, row and column.
TEST_P(DsfinvkExport, TheSelfCheckNamesAHandBrokenRow) {
  till_day();
  Journal journal;
  open(journal);
  Export whole;
  ASSERT_TRUE(collect_export(journal, {0, 1, 1}, settings, whole).ok());
  CheckFault fault;
  Status passed = check_export(whole, fault);
  EXPECT_TRUE(passed.ok()) << passed.text();
  struct Case {
    const char* file;
    // Counted from 0 without the header, while the messages count the header as Zeile 1: row 1
    // here is Zeile 3 there.
    std::size_t row;
    const char* column;  // the field broken, or nullptr: a field more
    const char* value;
    const char* named_column;  // as the fault names it
    const char* text;
  };
  // A fault in a sum is named where the check finds it, not where the row was broken. With 18.09
  // in the head of receipt 2, its VAT rows still give 18.08, and the last of them, Zeile 4, is
  // named. Likewise the cheque turned into Bar raises the cash payments to 37.08 against the 20.00
  // in payment.csv.
  const Case cases[] = {
      {"transactions.csv", 1, "UMS_BRUTTO", "18.09", "BON_BRUTTO",
       "transactions_vat.csv, Zeile 4, BON_BRUTTO: Summe ungleich UMS_BRUTTO des Bons 2"},
      {"transactions.csv", 1, "UMS_BRUTTO", "18.0", "UMS_BRUTTO",
       "transactions.csv, Zeile 3, UMS_BRUTTO: keine Zahl mit 2 Nachkommastellen"},
      {"transactions.csv", 0, "BON_TYP", "Bon", "BON_TYP",
       "transactions.csv, Zeile 2, BON_TYP: kein Bontyp der Liste"},
      {"transactions.csv", 2, "BON_START", "1991-03-05 09:14:02", "BON_START",
       "transactions.csv, Zeile 4, BON_START: keine Zeit im Format"},
      {"lines.csv", 1, "GV_TYP", "Verkauf", "GV_TYP",
       "lines.csv, Zeile 3, GV_TYP: kein Geschäftsvorfall der Liste"},
      {"lines.csv", 3, "BON_ID", "", "BON_ID", "lines.csv, Zeile 5, BON_ID: Pflichtfeld leer"},
      {"lines.csv", 1, "ARTIKELTEXT", nullptr, "ARTIKELTEXT",
       "lines.csv, Zeile 3, ARTIKELTEXT: länger als 255 Zeichen"},
      {"lines_vat.csv", 1, "POS_BRUTTO", "18.00000", "Z_UMS_BRUTTO",
       "businesscases.csv, Zeile 2, Z_UMS_BRUTTO: ungleich der Summe der Bonpositionen"},
      {"lines_vat.csv", 0, "UST_SCHLUESSEL", "9", "UST_SCHLUESSEL",
       "lines_vat.csv, Zeile 2, UST_SCHLUESSEL: kein USt-Schlüssel 1 bis 8"},
      {"datapayment.csv", 3, "ZAHLART_TYP", "Bar", "Z_ZAHLART_BETRAG",
       "payment.csv, Zeile 2, Z_ZAHLART_BETRAG: ungleich der Summe der Bonzahlungen"},
      {"payment.csv", 0, nullptr, nullptr, "", "payment.csv, Zeile 2: 7 statt 6 Felder"},
      {"cashpointclosing.csv", 0, "Z_SE_BARZAHLUNGEN", "20.01", "Z_SE_BARZAHLUNGEN",
       "cashpointclosing.csv, Zeile 2, Z_SE_BARZAHLUNGEN: ungleich der Barzahlungen"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that no earlier break can be the one reported.
    Export broken = whole;
    auto& row = broken.file(c.file)->rows.at(c.row);
    if (c.column == nullptr) {
      row.push_back("1");
    } else {
      int k = column_index(*broken.file(c.file)->table, c.column);
      ASSERT_GE(k, 0) << c.column;
      // No value means a text of 256 characters, one more than the 255 allowed.
      row[static_cast<std::size_t>(k)] = c.value ? c.value : std::string(256, 'x');
    }
    // The same fault serves all cases, so the check has to overwrite it: the payment.csv case
    // expects an empty column right after one that named a column.
    Status status = check_export(broken, fault);
    EXPECT_EQ(status.code(), dsfinvk_check_failed) << c.text;
    // The expected texts stand in this source as UTF-8, the status gives them in CP437.
    EXPECT_EQ(status.text(), platform::utf8_to_cp437(c.text));
    EXPECT_EQ(fault.column, c.named_column) << c.text;
  }
}

// The files in the directory, index.xml last; a later export that fails its check leaves the
// directory without an index.xml.
TEST_P(DsfinvkExport, TheFilesAreWrittenAndAFailedExportLooksIncomplete) {
  till_day();
  Journal journal;
  open(journal);
  CheckFault fault;
  Result<long> written = export_closings(journal, {0, 1, 1}, settings, "C:/PRUEF", fault);
  ASSERT_TRUE(written.ok()) << written.status().text();
  // One for each of the seven transactions of the day.
  EXPECT_EQ(written.value(), 7);
  for (const Table& table : tables())
    EXPECT_TRUE(host_file_exists(std::string("PRUEF/") + table.file)) << table.file;
  std::string heads = read_host_file("PRUEF/transactions.csv");
  // The + 2 keeps the CR LF, which header_line ends with as well.
  EXPECT_EQ(heads.substr(0, heads.find("\r\n") + 2), header_line(*find_table("transactions.csv")));
  // The leading CR LF ties the match to the start of a row. Texts are quoted, numbers and times
  // are not.
  EXPECT_NE(heads.find("\r\n\"K-1\";1991-03-05T09:15:40;1;\"3\";3;\"AVBelegstorno\";\"\";"
                       "\"K-1\";\"0\";1991-03-05T09:14:02;1991-03-05T09:15:40;\"1\";\"\";-18.08;"),
            std::string::npos)
      << heads;
  std::string closing = read_host_file("PRUEF/cashpointclosing.csv");
  EXPECT_NE(closing.find(";\"M\xC3\xBCller \"\"Eck\"\"\";"), std::string::npos) << closing;
  std::string index = read_host_file("PRUEF/index.xml");
  EXPECT_NE(index.find("<Name>M\xC3\xBCller &quot;Eck&quot;</Name>"), std::string::npos);
  EXPECT_NE(index.find(table_xml(*find_table("lines.csv"))), std::string::npos);

  Export broken;
  ASSERT_TRUE(collect_export(journal, {0, 1, 1}, settings, broken).ok());
  // "1" instead of "1.000": the right value, but without the three decimals the check demands.
  broken.file("lines.csv")->rows[0][column_index(*find_table("lines.csv"), "MENGE")] = "1";
  Status failed = write_export(broken, {}, "C:/PRUEF/", fault);
  EXPECT_EQ(failed.code(), dsfinvk_check_failed);
  EXPECT_EQ(failed.text(), "lines.csv, Zeile 2, MENGE: keine Zahl mit 3 Nachkommastellen");
  EXPECT_EQ(fault.file, "lines.csv");
  EXPECT_EQ(fault.row, 2);
  // The check comes first: nothing written, the complete export of before stands.
  EXPECT_EQ(read_host_file("PRUEF/index.xml"), index);
  // One that cannot write its files takes the index.xml away first.
  ASSERT_TRUE(platform::dos_remove_file("C:/PRUEF/lines.csv"));
  // A directory under the file's own name makes writing lines.csv fail on any host.
  ASSERT_TRUE(platform::dos_make_directory("C:/PRUEF/lines.csv"));
  Export whole;
  // Collected anew and unbroken, so it passes the check and the failure can only come from the
  // writing.
  ASSERT_TRUE(collect_export(journal, {0, 1, 1}, settings, whole).ok());
  EXPECT_EQ(write_export(whole, {}, "C:/PRUEF/", fault).code(), dsfinvk_unwritten);
  EXPECT_FALSE(host_file_exists("PRUEF/index.xml"));
}

TEST_P(DsfinvkExport, ClosingsNotInTheJournalAreRefused) {
  till_day();
  Journal journal;
  open(journal);
  Export e;
  // Each of the three selections differs from the valid {0, 1, 1} in one number only, so each
  // number is shown to be checked by itself.
  EXPECT_EQ(collect_export(journal, {0, 1, 2}, settings, e).code(), dsfinvk_refused);
  EXPECT_EQ(collect_export(journal, {0, 2, 1}, settings, e).code(), dsfinvk_refused);
  EXPECT_EQ(collect_export(journal, {7, 1, 1}, settings, e).code(), dsfinvk_refused);
}

// Runs every test above once for each kind of journal, with the same expected values for both.
INSTANTIATE_TEST_SUITE_P(Journals, DsfinvkExport,
                         ::testing::Values(JournalKind::sqlite, JournalKind::postgres),
                         journal_kind_name);

}  // namespace
