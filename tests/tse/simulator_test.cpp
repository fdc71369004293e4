// The simulator behind the device's interface: signatures that the independent check accepts,
// counters that go on across a reopening and a crash at every step of its writes, the faults it
// is told to show, and the export's TAR read back.
#include "tse/simulator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file_seam.h"
#include "platform/files.h"
#include "tests/support/test_support.h"
#include "tse/process_data.h"
#include "tse/qr_code_text.h"
#include "tse/signature_check.h"

using namespace kasse;
using namespace kasse::tse;
using namespace kasse::testing;

namespace {

// Runs the simulator against a real directory and checks its answers with the separate signature
// check. Its state, key and log lie in that directory, so a test can reopen the simulator, remove
// a file or set a fault and see what the next call does. The rule behind most of the tests is that
// a signature counter or transaction number, once given, never comes again, even after a crash.
// The last tests read the exported archive with a small reader of their own and try data that must
// be refused.
constexpr char state_directory[] = "C:/TSE/";
constexpr int wait_ms = 2000;

TransactionData sale(const std::string& data = "Beleg^11.90_0.00_0.00_0.00_0.00^11.90:Bar") {
  return {"KASSE-01", process_type_receipt, data};
}

// Opens the simulator in a fresh shop directory and can switch on a fault through a file beside
// its state.
class SimulatorTest : public ShopDirectory {
 protected:
  // Gives null after recording the failure, so callers assert on the pointer before using it.
  std::unique_ptr<Simulator> open() {
    Result<std::unique_ptr<Simulator>> opened = Simulator::open(state_directory);
    EXPECT_TRUE(opened.ok()) << opened.status().text();
    return opened.ok() ? std::move(opened).value() : nullptr;
  }
  // Replaces the fault word while the device may already be open; the tests rely on the next call
  // noticing it.
  void set_fault(const std::string& word) {
    write_host_file(root + "/TSE/STOERUNG.SYS", word + "\r\n");
  }
};

TEST_F(SimulatorTest, SignsWhatTheCheckVerifies) {
  auto device = open();
  ASSERT_TRUE(device);
  Result<Answer> started = device->start_transaction(sale("Beleg^0.00_0.00_0.00_0.00_0.00^"),
                                                     wait_ms);
  ASSERT_TRUE(started.ok()) << started.status().text();
  Result<Answer> updated = device->update_transaction(started.value().transaction_number, sale(),
                                                      wait_ms);
  ASSERT_TRUE(updated.ok()) << updated.status().text();
  Result<Answer> finished = device->finish_transaction(started.value().transaction_number, sale(),
                                                       wait_ms);
  ASSERT_TRUE(finished.ok()) << finished.status().text();
  const Answer& answer = finished.value();
  EXPECT_EQ(answer.transaction_number, 1);
  EXPECT_EQ(started.value().signature_counter, 1);
  EXPECT_EQ(updated.value().signature_counter, 2);
  EXPECT_EQ(answer.signature_counter, 3);
  // The finished answer has to carry the time of the start, because the QR text prints both times.
  EXPECT_EQ(answer.start_time, started.value().log_time);
  // A plain ECDSA signature is r and s of 32 bytes each, without a DER wrapper. The key's 65 bytes
  // are an uncompressed point: one leading byte and two coordinates of 32.
  EXPECT_EQ(answer.signature.size(), 64u);
  EXPECT_EQ(answer.public_key.size(), 65u);
  EXPECT_EQ(answer.serial_number.size(), 32u);
  EXPECT_EQ(answer.signature_algorithm, "ecdsa-plain-SHA256");
  EXPECT_EQ(answer.time_format, "unixTime");
  for (const Answer* each : {&started.value(), &updated.value(), &finished.value()}) {
    EXPECT_EQ(verify_signed_record(signed_record_of(*each)), Status());
  }
  EXPECT_EQ(verify_qr_code_text(qr_code_text(answer)), Status());
  // The transaction is closed: a second finish is refused.
  EXPECT_EQ(device->finish_transaction(answer.transaction_number, sale(), wait_ms).status().code(),
            error_not_open);
}

// Takes a record that verifies and changes one thing in each copy. If a field were left out of the
// signed data, its altered copy would still pass and the test would name its index.
TEST_F(SimulatorTest, OneChangedByteIsRefused) {
  auto device = open();
  ASSERT_TRUE(device);
  Result<Answer> started = device->start_transaction(sale(), wait_ms);
  ASSERT_TRUE(started.ok());
  Result<Answer> finished = device->finish_transaction(started.value().transaction_number, sale(),
                                                       wait_ms);
  ASSERT_TRUE(finished.ok());
  const SignedRecord good = signed_record_of(finished.value());
  // Without this, the refusals below would prove nothing, since a record that never verified fails
  // after a change too.
  ASSERT_EQ(verify_signed_record(good), Status());
  // One byte of the data, each field in turn, and every byte of the signature.
  std::vector<SignedRecord> changed;
  // Every seventh byte is enough to reach the start, middle and end of the text.
  for (std::size_t i = 0; i < good.process_data.size(); i += 7) {
    SignedRecord r = good;
    r.process_data[i] ^= 0x01;
    changed.push_back(r);
  }
  SignedRecord r = good;
  r.client_id[0] ^= 0x01;
  changed.push_back(r);
  r = good;
  r.process_type.back() ^= 0x01;
  changed.push_back(r);
  r = good;
  r.transaction_number += 1;
  changed.push_back(r);
  r = good;
  r.signature_counter -= 1;
  changed.push_back(r);
  r = good;
  r.log_time += 1;
  changed.push_back(r);
  r = good;
  // The operation is signed as well, so a finish cannot be shown as an update.
  r.operation = Operation::update;
  changed.push_back(r);
  r = good;
  r.serial_number[5] ^= 0x40;
  changed.push_back(r);
  for (std::size_t i = 0; i < good.signature.size(); ++i) {
    r = good;
    r.signature[i] ^= 0x01;
    changed.push_back(r);
  }
  for (std::size_t k = 0; k < changed.size(); ++k) {
    Status verdict = verify_signed_record(changed[k]);
    EXPECT_FALSE(verdict.ok()) << "change " << k;
    EXPECT_FALSE(verdict.text().empty());
  }
  // The same through the QR text: one character of the process data.
  std::string qr = qr_code_text(finished.value());
  // The first 11.90 in the text belongs to the process data, and its first digit changes, giving
  // 21.90. The text still has twelve fields, so it is the signature that has to fail.
  qr[qr.find("11.90")] = '2';
  EXPECT_FALSE(verify_qr_code_text(qr).ok());
}

TEST_F(SimulatorTest, CountersGoOnAfterReopening) {
  std::int64_t last_counter = 0, open_number = 0;
  {
    auto device = open();
    ASSERT_TRUE(device);
    // Three starts without a finish leave transactions 1 to 3 open. The closing brace destroys the
    // device, so what the second one knows can only come from the directory.
    for (int i = 0; i < 3; ++i) {
      Result<Answer> started = device->start_transaction(sale(), wait_ms);
      ASSERT_TRUE(started.ok());
      open_number = started.value().transaction_number;
      last_counter = started.value().signature_counter;
    }
  }
  auto device = open();
  ASSERT_TRUE(device);
  Result<DeviceStatus> status = device->status(wait_ms);
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value().transaction_number, 3);
  EXPECT_EQ(status.value().signature_counter, last_counter);
  EXPECT_EQ(status.value().open_transactions, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_FALSE(status.value().certified);
  EXPECT_FALSE(device->certified());
  // An open transaction of before is finished now, with the next counter.
  Result<Answer> finished = device->finish_transaction(open_number, sale(), wait_ms);
  ASSERT_TRUE(finished.ok());
  // Counter and transaction number run separately: the finish takes counter 4 but keeps number 3,
  // and the start after it takes number 4.
  EXPECT_EQ(finished.value().signature_counter, last_counter + 1);
  Result<Answer> next = device->start_transaction(sale(), wait_ms);
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next.value().transaction_number, 4);
  EXPECT_EQ(verify_signed_record(signed_record_of(finished.value())), Status());
}

