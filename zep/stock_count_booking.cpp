/*
 * Turns the raw entries of a stock count into one line of figures per article and books the
 * result. count_lines folds the entries by record number, pairs each article with its movements
 * and current average, and leaves the arithmetic to stock::count_figures. book_count calls
 * count_lines, makes a booking for each line with a difference and hands these to book_movements
 * together with a callback that closes the count and keeps the figures. The article files and the
 * journal must be open before either is called.
 */
#include "zep/stock_count_booking.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "articles/stock_extension.h"
#include "platform/cp437.h"
#include "toolkit/text.h"
#include "zep/stock_booking.h"
#include "zep/stock_settings.h"

namespace kasse::zep {

using namespace journal;
using namespace toolkit;

// On failure `lines` may already hold the articles worked out before the error, so a caller has to
// drop it.
Status count_lines(Journal& journal, const StockCount& count, std::vector<CountLine>& lines) {
  lines.clear();
  struct Counted {
    std::int64_t quantity = 0;
    std::int64_t as_of = 0;
    char article_number[journal_article_size] = {};
  };
  std::map<std::int32_t, Counted> counted;
  Status read = count_entries(journal, count.shop, count.number, [&](const StockCountEntry& e) {
    Counted& c = counted[e.record_number];
    // Two entries of 3.000 and 2.000 for one article give 5.000; the map also sorts the articles
    // by record number.
    c.quantity += e.quantity;
    // Entries with as_of 120 and 135 leave 135, whichever comes first.
    if (e.as_of > c.as_of) c.as_of = e.as_of;
    std::memcpy(c.article_number, e.article_number, sizeof c.article_number);
    return true;
  });
  if (!read.ok()) return read;
  for (const auto& [record, c] : counted) {
    std::vector<stock::CountMovement> movements;
    read = stock_movements(journal, count.shop, record, [&](const StockMovement& m, bool) {
      movements.push_back({m.sequence, m.quantity});
      return true;
    });
    if (!read.ok()) return read;
    articles::StockExtension e{};
    if (Status result = articles::read_stock_extension(record, e); !result.ok()) return result;
    CountLine line{};
    line.record_number = record;
    std::memcpy(line.article_number, c.article_number, sizeof line.article_number);
    // Without stock data there is no average, and 0 goes into the figures.
    line.average = e.present ? e.average_price : 0;
    line.figures = stock::count_figures(movements, count.snapshot, c.as_of, c.quantity,
                                        line.average);
    lines.push_back(line);
  }
  return {};
}

Status book_count(Journal& journal, const StockCount& count, long& differences) {
  differences = 0;
  if (count.closed) {
    char text[80];
    std::snprintf(text, sizeof text, "Inventur %ld ist schon gebucht"_cp,
                  static_cast<long>(count.number));
    return Status::failure(journal_error_exists, text);
  }
  std::vector<CountLine> lines;
  if (Status result = count_lines(journal, count, lines); !result.ok()) return result;
  // "Inventur 12 vom 31.12.2026": the count and its Stichtag.
  char document[stock_document_size];
  std::snprintf(document, sizeof document, "Inventur %ld vom %.2s.%.2s.%.4s",
                static_cast<long>(count.number), count.stichtag + 8, count.stichtag + 5,
                count.stichtag);
  std::vector<StockBooking> bookings;
  for (const CountLine& line : lines) {
    if (line.figures.difference == 0) continue;
    StockBooking b{};
    b.record_number = line.record_number;
    copy_cut(b.article_number, line.article_number, articles::article_number_size - 1);
    b.kind = stock::MovementKind::count_difference;
    b.quantity = line.figures.difference;
    copy_cut(b.document, document, stock_document_size - 1);
    copy_cut(b.reason, "Inventurdifferenz", stock_reason_size - 1);
    bookings.push_back(b);
  }
  std::vector<StockMovement> booked;
  // The closing first: a second booking is refused by it, before any figure.
  Status result = book_movements(journal, bookings, booked, [&]() -> Status {
    char stamp[journal_stamp_size];
    journal_stamp_now(stamp);
    if (Status closed = count_close(journal, count.shop, count.number, stamp); !closed.ok())
      return closed;
    // Walks `lines`, not `bookings`: an article whose count agrees is kept too.
    for (const CountLine& line : lines) {
      StockCountResult r{};
      r.shop = count.shop;
      r.count_number = count.number;
      r.record_number = line.record_number;
      std::memcpy(r.article_number, line.article_number, sizeof r.article_number);
      r.book_quantity = line.figures.book;
      r.counted_quantity = line.figures.counted;
      r.difference = line.figures.difference;
      r.average = line.average;
      r.value = line.figures.value;
      if (Status kept = count_keep_result(journal, r); !kept.ok()) return kept;
    }
    return Status{};
  });
  // After a failure `differences` stays 0.
  if (result.ok()) differences = static_cast<long>(bookings.size());
  return result;
}

}  // namespace kasse::zep
