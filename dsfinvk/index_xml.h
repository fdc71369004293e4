// index.xml: the description of the export's tables after the GDPdU schema (its DTD,
// "gdpdu-01-09-2004.dtd", comes from the tax office's package and is named, not shipped). Made
// from the same table descriptions as the files.
#pragma once

#include <string>

#include "dsfinvk/tables.h"

namespace kasse::dsfinvk {

inline constexpr const char* gdpdu_dtd = "gdpdu-01-09-2004.dtd";

// Who supplies the data, in CP437: the shop's name, its place, a comment.
struct DataSupplier {
  std::string name, location, comment;
};

// The whole file (UTF-8, LF line ends).
std::string index_xml(const DataSupplier& supplier);
// The <Table> element of one table, indented as in the whole file.
std::string table_xml(const Table& table);

}  // namespace kasse::dsfinvk
