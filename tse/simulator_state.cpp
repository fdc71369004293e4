/*
 * Turns the simulator's counters and open transactions into the text of its state file and back.
 * Encoding and decoding follow the same fixed order of lines, so a change to one needs the
 * matching change in the other. Decoding fills a state of its own and hands it over only when
 * every line has passed, so a refused text leaves the caller's state untouched.
 */
#include "tse/simulator_state.h"

#include <cstdlib>

#include "tse/decimal_text.h"

namespace kasse::tse {

namespace {

constexpr char first_line[] = "KASSE-TSE-SIMULATOR 1";

// The words of a line, split at single spaces.
std::vector<std::string> words_of(const std::string& line) {
  // Begins with one empty word, so a doubled or trailing space adds an empty word and changes the
  // count that the decoder checks.
  std::vector<std::string> words(1);
  for (char c : line) {
    if (c == ' ') {
      words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  return words;
}

}  // namespace

std::string encode_simulator_state(const SimulatorState& state) {
  std::string text = std::string(first_line) + '\n';
  text += "SERIE " + (state.serial_hex.empty() ? std::string("-") : state.serial_hex) + '\n';
  text += "TRANSAKTION " + std::to_string(state.transaction_number) + '\n';
  text += "SIGNATUR " + std::to_string(state.signature_counter) + '\n';
  for (const OpenTransaction& open : state.open) {
    // The client id must be non-empty and without a space or line feed, as the decoder wants
    // exactly four words here.
    text += "OFFEN " + std::to_string(open.number) + ' ' + std::to_string(open.start_time) + ' ' +
            open.client_id + '\n';
  }
  text += "ENDE\n";
  return text;
}

bool decode_simulator_state(const std::string& text, SimulatorState& state) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // every line ends, the last one too
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Five lines are the least, with no transaction open; this also makes the indexes 1 to 3 below
  // valid.
  if (lines.size() < 5 || lines[0] != first_line || lines.back() != "ENDE") return false;
  SimulatorState read;
  std::vector<std::string> serial = words_of(lines[1]);
  if (serial.size() != 2 || serial[0] != "SERIE") return false;
  if (serial[1] != "-") {
    if (serial[1].size() != 64) return false;
    read.serial_hex = serial[1];
  }
  std::vector<std::string> number = words_of(lines[2]);
  std::vector<std::string> counter = words_of(lines[3]);
  if (number.size() != 2 || number[0] != "TRANSAKTION" ||
      !read_decimal_count(number[1], read.transaction_number) || counter.size() != 2 ||
      counter[0] != "SIGNATUR" || !read_decimal_count(counter[1], read.signature_counter)) {
    return false;
  }
  for (std::size_t i = 4; i + 1 < lines.size(); ++i) {
    std::vector<std::string> words = words_of(lines[i]);
    OpenTransaction open;
    if (words.size() != 4 || words[0] != "OFFEN" || !read_decimal_count(words[1], open.number) ||
        !read_decimal_count(words[2], open.start_time) || words[3].empty()) {
      return false;
    }
    open.client_id = words[3];
    read.open.push_back(open);
  }
  state = read;
  return true;
}

}  // namespace kasse::tse
