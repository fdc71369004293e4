#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/error_table.h"
#include "platform/fd_io.h"
#include "platform/file_seam.h"

namespace kasse::platform {

namespace {

// Finds an existing entry of `directory` whose name matches `name` regardless of case, as DOS
// names do; returns `name` itself when there is none (a file about to be created). `link` tells
// whether the entry found is a symbolic link.
std::string match_entry(const std::string& directory, const std::string& name, bool& link) {
  std::string exact = directory.empty() ? name : directory + "/" + name;
  struct stat st;
  link = false;
  if (::lstat(exact.c_str(), &st) == 0) {
    link = S_ISLNK(st.st_mode);
    return name;
  }
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return name;
  std::string found = name;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      std::string path = directory.empty() ? found : directory + "/" + found;
      link = entry->d_type == DT_LNK || (entry->d_type == DT_UNKNOWN &&
                                         ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// A counted write of a DOS file, at the file position or (offset >= 0) at an offset.
bool counted_write(int fd, long offset, const void* bytes, std::size_t count) {
  file_seam::before_change(fd);
  if (file_seam::step_fails(file_step_write)) return false;
  bool ok = offset < 0 ? write_all(fd, bytes, count) : write_all_at(fd, offset, bytes, count);
  if (ok) file_seam::wrote(fd, offset, bytes, count);
  return ok;
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool sync_directory(const std::string& directory) {
  if (file_seam::step_fails(file_step_sync)) return false;
  if (!file_seam::syncs_on()) return true;
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  if (ok) file_seam::directory_synced(directory);
  return ok;
}

// The spare of a file replaced in place: ".NAME.spare" beside it.
std::string spare_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return directory + "." + name + ".spare";
}

// Gives `from` the name `to`: both names are exchanged where the file system can, so that the
// old file stays as the next spare; otherwise the old file goes.
bool exchange_names(const std::string& from, const std::string& to) {
  if (file_seam::rename(from, to, RENAME_EXCHANGE, true) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOENT && errno != EOPNOTSUPP) return false;
  return file_seam::rename(from, to, 0, false) == 0;  // the same step, done another way
}

}  // namespace

namespace {

// Whether `path` lies in the directory `base` (empty: the current directory) once its links
// are followed. A path that does not exist is judged by its directory; one whose directory does
// not exist either cannot be reached through a link and passes.
bool inside_drive(const std::string& base, const std::string& path) {
  char buffer[PATH_MAX], root[PATH_MAX];
  if (!::realpath(base.empty() ? "." : base.c_str(), root)) return false;
  if (!::realpath(path.c_str(), buffer) && !::realpath(directory_of(path).c_str(), buffer))
    return true;
  std::size_t length = std::strlen(root);
  if (length == 1) return true;  // a drive mapped to "/"
  return std::strncmp(buffer, root, length) == 0 && (buffer[length] == 0 || buffer[length] == '/');
}

// The host directory of a drive ("" for C:, the installation directory) and the path below it.
// False for a drive that is not mapped.
bool split_drive(const char* dos_path, std::string& base, std::string& path) {
  path = dos_path ? dos_path : "";
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  base.clear();
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path.erase(0, 2);
    if (drive != 'C') {
      if (drive < 'A' || drive > 'G') return false;
      char variable[] = "DOSDRIVE_?";
      variable[9] = drive;
      const char* mapped = std::getenv(variable);
      if (!mapped || !*mapped) return false;
      base = mapped;
      while (base.size() > 1 && base.back() == '/') base.pop_back();
    }
  }
  return true;
}

// Whether the directories of a relative host path are there and none of them is a link.
bool no_link_on_the_way(const std::string& path) {
  struct stat st;
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (::lstat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

// The host path of a DOS path, which stays inside its drive: "." and ".." are taken by their
// names, and a ".." above the drive's root gives no path (empty), as does an unmapped drive.
// With `match_case`, each part that does not exist as written is matched against the
// directory's entries regardless of case, and a path that goes through a symbolic link is
// only given when it still lies inside the drive's directory; without it (a first try at
// opening a file, see DosFile::open) no part is looked at.
std::string map_path(const char* dos_path, bool match_case) {
  std::string base, path;
  if (!split_drive(dos_path, base, path)) return "";
  // The root of a drive is its mapped directory: "C:/DATEN/" is DATEN below the installation.
  std::vector<std::string> parts;
  bool trailing_slash = !path.empty() && path.back() == '/';
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return "";
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result = base;
  bool through_link = false;
  for (const std::string& part : parts) {
    bool link = false;
    std::string entry = match_case ? match_entry(result, part, link) : part;
    through_link = through_link || link;
    result = result.empty() ? entry : (result == "/" ? "/" + entry : result + "/" + entry);
  }
  if (through_link && !inside_drive(base, result)) return "";
  if (result.empty()) result = ".";
  if (trailing_slash && result.back() != '/') result += '/';
  return result;
}

}  // namespace

std::string host_path(const char* dos_path) { return map_path(dos_path, true); }

bool dos_file_exists(const char* dos_path) {
  std::string path = host_path(dos_path);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dos_directory_exists(const char* dos_path) {
  std::string path = host_path(dos_path);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool dos_make_directory(const char* dos_path) {
  std::string path = host_path(dos_path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool dos_remove_file(const char* dos_path) {
  std::string path = host_path(dos_path);
  return !path.empty() && file_seam::unlink(path, true) == 0;
}

long dos_file_size(const char* dos_path) {
  std::string path = host_path(dos_path);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long>(st.st_size);
}

namespace {

FileIdentity identity_of(const struct stat& st) {
  FileIdentity identity;
  identity.device = static_cast<unsigned long>(st.st_dev);
  identity.inode = static_cast<unsigned long>(st.st_ino);
  identity.size = static_cast<long>(st.st_size);
  identity.changed_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                        st.st_mtim.tv_nsec;
  return identity;
}

}  // namespace

bool dos_file_identity(const char* dos_path, FileIdentity& identity) {
  std::string path = host_path(dos_path);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity = identity_of(st);
  return true;
}

bool DosFile::identity(FileIdentity& identity) const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  identity = identity_of(st);
  return true;
}

std::vector<std::string> dos_file_names(const char* dos_directory, bool* listed) {
  std::vector<std::string> names;
  if (listed) *listed = false;
  std::string directory = host_path(dos_directory);
  std::string base, below;
  if (directory.empty() || !split_drive(dos_directory, base, below)) return names;
  int fd = file_seam::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) break;
    struct stat st;
    std::string full = directory + "/" + entry->d_name;
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A link that leads out of the drive is no file of it.
    if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && !inside_drive(base, full))
      continue;
    names.push_back(entry->d_name);
  }
  bool complete = errno == 0;
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  if (listed) *listed = complete;
  return names;
}

bool dos_sync_directory_of(const char* dos_path) {
  std::string path = host_path(dos_path);
  return !path.empty() && sync_directory(directory_of(path));
}

// A close left to the end of the scope has no one to report to: what must be known is closed
// with close() before.
DosFile::~DosFile() { static_cast<void>(close()); }

DosFile::DosFile(DosFile&& other) noexcept { *this = std::move(other); }

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    static_cast<void>(close());  // the file given up for the other one
    fd_ = other.fd_;
    text_ = other.text_;
    not_found_ = other.not_found_;
    error_ = other.error_;
    opened_size_ = other.opened_size_;
    std::memcpy(buffer_, other.buffer_, other.buffer_length_);
    buffer_length_ = other.buffer_length_;
    buffer_position_ = other.buffer_position_;
    writing_ = other.writing_;
    other.fd_ = -1;
    other.buffer_length_ = other.buffer_position_ = 0;
  }
  return *this;
}

bool DosFile::open(const char* dos_path, FileMode mode) {
  not_found_ = false;
  // An existing file is first opened by its name as written, which spares the case matching a
  // system call per part of the path; only a name not found so is matched regardless of case.
  // Modes that create go straight to the matched name, so that they never create a second file
  // beside one that differs in case.
  bool creates = mode == FileMode::write_text || mode == FileMode::create_binary ||
                 mode == FileMode::create_new_binary || mode == FileMode::create_new_text;
  // The first try is made on drive C: (whose host path is relative) and only through no link:
  // a path that meets one, and a file on another drive, are opened by the host path, which
  // judges where the links lead.
  if (!creates) {
    std::string literal = map_path(dos_path, false);
    if (literal.empty()) {
      errno = ENOENT;
      not_found_ = true;
      return false;
    }
    if (literal[0] != '/' && no_link_on_the_way(literal) &&
        (open_mapped(literal, mode, true) || (errno != ENOENT && errno != ELOOP)))
      return is_open();
  }
  return open_host(host_path(dos_path), mode);
}

bool DosFile::open_host(const std::string& path, FileMode mode) {
  return open_mapped(path, mode, false);
}

bool DosFile::open_mapped(const std::string& path, FileMode mode, bool no_link) {
  static_cast<void>(close());  // the file open before is given up
  error_ = false;
  buffer_length_ = buffer_position_ = 0;
  writing_ = false;
  not_found_ = false;
  if (path.empty()) {
    errno = ENOENT;
    not_found_ = true;
    return false;
  }
  int flags = O_CLOEXEC;
  text_ = false;
  switch (mode) {
    case FileMode::read_text:
      flags |= O_RDONLY;
      text_ = true;
      break;
    case FileMode::write_text:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      text_ = true;
      break;
    case FileMode::read_binary: flags |= O_RDONLY; break;
    case FileMode::update_binary: flags |= O_RDWR; break;
    case FileMode::create_binary: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case FileMode::create_new_binary: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case FileMode::create_new_text:
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      text_ = true;
      break;
    case FileMode::reuse_binary: flags |= O_RDWR | O_CREAT; break;
  }
  if (no_link) flags |= O_NOFOLLOW;
  fd_ = file_seam::open(path, flags, 0666);
  if (fd_ < 0) {
    not_found_ = errno == ENOENT || errno == ENOTDIR || errno == EISDIR;
    return false;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    not_found_ = true;  // a directory or a device has the name: there is no such file
    errno = EISDIR;
    return false;
  }
  opened_size_ = static_cast<long>(st.st_size);
  return true;
}

long DosFile::read(void* buffer, std::size_t count) {
  if (fd_ < 0) return -1;
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd_, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = true;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long DosFile::read_up_to_at(long offset, void* buffer, std::size_t count) {
  if (fd_ < 0 || offset < 0) return -1;
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, offset + static_cast<long>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = true;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool DosFile::read_at(long offset, void* buffer, std::size_t count) {
  return read_up_to_at(offset, buffer, count) == static_cast<long>(count);
}

bool DosFile::write(const void* bytes, std::size_t count) {
  if (fd_ < 0 || !flush_buffer()) return false;
  if (!counted_write(fd_, -1, bytes, count)) {
    error_ = true;
    return false;
  }
  return true;
}

bool DosFile::write_at(long offset, const void* bytes, std::size_t count) {
  if (fd_ < 0 || offset < 0) return false;
  if (!counted_write(fd_, offset, bytes, count)) {
    error_ = true;
    return false;
  }
  return true;
}

bool DosFile::seek(long offset) {
  if (fd_ < 0 || !flush_buffer()) return false;
  buffer_length_ = buffer_position_ = 0;
  return ::lseek(fd_, offset, SEEK_SET) == offset;
}

bool DosFile::truncate(long length) {
  if (fd_ < 0 || length < 0 || !flush_buffer()) return false;
  file_seam::before_change(fd_);
  if (file_seam::step_fails(file_step_truncate) || ::ftruncate(fd_, length) != 0) {
    error_ = true;
    return false;
  }
  file_seam::truncated(fd_, length);
  return true;
}

long DosFile::size() {
  struct stat st;
  if (fd_ < 0 || !flush_buffer() || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

bool DosFile::fill() {
  buffer_position_ = 0;
  buffer_length_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = true;
      return false;
    }
    buffer_length_ = static_cast<std::size_t>(n);
    return n > 0;
  }
}

int DosFile::get_char() {
  if (fd_ < 0 || writing_) return -1;
  if (buffer_position_ == buffer_length_ && !fill()) return -1;
  unsigned char ch = static_cast<unsigned char>(buffer_[buffer_position_++]);
  if (text_ && ch == 26) {  // Ctrl+Z ends a DOS text file
    buffer_position_ = buffer_length_ = 0;
    ::lseek(fd_, 0, SEEK_END);
    return -1;
  }
  if (text_ && ch == '\r') {
    if (buffer_position_ == buffer_length_ && !fill()) return '\r';
    if (buffer_[buffer_position_] == '\n') {
      ++buffer_position_;
      return '\n';
    }
  }
  return ch;
}

bool DosFile::flush_buffer() {
  if (!writing_ || buffer_length_ == 0) return !error_ || !writing_;
  bool ok = counted_write(fd_, -1, buffer_, buffer_length_);
  buffer_length_ = 0;
  if (!ok) error_ = true;
  return ok;
}

bool DosFile::write_text(const char* text) {
  if (fd_ < 0) return false;
  writing_ = true;
  for (const char* p = text; *p; ++p) {
    if (buffer_length_ + 2 > sizeof buffer_ && !flush_buffer()) return false;
    if (*p == '\n' && text_) buffer_[buffer_length_++] = '\r';
    buffer_[buffer_length_++] = *p;
  }
  return !error_;
}

bool DosFile::flush_to_device() {
  if (fd_ < 0 || !flush_buffer()) return false;
  if (file_seam::step_fails(file_step_sync) || (file_seam::syncs_on() && ::fdatasync(fd_) != 0)) {
    error_ = true;
    return false;
  }
  file_seam::synced(fd_);
  return true;
}

namespace {

// The records' lock covers the bytes below this offset, the turn is the byte at it: far beyond
// the end of any file of the shop.
constexpr off_t turn_offset = off_t{1} << 62;

// An open-file-description lock: it belongs to this open file, not to the process, so that
// another open of the same file (also in this process) is refused as well. F_UNLCK gives it up.
bool set_lock(int fd, short type, off_t start, off_t length, bool wait) {
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool DosFile::lock_exclusive(bool wait) { return set_lock(fd_, F_WRLCK, 0, turn_offset, wait); }

Status DosFile::lock_exclusive_within(int wait_ms, const char* dos_path, int failure) {
  for (int waited = 0;; waited += 10) {
    if (set_lock(fd_, F_WRLCK, 0, turn_offset, false)) return Status();
    if (fd_ < 0 || (errno != EAGAIN && errno != EACCES)) return file_error(failure, dos_path);
    if (waited >= wait_ms) return file_error(error_in_use, dos_path);
    timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

void DosFile::unlock() { set_lock(fd_, F_UNLCK, 0, turn_offset, false); }

bool DosFile::lock_turn() { return set_lock(fd_, F_WRLCK, turn_offset, 1, true); }

void DosFile::start_writeback(long offset, long length) {
  if (fd_ >= 0 && file_seam::syncs_on())
    ::sync_file_range(fd_, offset, length, SYNC_FILE_RANGE_WRITE);
}

bool DosFile::close() {
  if (fd_ < 0) return true;
  bool ok = flush_buffer() && !error_;
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  buffer_length_ = buffer_position_ = 0;
  writing_ = false;
  return ok;
}

FileReplacement::~FileReplacement() {
  if (!temporary_.empty()) {
    static_cast<void>(file_.close());  // the temporary is removed
    // A spare stays for the next time; nothing in it is trusted.
    // One that stays is removed by the next replacement of the file (its lock is free then).
    if (!spare_) static_cast<void>(file_seam::unlink(temporary_, false));
  }
}

namespace {

// The permission bits of a new file under the process's file mode mask.
mode_t ordinary_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The permission bits that a new file of `target` gets: the old file's, or the ordinary ones.
mode_t mode_for(const std::string& target) {
  struct stat old_file;
  if (::stat(target.c_str(), &old_file) == 0) return old_file.st_mode & 07777;
  return ordinary_mode();
}

}  // namespace

namespace {

std::string name_part(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporaries beside `target` that no program holds any longer: its own (".NAME.replace-"
// and six characters) and those of earlier versions of the programs (".replace-" and six).
void remove_stale_temporaries(const std::string& target) {
  const std::string directory = directory_of(target);
  const std::string own = "." + name_part(target) + ".replace-", earlier = ".replace-";
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    for (const std::string& prefix : {own, earlier})
      if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
        stale.push_back(directory + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& path : stale) {
    FileLock probe;
    // One that stays is tried again by the next replacement.
    if (probe.acquire_host(path, 0) && probe.holds(path))
      static_cast<void>(file_seam::unlink(path, false));
  }
}

// How long a new temporary waits for a program that is looking whether it is stale.
constexpr int temporary_lock_wait_ms = 1000;

}  // namespace

bool FileReplacement::begin(const char* dos_path, bool text) {
  return start(dos_path, text, false, false);
}

bool FileReplacement::begin_new(const char* dos_path, bool text) {
  return start(dos_path, text, true, false);
}

bool FileReplacement::begin_new_private(const char* dos_path) {
  return start(dos_path, false, true, true);
}

bool FileReplacement::start(const char* dos_path, bool text, bool exclusive, bool private_file) {
  exclusive_ = exclusive;
  name_taken_ = false;
  spare_ = false;
  target_ = host_path(dos_path);
  if (target_.empty()) return false;
  remove_stale_temporaries(target_);
  const std::string pattern = directory_of(target_) + "/." + name_part(target_) + ".replace-XXXXXX";
  // Another program that found the temporary before its lock was taken may have removed it:
  // then it is made again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string buffer = pattern;
    int fd = file_seam::make_temporary(buffer);
    if (fd < 0) return false;
    // mkstemp makes the file private; the replacement keeps the old file's mode, or takes the
    // ordinary one of a new file; a private file stays as mkstemp made it.
    if (!private_file) ::fchmod(fd, exclusive ? ordinary_mode() : mode_for(target_));
    ::close(fd);
    temporary_ = buffer;
    // Reopened through DosFile so that text mode and error tracking are the same as elsewhere.
    bool opened = file_.open_host(temporary_,
                                  text ? FileMode::write_text : FileMode::create_binary);
    if (opened && owner_.acquire_host(temporary_, temporary_lock_wait_ms)) {
      if (owner_.holds(temporary_)) return true;
      owner_.release();
      static_cast<void>(file_.close());  // another program's name: tried anew
      temporary_.clear();
      continue;
    }
    struct stat named;
    if (opened && ::lstat(temporary_.c_str(), &named) != 0 && errno == ENOENT) {
      // Removed between its opening and its lock.
      static_cast<void>(file_.close());  // nothing of it is left to keep
      temporary_.clear();
      continue;
    }
    static_cast<void>(file_.close());  // the temporary is removed
    // One that stays is removed by the next replacement of the file (its lock is free then).
    static_cast<void>(file_seam::unlink(temporary_, false));
    temporary_.clear();
    return false;
  }
  return false;
}

namespace {

// Gives `from` the name `to` only when no file has it. Where the file system cannot rename so,
// a second name is made (which fails as well when the name is taken) and the first removed.
bool rename_to_free_name(const std::string& from, const std::string& to) {
  if (file_seam::rename(from, to, RENAME_NOREPLACE, true) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (file_seam::link(from, to) != 0) return false;
  // The file has its name; a temporary name that stays is removed by the next replacement.
  static_cast<void>(file_seam::unlink(from, false));
  return true;
}

}  // namespace

bool FileReplacement::begin_in_spare(const char* dos_path, long length) {
  spare_ = true;
  target_ = host_path(dos_path);
  if (target_.empty()) return false;
  temporary_ = spare_of(target_);
  // Only a plain file of its own can be written over: a spare that is something else, or
  // another name of the file itself, is taken away first.
  struct stat spare, target;
  if (::lstat(temporary_.c_str(), &spare) == 0 &&
      (!S_ISREG(spare.st_mode) || spare.st_nlink != 1 ||
       (::stat(target_.c_str(), &target) == 0 && target.st_ino == spare.st_ino &&
        target.st_dev == spare.st_dev)) &&
      file_seam::unlink(temporary_, false) != 0) {
    temporary_.clear();  // one that stays would be written over
    return false;
  }
  if (!file_.open_host(temporary_, FileMode::reuse_binary)) {
    temporary_.clear();
    return false;
  }
  if (::chmod(temporary_.c_str(), mode_for(target_)) != 0 || !file_.truncate(length)) {
    static_cast<void>(file_.close());  // the replacement has failed
    temporary_.clear();
    return false;
  }
  return true;
}

bool FileReplacement::commit() {
  if (temporary_.empty()) return false;
  bool ok = file_.flush_to_device();
  ok = file_.close() && ok;
  if (ok) {
    if (spare_)
      ok = exchange_names(temporary_, target_);
    else if (exclusive_)
      ok = rename_to_free_name(temporary_, target_);
    else
      ok = file_seam::rename(temporary_, target_, 0, true) == 0;
    struct stat taken;
    name_taken_ = !ok && exclusive_ && errno == EEXIST && ::stat(target_.c_str(), &taken) == 0 &&
                  S_ISREG(taken.st_mode);
  }
  // A temporary that stays is removed by the next replacement of the file.
  if (!ok && !spare_) static_cast<void>(file_seam::unlink(temporary_, false));
  temporary_.clear();
  // The temporary is gone or has its name: the lock that kept it from being taken for stale
  // ends (also so that it does not stand against the locks that the file itself gets).
  owner_.release();
  if (!ok) return false;
  // The new name is only durable with its directory: a failing sync is a failed save. A new
  // file gives its name up again then, so that trying again creates it again.
  if (sync_directory(directory_of(target_))) return true;
  // A name that cannot be given up stays: trying again then finds the file there.
  if (exclusive_) static_cast<void>(file_seam::unlink(target_, false));
  return false;
}

}  // namespace kasse::platform
