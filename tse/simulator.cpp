/*
 * Plays a signing device on plain files: one directory holds the private key, the state with its
 * counters and open transactions, an optional fault word and a log file for each completed signing
 * call. Simulator::open creates or loads key and state and checks that they belong together.
 * Start, update and finish all run through sign, which saves the advanced counters before it signs
 * and writes the log message afterwards; export_log later collects those messages by file name.
 * The state is read from disk again by the calls that need it, while the key and the values
 * derived from it stay in memory.
 */
#include "tse/simulator.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "config/setting_line.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/error_table.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "tse/log_message.h"
#include "tse/qr_code_text.h"
#include "tse/simulator_state.h"
#include "tse/ustar.h"

namespace kasse::tse {

namespace {

constexpr char key_file[] = "SCHLUESS.DER";
constexpr char state_file[] = "ZUSTAND.DAT";
constexpr char fault_file[] = "STOERUNG.SYS";
constexpr std::size_t process_data_limit = 4000;
constexpr std::size_t client_id_limit = 30;

// The fault comes from a file that is read again on each query, so it can be switched while a
// simulator is in use.
enum class Fault { none, unreachable, timeout, time_not_set, certificate_expired };

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;
struct SignatureFree {
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};

Status state_failure(const char* what, const std::string& path) {
  return Status::failure(error_state, std::string("TSE-Simulator: ") + what + " " + path, path);
}

// Shared by the configured timeout and by a lock that stays busy, so that a caller sees the same
// error for both.
Status timeout_failure() {
  return Status::failure(error_timeout, "TSE antwortet nicht (Zeitüberschreitung)"_cp);
}

// A whole file; false when it cannot be read (`missing` tells a file that is not there).
[[nodiscard]] bool read_whole(const std::string& path, std::string& content, bool& missing) {
  platform::DosFile file;
  missing = false;
  if (!file.open(path.c_str(), platform::FileMode::read_binary)) {
    missing = file.not_found();
    return false;
  }
  long size = file.size();
  if (size < 0) return false;
  content.assign(static_cast<std::size_t>(size), '\0');
  // An empty file counts as read, with empty content; whether that is acceptable is left to the
  // caller's decoding.
  return size == 0 || file.read_at(0, content.data(), content.size());
}

// Writes a file as a whole, on the device before it returns: `fresh` a file that must not be
// there yet, `private_file` one only its owner reads.
[[nodiscard]] bool write_whole(const std::string& path, const std::string& content, bool fresh,
                               bool private_file = false) {
  platform::FileReplacement replacement;
  // A private file is begun as a new one whatever `fresh` says. The result is true only after the
  // commit, so a caller must treat false as not written.
  bool begun = private_file ? replacement.begin_new_private(path.c_str())
               : fresh      ? replacement.begin_new(path.c_str(), false)
                            : replacement.begin(path.c_str(), false);
  return begun && replacement.file().write(content.data(), content.size()) && replacement.commit();
}

Fault configured_fault(const std::string& directory) {
  platform::DosFile file;
  // Without a readable fault file the device works normally, and so it does with a word that
  // matches none of those below.
  if (!file.open((directory + fault_file).c_str(), platform::FileMode::read_text)) {
    return Fault::none;
  }
  config::SettingReader reader{&file};
  char line[40];
  config::read_setting_line(reader, line, sizeof line - 1);
  const std::string word = line;
  if (word == "UNERREICHBAR") return Fault::unreachable;
  if (word == "ZEITUEBERSCHREITUNG") return Fault::timeout;
  if (word == "ZEIT-NICHT-GESETZT") return Fault::time_not_set;
  if (word == "ZERTIFIKAT-ABGELAUFEN") return Fault::certificate_expired;
  return Fault::none;
}

// The faults that keep a call from being answered at all; those that refuse a signature only
// with `signing`.
Status answer_fault(const std::string& directory, int timeout_ms, bool signing) {
  switch (configured_fault(directory)) {
    case Fault::none: return Status();
    case Fault::unreachable: return Status::failure(error_unreachable, "TSE nicht erreichbar");
    // The full timeout is waited out before the failure is returned, as a caller would experience
    // it with a silent device.
    case Fault::timeout: platform::clock_pause(timeout_ms); return timeout_failure();
    case Fault::time_not_set:
      // A device without a set clock, or with an expired certificate, still answers status and
      // export; only calls that pass `signing` are refused.
      if (!signing) return Status();
      return Status::failure(error_time_not_set, "TSE: Uhrzeit nicht gesetzt");
    case Fault::certificate_expired:
      if (!signing) return Status();
      return Status::failure(error_certificate, "TSE: Zertifikat abgelaufen");
  }
  return Status();
}

std::string sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

// The uncompressed point of the key's public half, 65 bytes; empty when it cannot be had.
std::string public_point(EVP_PKEY* key) {
  unsigned char* point = nullptr;
  // OpenSSL allocates the point, so it is copied and then released. The form is checked at the
  // end, which lets callers test for an empty string alone.
  std::size_t length = EVP_PKEY_get1_encoded_public_key(key, &point);
  std::string bytes;
  if (point != nullptr) bytes.assign(reinterpret_cast<const char*>(point), length);
  OPENSSL_free(point);
  return bytes.size() == 65 && bytes[0] == '\x04' ? bytes : std::string();
}

bool client_id_valid(const std::string& id) {
  // The length may be 1 to 30 bytes.
  if (id.empty() || id.size() > client_id_limit) return false;
  return std::all_of(id.begin(), id.end(), toolkit::printable_string_character);
}

// Printable string without ";" (it stands in the QR code's fields).
bool process_type_valid(const std::string& type) {
  if (type.empty() || type.size() > 100) return false;
  // Spaces, control characters and bytes above 126 are refused as well, whether char is signed or
  // not: a signed one turns high bytes negative, which fails the first comparison, an unsigned one
  // fails the second.
  return std::all_of(type.begin(), type.end(),
                     [](char c) { return c > ' ' && c < 127 && c != ';'; });
}

}  // namespace

// Filled once by Simulator::open; point and serial are derived from the key there and must keep
// matching it, since answers and log messages quote them.
struct Simulator::Key {
  Pkey key;
  std::string point;   // uncompressed, 65 bytes
  std::string serial;  // SHA-256 of the point
};

namespace {

// The signature of `data` as OpenSSL gives it (DER); empty when signing failed.
std::vector<unsigned char> sign_der(EVP_PKEY* key, const std::string& data) {
  MdContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1) {
    return {};
  }
  std::size_t length = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // The first call, without a buffer, yields only the greatest possible length; the second signs
  // and sets the actual one. DER signatures vary in size, for P-256 up to 72 bytes, so the buffer
  // is cut to what was written.
  if (EVP_DigestSign(context.get(), nullptr, &length, bytes, data.size()) != 1) return {};
  std::vector<unsigned char> der(length);
  if (EVP_DigestSign(context.get(), der.data(), &length, bytes, data.size()) != 1) return {};
  der.resize(length);
  return der;
}

// The signature of `data` as plain r || s, 64 bytes; empty when signing failed.
std::string sign_plain(EVP_PKEY* key, const std::string& data) {
  std::vector<unsigned char> der = sign_der(key, data);
  const unsigned char* read = der.data();
  std::unique_ptr<ECDSA_SIG, SignatureFree> signature(
      der.empty() ? nullptr : d2i_ECDSA_SIG(nullptr, &read, static_cast<long>(der.size())));
  if (!signature) return {};
  // r and s are borrowed from the signature object and must not be freed here.
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(signature.get(), &r, &s);
  unsigned char plain[64];
  // Padding to 32 bytes on the left keeps the halves at fixed places. An r that happens to need 31
  // bytes gets a leading zero; without it s would start one byte early.
  if (BN_bn2binpad(r, plain, 32) != 32 || BN_bn2binpad(s, plain + 32, 32) != 32) return {};
  return std::string(reinterpret_cast<const char*>(plain), sizeof plain);
}

// Whether the key's public half verifies what its private half signed.
bool key_works(EVP_PKEY* key) {
  // The probe is signed and verified in DER form directly, so neither the counters nor the log are
  // touched.
  const std::string probe = "Selbsttest";
  std::vector<unsigned char> der = sign_der(key, probe);
  MdContext context(EVP_MD_CTX_new());
  return !der.empty() && context &&
         EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(context.get(), der.data(), der.size(),
                          reinterpret_cast<const unsigned char*>(probe.data()), probe.size()) == 1;
}

Result<SimulatorState> load_state(const std::string& directory) {
  const std::string path = directory + state_file;
  std::string text;
  bool missing = false;
  SimulatorState state;
  if (!read_whole(path, text, missing) || !decode_simulator_state(text, state)) {
    // `missing` is still false when the file was read but could not be decoded, which selects the
    // second message.
    return state_failure(missing ? "Zustand fehlt:" : "Zustand nicht lesbar:", path);
  }
  return state;
}

Status save_state(const std::string& directory, const SimulatorState& state) {
  const std::string path = directory + state_file;
  // Not `fresh`, because the state file exists by now and is replaced as a whole.
  if (!write_whole(path, encode_simulator_state(state), false)) {
    return state_failure("Zustand nicht geschrieben:", path);
  }
  return Status();
}

}  // namespace

