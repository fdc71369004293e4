#include "platform/dos_commands.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace kasse::platform {

namespace {

DosCommandInterceptor interceptor = nullptr;

using Words = std::vector<std::string>;

void say(const char* text) { console_write_text(text); }

void say_line(const char* text) {
  console_write_text(text);
  console_write_text("\r\n");
}

// A command that cannot do its work says why on a line of its own and fails.
int refuse(const char* message) {
  say_line(message);
  return 1;
}

// DOS's upper case of a name.
std::string upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(cp437_upper(static_cast<std::uint8_t>(ch)));
  return text;
}

Words words_of(const char* line) {
  Words words;
  std::string word;
  for (const char* p = line; *p; ++p) {
    if (*p == ' ' || *p == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += *p;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool has_wildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// ---------------------------------------------------------------------------------------------
// DOS paths: a drive and the parts below its root. Each drive's current directory is its root,
// so a path without a leading "\" means the same as one with it, and a path without a drive is
// on drive C:.

struct DosPath {
  char drive = 'C';
  std::vector<std::string> parts;  // "." and ".." resolved
  bool names_directory = false;    // ends with "\" or is the drive alone
};

enum class PathError { none, drive, path };

std::string drive_root(char drive) { return std::string(1, drive) + ":\\"; }

// The DOS text of the first `count` parts: "D:\ARCHIV\2026".
std::string dos_text(const DosPath& path, std::size_t count) {
  std::string text = drive_root(path.drive);
  for (std::size_t k = 0; k < count; ++k) text += (k ? "\\" : "") + path.parts[k];
  return text;
}

std::string dos_text(const DosPath& path) { return dos_text(path, path.parts.size()); }

// A drive that is not mapped (or whose directory is missing) is an error; so is a ".." above
// the root, which would lead out of the drive.
PathError parse_path(const std::string& text, DosPath* path) {
  std::string rest = text;
  path->drive = 'C';
  if (rest.size() >= 2 && rest[1] == ':') {
    auto letter = static_cast<unsigned char>(rest[0]);
    if (!std::isalpha(letter)) return PathError::drive;
    path->drive = static_cast<char>(std::toupper(letter));
    rest.erase(0, 2);
  }
  if (!dos_directory_exists(drive_root(path->drive).c_str())) return PathError::drive;
  path->names_directory = rest.empty() || rest.back() == '\\' || rest.back() == '/';
  path->parts.clear();
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of("\\/", start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    if (part == "..") {
      if (path->parts.empty()) return PathError::path;
      path->parts.pop_back();
    } else if (!part.empty() && part != ".") {
      path->parts.push_back(part);
    }
    start = end + 1;
  }
  return PathError::none;
}

// ---------------------------------------------------------------------------------------------
// DIR

// The name of a directory entry as DOS shows it: up to 8 characters of name and 3 of extension,
// in DOS's characters (CP437), in upper case.
struct ShortName {
  std::string name, extension;
};

bool dos_name_char(std::uint8_t ch) {
  return ch >= 128 || std::isalnum(ch) || (ch && std::strchr("!#$%&'()-@^_`{}~", ch));
}

ShortName split_name(const std::string& cp437_name) {
  std::size_t dot = cp437_name.rfind('.');
  if (dot == std::string::npos) return {cp437_name, ""};
  return {cp437_name.substr(0, dot), cp437_name.substr(dot + 1)};
}

bool fits_dos(const ShortName& name) {
  if (name.name.empty() || name.name.size() > 8 || name.extension.size() > 3) return false;
  for (const std::string* part : {&name.name, &name.extension})
    for (char ch : *part)
      if (!dos_name_char(cp437_upper(static_cast<std::uint8_t>(ch)))) return false;
  return true;
}

// A part of a long host name in DOS's characters: blanks and dots dropped, characters that DOS
// does not allow in names as "_".
std::string cleaned(const std::string& part) {
  std::string out;
  for (char c : part) {
    std::uint8_t ch = cp437_upper(static_cast<std::uint8_t>(c));
    if (ch == ' ' || ch == '.') continue;
    out += dos_name_char(ch) ? static_cast<char>(ch) : '_';
  }
  return out;
}

std::string key_of(const ShortName& name) { return name.name + "." + name.extension; }

// The 11 characters by which DOS compares names: the name blank-padded to 8, the extension to 3.
std::string compare_form(const ShortName& name) {
  std::string form = name.name.substr(0, 8);
  form.resize(8, ' ');
  form += name.extension.substr(0, 3);
  form.resize(11, ' ');
  return form;
}

// A pattern in the same form, as DOS reads it: "*" fills the rest of its part with "?", and
// characters beyond a part's width are ignored. "?" also matches the blanks of a shorter name.
std::string pattern_form(const std::string& pattern) {
  std::string form(11, ' ');
  std::size_t dot = pattern.find('.');
  std::string parts[2] = {pattern.substr(0, dot),
                          dot == std::string::npos ? "" : pattern.substr(dot + 1)};
  const std::size_t offset[2] = {0, 8}, width[2] = {8, 3};
  for (int p = 0; p < 2; ++p) {
    for (std::size_t k = 0; k < parts[p].size() && k < width[p]; ++k) {
      if (parts[p][k] == '*') {
        for (std::size_t rest = k; rest < width[p]; ++rest) form[offset[p] + rest] = '?';
        break;
      }
      form[offset[p] + k] = static_cast<char>(cp437_upper(static_cast<std::uint8_t>(parts[p][k])));
    }
  }
  return form;
}

bool matches(const std::string& pattern, const std::string& name) {
  for (std::size_t k = 0; k < 11; ++k)
    if (pattern[k] != '?' && pattern[k] != name[k]) return false;
  return true;
}

struct Entry {
  std::string host_name;  // empty for "." and ".."
  ShortName shown;
  bool directory = false;
  unsigned long long size = 0;
  std::time_t modified = 0;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string host_join(const std::string& directory, const std::string& name) {
  return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool read_entry(const std::string& host_file, Entry* entry) {
  struct stat st;
  if (::stat(host_file.c_str(), &st) != 0) return false;
  entry->directory = S_ISDIR(st.st_mode);
  entry->size = entry->directory ? 0 : static_cast<unsigned long long>(st.st_size);
  entry->modified = st.st_mtime;
  return true;
}

// The entries of a host directory under their DOS names. Host names beginning with "." are
// hidden, as such files are on the host. A host name that fits 8.3 in DOS's characters is shown
// in upper case; any other (too long, several dots, blanks, characters DOS does not allow) is
// shown by a short form: its first six characters, "~" and the lowest number that makes the
// name unique in the directory, and the first three characters of its last extension
// ("Tagesabschluss 2026.text" becomes TAGESA~1.TEX). Short forms are given in the order of the
// host names, so that they stay the same from one listing to the next.
// A link that leads out of the drive is not listed.
std::vector<Entry> read_entries(DIR* dir, const std::string& host_dir, const std::string& dos_dir,
                                bool with_dots) {
  std::vector<Entry> entries;
  if (with_dots) {
    for (const char* dots : {".", ".."}) {
      Entry entry;
      entry.shown.name = dots;
      if (read_entry(host_join(host_dir, dots), &entry)) entries.push_back(entry);
    }
  }
  std::vector<Entry> found;
  while (dirent* d = ::readdir(dir)) {
    if (d->d_name[0] == '.') continue;
    if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
      std::string dos_entry = dos_dir + (dos_dir.back() == '\\' ? "" : "\\") + d->d_name;
      if (host_path(dos_entry.c_str()).empty()) continue;
    }
    Entry entry;
    entry.host_name = d->d_name;
    if (read_entry(host_join(host_dir, d->d_name), &entry)) found.push_back(entry);
  }
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.host_name < b.host_name; });
  std::set<std::string> taken;
  std::vector<Entry*> long_names;
  for (Entry& entry : found) {
    ShortName name = split_name(utf8_to_cp437(entry.host_name));
    if (fits_dos(name)) {
      entry.shown = {upper(name.name), upper(name.extension)};
      taken.insert(key_of(entry.shown));
    } else {
      long_names.push_back(&entry);
    }
  }
  for (Entry* entry : long_names) {
    ShortName name = split_name(utf8_to_cp437(entry->host_name));
    std::string base = cleaned(name.name);
    if (base.empty()) base = "_";
    std::string extension = cleaned(name.extension).substr(0, 3);
    for (int n = 1;; ++n) {
      std::string tail = "~" + std::to_string(n);
      ShortName candidate{base.substr(0, 8 - tail.size()) + tail, extension};
      if (taken.insert(key_of(candidate)).second) {
        entry->shown = candidate;
        break;
      }
    }
  }
  entries.insert(entries.end(), found.begin(), found.end());
  return entries;
}

// One line of the listing: "T_150391 DAT       568 15.03.91  18:05".
void say_entry(const Entry& entry) {
  char size[24] = " <DIR>    ";
  if (!entry.directory) std::snprintf(size, sizeof size, "%10llu", entry.size);
  std::tm tm{};
  localtime_r(&entry.modified, &tm);
  char line[96];
  std::snprintf(line, sizeof line, "%-8s %-3s%s %02d.%02d.%02d  %2d:%02d", entry.shown.name.c_str(),
                entry.shown.extension.c_str(), size, tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100,
                tm.tm_hour, tm.tm_min);
  say_line(line);
}

unsigned long long free_bytes(const std::string& host_dir) {
  struct statvfs vfs;
  if (::statvfs(host_dir.c_str(), &vfs) != 0) return 0;
  return static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
}

int dir_command(const Words& arguments) {
  if (arguments.size() > 1) return refuse("Zu viele Parameter");
  DosPath path;
  PathError error = parse_path(arguments.empty() ? "" : arguments[0], &path);
  if (error == PathError::drive) return refuse("Ungültige Laufwerksangabe"_cp);
  if (error == PathError::path) return refuse("Pfad nicht gefunden");
  // The last part is the pattern unless it names a directory; a pattern without an extension
  // stands for all extensions, as DIR takes it.
  std::string pattern = "*.*";
  if (!path.names_directory && !path.parts.empty() &&
      (has_wildcard(path.parts.back()) || !dos_directory_exists(dos_text(path).c_str()))) {
    pattern = path.parts.back();
    path.parts.pop_back();
    if (pattern.find('.') == std::string::npos) pattern += ".*";
  }
  std::string host_dir = host_path(dos_text(path).c_str());
  std::unique_ptr<DIR, DirCloser> dir(::opendir(host_dir.c_str()));
  if (!dir)
    return refuse(errno == ENOENT || errno == ENOTDIR ? "Pfad nicht gefunden"
                                                      : "Zugriff verweigert");
  std::vector<Entry> entries = read_entries(dir.get(), host_dir, dos_text(path),
                                            !path.parts.empty());
  dir.reset();

  char line[96];
  say("\r\n");
  std::snprintf(line, sizeof line, "%s%c%s", " Datenträger in Laufwerk "_cp, path.drive,
                " hat keine Bezeichnung");
  say_line(line);
  std::string shown = drive_root(path.drive);
  for (std::size_t k = 0; k < path.parts.size(); ++k)
    shown += (k ? "\\" : "") + upper(path.parts[k]);
  say(" Verzeichnis von ");
  say_line(shown.c_str());
  say("\r\n");

  std::string wanted = pattern_form(pattern);
  std::vector<const Entry*> listed;
  for (const Entry& entry : entries)
    if (matches(wanted, compare_form(entry.shown))) listed.push_back(&entry);
  if (listed.empty()) return refuse("Datei nicht gefunden");
  // "." and ".." first, as DOS has them, then in the order of the names.
  std::stable_sort(listed.begin(), listed.end(), [](const Entry* a, const Entry* b) {
    bool a_dots = a->host_name.empty(), b_dots = b->host_name.empty();
    if (a_dots || b_dots) return a_dots && !b_dots;
    return compare_form(a->shown) < compare_form(b->shown);
  });
  unsigned long long total = 0;
  for (const Entry* entry : listed) {
    say_entry(*entry);
    total += entry->size;
  }
  std::snprintf(line, sizeof line, "%9zu Datei(en) %10llu Byte", listed.size(), total);
  say_line(line);
  std::snprintf(line, sizeof line, "%30llu Byte frei", free_bytes(host_dir));
  say_line(line);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// DEL

int del_command(const Words& arguments) {
  if (arguments.empty()) return refuse("Erforderlicher Parameter fehlt");
  if (arguments.size() > 1) return refuse("Zu viele Parameter");
  // Exactly the one file named: a pattern is no file name here.
  if (has_wildcard(arguments[0])) return refuse("Ungültiger Dateiname"_cp);
  DosPath path;
  PathError error = parse_path(arguments[0], &path);
  if (error == PathError::drive) return refuse("Ungültige Laufwerksangabe"_cp);
  if (error == PathError::path) return refuse("Pfad nicht gefunden");
  std::string file = dos_text(path);
  if (path.names_directory || path.parts.empty())
    return refuse(dos_directory_exists(file.c_str()) ? "Zugriff verweigert"
                                                     : "Pfad nicht gefunden");
  if (!dos_directory_exists(dos_text(path, path.parts.size() - 1).c_str()))
    return refuse("Pfad nicht gefunden");
  struct stat st;
  if (::stat(host_path(file.c_str()).c_str(), &st) != 0)
    return refuse(errno == ENOENT ? "Datei nicht gefunden" : "Zugriff verweigert");
  if (!S_ISREG(st.st_mode)) return refuse("Zugriff verweigert");
  if (!dos_remove_file(file.c_str()))
    return refuse(errno == ENOENT ? "Datei nicht gefunden" : "Zugriff verweigert");
  return 0;
}

// ---------------------------------------------------------------------------------------------
// DATE and TIME

constexpr std::size_t longest_entry = 16;

// One line from the keyboard as DOS's buffered input reads it: typed characters echo at the
// cursor, Backspace takes the last one back, CR ends the line, a full line beeps, and so does a
// character that the code page lacks; other keys are ignored. ESC (and Ctrl+C) abandons the entry: false.
bool read_line(std::string* line) {
  line->clear();
  for (;;) {
    KeyCode key = keyboard_wait();
    if (key.ch == 13 || key.ch == 27 || key.ch == 3) {
      say("\r\n");
      return key.ch == 13;
    }
    if (key.ch == 8) {
      if (!line->empty()) {
        line->pop_back();
        say("\b \b");
      }
    } else if (key.ch >= 32) {
      if (line->size() < longest_entry) {
        *line += static_cast<char>(key.ch);
        console_write_char(key.ch);
      } else {
        console_write_char(7);
      }
    } else if (key == keys::foreign_character) {
      console_write_char(7);
    }
  }
}

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Numbers separated by one of `separators`, each but the last of 1 or 2 digits (the caller
// checks the last); false on anything else or more than `most` of them.
bool read_numbers(const std::string& text, const char* separators, std::size_t most,
                  std::vector<std::string>* numbers) {
  numbers->assign(1, "");
  for (char ch : text) {
    if (std::strchr(separators, ch)) {
      if (numbers->back().empty() || numbers->size() == most) return false;
      numbers->emplace_back();
    } else if (std::isdigit(static_cast<unsigned char>(ch))) {
      numbers->back() += ch;
    } else {
      return false;
    }
  }
  if (numbers->back().empty()) return false;
  for (std::size_t k = 0; k + 1 < numbers->size(); ++k)
    if ((*numbers)[k].size() > 2) return false;
  return true;
}

// TT.MM.JJ or TT.MM.JJJJ, also with "-" or "/"; a two-digit year 80 to 99 is 19.., below 80 20...
bool parse_date(const std::string& text, DosDate* date) {
  std::vector<std::string> numbers;
  if (!read_numbers(text, ".-/", 3, &numbers) || numbers.size() != 3) return false;
  const std::string& year = numbers[2];
  if (year.size() != 2 && year.size() != 4) return false;
  date->day = std::atoi(numbers[0].c_str());
  date->month = std::atoi(numbers[1].c_str());
  date->year = std::atoi(year.c_str());
  if (year.size() == 2) date->year += date->year >= 80 ? 1900 : 2000;
  return clock_date_valid(*date);
}

// HH, HH:MM, HH:MM:SS or HH:MM:SS,hh ("." also separates); the parts left out are 0, one digit
// of hundredths is tenths.
bool parse_time(const std::string& text, DosTime* time) {
  std::vector<std::string> numbers;
  if (!read_numbers(text, ":.,", 4, &numbers) || numbers.back().size() > 2) return false;
  int value[4] = {0, 0, 0, 0};
  for (std::size_t k = 0; k < numbers.size(); ++k) value[k] = std::atoi(numbers[k].c_str());
  if (numbers.size() == 4 && numbers[3].size() == 1) value[3] *= 10;
  *time = DosTime{value[0], value[1], value[2], value[3]};
  return clock_time_valid(*time);
}

// What DATE and TIME have in common: show the current value (unless the command line gives the
// new one), ask until an entry is valid or empty, and set the clock.
struct ClockDialog {
  void (*show_current)();
  const char* prompt;
  bool (*take)(const std::string& entry, bool* valid);  // sets the clock; valid: entry readable
  const char* invalid;
  const char* refused;
};

int clock_dialog(const ClockDialog& dialog, const Words& arguments) {
  if (arguments.size() > 1) return refuse("Zu viele Parameter");
  bool given = !arguments.empty();
  std::string entry = given ? arguments[0] : "";
  if (!given) dialog.show_current();
  for (;;) {
    if (!given) {
      say(dialog.prompt);
      if (!read_line(&entry)) return 0;
    }
    given = false;
    entry = trimmed(entry);
    if (entry.empty()) return 0;
    bool valid = false;
    if (dialog.take(entry, &valid)) return 0;
    if (valid) return refuse(dialog.refused);
    say_line(dialog.invalid);
  }
}

const char* const weekday_names[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

void show_date() {
  DosDate date = clock_date();
  char line[64];
  std::snprintf(line, sizeof line, "Aktuelles Datum: %s %02d.%02d.%04d",
                weekday_names[date.weekday % 7], date.day, date.month, date.year);
  say_line(line);
}

bool take_date(const std::string& entry, bool* valid) {
  DosDate date;
  *valid = parse_date(entry, &date);
  return *valid && clock_set_date(date);
}

void show_time() {
  DosTime time = clock_time();
  char line[64];
  std::snprintf(line, sizeof line, "Aktuelle Uhrzeit: %2d:%02d:%02d,%02d", time.hour, time.minute,
                time.second, time.hundredths);
  say_line(line);
}

bool take_time(const std::string& entry, bool* valid) {
  DosTime time;
  *valid = parse_time(entry, &time);
  return *valid && clock_set_time(time);
}

const ClockDialog date_dialog{show_date, "Neues Datum (TT.MM.JJ): ", take_date,
                              "Ungültiges Datum"_cp, "Datum kann nicht gesetzt werden"};
const ClockDialog time_dialog{show_time, "Neue Uhrzeit: ", take_time, "Ungültige Uhrzeit"_cp,
                              "Uhrzeit kann nicht gesetzt werden"};

}  // namespace

int run_dos_command(const char* command_line) {
  if (interceptor) return interceptor(command_line);
  Words words = words_of(command_line ? command_line : "");
  if (words.empty()) return 0;
  std::string command = upper(words[0]);
  Words arguments(words.begin() + 1, words.end());
  if (command == "DIR") return dir_command(arguments);
  if (command == "DEL") return del_command(arguments);
  if (command == "DATE") return clock_dialog(date_dialog, arguments);
  if (command == "TIME") return clock_dialog(time_dialog, arguments);
  return refuse("Befehl oder Dateiname nicht gefunden");
}

int run_dos_command_on_path(const char* command, const char* path, const char* tail) {
  std::string line = command;
  std::string rest = std::string(path) + tail;
  std::replace(rest.begin(), rest.end(), '/', '\\');
  line += rest;
  return run_dos_command(line.c_str());
}

void dos_command_intercept(DosCommandInterceptor i) { interceptor = i; }

}  // namespace kasse::platform
