// The lines of ZEP's lists: the Bestandsliste (stock, unit, average purchase price and value,
// sums per goods group and in all; also as a CSV file in the manner of VONRUMO's export), the
// Bestellvorschlag (articles at or below their minimum, order quantity up to the target, by
// supplier) and the Lagerkarte (an article's movements with the stock after each).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "articles/article_files.h"
#include "articles/stock_extension.h"
#include "journal/journal.h"
#include "journal/stock_movements.h"
#include "platform/status.h"

namespace kasse::zep {

struct StockLine {
  std::int32_t record_number;
  char article_number[articles::article_number_size];  // without the padding blanks
  char description[articles::description_size];        // without the padding blanks
  articles::StockExtension extension;
};

enum class StockSelection {
  with_data,  // the articles with stock data
  all,        // every article
  negative,   // those with negative stock
};

// Every entry of the key index in article order, until the visitor fails.
[[nodiscard]] Status each_article(
    const std::function<Status(const articles::IndexCursor& entry)>& visit);

// The articles of the selection from the open article files, by goods group and within a group
// in article order.
[[nodiscard]] Status collect_stock(StockSelection selection, std::vector<StockLine>& lines);

// A quantity in thousandths as text with three places ("-12.500"); `point` the decimal sign.
std::string quantity_text(std::int64_t thousandths, char point = '.');
// The value of a line's stock at its average purchase price, hundredths.
std::int64_t stock_value(const articles::StockExtension& extension);

// The Bestandsliste, each line without its end: the head, an article, a group's sum, the total.
std::string stock_list_head();
std::string stock_list_line(const StockLine& line);
std::string group_sum_line(int group, std::int64_t value);
std::string stock_total_line(long articles, std::int64_t value);
// The whole list of `lines` (collect_stock's order), line by line to `out` until it returns false:
// false then.
[[nodiscard]] bool stock_list(const std::vector<StockLine>& lines,
                              const std::function<bool(const std::string& line)>& out);

// "B_DDMMYY.CSV" of a day, and the file: UTF-8 with BOM, semicolons, decimal comma, CR LF.
inline constexpr int stock_csv_name_size = 13;
void stock_csv_name(int day, int month, int year, char name[stock_csv_name_size]);
std::string stock_csv_head();
std::string stock_csv_line(const StockLine& line);
// Writes the file whole at the DOS path (a file there is replaced once the new one is complete).
[[nodiscard]] Status write_stock_csv(const std::vector<StockLine>& lines, const char* dos_path);

// The Bestellvorschlag: the articles with a target, at or below their minimum and below their
// target, by supplier, with their order quantity (target - stock). An article without a target
// is not reordered.
struct OrderLine {
  StockLine article;
  std::int64_t quantity;
};
std::vector<OrderLine> order_proposal(const std::vector<StockLine>& stock);
std::string order_head();
std::string order_supplier_line(std::int32_t supplier);
std::string order_line(const OrderLine& line);

// The Lagerkarte: the head and one movement.
std::string card_head();
std::string card_line(const journal::StockMovement& movement);

}  // namespace kasse::zep
