/*
 * Rebuilds the bytes that a signed call covered and verifies the ECDSA signature over them with
 * OpenSSL. Both ways in end in verify_signed_record: signed_record_of copies a device answer into
 * a record, and verify_qr_code_text fills one from the parsed receipt text. There the key and
 * signature are checked for form, the raw point and the plain r || s are wrapped in the DER that
 * OpenSSL reads, and the data from rebuilt_signed_data is verified. The small DER helpers serve
 * both the signed data and the key wrapping, so a change to them affects both.
 */
#include "tse/signature_check.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/cp437.h"
#include "tse/qr_code_text.h"

namespace kasse::tse {

namespace {

// The check's own DER: a tag, its length (short or long form) and the content.
std::string tlv(int tag, const std::string& content) {
  std::string head(1, static_cast<char>(tag));
  const std::size_t n = content.size();
  // Up to 127 the length is its own single byte; above that a lead byte tells how many length
  // bytes follow. Content of 200 bytes gets 81 C8, content of 300 bytes 82 01 2C. Two length bytes
  // reach to 65535, so content must stay within that.
  if (n <= 127) {
    head += static_cast<char>(n);
  } else if (n <= 0xFF) {
    head += '\x81';
    head += static_cast<char>(n);
  } else {
    head += '\x82';
    head += static_cast<char>(n >> 8);
    head += static_cast<char>(n & 0xFF);
  }
  return head + content;
}

// The two's complement content of a non-negative number, big-endian, no superfluous byte.
std::string unsigned_integer(std::int64_t value) {
  // The value fills bytes 1 to 8 and byte 0 stays zero, so a sign byte is at hand when the top bit
  // of the number is set. Leading zeros are skipped only while the next byte keeps the number
  // non-negative: 127 gives 7F, 128 gives 00 80, and 0 still gives one byte 00.
  unsigned char bytes[9] = {};
  for (int i = 8; i >= 1; --i) {
    bytes[i] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
  int first = 0;
  while (first < 8 && bytes[first] == 0 && (bytes[first + 1] & 0x80) == 0) ++first;
  return std::string(reinterpret_cast<const char*>(bytes) + first, 9 - first);
}

// An object identifier's content from its arcs (each below 2^28).
std::string oid(std::initializer_list<unsigned> arcs) {
  const auto* it = arcs.begin();
  unsigned first = *it++;
  unsigned second = *it++;
  // The first two arcs share one byte: 1.2 becomes 42, or 2A. Later arcs are written in groups of
  // seven bits, highest first, with the top bit set on all but the last: 840 is 6 * 128 + 72 and
  // becomes 86 48. The list needs at least two arcs.
  std::string content(1, static_cast<char>(first * 40 + second));
  for (; it != arcs.end(); ++it) {
    std::string base128;
    unsigned arc = *it;
    base128 += static_cast<char>(arc & 0x7F);
    while (arc >>= 7) base128.insert(base128.begin(), static_cast<char>(0x80 | (arc & 0x7F)));
    content += base128;
  }
  return content;
}

const char* operation_type(Operation operation) {
  if (operation == Operation::update) return "UpdateTransaction";
  if (operation == Operation::finish) return "FinishTransaction";
  return "StartTransaction";
}

std::string rebuilt_signed_data(const SignedRecord& r) {
  // The fields are joined without an outer sequence, and their order is part of what was signed;
  // process data comes before process type here, the reverse of the QR text. A moved field or
  // another tag makes good signatures fail.
  return tlv(0x02, unsigned_integer(2)) + tlv(0x06, oid({0, 4, 0, 127, 0, 7, 3, 7, 1, 1})) +
         tlv(0x80, operation_type(r.operation)) + tlv(0x81, r.client_id) +
         tlv(0x82, r.process_data) + tlv(0x83, r.process_type) +
         tlv(0x85, unsigned_integer(r.transaction_number)) + tlv(0x04, r.serial_number) +
         tlv(0x30, tlv(0x06, oid({0, 4, 0, 127, 0, 7, 1, 1, 4, 1, 3}))) +
         tlv(0x02, unsigned_integer(r.signature_counter)) + tlv(0x02, unsigned_integer(r.log_time));
}

struct Freer {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
  void operator()(BIGNUM* number) const { BN_free(number); }
};

std::string sha256_of(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

Status invalid(const char* why) {
  return Status::failure(error_refused, std::string("Signatur ungültig: "_cp) + why);
}

}  // namespace

std::string serial_number_of(const std::string& public_key) { return sha256_of(public_key); }

SignedRecord signed_record_of(const Answer& answer) {
  SignedRecord record;
  // The start time and the names of algorithm and time format are not carried over: the rebuilt
  // data holds no start time, and its algorithm identifier is fixed.
  record.operation = answer.operation;
  record.client_id = answer.data.client_id;
  record.process_type = answer.data.process_type;
  record.process_data = answer.data.process_data;
  record.transaction_number = answer.transaction_number;
  record.signature_counter = answer.signature_counter;
  record.log_time = answer.log_time;
  record.serial_number = answer.serial_number;
  record.public_key = answer.public_key;
  record.signature = answer.signature;
  return record;
}

Status verify_signed_record(const SignedRecord& record) {
  // The lead byte 04 marks an uncompressed point, followed by 32 bytes each for x and y, hence 65.
  if (record.public_key.size() != 65 || record.public_key[0] != '\x04') {
    return invalid("kein P-256-Schlüssel"_cp);
  }
  if (record.signature.size() != 64) return invalid("nicht 64 Bytes");
  if (record.serial_number != sha256_of(record.public_key)) {
    return invalid("Seriennummer passt nicht zum Schlüssel"_cp);
  }
  // The point as a SubjectPublicKeyInfo: id-ecPublicKey on prime256v1.
  const std::string info = tlv(0x30, tlv(0x30, tlv(0x06, oid({1, 2, 840, 10045, 2, 1})) +
                                                   tlv(0x06, oid({1, 2, 840, 10045, 3, 1, 7}))) +
                                         tlv(0x03, std::string(1, '\0') + record.public_key));
  const auto* read = reinterpret_cast<const unsigned char*>(info.data());
  std::unique_ptr<EVP_PKEY, Freer> key(d2i_PUBKEY(nullptr, &read, static_cast<long>(info.size())));
  if (!key) return invalid("Schlüssel nicht lesbar"_cp);

  // r || s as the DER signature that OpenSSL verifies.
  std::unique_ptr<ECDSA_SIG, Freer> signature(ECDSA_SIG_new());
  const auto* plain = reinterpret_cast<const unsigned char*>(record.signature.data());
  BIGNUM* r = BN_bin2bn(plain, 32, nullptr);
  BIGNUM* s = BN_bin2bn(plain + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes over r and s only when it succeeds; after that the signature frees them.
  // On this failure path they are still ours, and BN_free accepts a null pointer.
  if (!signature || !r || !s || ECDSA_SIG_set0(signature.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return invalid("nicht lesbar");
  }
  unsigned char* der = nullptr;
  // With a null pointer passed in, OpenSSL allocates the buffer itself, so it has to be released
  // below whatever the verification says.
  int der_length = i2d_ECDSA_SIG(signature.get(), &der);
  if (der_length <= 0) return invalid("nicht lesbar");
  std::unique_ptr<EVP_MD_CTX, Freer> context(EVP_MD_CTX_new());
  const std::string data = rebuilt_signed_data(record);
  int verified = context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr,
                                                 key.get()) == 1
                     ? EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(der_length),
                                        reinterpret_cast<const unsigned char*>(data.data()),
                                        data.size())
                     : -1;
  OPENSSL_free(der);
  // OpenSSL gives 1 for a match, 0 for a mismatch and other values for errors, so anything but 1
  // must count as a refusal.
  if (verified != 1) return invalid("passt nicht zu den Daten");
  return Status();
}

Status verify_qr_code_text(const std::string& text) {
  Result<QrContent> parsed = parse_qr_code_text(text);
  if (!parsed.ok()) return parsed.status();
  const QrContent& qr = parsed.value();
  if (qr.signature_algorithm != "ecdsa-plain-SHA256" || qr.time_format != "unixTime") {
    return invalid("Verfahren unbekannt");
  }
  SignedRecord record;
  record.operation = Operation::finish;
  record.client_id = qr.client_id;
  record.process_type = qr.process_type;
  record.process_data = qr.process_data;
  record.transaction_number = qr.transaction_number;
  record.signature_counter = qr.signature_counter;
  // The log time signed by the finish call is the transaction's end time.
  record.log_time = qr.end_time;
  record.public_key = qr.public_key;
  record.signature = qr.signature;
  // The QR text carries no serial number, yet the signed data contains it, so it is derived from
  // the key.
  record.serial_number = sha256_of(qr.public_key);
  return verify_signed_record(record);
}

}  // namespace kasse::tse
