// FISKAL.SYS written byte for byte for the tests: its 18 lines, each followed by CR LF.
#pragma once

#include <string>
#include <vector>

// A shop's whole file with the mode on: "Kurz & Gut", "Hauptstraße 12", 24103 Kiel, the
// USt-IdNr. DE123456789, the till KASSE-0001/A, the DSFinV-K keys 5 1 2 3 4 6 7 8 7 1 of the
// register's keys 0 to 9, not exempt.
inline std::vector<std::string> shop_fiscal_lines() {
  return {"1",
          "Kurz & Gut",
          "Hauptstra\xe1"
          "e 12",
          "24103",
          "Kiel",
          "DE123456789",
          "KASSE-0001/A",
          "5",
          "1",
          "2",
          "3",
          "4",
          "6",
          "7",
          "8",
          "7",
          "1",
          "0"};
}

// The defaults as the save writes them: the mode off, no master data.
inline std::vector<std::string> default_fiscal_lines() {
  return {"0", "", "", "", "", "", "", "5", "1", "2", "7", "7", "7", "7", "7", "7", "7", "0"};
}

inline std::string fiscal_file_of(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}
