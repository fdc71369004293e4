// RUMO's signing device on the headless console, the simulator of TSE.SYS behind it: a receipt
// signed and printed with its signature block and the QR code by the ESC/POS command; each fault
// of the simulator (and no TSE.SYS) taking the failure path with "TSE ausgefallen" and the
// Ausfallprotokoll; the transactions a run left open finished or aborted at the next start.
#include "register/till_signing.h"

#include <string>
#include <vector>

#include "daybook/day_file.h"
#include "fiscal/fiscal_records.h"
#include "fiscal/fiscal_settings.h"
#include "register/cash_movement.h"
#include "register/fiscal_till.h"
#include "register/reports.h"
#include "register/till_closing.h"
#include "tests/fiscal/fiscal_fixture.h"
#include "tests/fiscal/records_fixture.h"
#include "tests/register/legal_till_fixture.h"
#include "tests/register/sale_fixture.h"
#include "tse/device.h"
#include "tse/qr_code_text.h"
#include "tse/signature_check.h"
#include "tse/simulator.h"

using namespace kasse;
using namespace kasse::platform;
using namespace kasse::fiscal;
using namespace kasse::testing;
using namespace kasse::rumo;

namespace {

constexpr char tse_directory[] = "C:/DATEN/TSE/";

class TillSigning : public SaleTest {
 protected:
  void SetUp() override {
    SaleTest::SetUp();
    std::vector<std::string> lines = shop_fiscal_lines();
    lines[6] = "KASSE-0001";  // a client id the device takes
    write_host_file(data("FISKAL.SYS"), fiscal_file_of(lines));
    write_host_file(data("TSE.SYS"), "SIM\r\nC:/DATEN/TSE/\r\nESCPOS\r\n");
  }
  void TearDown() override {
    close_till_records();
    fiscal_settings = default_fiscal_settings();
    fiscal_receipt = FiscalReceipt{};
    SaleTest::TearDown();
  }
  bool open_till() {
    headless_start();
    return open_till_records();
  }
  void set_fault(const char* word) { write_host_file(data("TSE/STOERUNG.SYS"), word); }
  FiscalLog fiscal_log() {
    Result<FiscalLog> log = read_fiscal_log("C:/DATEN/");
    EXPECT_TRUE(log.ok()) << log.status().text();
    return log.ok() ? log.value() : FiscalLog{};
  }
  // One article sold for cash, "Drucken und speichern", and the sale left.
  void sell_one() {
    key_article("4711", "1");
    headless_key(keys::esc);
    cr();
    cr(3);
    type_line("20");
    cr();
    leave_sale();
    run();
    EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
  }
};

std::string qr_store_command(const std::string& text) {
  std::size_t length = text.size() + 3;
  return std::string("\x1d(k", 3) + static_cast<char>(length & 0xFF) +
         static_cast<char>(length >> 8) + "1P0" + text;
}

}  // namespace

// The receipt's answer is stored with its record, verifies with the device's key, and is
// printed as the block and as the QR code of its 12 fields, marked as the simulator's.
TEST_F(TillSigning, ReceiptSignedPrintsItsBlockAndQrCode) {
  ASSERT_TRUE(open_till()) << headless_screen_utf8();
  sell_one();
  FiscalLog log = fiscal_log();
  ASSERT_EQ(log.transactions.size(), 1u);
  const TseRecord& tse = log.transactions[0].tse;
  ASSERT_TRUE(tse.present);
  ASSERT_FALSE(tse.failed) << tse.error;
  EXPECT_EQ(log.transactions[0].tse_transaction, tse.transaction_number);
  EXPECT_EQ(tse.process_type, "Kassenbeleg-V1");
  EXPECT_EQ(tse.process_data, "Beleg^12.95_0.00_0.00_0.00_0.00^12.95:Bar");
  EXPECT_EQ(tse.client_id, "KASSE-0001");
  EXPECT_TRUE(tse::verify_signed_record(tse::signed_record_of(tse_answer(tse))).ok());

  std::string out = printed();
  std::string qr = tse::qr_code_text(tse_answer(tse));
  EXPECT_TRUE(tse::verify_qr_code_text(qr).ok());
  EXPECT_NE(out.find(qr_store_command(qr)), std::string::npos) << escaped(out);
  // Model 2, module size 4, error level M, then the print: the printer's own commands.
  EXPECT_NE(out.find(std::string("\x1d(k\x04\x00"
                                 "1A2\x00",
                                 9)),
            std::string::npos);
  EXPECT_NE(out.find(std::string("\x1d(k\x03\x00"
                                 "1Q0",
                                 8)),
            std::string::npos);
  std::string signature = tse::base64_encode(tse.signature);
  char number[48];
  std::snprintf(number, sizeof number, "TSE-Transaktion: %lld",
                static_cast<long long>(tse.transaction_number));
  char counter[48];
  std::snprintf(counter, sizeof counter, "Signaturz\x84hler: %lld",
                static_cast<long long>(tse.signature_counter));
  for (const std::string& part :
       {std::string("Kasse: KASSE-0001"), std::string(number),
        "Beginn (UTC): " + tse::iso_utc_time(tse.start_time),
        "Ende (UTC): " + tse::iso_utc_time(tse.log_time), std::string(counter),
        std::string("Signatur:"), signature.substr(0, 38), signature.substr(38, 38),
        std::string(tse::test_mode_mark)})
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << escaped(out);
  EXPECT_EQ(out.find("TSE ausgefallen"), std::string::npos);
}