Simulator::Simulator(std::string directory, std::unique_ptr<Key> key)
    : directory_(std::move(directory)), key_(std::move(key)) {}

// Defined here, where Key is a complete type, as the unique_ptr that owns it needs for deletion.
Simulator::~Simulator() = default;

Result<std::unique_ptr<Simulator>> Simulator::open(const std::string& dos_directory) {
  std::string directory = dos_directory;
  // All later paths are made by appending a file name, so the directory must end in a separator;
  // either kind is accepted.
  if (directory.empty() || (directory.back() != '/' && directory.back() != '\\')) {
    directory += '/';
  }
  const std::string bare = directory.substr(0, directory.size() - 1);
  // A new directory's name reaches the device before anything in it is given out.
  if (!platform::dos_directory_exists(bare.c_str()) &&
      (!platform::dos_make_directory(bare.c_str()) ||
       !platform::dos_sync_directory_of(bare.c_str()))) {
    return state_failure("Verzeichnis nicht angelegt:", bare);
  }
  // The first use: the counters at 0, then the key, then its serial number in the state.
  const std::string state_path = directory + state_file;
  const std::string key_path = directory + key_file;
  // The lock is taken before the state is looked at, so that two first starts in the same
  // directory do not both create a state and a key.
  platform::FileLock lock;
  if (Status locked = lock.acquire_directory_of(state_path.c_str(), 3000, error_state);
      !locked.ok()) {
    return locked;
  }
  std::string text;
  bool missing = false;
  SimulatorState state;
  if (!read_whole(state_path, text, missing)) {
    if (!missing) return state_failure("Zustand nicht lesbar:", state_path);
    // A key without a state means that counters were lost. Starting again at 0 would give out
    // signature counters a second time under the same key, so opening fails instead.
    if (platform::dos_file_exists(key_path.c_str())) {
      return state_failure("Zustand fehlt:", state_path);
    }
    if (!write_whole(state_path, encode_simulator_state(state), true)) {
      return state_failure("Zustand nicht geschrieben:", state_path);
    }
  } else if (!decode_simulator_state(text, state)) {
    return state_failure("Zustand nicht lesbar:", state_path);
  }

  // The order of the files makes an interrupted first use repeatable. State without key and with
  // an empty serial number leads to a new key on the next opening; state and key with an empty
  // serial number leads to the number being filled in below. Once the number is stored, a missing
  // key is an error.
  auto key = std::make_unique<Key>();
  std::string der;
  if (read_whole(key_path, der, missing)) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    key->key.reset(d2i_PrivateKey(EVP_PKEY_EC, nullptr, &bytes, static_cast<long>(der.size())));
    if (!key->key) return state_failure("Schlüssel nicht lesbar:"_cp, key_path);
  } else {
    if (!missing) return state_failure("Schlüssel nicht lesbar:"_cp, key_path);
    // Counters without a key: signatures were given with a key that is lost.
    if (!state.serial_hex.empty()) return state_failure("Schlüssel fehlt:"_cp, key_path);
    key->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    unsigned char* encoded = nullptr;
    // A failed generation gives length -1 and leaves `encoded` null, so both failures meet in the
    // one check below, after the buffer is released.
    int length = key->key ? i2d_PrivateKey(key->key.get(), &encoded) : -1;
    if (length > 0)
      der.assign(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
    OPENSSL_free(encoded);
    if (length <= 0)
      return Status::failure(error_signing, "TSE-Simulator: kein Schlüssel erzeugt"_cp);
    // Written as a new private file: a key that is already there is not replaced.
    if (!write_whole(key_path, der, true, true)) {
      return state_failure("Schlüssel nicht geschrieben:"_cp, key_path);
    }
  }
  key->point = public_point(key->key.get());
  key->serial = sha256(key->point);
  if (key->point.empty() || key->serial.size() != 32) {
    return state_failure("Schlüssel nicht lesbar:"_cp, key_path);
  }
  // From here on the state is bound to this key. Exchanging the key file alone makes the next
  // opening fail, as the stored digits no longer match its hash.
  if (state.serial_hex.empty()) {
    state.serial_hex = hex_digits(key->serial);
    if (Status saved = save_state(directory, state); !saved.ok()) return saved;
  } else if (state.serial_hex != hex_digits(key->serial)) {
    return state_failure("Schlüssel passt nicht zur Seriennummer:"_cp, key_path);
  }
  return std::unique_ptr<Simulator>(new Simulator(directory, std::move(key)));
}

