// The lines of a DSFinV-K file: UTF-8, fields separated by ";", lines ended by CR LF, the
// column names in the first line. An alphanumeric field stands in double quotes (a quote inside
// doubled); numbers and times stand bare, numbers with a decimal point and without grouping
// (the symbols index.xml declares for every table).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dsfinvk/tables.h"

namespace kasse::dsfinvk {

inline constexpr char column_delimiter = ';';
inline constexpr char text_encapsulator = '"';
inline constexpr const char* record_delimiter = "\r\n";
inline constexpr char decimal_symbol = '.';
inline constexpr char digit_grouping_symbol = ',';

// One row of a table: a field per column, texts in CP437, numbers and times as they are written
// ("12.34000", "2027-01-02T10:11:12"; empty for none).
using Row = std::span<const std::string>;

// The line of column names, and the line of one row (each with its CR LF). A row with another
// number of fields than the table's columns is the caller's fault; the self-check finds it.
std::string header_line(const Table& table);
std::string row_line(const Table& table, Row row);

// A number of `value_places` decimal places written with `places` places: (1234, 2, 5) is
// "12.34000", (-5, 2, 2) "-0.05", (1500, 3, 3) "1.500". `places` below `value_places` cuts.
std::string decimal_text(std::int64_t value, int value_places, int places);

}  // namespace kasse::dsfinvk
