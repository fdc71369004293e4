// The simulator's log message, byte for byte against one written by hand from TR-03151's
// structure, and the names of the log files.
#include "tse/log_message.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

using namespace kasse::tse;
using kasse::testing::bytes;
using kasse::testing::escaped;

namespace {

LogFields fixture_fields() {
  LogFields fields;
  fields.operation = Operation::finish;
  fields.data.client_id = "K1";
  fields.data.process_type = "Kassenbeleg-V1";
  fields.data.process_data = "Beleg^1.00_0.00_0.00_0.00_0.00^1.00:Bar";
  fields.transaction_number = 300;
  fields.serial_number = std::string(32, '\xAB');
  fields.signature_counter = 128;
  fields.log_time = 1767323000;
  return fields;
}

// The signed data of fixture_fields(), TLV by TLV.
std::string fixture_signed_data() {
  std::string d;
  d += bytes({0x02, 0x01, 0x02});  // version INTEGER 2
  // certifiedDataType OID 0.4.0.127.0.7.3.7.1.1: 0*40+4, then 0 127 0 7 3 7 1 1
  d += bytes({0x06, 0x09, 0x04, 0x00, 0x7F, 0x00, 0x07, 0x03, 0x07, 0x01, 0x01});
  d += bytes({0x80, 17}) + "FinishTransaction";  // operationType [0], 17 characters
  d += bytes({0x81, 2}) + "K1";                  // clientId [1]
  d += bytes({0x82, 39}) + "Beleg^1.00_0.00_0.00_0.00_0.00^1.00:Bar";  // processData [2]
  d += bytes({0x83, 14}) + "Kassenbeleg-V1";                           // processType [3]
  d += bytes({0x85, 0x02, 0x01, 0x2C});                // transactionNumber [5] 300 = 0x012C
  d += bytes({0x04, 0x20}) + std::string(32, '\xAB');  // serialNumber OCTET STRING, 32 bytes
  // signatureAlgorithm SEQUENCE { OID 0.4.0.127.0.7.1.1.4.1.3 }
  d += bytes({0x30, 0x0C, 0x06, 0x0A, 0x04, 0x00, 0x7F, 0x00, 0x07, 0x01, 0x01, 0x04, 0x01, 0x03});
  d += bytes({0x02, 0x02, 0x00, 0x80});  // signatureCounter 128: a zero byte before 0x80
  d += bytes({0x02, 0x04, 0x69, 0x57, 0x35, 0x78});  // logTime unixTime 1767323000
  return d;
}

TEST(LogMessage, SignedDataByteForByte) {
  const std::string expected = fixture_signed_data();
  const std::string made = signed_log_data(fixture_fields());
  EXPECT_EQ(made, expected) << escaped(made) << "\n" << escaped(expected);
}

TEST(LogMessage, TheLogFileWrapsDataAndSignature) {
  const std::string signature(64, '\x11');
  const std::string inner = fixture_signed_data() + bytes({0x04, 0x40}) + signature;
  ASSERT_EQ(inner.size(), 222u);  // the long form of one length byte
  const std::string expected = bytes({0x30, 0x81, 222}) + inner;
  EXPECT_EQ(log_file_content(fixture_fields(), signature), expected);
}

TEST(LogMessage, LongProcessDataTakesTheLongLength) {
  LogFields fields = fixture_fields();
  fields.data.process_data = std::string(300, 'x');
  const std::string made = signed_log_data(fields);
  // Two length bytes: 300 = 0x012C.
  const std::string marker = bytes({0x82, 0x82, 0x01, 0x2C}) + std::string(300, 'x');
  EXPECT_NE(made.find(marker), std::string::npos) << escaped(made);
}

TEST(LogMessage, FileNamesAsTheExportNamesThem) {
  LogFields fields = fixture_fields();
  EXPECT_EQ(log_file_name(fields), "Unixt_1767323000_Sig-128_Log-Tra_No-300_Finish_Client-K1.log");
  fields.operation = Operation::start;
  EXPECT_EQ(log_file_name(fields), "Unixt_1767323000_Sig-128_Log-Tra_No-300_Start_Client-K1.log");
  std::int64_t time = 0, number = 0;
  ASSERT_TRUE(read_log_file_name(log_file_name(fields), time, number));
  EXPECT_EQ(time, 1767323000);
  EXPECT_EQ(number, 300);
  EXPECT_FALSE(read_log_file_name("ZUSTAND.DAT", time, number));
  EXPECT_FALSE(read_log_file_name("Unixt_x_Sig-1_Log-Tra_No-2_Start_Client-K1.log", time, number));
  // A client id's characters that a file name does not take stand as '_'.
  fields.data.client_id = "KASSE-0001/A (2)";
  EXPECT_EQ(log_file_name(fields),
            "Unixt_1767323000_Sig-128_Log-Tra_No-300_Start_Client-KASSE-0001_A__2_.log");
}

}  // namespace