TEST_F(SimulatorTest, TheKeyIsTheOwnersAlone) {
  // Opening alone creates the key, and the device is gone again at the end of this line.
  ASSERT_TRUE(open());
  struct stat info {};
  ASSERT_EQ(::stat((root + "/TSE/SCHLUESS.DER").c_str(), &info), 0);
  // The mask keeps the nine permission bits and drops the file type; 0600 leaves reading and
  // writing to the owner and nothing to group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SimulatorTest, CountersWithoutTheirKeyAreRefused) {
  std::string serial;
  {
    auto device = open();
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->start_transaction(sale(), wait_ms).ok());
  }
  // The state that stays behind already counts one signature. A new key beside it would continue
  // the counters under another serial number, so opening must fail.
  ASSERT_EQ(std::remove((root + "/TSE/SCHLUESS.DER").c_str()), 0);
  Result<std::unique_ptr<Simulator>> opened = Simulator::open(state_directory);
  EXPECT_EQ(opened.status().code(), error_state);
  // The key without its counters is refused too: they never begin anew.
  write_host_file(root + "/TSE/SCHLUESS.DER", "x");
  ASSERT_EQ(std::remove((root + "/TSE/ZUSTAND.DAT").c_str()), 0);
  EXPECT_EQ(Simulator::open(state_directory).status().code(), error_state);
}

