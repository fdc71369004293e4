#include "config/config_files.h"

#include <cstring>

#include "config/path_settings.h"
#include "platform/file_lock.h"
#include "toolkit/messages.h"
#include "toolkit/text.h"

namespace kasse::config {

using namespace platform;
using namespace toolkit;

namespace {

// The configuration files (PARAM.SYS, BELVIN.SYS, MWST.SYS, DRUCK.SYS, FISKAL.SYS) as this
// program last loaded or saved them.
struct KnownFile {
  char path[data_path_size];
  FileIdentity identity;
};
constexpr int known_file_count = 5;
KnownFile known_files[known_file_count];
int next_known = 0;

KnownFile* known_file(const char* path) {
  for (KnownFile& known : known_files)
    if (std::strcmp(known.path, path) == 0) return &known;
  return nullptr;
}

void remember(const char* path, const FileIdentity& identity) {
  KnownFile* known = known_file(path);
  if (!known) {
    known = &known_files[next_known];
    next_known = (next_known + 1) % known_file_count;
    copy_cut(known->path, path, sizeof known->path - 1);
  }
  known->identity = identity;
}

// How long a save waits for another program's save of the same file.
constexpr int save_lock_wait_ms = 2000;

}  // namespace

void remember_loaded_file(const char* path, const DosFile& file) {
  FileIdentity identity;
  if (file.identity(identity)) remember(path, identity);
}

void forget_loaded_files() {
  for (KnownFile& known : known_files) known = KnownFile{};
  next_known = 0;
}

Status replace_config_file(const char* path, bool text, int open_error, ContentWriter write,
                           ReplaceStep before) {
  FileLock lock;
  if (Status held = lock.acquire_directory_of(path, save_lock_wait_ms, open_error); !held.ok())
    return held;
  // Saved by another program since this one loaded it: its values would be lost.
  FileIdentity now;
  const KnownFile* known = known_file(path);
  if (known && dos_file_identity(path, now) && !(now == known->identity))
    return file_error(error_changed, path);
  if (before)
    if (Status result = before(path); !result.ok()) return result;
  FileReplacement replacement;
  if (!replacement.begin(path, text)) return file_error(open_error, path);
  bool written = write(replacement.file());
  if (!written || !replacement.commit()) return file_error(error_write, path);
  if (dos_file_identity(path, now)) remember(path, now);
  return Status();
}

Status create_config_file(const char* path, bool text, ContentWriter write) {
  {
    DosFile existing;
    if (existing.open(path, FileMode::read_binary)) return file_error(error_exists, path);
    // There, perhaps, but not to be looked at: not created beside it.
    if (!existing.not_found()) return file_error(error_access, path);
  }
  // Written whole beside it and given the name only once on the device, and only when no file
  // has it (another program may have created it in the meantime): a crash leaves no file or the
  // whole one.
  FileReplacement replacement;
  if (!replacement.begin_new(path, text)) return file_error(error_access, path);
  if (!write(replacement.file())) return file_error(error_write, path);
  if (!replacement.commit()) {
    // Taken by a file meanwhile; or by something that is no file, so that none can be made.
    if (replacement.name_taken()) return file_error(error_exists, path);
    return file_error(dos_directory_exists(path) ? error_access : error_write, path);
  }
  FileIdentity made;
  if (dos_file_identity(path, made)) remember(path, made);
  return Status();
}

}  // namespace kasse::config
