#include "config/config_files.h"

#include "toolkit/messages.h"

int replace_config_file(const char* path, bool text, int open_error, ContentWriter write) {
  FileReplacement replacement;
  if (!replacement.begin(path, text)) return file_error(open_error, path);
  bool written = write(replacement.file());
  if (!written || !replacement.commit()) return file_error(error_write, path);
  return 0;
}

int create_config_file(const char* path, bool text, ContentWriter write) {
  {
    DosFile existing;
    if (existing.open(path, FileMode::read_binary)) return file_error(error_exists, path);
  }
  DosFile file;
  if (!file.open(path, text ? FileMode::create_new_text : FileMode::create_new_binary)) {
    // Another program may have created it in the meantime.
    return file_error(dos_file_exists(path) ? error_exists : error_access, path);
  }
  bool ok = write(file);
  ok = file.flush_to_device() && ok;
  ok = file.close() && ok;
  if (!ok) {
    dos_remove_file(path);
    return file_error(error_write, path);
  }
  dos_sync_directory_of(path);
  return 0;
}