TEST_F(SimulatorTest, EachFaultGivesItsFailure) {
  auto device = open();
  ASSERT_TRUE(device);
  // Opened before any fault is set, so that update and finish have a real transaction and fail
  // because of the fault and not for want of one.
  Result<Answer> open_one = device->start_transaction(sale(), wait_ms);
  ASSERT_TRUE(open_one.ok());
  struct Case {
    const char* word;
    int code;
    bool status_answers;  // status() still answers
  } cases[] = {
      {"UNERREICHBAR", error_unreachable, false},
      {"ZEITUEBERSCHREITUNG", error_timeout, false},
      {"ZEIT-NICHT-GESETZT", error_time_not_set, true},
      {"ZERTIFIKAT-ABGELAUFEN", error_certificate, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    set_fault(c.word);
    const int short_wait = 20;
    // The calls run in the order written. If one of the finishes went through, the transaction
    // would be closed and the finish after the loop would fail.
    Status results[] = {
        device->start_transaction(sale(), short_wait).status(),
        device->update_transaction(open_one.value().transaction_number, sale(), short_wait)
            .status(),
        device->finish_transaction(open_one.value().transaction_number, sale(), short_wait)
            .status(),
        device->self_test(short_wait),
    };
    for (const Status& result : results) {
      EXPECT_EQ(result.code(), c.code);
      EXPECT_FALSE(result.text().empty());
    }
    Result<DeviceStatus> status = device->status(short_wait);
    EXPECT_EQ(status.ok(), c.status_answers);
    if (status.ok()) {
      // Of the two faults under which status still answers, one is the unset clock and must show
      // here; with the expired certificate the time counts as set.
      EXPECT_EQ(status.value().time_set, c.code != error_time_not_set);
      // Nothing was signed while the fault lasted.
      EXPECT_EQ(status.value().signature_counter, open_one.value().signature_counter);
    }
  }
  // Removing the file ends the fault on the same open device, without a reopening.
  ASSERT_EQ(std::remove((root + "/TSE/STOERUNG.SYS").c_str()), 0);
  Result<Answer> finished = device->finish_transaction(open_one.value().transaction_number, sale(),
                                                       wait_ms);
  ASSERT_TRUE(finished.ok()) << finished.status().text();
  // The failed calls used up no counter, so the finish gets the one right after the start.
  EXPECT_EQ(finished.value().signature_counter, open_one.value().signature_counter + 1);
  EXPECT_EQ(device->self_test(wait_ms), Status());
}

// Whatever step of its writes a crash (or a power cut, with every outcome the disk may leave)
// cuts off, the reopened simulator never gives a counter or a transaction number twice.
TEST_F(SimulatorTest, ACrashAtAnyStepNeverReusesACounter) {
  const char* kind_names[] = {"killed", "power-cut"};
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind_names[kind]);
    // The steps of one finish and one start on a simulator with an open transaction.
    auto prepare = [&]() -> std::pair<std::int64_t, std::int64_t> {
      for (const std::string& name : platform::dos_file_names(state_directory)) {
        std::remove((root + "/TSE/" + name).c_str());
      }
      ::rmdir((root + "/TSE").c_str());
      auto device = open();
      if (!device) return {0, 0};
      Result<Answer> started = device->start_transaction(sale(), wait_ms);
      if (!started.ok()) return {0, 0};
      return {started.value().transaction_number, started.value().signature_counter};
    };
    // Does the work that the crash interrupts and notes only what the caller really received. A
    // failed finish does not stop the start after it, and a failed opening leaves the lists as
    // they were.
    auto run = [&](std::int64_t number, std::vector<std::int64_t>& counters,
                   std::vector<std::int64_t>& numbers) {
      Result<std::unique_ptr<Simulator>> opened = Simulator::open(state_directory);
      if (!opened.ok()) return;
      Result<Answer> finished = opened.value()->finish_transaction(number, sale(), wait_ms);
      if (finished.ok()) counters.push_back(finished.value().signature_counter);
      Result<Answer> started = opened.value()->start_transaction(sale(), wait_ms);
      if (started.ok()) {
        counters.push_back(started.value().signature_counter);
        numbers.push_back(started.value().transaction_number);
      }
    };
    auto [number, first_counter] = prepare();
    ASSERT_GT(number, 0);
    std::vector<std::int64_t> counters, numbers;
    // A first run in which nothing fails, as the two counters asserted below confirm, counts the
    // steps that change files. That count is the bound for k.
    fail_file_steps(platform::file_change_steps, 0, EIO);
    run(number, counters, numbers);
    const long steps = file_steps_counted();
    end_file_faults();
    ASSERT_EQ(counters.size(), 2u);
    ASSERT_GT(steps, 4);
    long tried = 0;
    for (long k = 1; k <= steps; ++k) {
      // How many outcomes a step has is known only after its first crash, so the loop begins with
      // a bound of one and corrects it in the first pass. If the answer were 4, outcomes 1 to 3
      // would follow, each on newly prepared files.
      for (long variant = 0, variants = 1; variant < variants; ++variant) {
        SCOPED_TRACE(::testing::Message() << "step " << k << ", outcome " << variant);
        std::tie(number, first_counter) = prepare();
        ASSERT_GT(number, 0);
        // The start made by prepare counts as given too, so even a crash before the first answer
        // leaves something to compare with.
        std::vector<std::int64_t> given{first_counter}, given_numbers{number};
        crash_at_file_step(platform::file_change_steps, k, kind == 1, variant);
        run(number, given, given_numbers);
        // If step k were never reached, the trial would pass without having tested a crash.
        EXPECT_TRUE(file_crash_happened());
        if (variant == 0) variants = power_cut_variants();
        // The disk is put into its state after the crash and the faults are ended before the
        // simulator opens again, so the reopening itself runs undisturbed.
        recover_from_crash();
        end_file_faults();
        ++tried;
        // After the crash: the simulator opens, and what it gives next was never given before.
        auto device = open();
        ASSERT_TRUE(device);
        Result<Answer> after = device->start_transaction(sale(), wait_ms);
        ASSERT_TRUE(after.ok()) << after.status().text();
        // Greater, not equal to the next: a crash may use up a counter that nobody received. If
        // prepare gave 1 and the run gave 2 and 3, the next must be at least 4.
        for (std::int64_t counter : given) EXPECT_GT(after.value().signature_counter, counter);
        for (std::int64_t n : given_numbers) EXPECT_GT(after.value().transaction_number, n);
        // Nor does its log hold one counter twice.
        std::set<std::string> counters_logged;
        for (const std::string& name : platform::dos_file_names(state_directory)) {
          std::size_t at = name.find("_Sig-");
          if (at == std::string::npos) continue;
          // Cuts the digits between "_Sig-", which is five characters long, and the following
          // underscore: "_Sig-128_Log" gives "128".
          std::string counter = name.substr(at + 5, name.find('_', at + 5) - at - 5);
          EXPECT_TRUE(counters_logged.insert(counter).second) << name;
        }
        // At least the start from prepare and the one after the crash must be in the log;
        // otherwise the search for duplicates could pass on an empty directory.
        EXPECT_GE(counters_logged.size(), 2u);
        EXPECT_EQ(verify_signed_record(signed_record_of(after.value())), Status());
      }
    }
    // Each step was tried at least once.
    EXPECT_GT(tried, steps - 1);
    std::printf("fault-table: tse-simulator %s steps %ld tried %ld\n", kind_names[kind], steps,
                tried);
  }
}

