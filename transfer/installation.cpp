/*
 * Ties this data directory to a shop number in the journal. The identity is read from its file or,
 * when that is missing, made from random bytes and written there; claim_shop_number then offers it
 * to the journal and compares the owner that comes back. Only an equal owner gives Ok, so a caller
 * has to claim before it writes anything under the number.
 */
#include "transfer/installation.h"

#include <cstdio>
#include <string>

#include "config/path_settings.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/random.h"
#include "transfer/transfer_settings.h"
#include "transfer/transfer_status.h"

namespace kasse::vonrumo {

using namespace platform;
using namespace config;
using namespace journal;

namespace {

bool hex_digit(int ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); }

enum class Read { found, missing, unreadable };

// The identity as the file holds it: one line of 32 hex digits.
Read read_identity(const char* path, char (&identity)[installation_size]) {
  DosFile file;
  if (!file.open(path, FileMode::read_text))
    return file.not_found() ? Read::missing : Read::unreadable;
  int length = 0, ch;
  while ((ch = file.get_char()) >= 0 && ch != '\n') {
    // The length is tested before the store, so index 32 stays free for the terminator. A 33rd
    // character or an upper-case digit makes the file unreadable.
    if (length == installation_size - 1 || !hex_digit(ch)) return Read::unreadable;
    identity[length++] = static_cast<char>(ch);
  }
  identity[length] = 0;
  // An empty or short line is unreadable, not missing: installation_identity then reports it and
  // does not replace the identity the journal may already know.
  if (file.error() || length != installation_size - 1) return Read::unreadable;
  return Read::found;
}

Status say(const char* path, const char* text) {
  char message[transfer_message_size];
  std::snprintf(message, sizeof message, "%s: %s", path, text);
  return Status::failure(transfer_failed, message, path);
}

}  // namespace

Status installation_identity(char (&identity)[installation_size]) {
  char path[data_path_size];
  make_data_path(path, sizeof path, installation_file_name);
  // The second round is for a name taken between the read and begin_new: it reads the identity the
  // other program wrote.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Read read = read_identity(path, identity);
    if (read == Read::found) return {};
    if (read == Read::unreadable) return say(path, "nicht lesbar (Kennung der Installation)");
    unsigned char bytes[(installation_size - 1) / 2];
    if (!host_random_bytes(bytes, sizeof bytes))
      return say(path, "keine Zufallszahlen für die Kennung"_cp);
    // Each byte writes two digits and a terminator that the next one overwrites; the last, k = 15,
    // fills 30 and 31 and ends the text at 32.
    for (std::size_t k = 0; k < sizeof bytes; ++k)
      std::snprintf(identity + 2 * k, 3, "%02x", bytes[k]);
    // Whole or not at all; another program making it at the same moment keeps its own.
    FileReplacement made;
    if (made.begin_new(path, true) && made.file().write_text(identity) &&
        made.file().write_text("\n") && made.commit())
      return {};
    if (!made.name_taken()) return say(path, "nicht anzulegen");
  }
  return say(path, "nicht lesbar (Kennung der Installation)");
}

Status claim_shop_number(Journal& journal, const char* stamp) {
  char identity[installation_size];
  if (Status known = installation_identity(identity); !known.ok()) return known;
  std::string owner;
  if (Status claimed = journal_claim_shop(journal, transfer_settings.shop, identity, stamp, owner);
      !claimed.ok())
    return Status::failure(transfer_failed, claimed.text());
  if (owner == identity) return {};
  char message[transfer_message_size];
  std::snprintf(message, sizeof message,
                "Filiale %ld gehört im Journal zu einer anderen Installation: nichts übertragen "
                "(Filialnummer in VONRUMO.SYS prüfen)"_cp,
                static_cast<long>(transfer_settings.shop));
  return Status::failure(transfer_foreign_shop, message);
}

}  // namespace kasse::vonrumo