// The one path for all three operations. `number` is ignored for a start, which draws its own, and
// must name an open transaction for update and finish. The caller's timeout is also the limit for
// waiting on the directory lock.
Result<Answer> Simulator::sign(Operation operation, std::int64_t number,
                               const TransactionData& data, int timeout_ms) {
  if (Status fault = answer_fault(directory_, timeout_ms, true); !fault.ok()) return fault;
  if (!client_id_valid(data.client_id)) {
    return Status::failure(error_refused, "TSE: Kassen-Seriennummer ungültig"_cp);
  }
  // Process data may be empty and may have up to 4000 bytes. The semicolon is refused because it
  // separates the fields of the QR text, where it would shift all that follow.
  if (!process_type_valid(data.process_type) || data.process_data.size() > process_data_limit ||
      data.process_data.find(';') != std::string::npos) {
    return Status::failure(error_refused, "TSE: Vorgangsdaten ungültig"_cp);
  }
  const std::string state_path = directory_ + state_file;
  platform::FileLock lock;
  if (Status locked = lock.acquire_directory_of(state_path.c_str(), timeout_ms, error_state);
      !locked.ok()) {
    // A lock still held by another user after the timeout looks to the caller like a device that
    // does not answer; other lock errors are passed on as they are.
    return locked.code() == platform::error_in_use ? timeout_failure() : locked;
  }
  // Read only under the lock, since another process may have advanced the counters since the last
  // call.
  Result<SimulatorState> loaded = load_state(directory_);
  if (!loaded.ok()) return loaded.status();
  SimulatorState state = std::move(loaded).value();

  // Milliseconds are cut to whole seconds, so 1999 ms becomes 1. The same value goes into the
  // answer, the signed data and, for a start, the list of open transactions.
  const std::int64_t now = platform::clock_utc_milliseconds() / 1000;
  Answer answer;
  answer.operation = operation;
  answer.log_time = now;
  auto open = state.open.end();
  if (operation == Operation::start) {
    // The counter is raised before use, so the first transaction of a new state has number 1.
    number = ++state.transaction_number;
    state.open.push_back({number, now, data.client_id});
    // Taken after push_back, which may move the elements and invalidate earlier iterators.
    open = state.open.end() - 1;
  } else {
    open = std::find_if(state.open.begin(), state.open.end(),
                        [number](const OpenTransaction& t) { return t.number == number; });
    // A transaction of another client is refused with the same message as one that does not exist.
    if (open == state.open.end() || open->client_id != data.client_id) {
      return Status::failure(error_not_open,
                             "TSE: Transaktion " + std::to_string(number) + " ist nicht offen");
    }
  }
  answer.transaction_number = number;
  answer.start_time = open->start_time;
  // Each signing call uses up a counter, even if it fails after the save: with 41 stored, 42 is
  // saved and then signed; should signing fail, the next call gets 43. Saving after signing could
  // give the same number to two signatures.
  answer.signature_counter = ++state.signature_counter;
  // The counters are given out only when they are on the device.
  if (Status saved = save_state(directory_, state); !saved.ok()) return saved;

  LogFields fields;
  fields.operation = operation;
  fields.data = data;
  fields.transaction_number = number;
  fields.serial_number = key_->serial;
  fields.signature_counter = answer.signature_counter;
  fields.log_time = now;
  // What is signed comes from the same fields as the log file below, so the exported message and
  // the answer describe the same call.
  answer.signature = sign_plain(key_->key.get(), signed_log_data(fields));
  if (answer.signature.empty()) {
    return Status::failure(error_signing, "TSE: Signatur fehlgeschlagen");
  }
  const std::string log_path = directory_ + log_file_name(fields);
  // Written as a new file, so a log message that already exists makes the call fail and is not
  // overwritten.
  if (!write_whole(log_path, log_file_content(fields, answer.signature), true)) {
    return state_failure("Protokoll nicht geschrieben:", log_path);
  }
  // A finished transaction leaves the open list only after its log message is written. If signing
  // or logging fails before that, it stays open and the finish can be called again, with a new
  // signature counter.
  if (operation == Operation::finish) {
    state.open.erase(
        std::find_if(state.open.begin(), state.open.end(),
                     [number](const OpenTransaction& t) { return t.number == number; }));
    if (Status saved = save_state(directory_, state); !saved.ok()) return saved;
  }
  answer.serial_number = key_->serial;
  answer.signature_algorithm = "ecdsa-plain-SHA256";
  answer.public_key = key_->point;
  answer.time_format = "unixTime";
  answer.data = data;
  return answer;
}

