// DOS files on the host: DOS paths with drive letters mapped to host directories, text mode
// (CR LF on disk, one line end in memory) and binary mode with seek.
//
// Drive C: is the installation directory, the current directory of the programs: "C:" alone is
// that directory, "C:/DATEN/" its subdirectory DATEN. Drives A, B and D to G map to the host
// directories named by DOSDRIVE_A ... DOSDRIVE_G; on an unmapped drive no file exists.
// A path without a drive is relative to the current directory; "/" and "\" both separate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/status.h"

namespace kasse::platform {

// The host path of a DOS path; empty when the drive is not mapped.
std::string host_path(const char* dos_path);

bool dos_file_exists(const char* dos_path);  // a regular file
bool dos_directory_exists(const char* dos_path);
[[nodiscard]] bool dos_make_directory(
    const char* dos_path);  // one level; false when it fails or exists
[[nodiscard]] bool dos_remove_file(const char* dos_path);
// Size of a regular file, or -1.
long dos_file_size(const char* dos_path);
// The names of the regular files of a DOS directory ("C:/DATEN/"), sorted by their bytes; empty
// when the directory cannot be read. With `listed`, whether the directory was read through:
// false tells a directory that cannot be read (no permission, a failing device) from an empty one.
std::vector<std::string> dos_file_names(const char* dos_directory, bool* listed = nullptr);

// Which content a file has: the same identity before and after means nobody replaced or changed
// it in between (device, inode, size and time of the last change).
struct FileIdentity {
  unsigned long device = 0, inode = 0;
  long size = -1;
  long long changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
// False when there is no such file (or no regular file by that name).
[[nodiscard]] bool dos_file_identity(const char* dos_path, FileIdentity& identity);

enum class FileMode {
  read_text,          // existing file, text mode
  write_text,         // create or truncate, text mode
  read_binary,        // existing file, binary, read only
  update_binary,      // existing file, binary, read and write
  create_binary,      // create or truncate, binary, read and write
  create_new_binary,  // create; fails when the file exists (exclusive, also against a race)
  create_new_text,    // the same in text mode
  reuse_binary,       // binary, read and write; created when missing, never truncated
};

// One open DOS file. Closes itself when it goes out of scope; close() reports the close error.
class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;

  [[nodiscard]] bool open(const char* dos_path, FileMode mode);
  // The same on a host path that is already mapped.
  [[nodiscard]] bool open_host(const std::string& host_path, FileMode mode);
  bool is_open() const { return fd_ >= 0; }
  // The identity of the open file; false when none is open.
  [[nodiscard]] bool identity(FileIdentity& identity) const;
  // After a failed open: whether there was no such file (nothing of that name, or something
  // that is no file, such as a directory) rather than a file that may not be opened so, or a
  // failing device.
  bool not_found() const { return not_found_; }

  // Binary: reads up to count bytes at the file position; returns the number read (0 at the
  // end), or -1 on an error.
  [[nodiscard]] long read(void* buffer, std::size_t count);
  // Reads exactly count bytes at offset; false when the file is shorter or reading fails.
  [[nodiscard]] bool read_at(long offset, void* buffer, std::size_t count);
  // Reads up to count bytes at offset, fewer only where the file ends; the number read, or -1 on
  // an error.
  [[nodiscard]] long read_up_to_at(long offset, void* buffer, std::size_t count);
  [[nodiscard]] bool write(const void* bytes, std::size_t count);
  [[nodiscard]] bool write_at(long offset, const void* bytes, std::size_t count);
  [[nodiscard]] bool seek(long offset);
  // Cuts or extends (with zeros) the file to `length` bytes.
  [[nodiscard]] bool truncate(long length);
  [[nodiscard]] long size();
  // The size the file had when it was opened, without asking the system again.
  long opened_size() const { return opened_size_; }

  // Text mode: the next character with CR LF read as '\n'; -1 at the end or on an error
  // (error() tells which). A CR not followed by LF stays a CR.
  int get_char();
  // Writes text; each '\n' goes to disk as CR LF.
  [[nodiscard]] bool write_text(const char* text);
  bool error() const { return error_; }

