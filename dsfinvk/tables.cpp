/*
 * Builds the column lists of the export's tables at compile time and looks tables and columns up
 * in them. Small helpers make one Column each, with_z_keys puts the closing's three key columns
 * before a table's own, and every_table ties each list to its file name and its names in
 * index.xml. The tables hold spans into constexpr arrays that live as long as the program, so what
 * is handed out stays valid. A column's place in its list is the index that column_index returns.
 */
#include "dsfinvk/tables.h"

#include <array>

namespace kasse::dsfinvk {

namespace {

// The size of a text column is its maximum length, while number() puts its decimal places into the
// same field, so a size means nothing without the column's type.
constexpr Column text(const char* name, int length) {
  return {name, ColumnType::alphanumeric, length, nullptr, false};
}
constexpr Column number(const char* name, int places) {
  return {name, ColumnType::numeric, places, nullptr, false};
}
// Dates carry no length; a column takes the date and time format unless it names another, as
// Z_BUCHUNGSTAG does with day_format.
constexpr Column date(const char* name, const char* format = date_time_format) {
  return {name, ColumnType::date, 0, format, false};
}
// Takes the column by value and hands back the marked copy, so it can wrap another helper within a
// constant expression, as in key(number("TSE_ID", 0)).
constexpr Column key(Column column) {
  column.key = true;
  return column;
}

// Every table begins with the closing's keys.
template <std::size_t N>
constexpr std::array<Column, N + 3> with_z_keys(const Column (&own)[N]) {
  // N is deduced from the braced list, so the array fits the columns given. vat lists 3 columns of
  // its own and becomes 6: the closing's keys at 0 to 2, UST_SCHLUESSEL at 3. The loop overwrites
  // the empty columns behind the keys.
  std::array<Column, N + 3> all{key(text("Z_KASSE_ID", 50)), key(date("Z_ERSTELLUNG")),
                                key(number("Z_NR", 0))};
  for (std::size_t k = 0; k < N; ++k) all[k + 3] = own[k];
  return all;
}

// No own column is marked as key here, nor in location and cashregister: the closing's three keys
// alone identify the row, which allows one row per closing.
constexpr auto cashpointclosing = with_z_keys({
    date("Z_BUCHUNGSTAG", day_format),
    text("TAXONOMIE_VERSION", 10),
    text("Z_START_ID", 40),
    text("Z_ENDE_ID", 40),
    text("NAME", 60),
    text("STRASSE", 60),
    text("PLZ", 10),
    text("ORT", 62),
    text("LAND", 3),
    text("STNR", 20),
    text("USTID", 15),
    number("Z_SE_ZAHLUNGEN", 2),
    number("Z_SE_BARZAHLUNGEN", 2),
});
constexpr auto location = with_z_keys({
    text("LOC_NAME", 60),
    text("LOC_STRASSE", 60),
    text("LOC_PLZ", 10),
    text("LOC_ORT", 62),
    text("LOC_LAND", 3),
    text("LOC_USTID", 15),
});
constexpr auto cashregister = with_z_keys({
    text("KASSE_BRAND", 50),
    text("KASSE_MODELL", 50),
    text("KASSE_SERIENNR", 70),
    text("KASSE_SW_BRAND", 50),
    text("KASSE_SW_VERSION", 50),
    text("KASSE_BASISWAEH_CODE", 3),
    text("KEINE_UST_ZUORDNUNG", 1),
});
// KASSE_SERIENNR is part of the key here, unlike in cashregister, so one closing can have several
// rows that differ in it.
constexpr auto slaves = with_z_keys({
    key(text("KASSE_SERIENNR", 70)),
    text("KASSE_BRAND", 50),
    text("KASSE_MODELL", 50),
    text("KASSE_SW_BRAND", 50),
    text("KASSE_SW_VERSION", 50),
});
constexpr auto pa = with_z_keys({
    key(number("P_AGENTUR_ID", 0)),
    text("P_AGENTUR_NAME", 60),
    text("P_AGENTUR_STRASSE", 60),
    text("P_AGENTUR_PLZ", 10),
    text("P_AGENTUR_ORT", 62),
    text("P_AGENTUR_LAND", 3),
    text("P_AGENTUR_STNR", 20),
    text("P_AGENTUR_USTID", 15),
});
constexpr auto vat = with_z_keys({
    key(number("UST_SCHLUESSEL", 0)),
    number("UST_SATZ", 2),
    text("UST_BESCHR", 55),
});
constexpr auto tse = with_z_keys({
    key(number("TSE_ID", 0)),
    text("TSE_SERIAL", 68),
    text("TSE_SIG_ALGO", 21),
    text("TSE_ZEITFORMAT", 31),
    text("TSE_PD_ENCODING", 5),
    text("TSE_PUBLIC_KEY", 512),
    text("TSE_ZERTIFIKAT_I", 1000),
    text("TSE_ZERTIFIKAT_II", 1000),
});
// GV_TYP, GV_NAME, AGENTUR_ID and UST_SCHLUESSEL identify the row together, so the same GV_TYP
// under two VAT keys makes two rows. The amounts have 5 places, those in payment 2.
constexpr auto businesscases = with_z_keys({
    key(text("GV_TYP", 30)),
    key(text("GV_NAME", 40)),
    key(number("AGENTUR_ID", 0)),
    key(number("UST_SCHLUESSEL", 0)),
    number("Z_UMS_BRUTTO", 5),
    number("Z_UMS_NETTO", 5),
    number("Z_UST", 5),
});
constexpr auto payment = with_z_keys({
    key(text("ZAHLART_TYP", 25)),
    key(text("ZAHLART_NAME", 60)),
    number("Z_ZAHLART_BETRAG", 2),
});
constexpr auto cash_per_currency = with_z_keys({
    key(text("ZAHLART_WAEH", 3)),
    number("ZAHLART_BETRAG_WAEH", 2),
});
// Twenty own columns behind the three keys make 23; UMS_BRUTTO, the eleventh of them, has index
// 13. It has 2 places, while the amounts in transactions_vat have 5.
constexpr auto transactions = with_z_keys({
    key(text("BON_ID", 40)),   number("BON_NR", 0),     text("BON_TYP", 30),
    text("BON_NAME", 60),      text("TERMINAL_ID", 50), text("BON_STORNO", 1),
    date("BON_START"),         date("BON_ENDE"),        text("BEDIENER_ID", 50),
    text("BEDIENER_NAME", 50), number("UMS_BRUTTO", 2), text("KUNDE_NAME", 50),
    text("KUNDE_ID", 50),      text("KUNDE_TYP", 50),   text("KUNDE_STRASSE", 60),
    text("KUNDE_PLZ", 10),     text("KUNDE_ORT", 62),   text("KUNDE_LAND", 3),
    text("KUNDE_USTID", 15),   text("BON_NOTIZ", 255),
});
constexpr auto transactions_vat = with_z_keys({
    key(text("BON_ID", 40)),
    key(number("UST_SCHLUESSEL", 0)),
    number("BON_BRUTTO", 5),
    number("BON_NETTO", 5),
    number("BON_UST", 5),
});
constexpr auto allocation_groups = with_z_keys({
    key(text("BON_ID", 40)),
    text("ABRECHNUNGSKREIS", 50),
});
// Two payments of one receipt must differ in type, name or currency code to have rows of their
// own.
constexpr auto datapayment = with_z_keys({
    key(text("BON_ID", 40)),
    key(text("ZAHLART_TYP", 25)),
    key(text("ZAHLART_NAME", 60)),
    key(text("ZAHLWAEH_CODE", 3)),
    number("ZAHLWAEH_BETRAG", 2),
    number("BASISWAEH_BETRAG", 2),
});
constexpr auto references = with_z_keys({
    key(text("BON_ID", 40)),
    key(text("POS_ZEILE", 50)),
    text("REF_TYP", 20),
    text("REF_NAME", 40),
    date("REF_DATUM"),
    text("REF_KASSE_ID", 50),
    number("REF_Z_NR", 0),
    text("REF_BON_ID", 40),
});
// TSE_VORGANGSDATEN is the longest text of the tables; the till's own record keeps process data to
// 1024 bytes (tse_process_data_limit in fiscal_records.cpp).
constexpr auto transactions_tse = with_z_keys({
    key(text("BON_ID", 40)),
    key(number("TSE_ID", 0)),
    key(number("TSE_TANR", 0)),
    text("TSE_TA_START", 30),
    text("TSE_TA_ENDE", 30),
    text("TSE_TA_VORGANGSART", 30),
    number("TSE_TA_SIGZ", 0),
    text("TSE_TA_SIG", 512),
    text("TSE_TA_FEHLER", 200),
    text("TSE_VORGANGSDATEN", 65535),
});
constexpr auto lines = with_z_keys({
    key(text("BON_ID", 40)),
    key(text("POS_ZEILE", 50)),
    text("GUTSCHEIN_NR", 50),
    text("ARTIKELTEXT", 255),
    text("POS_TERMINAL_ID", 50),
    text("GV_TYP", 30),
    text("GV_NAME", 40),
    text("INHAUS", 1),
    text("P_STORNO", 1),
    number("AGENTUR_ID", 0),
    text("ART_NR", 50),
    text("GTIN", 50),
    text("WARENGR_ID", 40),
    text("WARENGR", 50),
    number("MENGE", 3),
    number("FAKTOR", 3),
    text("EINHEIT", 50),
    number("STK_BR", 5),
});
constexpr auto lines_vat = with_z_keys({
    key(text("BON_ID", 40)),
    key(text("POS_ZEILE", 50)),
    key(number("UST_SCHLUESSEL", 0)),
    number("POS_BRUTTO", 5),
    number("POS_NETTO", 5),
    number("POS_UST", 5),
});
constexpr auto itemamounts = with_z_keys({
    key(text("BON_ID", 40)),
    key(text("POS_ZEILE", 50)),
    key(text("TYP", 20)),
    key(number("UST_SCHLUESSEL", 0)),
    number("PF_BRUTTO", 5),
    number("PF_NETTO", 5),
    number("PF_UST", 5),
});
constexpr auto subitems = with_z_keys({
    key(text("BON_ID", 40)),
    key(text("POS_ZEILE", 50)),
    text("ZI_ART_NR", 50),
    text("ZI_GTIN", 50),
    text("ZI_NAME", 60),
    text("ZI_WARENGR_ID", 40),
    text("ZI_WARENGR", 50),
    number("ZI_MENGE", 3),
    number("ZI_FAKTOR", 3),
    text("ZI_EINHEIT", 50),
    number("ZI_UST_SCHLUESSEL", 0),
    number("ZI_BASISPREIS_BRUTTO", 5),
    number("ZI_BASISPREIS_NETTO", 5),
    number("ZI_BASISPREIS_UST", 5),
});

// The size is written out: a row too many does not compile, but a row too few would leave an entry
// whose file is null, which find_table would then compare.
constexpr std::array<Table, 20> every_table = {{
    {"transactions.csv", "Bonkopf", "Bonkopf", transactions},
    {"allocation_groups.csv", "Bonkopf_AbrKreis", "Bonkopf Abrechnungskreise", allocation_groups},
    {"transactions_vat.csv", "Bonkopf_USt", "Bonkopf Umsatzsteuer", transactions_vat},
    {"datapayment.csv", "Bonkopf_Zahlarten", "Bonkopf Zahlarten", datapayment},
    {"lines.csv", "Bonpos", "Bonpositionen", lines},
    {"lines_vat.csv", "Bonpos_USt", "Bonpositionen Umsatzsteuer", lines_vat},
    {"itemamounts.csv", "Bonpos_Preisfindung", "Bonpositionen Preisfindung", itemamounts},
    {"subitems.csv", "Bonpos_Zusatzinfo", "Bonpositionen Zusatzinformationen", subitems},
    {"references.csv", "Bon_Referenzen", "Bon Referenzen", references},
    {"transactions_tse.csv", "TSE_Transaktionen", "TSE Transaktionen", transactions_tse},
    {"cashpointclosing.csv", "Stamm_Abschluss", "Stammdaten Abschluss", cashpointclosing},
    {"location.csv", "Stamm_Orte", "Stammdaten Orte", location},
    {"cashregister.csv", "Stamm_Kassen", "Stammdaten Kassen", cashregister},
    {"slaves.csv", "Stamm_Terminals", "Stammdaten Terminals", slaves},
    {"pa.csv", "Stamm_Agenturen", "Stammdaten Agenturen", pa},
    {"vat.csv", "Stamm_USt", "Stammdaten Umsatzsteuer", vat},
    {"tse.csv", "Stamm_TSE", "Stammdaten TSE", tse},
    {"businesscases.csv", "Z_GV_Typ", "Z Geschaeftsvorfalltypen", businesscases},
    {"payment.csv", "Z_Zahlart", "Z Zahlarten", payment},
    {"cash_per_currency.csv", "Z_Waehrungen", "Z Waehrungen", cash_per_currency},
}};

}  // namespace

std::span<const Table> tables() { return every_table; }

// Compares the whole name, case included and with its .csv; the pointer returned leads into
// every_table and needs no release.
const Table* find_table(std::string_view file) {
  for (const Table& table : every_table)
    if (file == table.file) return &table;
  return nullptr;
}

// The closing's keys count too: Z_NR gives 2 in every table and BON_ID gives 3 in transactions.
// The -1 has to be tested before the result is used as an index.
int column_index(const Table& table, std::string_view name) {
  for (std::size_t k = 0; k < table.columns.size(); ++k)
    if (name == table.columns[k].name) return static_cast<int>(k);
  return -1;
}

}  // namespace kasse::dsfinvk