Result<Answer> Simulator::start_transaction(const TransactionData& data, int timeout_ms) {
  // The 0 is a placeholder; sign replaces it with the next transaction number.
  return sign(Operation::start, 0, data, timeout_ms);
}

Result<Answer> Simulator::update_transaction(std::int64_t transaction_number,
                                             const TransactionData& data, int timeout_ms) {
  return sign(Operation::update, transaction_number, data, timeout_ms);
}

Result<Answer> Simulator::finish_transaction(std::int64_t transaction_number,
                                             const TransactionData& data, int timeout_ms) {
  return sign(Operation::finish, transaction_number, data, timeout_ms);
}

Result<std::string> Simulator::export_log(const ExportRange& range, const char* dos_directory,
                                          int timeout_ms) {
  // Asked without `signing`, so the log can still be exported when the clock is not set or the
  // certificate has expired.
  if (Status fault = answer_fault(directory_, timeout_ms, false); !fault.ok()) return fault;
  bool listed = false;
  std::vector<std::string> names = platform::dos_file_names(directory_.c_str(), &listed);
  if (!listed) return state_failure("Verzeichnis nicht lesbar:", directory_);
  // The log messages of the range in the order of their signature counters.
  std::vector<std::pair<std::int64_t, TarMember>> chosen;
  for (const std::string& name : names) {
    std::int64_t log_time = 0, number = 0;
    // The directory also holds key, state and perhaps the fault file; names that are not those of
    // log messages are passed over.
    if (!read_log_file_name(name, log_time, number)) continue;
    // The range is compared with log times in seconds or with transaction numbers, both ends
    // included: 3 to 5 by number takes 3, 4 and 5, with all the messages of each transaction.
    const std::int64_t key = range.by_time ? log_time : number;
    if (key < range.first || key > range.last) continue;
    TarMember member{name, {}};
    bool missing = false;
    if (!read_whole(directory_ + name, member.content, missing)) {
      return state_failure("Protokoll nicht lesbar:", directory_ + name);
    }
    std::size_t at = name.find("_Sig-");
    // The 5 skips "_Sig-", and atoll stops at the first character that is not a digit, so
    // "_Sig-42_" gives 42.
    chosen.emplace_back(std::atoll(name.c_str() + at + 5), std::move(member));
  }
  // Sorted by the number and not by the name, because as text 10 would come before 9.
  std::sort(chosen.begin(), chosen.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TarMember> members;
  for (auto& entry : chosen) members.push_back(std::move(entry.second));
  // The public key as a SubjectPublicKeyInfo (DER), named by the serial number.
  unsigned char* info = nullptr;
  int length = i2d_PUBKEY(key_->key.get(), &info);
  if (length <= 0) return Status::failure(error_signing, "TSE: Schlüssel nicht lesbar"_cp);
  // Added after the sorting, so the key is the archive's last member; it is there even when no log
  // message falls into the range.
  members.push_back(
      {hex_digits(key_->serial) + "_PublicKey.der",
       std::string(reinterpret_cast<const char*>(info), static_cast<std::size_t>(length))});
  OPENSSL_free(info);

  std::string target = dos_directory;
  if (target.empty() || (target.back() != '/' && target.back() != '\\')) target += '/';
  // Transactions 3 to 5 give TSE_3-5.TAR; a range of times has a T before the first number, so the
  // two kinds do not collide.
  target += std::string("TSE_") + (range.by_time ? "T" : "") + std::to_string(range.first) + "-" +
            std::to_string(range.last) + ".TAR";
  // Written as a new file: a second export of the same range into the same directory fails while
  // the first archive is still there.
  if (!write_whole(target, ustar_archive(members, platform::clock_utc_milliseconds() / 1000),
                   true)) {
    return state_failure("Export nicht geschrieben:", target);
  }
  return target;
}

Status Simulator::self_test(int timeout_ms) {
  // Asked as a signing call, so an unset clock or an expired certificate fails the test too,
  // although no counter is used up.
  if (Status fault = answer_fault(directory_, timeout_ms, true); !fault.ok()) return fault;
  Result<SimulatorState> state = load_state(directory_);
  if (!state.ok()) return state.status();
  if (!key_works(key_->key.get())) {
    return Status::failure(error_signing, "TSE: Selbsttest fehlgeschlagen");
  }
  return Status();
}

Result<DeviceStatus> Simulator::status(int timeout_ms) {
  // Asked without `signing`, so that an unset clock can be reported in the result and not as a
  // failed call.
  if (Status fault = answer_fault(directory_, timeout_ms, false); !fault.ok()) return fault;
  Result<SimulatorState> state = load_state(directory_);
  if (!state.ok()) return state.status();
  DeviceStatus status;
  status.serial_number = key_->serial;
  status.public_key = key_->point;
  // These are the last numbers given out, not the next ones; both are 0 before the first
  // transaction.
  status.transaction_number = state.value().transaction_number;
  status.signature_counter = state.value().signature_counter;
  for (const OpenTransaction& open : state.value().open) {
    status.open_transactions.push_back(open.number);
  }
  // The fault file is read a second time here, since answer_fault lets this fault pass without
  // telling of it.
  status.time_set = configured_fault(directory_) != Fault::time_not_set;
  status.certified = certified();
  return status;
}

}  // namespace kasse::tse
