// The totals of small day files written byte for byte, and the exact lines they give: no
// receipts, cash only, one cheque receipt, keys 0, 1 and 2 with a rate of 6.50 %, a discount, no
// VAT rates, and sums beyond the result limit. At the rates 14 % (key 1) and 7 % (key 2) unless a
// case gives its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/vat_table.h"
#include "platform/cp437.h"
#include "tests/daybook/day_file_fixture.h"

using kasse::operator""_cp;

inline const std::string totals_head = "Datei: T_050391.DAT   Datum: 05.03.91   Zeit: 12:34";
inline const std::string vat_heading =
    "                                 Brutto         MwSt        Netto";

inline const FixturePosition cologne = {"4711", "Kölnisch Wasser"_cp, 1295, 1, 1295, 0, '1'};
inline const FixturePosition rolls = {"1002", "Brötchen"_cp, 35, 3, 105, 0, '2'};
inline const FixturePosition muesli = {"müsli"_cp, "Müsli"_cp, 379, 1, 379, 0, '2'};

struct TotalsCase {
  const char* what;
  std::string file;
  std::vector<int> rates;  // keys 1, 2, ... when not 14 % and 7 %
  std::vector<std::string> lines;
  bool stops = false;  // a sum refused: the output ends after the last line, without line end
};

inline std::vector<TotalsCase> totals_cases() {
  return {
      {"no receipts",
       fixture_day_file({}),
       {},
       {totals_head, "", "Anzahl Bons:                          0",
        "Anzahl Positionen:                    0", "Gebuchte Positionen:                  0", "",
        vat_heading, "Gesamtsumme                        0.00         0.00         0.00", ""}},
      {"cash only, 1.14 at 14 % contains 0.14",
       fixture_day_file({{"0930", 1, 0, {cologne, rolls}},
                         {"1015", 1, 0, {{"", "Kleinteil", 114, 1, 114, 0, '1'}}}}),
       {},
       {totals_head, "", "Anzahl Bons:                          2",
        "Anzahl Positionen:                    3", "Gebuchte Positionen:                  0", "",
        vat_heading, "Summe (14% MwSt)                  14.09         1.73        12.36",
        "Summe ( 7% MwSt)                   1.05         0.07         0.98",
        "Gesamtsumme                       15.14         1.80        13.34", ""}},
      {"one cheque receipt, the booked count of the header",
       fixture_day_file({{"0930", 1, 0, {cologne, rolls}}, {"1100", 2, 0, {muesli}}}, 3),
       {},
       {totals_head, "", "Anzahl Bons:                          2",
        "Anzahl Positionen:                    3", "Gebuchte Positionen:                  3", "",
        vat_heading, "Summe (14% MwSt)                  12.95         1.59        11.36",
        "Summe ( 7% MwSt)                   4.84         0.32         4.52",
        "Gesamtsumme                       17.79         1.91        15.88", "",
        "Bar                               14.00", "Scheck                             3.79"}},
      {"keys 0, 1 and 2, key 1 at 6.50 %",
       fixture_day_file({{"1200",
                          1,
                          0,
                          {{"", "Ohne MwSt", 500, 1, 500, 0, '0'},
                           {"", "Ermäßigt"_cp, 1000, 1, 1000, 0, '1'},
                           {"", "Sieben", 214, 1, 214, 0, '2'}}}}),
       {650, 700},
       {totals_head, "", "Anzahl Bons:                          1",
        "Anzahl Positionen:                    3", "Gebuchte Positionen:                  0", "",
        vat_heading, "Summe ( 0% MwSt)                   5.00         0.00         5.00",
        "Summe ( 6% MwSt)                  10.00         0.61         9.39",
        "Summe ( 7% MwSt)                   2.14         0.14         2.00",
        "Gesamtsumme                       17.14         0.75        16.39", ""}},
      {"a discount, a return of -1.14 at 14 % contains -0.14",
       fixture_day_file({{"1200",
                          1,
                          -168,
                          {{"4711", "Kölnisch Wasser"_cp, 1295, 1, 1295, -130, '1'},
                           {"müsli"_cp, "Müsli"_cp, 379, 1, 379, -38, '2'}}},
                         {"1300", 1, 0, {{"", "Rückgabe"_cp, 114, -1, -114, 0, '1'}}}}),
       {},
       {totals_head, "", "Anzahl Bons:                          2",
        "Anzahl Positionen:                    3", "Gebuchte Positionen:                  0", "",
        vat_heading, "Summe (14% MwSt)                  11.81         1.45        10.36",
        "Summe ( 7% MwSt)                   3.79         0.25         3.54",
        "Gesamtsumme                       15.60         1.70        13.90", "",
        "Rabatt (14% MwSt)                 -1.30        -0.16        -1.14",
        "Rabatt ( 7% MwSt)                 -0.38        -0.02        -0.36",
        "Rabattsumme                       -1.68        -0.18        -1.50", "",
        "Endsumme                          13.92         1.52        12.40", ""}},
      {"no VAT rates: the short form over all keys",
       fixture_day_file(
           {{"1200",
             1,
             -150,
             {{"", "Ware", 1000, 1, 1000, -100, '0'}, {"", "Alt", 500, 1, 500, -50, '1'}}}}),
       {0, 0},
       {totals_head, "", "Anzahl Bons:                          1",
        "Anzahl Positionen:                    2", "Gebuchte Positionen:                  0", "",
        "Gesamtsumme                       15.00", "Rabattsumme                       -1.50",
        "Endsumme                          13.50", ""}},
      {"a grand total beyond the limit",
       fixture_day_file({{"1200", 1, 0, {{"", "Gross", 0, 1, 1500000000, 0, '1'}}},
                         {"1300", 2, 0, {{"", "Gross", 0, 1, 1500000000, 0, '2'}}}}),
       {},
       {totals_head, "", "Anzahl Bons:                          2",
        "Anzahl Positionen:                    2", "Gebuchte Positionen:                  0", "",
        vat_heading, "Summe (14% MwSt)            15000000.00   1842105.26  13157894.74",
        "Summe ( 7% MwSt)            15000000.00    981308.41  14018691.59"},
       true},
      {"a key's sum beyond the limit: nothing is written",
       fixture_day_file({{"1200", 1, 0, {{"", "Gross", 0, 1, 1500000000, 0, '1'}}},
                         {"1300", 1, 0, {{"", "Gross", 0, 1, 1500000000, 0, '1'}}}}),
       {},
       {},
       true},
  };
}

// The rates of a case: 14 % and 7 % for keys 1 and 2, or those the case gives from key 1 on.
inline void set_case_rates(kasse::config::VatTable& table, const std::vector<int>& rates) {
  table = kasse::config::VatTable{};
  table.rates[1] = 1400;
  table.rates[2] = 700;
  for (std::size_t k = 0; k < rates.size(); ++k)
    table.rates[k + 1] = static_cast<std::int16_t>(rates[k]);
}

// What the printer receives for a case, at a left margin of 2 and CR LF line ends: each line
// after the margin (an empty line only its line end); a refused sum stops the output before the
// line end of its line.
inline std::string printed_totals(const TotalsCase& c) {
  const std::string nl = "\r\n";
  std::string out;
  for (const std::string& line : c.lines) out += (line.empty() ? "" : "  " + line) + nl;
  if (c.stops && !out.empty()) out.resize(out.size() - nl.size());
  return out;
}
