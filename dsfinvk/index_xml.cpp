/*
 * Builds the XML text by appending to one string, from the outside in: index_xml writes the
 * document head and the supplier, then adds a table_xml block per entry of tables(), and table_xml
 * calls column_xml per column. Values taken from the supplier and the table descriptions go
 * through element, which escapes them. The order of the calls is the order of the elements in the
 * document.
 */
#include "dsfinvk/index_xml.h"

#include <string_view>

#include "dsfinvk/csv_file.h"
#include "platform/cp437.h"

namespace kasse::dsfinvk {

namespace {

// XML character data of a UTF-8 text.
std::string escaped(std::string_view utf8) {
  std::string out;
  for (char ch : utf8) {
    // The bytes of a multi-byte UTF-8 character are 0x80 or above, so looking at single bytes
    // cannot cut one apart. A single pass also keeps the ampersand of an entity just written from
    // being escaped again.
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

// Only the text is escaped; name goes in as it stands, twice, and so must be a valid tag name.
void element(std::string& out, int indent, const char* name, std::string_view utf8) {
  out.append(static_cast<std::size_t>(indent), ' ');
  out += '<';
  out += name;
  out += '>';
  out += escaped(utf8);
  out += "</";
  out += name;
  out += ">\n";
}

void column_xml(std::string& out, const Column& column) {
  const char* kind = column.key ? "VariablePrimaryKey" : "VariableColumn";
  out += "        <";
  out += kind;
  out += ">\n";
  element(out, 10, "Name", column.name);
  switch (column.type) {
    case ColumnType::alphanumeric:
      out += "          <AlphaNumeric/>\n";
      element(out, 10, "MaxLength", std::to_string(column.size));
      break;
    case ColumnType::numeric:
      // For numeric columns size is the number of decimal places: 2 gives an Accuracy of 2, while
      // 0 leaves the element empty.
      if (column.size == 0) {
        out += "          <Numeric/>\n";
      } else {
        out += "          <Numeric>\n";
        element(out, 12, "Accuracy", std::to_string(column.size));
        out += "          </Numeric>\n";
      }
      break;
    case ColumnType::date:
      out += "          <Date>\n";
      element(out, 12, "Format", column.format);
      out += "          </Date>\n";
      break;
  }
  out += "        </";
  out += kind;
  out += ">\n";
}

}  // namespace

std::string table_xml(const Table& table) {
  std::string out = "    <Table>\n";
  element(out, 6, "URL", table.file);
  element(out, 6, "Name", table.name);
  element(out, 6, "Description", table.description);
  element(out, 6, "DecimalSymbol", std::string(1, decimal_symbol));
  element(out, 6, "DigitGroupingSymbol", std::string(1, digit_grouping_symbol));
  out += "      <VariableLength>\n";
  element(out, 8, "ColumnDelimiter", std::string(1, column_delimiter));
  // Written directly, because element would escape the ampersands and turn the two character
  // references into plain text.
  out += "        <RecordDelimiter>&#13;&#10;</RecordDelimiter>\n";
  element(out, 8, "TextEncapsulator", std::string(1, text_encapsulator));
  for (const Column& column : table.columns) column_xml(out, column);
  out += "      </VariableLength>\n";
  out += "    </Table>\n";
  return out;
}

std::string index_xml(const DataSupplier& supplier) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<!DOCTYPE DataSet SYSTEM \"";
  out += gdpdu_dtd;
  out += "\">\n<DataSet>\n";
  element(out, 2, "Version", "1.0");
  out += "  <DataSupplier>\n";
  // The supplier's texts are CP437 but the document declares UTF-8, so they are converted before
  // element sees them.
  element(out, 4, "Name", platform::cp437_to_utf8(supplier.name));
  element(out, 4, "Location", platform::cp437_to_utf8(supplier.location));
  element(out, 4, "Comment", platform::cp437_to_utf8(supplier.comment));
  out += "  </DataSupplier>\n";
  out += "  <Media>\n";
  element(out, 4, "Name", "DSFinV-K");
  for (const Table& table : tables()) out += table_xml(table);
  out += "  </Media>\n";
  out += "</DataSet>\n";
  return out;
}

}  // namespace kasse::dsfinvk