// A small USTAR reader: the members of an archive, each header's checksum and fields checked.
struct ReadMember {
  std::string name, content;
};
// Returns the members read up to the first problem and puts its description in fault. On success
// fault is left untouched, so the caller has to pass in an empty string.
std::vector<ReadMember> read_ustar(const std::string& archive, std::string& fault) {
  std::vector<ReadMember> members;
  std::size_t at = 0;
  // A field may fill its width without a closing zero byte, so the digits are copied with a bound
  // before the conversion.
  auto octal = [](const char* field, std::size_t width) {
    std::string digits(field, strnlen(field, width));
    return std::strtoull(digits.c_str(), nullptr, 8);
  };
  while (at + 512 <= archive.size()) {
    const char* block = archive.data() + at;
    if (std::string(block, 512) == std::string(512, '\0')) {
      // The archive must end exactly here: two zero blocks make 1024 bytes, with nothing missing
      // and nothing after them.
      if (archive.size() != at + 1024 || archive.substr(at) != std::string(1024, '\0')) {
        fault = "the end is not two zero blocks";
      }
      return members;
    }
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i) {
      // The checksum covers the header with its own eight bytes, 148 to 155, taken as spaces,
      // because its value is not known while it is being summed.
      sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
    }
    if (octal(block + 148, 8) != sum || block[154] != '\0' || block[155] != ' ') {
      fault = "checksum";
      return members;
    }
    // Magic and version are compared as eight bytes. The literal is split because "\000" in one
    // piece would be read as a single octal escape. Type '0' is a regular file.
    if (std::memcmp(block + 257,
                    "ustar\0"
                    "00",
                    8) != 0 ||
        block[156] != '0') {
      fault = "magic or type";
      return members;
    }
    ReadMember member;
    member.name.assign(block, strnlen(block, 100));
    std::size_t size = octal(block + 124, 12);
    if (at + 512 + size > archive.size()) {
      fault = "size beyond the end";
      return members;
    }
    member.content = archive.substr(at + 512, size);
    members.push_back(member);
    // Skips the header and the content rounded up to whole blocks: 513 bytes take (513 + 511) /
    // 512 = 2 blocks, so at moves on by 1536, while an empty member moves it by 512.
    at += 512 + (size + 511) / 512 * 512;
  }
  fault = "no end blocks";
  return members;
}

