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
    // There, perhaps, but not to be looked at: not created beside it.
    if (!existing.not_found()) return file_error(error_access, path);
  }
  // Written whole beside it and given the name only once on the device, and only when no file
  // has it (another program may have created it in the meantime): a crash leaves no file or the
  // whole one.
  FileReplacement replacement;
  if (!replacement.begin_new(path, text)) return file_error(error_access, path);
  if (!write(replacement.file()) || !replacement.commit())
    return file_error(replacement.name_taken() ? error_exists : error_write, path);
  return 0;
}
