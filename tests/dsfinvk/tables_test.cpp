/*
 * Checks the DSFinV-K table descriptions against rules that hold for all of them, then the
 * index.xml text built from them. The descriptions come first because table_xml() turns a table's
 * keys, types, sizes and formats straight into elements. One table's XML is compared character for
 * character, and the whole index is then searched for table_xml() of each table in turn. The tests
 * share no state of their own and can run in any order.
 */
#include "dsfinvk/tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dsfinvk/index_xml.h"

using namespace kasse;
using namespace kasse::dsfinvk;

namespace {

// The sets drop duplicates, so their sizes count distinct files and names. A file listed twice
// shows up in the find_table check, since one lookup cannot return the addresses of two entries.
TEST(DsfinvkTables, TwentyFilesEachBeginningWithTheClosingsKeys) {
  std::set<std::string> files, names;
  for (const Table& table : tables()) {
    files.insert(table.file);
    names.insert(table.name);
    // Stops the test before columns 0 to 2 are read from a shorter table. Four means the three
    // shared keys and at least one column of the table's own.
    ASSERT_GE(table.columns.size(), 4u) << table.file;
    EXPECT_STREQ(table.columns[0].name, "Z_KASSE_ID") << table.file;
    EXPECT_STREQ(table.columns[1].name, "Z_ERSTELLUNG") << table.file;
    EXPECT_STREQ(table.columns[2].name, "Z_NR") << table.file;
    EXPECT_EQ(find_table(table.file), &table);
  }
  EXPECT_EQ(files.size(), 20u);
  EXPECT_EQ(names.size(), 20u);
  // With exactly 20 distinct files counted above, finding these 20 also proves that there is no
  // other.
  for (const char* file : {"cashpointclosing.csv",
                           "location.csv",
                           "cashregister.csv",
                           "slaves.csv",
                           "pa.csv",
                           "vat.csv",
                           "tse.csv",
                           "businesscases.csv",
                           "payment.csv",
                           "cash_per_currency.csv",
                           "transactions.csv",
                           "transactions_vat.csv",
                           "allocation_groups.csv",
                           "datapayment.csv",
                           "references.csv",
                           "transactions_tse.csv",
                           "lines.csv",
                           "lines_vat.csv",
                           "itemamounts.csv",
                           "subitems.csv"})
    EXPECT_TRUE(files.count(file)) << file;
  EXPECT_EQ(find_table("other.csv"), nullptr);
}

// index.xml lists a table's primary keys before its other columns, in the files' order: so the
// keys must be the first columns, and every column must be declared fully.
TEST(DsfinvkTables, KeysComeFirstAndEveryColumnIsDeclared) {
  for (const Table& table : tables()) {
    // A fresh set for each table: a name such as Z_NR may recur across tables but not within one.
    std::set<std::string> seen;
    bool keys = true;
    for (const Column& column : table.columns) {
      EXPECT_TRUE(seen.insert(column.name).second) << table.file << " " << column.name;
      // Once false, the flag stays false for the rest of the table. With key, key, plain, key, the
      // fourth column has key true against keys false and fails.
      if (!column.key) keys = false;
      EXPECT_TRUE(column.key == keys) << table.file << " " << column.name;
      // Holds in both directions: a date needs a format, and any other type must leave it null.
      EXPECT_EQ(column.type == ColumnType::date, column.format != nullptr) << column.name;
      if (column.type == ColumnType::alphanumeric) {
        EXPECT_GT(column.size, 0) << column.name;
      }
      // The address difference is the column's position, 2 for Z_NR. This needs the loop to bind
      // by reference, as a copy would lie outside the array.
      EXPECT_EQ(column_index(table, column.name), static_cast<int>(&column - table.columns.data()));
    }
    EXPECT_EQ(column_index(table, "NONE"), -1);
  }
}

// vat.csv covers text, date and numeric keys, and plain columns with an accuracy or a maximum
// length. The comparison is exact, so indentation, element order and line ends count too.
TEST(DsfinvkIndexXml, OneTableAsWritten) {
  const Table* vat = find_table("vat.csv");
  ASSERT_NE(vat, nullptr);
  EXPECT_EQ(table_xml(*vat), "    <Table>\n"
                             "      <URL>vat.csv</URL>\n"
                             "      <Name>Stamm_USt</Name>\n"
                             "      <Description>Stammdaten Umsatzsteuer</Description>\n"
                             "      <DecimalSymbol>.</DecimalSymbol>\n"
                             "      <DigitGroupingSymbol>,</DigitGroupingSymbol>\n"
                             "      <VariableLength>\n"
                             "        <ColumnDelimiter>;</ColumnDelimiter>\n"
                             "        <RecordDelimiter>&#13;&#10;</RecordDelimiter>\n"
                             "        <TextEncapsulator>&quot;</TextEncapsulator>\n"
                             "        <VariablePrimaryKey>\n"
                             "          <Name>Z_KASSE_ID</Name>\n"
                             "          <AlphaNumeric/>\n"
                             "          <MaxLength>50</MaxLength>\n"
                             "        </VariablePrimaryKey>\n"
                             "        <VariablePrimaryKey>\n"
                             "          <Name>Z_ERSTELLUNG</Name>\n"
                             "          <Date>\n"
                             "            <Format>YYYY-MM-DD&quot;T&quot;hh:mm:ss</Format>\n"
                             "          </Date>\n"
                             "        </VariablePrimaryKey>\n"
                             "        <VariablePrimaryKey>\n"
                             "          <Name>Z_NR</Name>\n"
                             "          <Numeric/>\n"
                             "        </VariablePrimaryKey>\n"
                             "        <VariablePrimaryKey>\n"
                             "          <Name>UST_SCHLUESSEL</Name>\n"
                             "          <Numeric/>\n"
                             "        </VariablePrimaryKey>\n"
                             "        <VariableColumn>\n"
                             "          <Name>UST_SATZ</Name>\n"
                             "          <Numeric>\n"
                             "            <Accuracy>2</Accuracy>\n"
                             "          </Numeric>\n"
                             "        </VariableColumn>\n"
                             "        <VariableColumn>\n"
                             "          <Name>UST_BESCHR</Name>\n"
                             "          <AlphaNumeric/>\n"
                             "          <MaxLength>55</MaxLength>\n"
                             "        </VariableColumn>\n"
                             "      </VariableLength>\n"
                             "    </Table>\n");
}

TEST(DsfinvkIndexXml, TheWholeFileNamesTheSchemaAndEveryTable) {
  // The names go in as code page 437 bytes (0x81 is ü, 0x94 is ö) and must come out as UTF-8, with
  // & escaped.
  std::string xml = index_xml({"M\x81ller & S\x94hne", "Hauptstr. 1, 12345 Berlin", "Z 1 bis 2"});
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE DataSet SYSTEM \"gdpdu-01-09-2004.dtd\">\n<DataSet>\n"
                      "  <Version>1.0</Version>\n  <DataSupplier>\n"
                      "    <Name>M\xC3\xBCller &amp; S\xC3\xB6hne</Name>\n",
                      0),
            0u);
  std::size_t at = 0;
  for (const Table& table : tables()) {
    // Each search starts at the previous match, which also checks the order of the tables. After a
    // miss, at is npos and every later table fails too, so the first failure reported is the one
    // to look at.
    std::size_t next = xml.find(table_xml(table), at);
    EXPECT_NE(next, std::string::npos) << table.file;
    at = next;
  }
  // 22 is the length of the expected ending, 11 characters for each of its two lines with the
  // newline.
  EXPECT_EQ(xml.substr(xml.size() - 22), "  </Media>\n</DataSet>\n");
}

}  // namespace