TEST_F(SimulatorTest, TheExportHoldsTheLogOfTheRange) {
  auto device = open();
  ASSERT_TRUE(device);
  std::vector<Answer> answers;
  for (int i = 0; i < 3; ++i) {
    Result<Answer> started = device->start_transaction(sale(), wait_ms);
    ASSERT_TRUE(started.ok());
    Result<Answer> finished = device->finish_transaction(started.value().transaction_number, sale(),
                                                         wait_ms);
    ASSERT_TRUE(finished.ok());
    answers.push_back(started.value());
    answers.push_back(finished.value());
  }
  ASSERT_TRUE(platform::dos_make_directory("C:/PRUEF"));
  // With false the two numbers are transaction numbers, both included; with true, as further down,
  // they are log times.
  Result<std::string> exported = device->export_log({false, 2, 3}, "C:/PRUEF", wait_ms);
  ASSERT_TRUE(exported.ok()) << exported.status().text();
  EXPECT_EQ(exported.value(), "C:/PRUEF/TSE_2-3.TAR");
  const std::string archive = read_host_file(root + "/PRUEF/TSE_2-3.TAR");
  EXPECT_EQ(archive.size() % 512, 0u);
  std::string fault;
  std::vector<ReadMember> members = read_ustar(archive, fault);
  EXPECT_EQ(fault, "");
  ASSERT_EQ(members.size(), 5u);  // four log messages and the public key
  for (int i = 0; i < 4; ++i) {
    // Each transaction left two answers, so those of transaction 2 begin at index 2. The archive
    // keeps that order, with starts at even places and finishes at odd ones.
    const Answer& answer = answers[static_cast<std::size_t>(i) + 2];
    const std::string expected_name = "Unixt_" + std::to_string(answer.log_time) + "_Sig-" +
                                      std::to_string(answer.signature_counter) + "_Log-Tra_No-" +
                                      std::to_string(answer.transaction_number) +
                                      (i % 2 == 0 ? "_Start" : "_Finish") + "_Client-KASSE-01.log";
    EXPECT_EQ(members[static_cast<std::size_t>(i)].name, expected_name);
    // The log message: a SEQUENCE whose last object is the signature.
    const std::string& content = members[static_cast<std::size_t>(i)].content;
    ASSERT_GT(content.size(), 66u);
    EXPECT_EQ(content[0], '\x30');
    // The last 66 bytes are the OCTET STRING tag 04, the length 0x40 and the 64 bytes of the
    // signature.
    EXPECT_EQ(content.substr(content.size() - 66), std::string("\x04\x40", 2) + answer.signature);
  }
  EXPECT_NE(members[4].name.find("_PublicKey.der"), std::string::npos);
  // The DER file wraps the key in further structure, so the raw point is searched for inside it.
  EXPECT_NE(members[4].content.find(answers[0].public_key), std::string::npos);
  // A file of that name is not written over.
  EXPECT_EQ(device->export_log({false, 2, 3}, "C:/PRUEF", wait_ms).status().code(), error_state);
  // By time: every message.
  Result<std::string> all = device->export_log({true, 0, answers.back().log_time}, "C:/PRUEF",
                                               wait_ms);
  ASSERT_TRUE(all.ok()) << all.status().text();
  // The first nine characters, "C:/PRUEF/", are dropped to find the same file on the host.
  members = read_ustar(read_host_file(root + "/PRUEF/" + all.value().substr(9)), fault);
  EXPECT_EQ(fault, "");
  // Six log messages from three transactions, and the public key.
  EXPECT_EQ(members.size(), 7u);
}