  // Data written so far reaches the device, with what is needed to read it back (fdatasync).
  [[nodiscard]] bool flush_to_device();
  // An exclusive lock on the file's records (every byte up to far beyond any end), held until
  // unlock() or the close; every program of the suite that writes the file takes it, so that two
  // writers never interleave. Without `wait` false at once when another open file holds it; with
  // `wait` blocks until it is free.
  [[nodiscard]] bool lock_exclusive(bool wait);
  // The same, waiting up to `wait_ms` milliseconds for another open file to give it up: ok; 22
  // (error_in_use, platform/error_table.h) when it keeps it; `failure`, the caller's error
  // number, when the lock cannot be taken at all. The message names `dos_path`, this file's.
  Status lock_exclusive_within(int wait_ms, const char* dos_path, int failure);
  void unlock();
  // A second exclusive lock of the file, independent of the first: one byte beyond its records,
  // so that programs of one kind take turns at the file (two transfers of a day file) while the
  // writers of its records still take theirs in between. Blocks until it is free; held until the
  // close.
  [[nodiscard]] bool lock_turn();
  // Starts writing the given bytes to the device without waiting, so that a later
  // flush_to_device has less to wait for. Nothing is promised by it.
  void start_writeback(long offset, long length);
  // Closes; false when a write that was buffered or the close itself failed.
  [[nodiscard]] bool close();

 private:
  // `no_link`: the file itself may not be a symbolic link (ELOOP when it is).
  [[nodiscard]] bool open_mapped(const std::string& host_path, FileMode mode, bool no_link);
  [[nodiscard]] bool fill();
  [[nodiscard]] bool flush_buffer();

  int fd_ = -1;
  bool text_ = false;
  bool not_found_ = false;
  bool error_ = false;
  long opened_size_ = -1;
  // Text mode buffering (reading or writing, never both).
  char buffer_[4096];
  std::size_t buffer_length_ = 0;
  std::size_t buffer_position_ = 0;
  bool writing_ = false;
};

// Replaces or creates a file as a whole: the new content goes to a file of its own in the same
// directory, which reaches the device and only then gets the file's name. Until commit() the old
// file stays as it was (or no file has the name), so that an interruption at any point leaves
// either the old or the whole new file, never a half-made one.
//
// begin() writes a temporary file (".NAME.replace-XXXXXX" beside the file), which an
// uncommitted replacement removes again; begin_new() does the same for a file that must not be
// there yet. The program that writes a temporary holds a lock on it until it has given it the
// name or removed it, so that one whose lock is free was left by a program that ended
// unexpectedly: begin() and begin_new() first remove such temporaries of the same file (and
// those of earlier versions, ".replace-XXXXXX", of any file of the directory). begin_in_spare() is for a large file that
// is replaced often: the content goes into the file's spare, a hidden file beside it
// (".NAME.spare") that is written over in place, so that its blocks need not be found anew each
// time, and commit() exchanges the two names: the spare then holds the old content, for the next
// replacement. Nothing in the spare is ever read back.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The new content of an existing or a missing file: commit() renames it over the old one.
  [[nodiscard]] bool begin(const char* dos_path, bool text);
  // A file that must not be there yet: commit() gives the name only when no file has it, also
  // against another program creating it at the same moment.
  [[nodiscard]] bool begin_new(const char* dos_path, bool text);
  // The same for a binary file that only its owner may read or write (mode 0600: a key).
  [[nodiscard]] bool begin_new_private(const char* dos_path);
  // The spare, opened for writing and cut or extended to `length` bytes: every byte of the new
  // content is to be written with write_at.
  [[nodiscard]] bool begin_in_spare(const char* dos_path, long length);
  DosFile& file() { return file_; }
  // Flush, fsync, close, rename (take the free name, or exchange with a spare), fsync the
  // directory. False when any step fails; when the name was not given, the old file is
  // untouched. A new file (begin_new) whose directory cannot be synced gives the name up again.
  [[nodiscard]] bool commit();
  // After a failed commit of begin_new: the name was taken by a file that is there (rather
  // than by a directory, or not at all).
  bool name_taken() const { return name_taken_; }

 private:
  [[nodiscard]] bool start(const char* dos_path, bool text, bool exclusive, bool private_file);

  DosFile file_;
  FileLock owner_;  // on the temporary while it is this replacement's
  std::string target_;
  std::string temporary_;
  bool exclusive_ = false;
  bool name_taken_ = false;
  bool spare_ = false;
};

// Makes the directory entry of a new file durable (fsync of the directory that holds it).
[[nodiscard]] bool dos_sync_directory_of(const char* dos_path);

}  // namespace kasse::platform
