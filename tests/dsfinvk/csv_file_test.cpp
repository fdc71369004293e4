/*
 * Compares CSV lines and decimal texts with exact expected strings. One small sample table with a
 * text, a number and a time column serves both the row and the header checks, so its column order
 * fixes the order of the values in a row. Decimals are checked apart from the table, as scaled
 * integers.
 */
#include "dsfinvk/csv_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"

using namespace kasse;
using namespace kasse::dsfinvk;

namespace {

constexpr Column sample_columns[] = {
    {"TEXT", ColumnType::alphanumeric, 20, nullptr, false},
    {"NUMBER", ColumnType::numeric, 2, nullptr, false},
    {"TIME", ColumnType::date, 0, date_time_format, false},
};
constexpr Table sample = {"sample.csv", "Sample", "Sample", sample_columns};

TEST(DsfinvkCsv, AFieldIsWrittenByItsColumnsType) {
  struct Case {
    std::string text, number, time;
    const char* line;
  };
  // Text is quoted even when empty and its inner quotes are doubled, while numbers and times stand
  // bare. Umlauts come out as UTF-8, ö as C3 B6.
  const Case cases[] = {
      {"Brot", "1.50", "2027-01-02T10:11:12", "\"Brot\";1.50;2027-01-02T10:11:12\r\n"},
      {"", "", "", "\"\";;\r\n"},
      {"12\" Pizza", "0.00", "", "\"12\"\" Pizza\";0.00;\r\n"},
      {"\"\"", "-3.10", "", "\"\"\"\"\"\";-3.10;\r\n"},
      {"a;b", "1", "", "\"a;b\";1;\r\n"},
      {"Brötchen groß"_cp, "2.00", "", "\"Br\xC3\xB6tchen gro\xC3\x9F\";2.00;\r\n"},
      {"Äpfel"_cp, "0.99", "", "\"\xC3\x84pfel\";0.99;\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> row = {c.text, c.number, c.time};
    EXPECT_EQ(row_line(sample, row), c.line) << c.text;
  }
}

TEST(DsfinvkCsv, TheHeaderNamesTheColumns) {
  EXPECT_EQ(header_line(sample), "TEXT;NUMBER;TIME\r\n");
}

TEST(DsfinvkCsv, ADecimalIsWrittenWithTheDeclaredPlaces) {
  struct Case {
    std::int64_t value;
    int value_places, places;
    const char* text;
  };
  // Extra places are filled with zeros and surplus ones cut without rounding: 1999 with 2 places
  // gives 19 at none. A value cut to zero loses its minus sign, as -0.001 does. INT64_MIN has no
  // positive counterpart in 64 bits, so plain negation would overflow.
  const Case cases[] = {
      {1234, 2, 2, "12.34"}, {1234, 2, 5, "12.34000"}, {-5, 2, 2, "-0.05"},
      {1500, 3, 3, "1.500"}, {0, 2, 2, "0.00"},        {7, 0, 0, "7"},
      {-7, 0, 0, "-7"},      {19, 0, 2, "19.00"},      {1999, 2, 0, "19"},
      {-1, 3, 2, "0.00"},    {100, 2, 0, "1"},         {INT64_MIN, 2, 2, "-92233720368547758.08"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decimal_text(c.value, c.value_places, c.places), c.text) << c.value;
}

}  // namespace
