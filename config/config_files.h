// How the configuration operations write their files, and the settings files of the modules
// above (fiscal/'s FISKAL.SYS).
#pragma once

#include "platform/files.h"
#include "platform/status.h"

namespace kasse::config {

// Writes a file's whole content to `file`; false when a write failed.
using ContentWriter = bool (*)(platform::DosFile& file);

// Replaces `path` as a whole through a temporary file: ok; `open_error` when the replacement
// cannot be started; 11 when writing, reaching the device or the rename fails (the old file is
// then unchanged). Another program saving the same file is waited for a moment (22 when it
// keeps on), and a file that another program has replaced or changed since this program loaded
// it is not overwritten (23), so that no save is lost.
// `before`, when given, runs under the save lock just before the replacement (ok to go on, or
// its failure, which the save returns without replacing the file).
using ReplaceStep = Status (*)(const char* path);
Status replace_config_file(const char* path, bool text, int open_error, ContentWriter write,
                           ReplaceStep before = nullptr);

// What a load has read: the file open at `path`. A save of this program that follows takes only
// this content to be replaced.
void remember_loaded_file(const char* path, const platform::DosFile& file);
// Nothing loaded yet (the start of a program).
void forget_loaded_files();

// Creates `path`, never over an existing file (exclusive, also against another program doing
// the same): ok; 13 when it is there; 19 when it may be there but cannot be looked at, or
// cannot be created; 11 when writing, reaching the
// device or taking the name fails. The file appears under its name only whole.
Status create_config_file(const char* path, bool text, ContentWriter write);

}  // namespace kasse::config
