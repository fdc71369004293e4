// FISKAL.SYS written byte for byte for the tests: its 18 lines, each followed by CR LF.
#pragma once

#include <string>
#include <vector>

#include "fiscal/fiscal_settings.h"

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

// The shop's whole file with the mode on or off.
inline std::string shop_fiscal_file(bool mode) {
  std::vector<std::string> lines = shop_fiscal_lines();
  lines[0] = mode ? "1" : "0";
  return fiscal_file_of(lines);
}

// The fiscal settings back to the defaults at the end of a scope, however it is left.
struct FiscalDefaultsAfter {
  FiscalDefaultsAfter() = default;
  FiscalDefaultsAfter(const FiscalDefaultsAfter&) = delete;
  FiscalDefaultsAfter& operator=(const FiscalDefaultsAfter&) = delete;
  ~FiscalDefaultsAfter() {
    kasse::fiscal::fiscal_settings = kasse::fiscal::default_fiscal_settings();
  }
};
