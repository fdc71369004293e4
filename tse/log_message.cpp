/*
 * Builds the byte form of a transaction's log message and the name of the file that holds it, and
 * reads two numbers back from such a name. The small helpers append tag, length and content to a
 * string; signed_log_data strings the objects together, and log_file_content adds the signature
 * and wraps the whole. The bytes that are signed and those in the log file come from the same
 * function, so the two agree.
 */
#include "tse/log_message.h"

#include <cstdlib>

namespace kasse::tse {

namespace {

// DER's length: below 0x80 a single byte, otherwise a byte with the top bit set and the count of
// length bytes, then those bytes with the highest first. 300 is 0x012C and becomes 82 01 2C.
void put_length(std::string& out, std::size_t length) {
  if (length < 0x80) {
    out += static_cast<char>(length);
    return;
  }
  std::string bytes;
  for (std::size_t rest = length; rest > 0; rest >>= 8) {
    bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
  }
  out += static_cast<char>(0x80 | bytes.size());
  out += bytes;
}

void put_object(std::string& out, unsigned char tag, const std::string& content) {
  out += static_cast<char>(tag);
  put_length(out, content.size());
  out += content;
}

// A non-negative integer in the fewest bytes, with a leading zero byte where the first would
// read as a sign.
std::string integer_content(std::int64_t value) {
  std::string bytes;
  // Unsigned, so that the shift brings in zeros and the loop ends.
  std::uint64_t rest = static_cast<std::uint64_t>(value);
  // The body runs at least once, so 0 still gives one byte. 128 gives 80 here and then 00 80,
  // since a set top bit would mean a negative number.
  do {
    bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
    rest >>= 8;
  } while (rest > 0);
  if (static_cast<unsigned char>(bytes[0]) & 0x80) bytes.insert(bytes.begin(), '\0');
  return bytes;
}

constexpr unsigned char tag_integer = 0x02, tag_octet_string = 0x04, tag_oid = 0x06,
                        tag_sequence = 0x30;
// The context tags [n] IMPLICIT of the transaction data, primitive.
constexpr unsigned char tag_context = 0x80;

// 0.4.0.127.0.7.3.7.1.1, the transaction log; 0.4.0.127.0.7.1.1.4.1.3, ecdsa-plain-SHA256.
const std::string transaction_log_oid("\x04\x00\x7F\x00\x07\x03\x07\x01\x01", 9);
// The lengths are given because both strings contain zero bytes, at which a literal without a
// length would end.
const std::string ecdsa_plain_sha256_oid("\x04\x00\x7F\x00\x07\x01\x01\x04\x01\x03", 10);

// The short words are for the file name only; the signed data takes operation_name instead.
const char* operation_word(Operation operation) {
  switch (operation) {
    case Operation::start: return "Start";
    case Operation::update: return "Update";
    case Operation::finish: return "Finish";
  }
  return "Start";
}

}  // namespace

// The signature covers these bytes, so a change of order, tag or integer form makes a different
// message. The objects simply follow one another, without an outer SEQUENCE.
std::string signed_log_data(const LogFields& fields) {
  std::string out;
  put_object(out, tag_integer, integer_content(2));
  put_object(out, tag_oid, transaction_log_oid);
  put_object(out, tag_context | 0, operation_name(fields.operation));
  put_object(out, tag_context | 1, fields.data.client_id);
  put_object(out, tag_context | 2, fields.data.process_data);
  put_object(out, tag_context | 3, fields.data.process_type);
  // The context number sits in the low bits of the tag: 0x80 | 5 gives 85. Number 4 is not
  // written.
  put_object(out, tag_context | 5, integer_content(fields.transaction_number));
  put_object(out, tag_octet_string, fields.serial_number);
  // The inner object is built first because its size is needed for the outer length: 2 bytes of
  // header and 10 of content make the 12 (0C) of the SEQUENCE.
  std::string algorithm;
  put_object(algorithm, tag_oid, ecdsa_plain_sha256_oid);
  put_object(out, tag_sequence, algorithm);
  put_object(out, tag_integer, integer_content(fields.signature_counter));
  put_object(out, tag_integer, integer_content(fields.log_time));
  return out;
}

std::string log_file_content(const LogFields& fields, const std::string& signature) {
  std::string content = signed_log_data(fields);
  put_object(content, tag_octet_string, signature);
  std::string out;
  put_object(out, tag_sequence, content);
  return out;
}

std::string log_file_name(const LogFields& fields) {
  // The client id as a file name takes: letters, digits and '-'; any other character as '_'.
  std::string client = fields.data.client_id;
  // "KASSE 1/A" becomes "KASSE_1_A", so the id cannot be recovered from the name.
  for (char& c : client)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
      c = '_';
  return "Unixt_" + std::to_string(fields.log_time) + "_Sig-" +
         std::to_string(fields.signature_counter) + "_Log-Tra_No-" +
         std::to_string(fields.transaction_number) + "_" + operation_word(fields.operation) +
         "_Client-" + client + ".log";
}

bool read_log_file_name(const std::string& name, std::int64_t& log_time,
                        std::int64_t& transaction_number) {
  // Finds the first occurrence of the mark and takes the number behind it, which must have a digit
  // and end at '_'. The transaction number stands before the client part, so a "_No-" within the
  // client id is not reached.
  auto number_after = [&name](const std::string& mark, std::int64_t& value) {
    std::size_t at = name.find(mark);
    if (at == std::string::npos) return false;
    const char* digits = name.c_str() + at + mark.size();
    char* end = nullptr;
    long long parsed = std::strtoll(digits, &end, 10);
    if (end == digits || *end != '_') return false;
    value = parsed;
    return true;
  };
  if (name.rfind("Unixt_", 0) != 0 || name.size() < 4 ||
      name.compare(name.size() - 4, 4, ".log") != 0) {
    return false;
  }
  // "Unixt_1700000000_Sig-7_Log-Tra_No-3_Start_Client-K1.log" gives 1700000000 and 3. log_time may
  // already be set when the second number fails, so the values count only with a true result.
  return number_after("Unixt_", log_time) && number_after("_No-", transaction_number);
}

}  // namespace kasse::tse
