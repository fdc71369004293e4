#include "platform/error_table.h"

#include <cstring>

#include "platform/cp437.h"

namespace kasse::platform {

const char* const error_texts[error_text_count] = {
    "",
    "Bitte Zahl < 21 400 000 eingeben",
    "Bitte Text eingeben",
    "Leerzeichen nicht erlaubt",
    "",
    "",
    "",
    "",
    "",
    "",
    "COMMAND.COM ist nicht vorhanden oder fehlerhaft",
    "Fehler beim Schreiben auf ",
    "Fehler beim Lesen von ",
    " ist schon vorhanden",
    " ist nicht vorhanden",
    "Fehler beim Anlegen von ",
    "Satzlänge stimmt nicht bei "_cp,
    "",
    "Kein Eintrag",
    "Fehler bei Zugriff auf ",
    "",
    "",
    " wird von einem anderen Programm benutzt",
    " wurde von einem anderen Programm geändert"_cp,
};

namespace {

// The longest message: a row of 80 columns.
constexpr std::size_t message_limit = 80;

// The name shortened to `room` characters by leaving out a part of its middle, marked "...": the
// end with the file name stays (as much of it as fits), the beginning takes what is left.
std::string shorten_in_middle(const char* name, int room) {
  static constexpr char marker[] = "...";
  constexpr int marker_length = sizeof marker - 1;
  int length = static_cast<int>(std::strlen(name));
  if (room < 0) room = 0;
  if (length <= room || room <= marker_length) {
    int n = length <= room ? length : room;  // no room for the marker: the name is cut
    return std::string(name, static_cast<std::size_t>(n));
  }
  const char* last = nullptr;  // the last separator
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') last = p;
  int file_name = last ? length - static_cast<int>(last - name) : 0;  // with its separator
  int kept = room - marker_length;
  int tail = kept - kept / 2;
  if (file_name > tail) tail = file_name < kept ? file_name : kept;
  int head = kept - tail;
  return std::string(name, static_cast<std::size_t>(head)) + marker +
         std::string(name + length - tail, static_cast<std::size_t>(tail));
}

}  // namespace

std::string format_file_error(int number, const char* name) {
  const char* text = number >= 0 && number < error_text_count ? error_texts[number] : "";
  std::string shortened = shorten_in_middle(name ? name : "",
                                            message_text_limit -
                                                static_cast<int>(std::strlen(text)));
  bool path_first = number == error_exists || number == error_missing || number == error_in_use ||
                    number == error_changed;
  std::string message = path_first ? shortened + text : text + shortened;
  if (message.size() > message_limit) message.resize(message_limit);
  return message;
}

Status file_error(int number, const char* path) {
  return Status::failure(number, format_file_error(number, path), path ? path : "");
}

}  // namespace kasse::platform