TEST_F(SimulatorTest, DataTheDeviceDoesNotTakeIsRefused) {
  auto device = open();
  ASSERT_TRUE(device);
  // Each case breaks one rule: an empty id, a semicolon (the QR text's separator), a byte outside
  // ASCII, an underscore, an id of 31 characters, no process type, a semicolon in the process
  // data, and 4001 bytes of it. The literal with \x84 is split because the digits after it would
  // otherwise join the escape.
  const TransactionData cases[] = {
      {"", process_type_receipt, "Beleg^"},
      {"KASSE;01", process_type_receipt, "Beleg^"},
      {"KASSE\x84"
       "01",
       process_type_receipt, "Beleg^"},  // no PrintableString: an umlaut
      {"KASSE_01", process_type_receipt, "Beleg^"},
      {std::string(31, 'K'), process_type_receipt, "Beleg^"},
      {"KASSE-01", "", "Beleg^"},
      {"KASSE-01", process_type_receipt, "Beleg;^"},
      {"KASSE-01", process_type_receipt, std::string(4001, 'x')},
  };
  for (const TransactionData& data : cases) {
    EXPECT_EQ(device->start_transaction(data, wait_ms).status().code(), error_refused)
        << data.client_id;
  }
  Result<DeviceStatus> status = device->status(wait_ms);
  ASSERT_TRUE(status.ok());
  // Refusal comes before anything is signed, so the counter has not moved.
  EXPECT_EQ(status.value().signature_counter, 0);
  // A serial of the PrintableString's characters, as a till's may be, is taken.
  EXPECT_TRUE(
      device->start_transaction({"KASSE-0001/A (2)", process_type_receipt, "Beleg^"}, wait_ms)
          .ok());
}

}  // namespace
