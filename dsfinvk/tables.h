// The DSFinV-K's 20 tables as data: for each file its columns with name, type, places or length.
// The CSV files and index.xml are both made from these descriptions, so that what index.xml
// declares is what the files hold; the self-check holds every row against them again.
#pragma once

#include <span>
#include <string_view>

namespace kasse::dsfinvk {

enum class ColumnType { alphanumeric, numeric, date };

struct Column {
  const char* name;
  ColumnType type;
  int size;            // numeric: the places after the point; alphanumeric: the maximum length
  const char* format;  // date: the format index.xml declares; otherwise nullptr
  bool key;            // a primary key column (VariablePrimaryKey in index.xml)
};

struct Table {
  const char* file;  // "transactions.csv"
  const char* name;  // index.xml's Name: "Bonkopf"
  const char* description;
  std::span<const Column> columns;
};

// The formats of the local times and of the business day.
inline constexpr const char* date_time_format = "YYYY-MM-DD\"T\"hh:mm:ss";
inline constexpr const char* day_format = "YYYY-MM-DD";

// The 20 tables in the order index.xml lists them.
std::span<const Table> tables();
// The table of a file name, or nullptr.
const Table* find_table(std::string_view file);
// The index of a column within its table, or -1.
int column_index(const Table& table, std::string_view name);

}  // namespace kasse::dsfinvk