// Each fault the simulator shows, and a till without TSE.SYS: the sale goes on, the receipt
// says "TSE ausgefallen" with the reason, the record carries it, and the Ausfallprotokoll begins
// there; the next signed receipt ends it.
TEST_F(TillSigning, EachFaultTakesTheFailurePath) {
  struct {
    const char* fault;  // nullptr: no TSE.SYS
    const char* reason_part;
  } cases[] = {
      {"UNERREICHBAR", "TSE"},
      {"ZEITUEBERSCHREITUNG", "Zeit\x81"
                              "berschreitung"},
      {"ZEIT-NICHT-GESETZT", "Uhrzeit nicht gesetzt"},
      {"ZERTIFIKAT-ABGELAUFEN", "Zertifikat"},
      {nullptr, "keine TSE eingerichtet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault ? c.fault : "no TSE.SYS");
    close_till_records();
    static_cast<void>(dos_remove_file("C:/DATEN/FISKAL.DAT"));
    static_cast<void>(dos_remove_file("C:/DATEN/T_050391.DAT"));
    static_cast<void>(dos_remove_file("C:/DATEN/TSE/STOERUNG.SYS"));
    static_cast<void>(::remove(printer.c_str()));
    if (c.fault == nullptr) static_cast<void>(dos_remove_file("C:/DATEN/TSE.SYS"));
    ASSERT_TRUE(open_till()) << headless_screen_utf8();
    if (c.fault != nullptr) set_fault(c.fault);
    sell_one();
    FiscalLog log = fiscal_log();
    ASSERT_EQ(log.transactions.size(), 1u);
    EXPECT_EQ(log.transactions[0].outcome, Outcome::booked);
    const TseRecord& tse = log.transactions[0].tse;
    EXPECT_TRUE(tse.present && tse.failed);
    EXPECT_NE(tse.error.find(c.reason_part), std::string::npos) << tse.error;
    std::string out = printed();
    EXPECT_NE(out.find("TSE ausgefallen"), std::string::npos) << escaped(out);
    EXPECT_EQ(out.find("Signatur:"), std::string::npos);
    EXPECT_NE(out.find("Beginn 05.03.91 12:34:56"), std::string::npos);  // the till's times
    ASSERT_EQ(log.outages.size(), 1u);
    EXPECT_EQ(log.outages[0].reason, tse.error);
    EXPECT_FALSE(log.outages[0].ended);
    if (c.fault == nullptr) continue;
    static_cast<void>(dos_remove_file("C:/DATEN/TSE/STOERUNG.SYS"));
    sell_one();
    log = fiscal_log();
    ASSERT_EQ(log.transactions.size(), 2u);
    EXPECT_FALSE(log.transactions[1].tse.failed) << log.transactions[1].tse.error;
    ASSERT_EQ(log.outages.size(), 1u);
    EXPECT_TRUE(log.outages[0].ended);
    EXPECT_EQ(log.outages[0].transactions, 1);
  }
}

// The Ausfallprotokoll under "Werte ausgeben" in the legal mode, on the screen.
TEST_F(TillSigning, OutageReportShowsStartEndAndReason) {
  ASSERT_TRUE(open_till()) << headless_screen_utf8();
  set_fault("UNERREICHBAR");
  sell_one();
  static_cast<void>(dos_remove_file("C:/DATEN/TSE/STOERUNG.SYS"));
  sell_one();
  std::string reason = fiscal_log().outages.at(0).reason;
  headless_type("3");
  cr();
  cr();  // the screen
  cr();  // "Eingabe richtig: Ja"
  headless_check([&reason] {
    std::string screen = headless_screen_utf8();
    for (const std::string& part :
         {std::string("TSE-Ausfallprotokoll"), std::string("Beginn 05.03.91 12:34:56"),
          std::string("Ende   05.03.91 12:34:56"), "Grund  " + cp437_to_utf8(reason.c_str()),
          std::string("Vorgänge ohne Signatur: 1")})
      EXPECT_NE(screen.find(part), std::string::npos) << part << "\n" << screen;
  });
  cr();
  headless_key(keys::esc);
  report_menu("Werte ausgeben");
  EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
}

// A sale whose every position was deleted again leaves no record; its device transaction is
// aborted (an answer of no record), and the device has nothing open.
TEST_F(TillSigning, SaleEmptiedOfItsPositionsAbortsItsTransaction) {
  ASSERT_TRUE(open_till()) << headless_screen_utf8();
  key_manual("3", "Tee", "1.99", "1");
  headless_key(keys::up);
  headless_keys({keys::cr, keys::cr, keys::cr, keys::cr});
  retype("1.00");
  cr();
  cr();          // "Menge * Vk-Preis <> Ges-Preis"
  answer_yes();  // the position deleted
  leave_sale();
  run();
  EXPECT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
  FiscalLog log = fiscal_log();
  EXPECT_TRUE(log.transactions.empty());
  ASSERT_EQ(log.late_answers.size(), 1u);
  EXPECT_EQ(log.late_answers[0].number, 0);
  EXPECT_FALSE(log.late_answers[0].tse.failed);
  EXPECT_EQ(log.late_answers[0].tse.process_data, "AVBelegabbruch^0.00_0.00_0.00_0.00_0.00^");
  close_till_records();
  Result<std::unique_ptr<tse::Simulator>> device = tse::Simulator::open(tse_directory);
  ASSERT_TRUE(device.ok());
  Result<tse::DeviceStatus> status = device.value()->status(1000);
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(status.value().open_transactions.empty());
}

// What a run left at the device: a sale cut off before its record is aborted (an answer of no
// record), a booked receipt without its answer finished with its process data, one not booked
// aborted as AVBelegabbruch, a record whose transaction the device no longer has open recorded as
// a lost answer; afterwards the device has nothing open and every record its answer or failure.
TEST_F(TillSigning, OpenTransactionsAtStartFinishedOrAborted) {
  {
    Result<std::unique_ptr<tse::Simulator>> device = tse::Simulator::open(tse_directory);
    ASSERT_TRUE(device.ok()) << device.status().text();
    tse::TransactionData start{"KASSE-0001", "Kassenbeleg-V1", ""};
    auto started = [&] {
      Result<tse::Answer> a = device.value()->start_transaction(start, 1000);
      EXPECT_TRUE(a.ok());
      return a.ok() ? a.value().transaction_number : 0;
    };
    std::int64_t cut_off = started(), booked = started(), not_booked = started(), gone = started();
    ASSERT_TRUE(device.value()->finish_transaction(gone, start, 1000).ok());
    FiscalRecords records;
    ASSERT_TRUE(records.open("C:/DATEN/").ok());
    static_cast<void>(cut_off);  // left open: the sale cut off before its record
    TestReceipt receipt;
    daybook::day_file_name("050391");
    ASSERT_TRUE(daybook::create_day_file().ok());
    Result<std::int32_t> first = records.begin_receipt(Kind::beleg, 0, fiscal_start, fiscal_end,
                                                       receipt.header, receipt.positions, booked);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(daybook::book_receipt(receipt.header, receipt.positions).ok());
    ASSERT_TRUE(records.finish_receipt({}).ok());
    Result<std::int32_t> second = records.begin_receipt(Kind::beleg, 0, fiscal_start, fiscal_end,
                                                        receipt.header, receipt.positions,
                                                        not_booked);
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(records.finish_receipt(Status::failure(1, "Platte voll")).ok());
    ASSERT_TRUE(records.record_cash_movement(Kind::einlage, fiscal_end, 500, "", gone).ok());
    daybook::close_day_file().ignore();
  }
  ASSERT_TRUE(open_till()) << headless_screen_utf8();
  FiscalLog log = fiscal_log();
  ASSERT_EQ(log.transactions.size(), 3u);
  EXPECT_EQ(log.transactions[0].tse.process_data, "Beleg^17.98_0.10_0.00_0.00_0.00^18.08:Bar");
  EXPECT_FALSE(log.transactions[0].tse.failed);
  EXPECT_EQ(log.transactions[1].tse.process_data, "AVBelegabbruch^17.98_0.10_0.00_0.00_0.00^");
  EXPECT_TRUE(log.transactions[2].tse.failed);
  EXPECT_EQ(log.transactions[2].tse.error, "TSE-Antwort beim Abbruch verloren");
  ASSERT_EQ(log.late_answers.size(), 1u);
  EXPECT_EQ(log.late_answers[0].number, 0);
  EXPECT_EQ(log.late_answers[0].tse.process_data, "AVBelegabbruch^0.00_0.00_0.00_0.00_0.00^");
  close_till_records();

  Result<std::unique_ptr<tse::Simulator>> device = tse::Simulator::open(tse_directory);
  ASSERT_TRUE(device.ok());
  Result<tse::DeviceStatus> status = device.value()->status(1000);
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(status.value().open_transactions.empty());
  // A second start finds nothing more to do.
  device.value().reset();
  ASSERT_TRUE(open_till());
  EXPECT_EQ(fiscal_log().late_answers.size(), 1u);
}

namespace {

// The legal till of the movement and closing tests, with the simulator of TSE.SYS.
class SignedTillPrintouts : public LegalTill {
 protected:
  void SetUp() override {
    LegalTill::SetUp();
    close_till_records();
    std::vector<std::string> lines = shop_fiscal_lines();
    lines[6] = "KASSE-0001";
    write_host_file(data("FISKAL.SYS"), fiscal_file_of(lines));
    write_host_file(data("TSE.SYS"), "SIM\r\nC:/DATEN/TSE/\r\n");
    headless_start();
    ASSERT_TRUE(open_till_records()) << headless_screen_utf8();
    movement_menu_entry = 1;
  }
};

}  // namespace

// A cash movement and the Kassenabschluss are signed as "SonstigerVorgang", their answers
// stored with their records and printed as their block (no QR code without ESCPOS in TSE.SYS).
TEST_F(SignedTillPrintouts, MovementAndClosingAreSignedAndPrintTheirBlock) {
  headless_type("3");
  cr();
  type_line("20");
  type_line("Privat");
  cr();
  headless_key(keys::esc);
  cash_movement("Ein-/Auszahlung");
  ASSERT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
  std::string movement = printed();
  static_cast<void>(::remove(printer.c_str()));

  cr();                                               // the figures
  for (int k = 0; k < denomination_count; ++k) cr();  // nothing counted
  cr();                                               // "Ok"
  till_closing("Kassenabschluss");
  ASSERT_EQ(headless_keys_left(), 0u) << headless_screen_utf8();
  std::string closing = printed();

  FiscalLog log = fiscal_log();
  ASSERT_EQ(log.transactions.size(), 2u);  // the Entnahme and the closing's difference
  ASSERT_EQ(log.closings.size(), 1u);
  const TseRecord& m = log.transactions[0].tse;
  const TseRecord& z = log.closings[0].tse;
  ASSERT_FALSE(m.failed) << m.error;
  ASSERT_FALSE(z.failed) << z.error;
  EXPECT_EQ(m.process_type, "SonstigerVorgang");
  EXPECT_EQ(m.process_data, "Privatentnahme^-20.00:Bar");
  EXPECT_EQ(z.process_data, "Kassenabschluss^1");
  EXPECT_EQ(z.signature_counter, m.signature_counter + 2);  // start and finish of each
  EXPECT_TRUE(kasse::tse::verify_signed_record(kasse::tse::signed_record_of(tse_answer(z))).ok());
  for (const auto& [out, tse] : {std::pair{movement, m}, std::pair{closing, z}}) {
    char number[48];
    std::snprintf(number, sizeof number, "TSE-Transaktion: %lld",
                  static_cast<long long>(tse.transaction_number));
    EXPECT_NE(out.find(number), std::string::npos) << escaped(out);
    EXPECT_NE(out.find(kasse::tse::base64_encode(tse.signature).substr(0, 38)), std::string::npos);
    EXPECT_NE(out.find(kasse::tse::test_mode_mark), std::string::npos);
    EXPECT_EQ(out.find("\x1d(k"), std::string::npos);
  }
}
