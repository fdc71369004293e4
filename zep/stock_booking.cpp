/*
 * Books stock movements in the journal and keeps the stock extensions of the articles in step with
 * them. The journal decides: book_movements commits there first and writes the extensions
 * afterwards, and figures in doubt are computed again by replaying the movements.
 * catch_up_extensions does so for extensions that lag, while compare_extensions only reports
 * differences, which rebuild_extensions then writes. take_over_sales turns sold positions into
 * bookings and sends them through book_movements in batches. The article files must have been
 * opened with open_stock_articles before.
 */
#include "zep/stock_booking.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "config/path_settings.h"
#include "platform/cp437.h"
#include "stock/stock_figures.h"
#include "toolkit/text.h"
#include "zep/stock_lists.h"
#include "zep/stock_settings.h"

namespace kasse::zep {

using namespace platform;
using namespace toolkit;
using namespace articles;
using namespace journal;
using namespace stock;

namespace {

// Each batch is a transaction of its own: when a later one fails, the earlier ones stay booked.
constexpr int take_over_batch = 500;  // positions committed at a time

// A record whose article was deleted (cleared) keeps no stock.
Status article_in_use(std::int32_t record_number, bool& in_use) {
  ArticleRecord record{};
  Status result = read_article(record_number, record);
  if (!result.ok()) return result;
  in_use = record.vat_key != 0;
  return {};
}

// The extensions of the records met, read once, and which of them changed.
struct ExtensionCache {
  std::map<std::int32_t, StockExtension> extensions;
  std::set<std::int32_t> changed;

  // Hands out a pointer into the map, so a second booking of the same article builds on the
  // figures the first one left. A std::map keeps the address valid while other records are added.
  // The caller must put the record into `changed` itself, or write() passes it over.
  Status get(std::int32_t record, StockExtension*& extension) {
    auto found = extensions.find(record);
    if (found == extensions.end()) {
      StockExtension read{};
      if (Status result = read_stock_extension(record, read); !result.ok()) return result;
      found = extensions.emplace(record, read).first;
    }
    extension = &found->second;
    return {};
  }
  // The extensions of the bookings' records, read together.
  Status read(const std::vector<StockBooking>& bookings) {
    // The set names each record once, however many bookings it has, and in ascending order.
    std::set<std::int32_t> wanted;
    for (const StockBooking& b : bookings)
      if (!extensions.contains(b.record_number)) wanted.insert(b.record_number);
    std::vector<std::int32_t> records(wanted.begin(), wanted.end());
    constexpr int chunk = 64;
    std::int32_t numbers[chunk];
    ArticleRecord parts[chunk];
    StockExtension read[chunk];
    for (std::size_t first = 0; first < records.size(); first += chunk) {
      // The last group may be smaller: 150 records are read as 64, 64 and 22.
      int count = static_cast<int>(std::min<std::size_t>(chunk, records.size() - first));
      std::copy_n(records.begin() + static_cast<long>(first), count, numbers);
      if (Status result = read_article_records(numbers, count, parts, read); !result.ok())
        return result;
      for (int k = 0; k < count; ++k) extensions.emplace(numbers[k], read[k]);
    }
    return {};
  }
  // One sync for all of them.
  Status write() {
    // Both lists follow the order of `changed`, so the same index means the same article in each.
    // After a failure `changed` is kept, and the records still count as unwritten.
    std::vector<std::int32_t> records(changed.begin(), changed.end());
    std::vector<StockExtension> written;
    for (std::int32_t record : records) written.push_back(extensions[record]);
    Status result = write_stock_extensions(records.data(), written.data(),
                                           static_cast<int>(records.size()));
    if (result.ok()) changed.clear();
    return result;
  }
};

// The shop's movements by the record number of their article, each in chain order.
Status movements_by_record(Journal& journal,
                           std::map<std::int32_t, std::vector<StockMovement>>& by_record) {
  // Damage is noted in a flag of its own and becomes a failure even when the reading itself ended
  // well, so that no stock is computed from an incomplete list.
  bool damaged = false;
  Status read = stock_movements(journal, stock_settings.shop, -1,
                                [&](const StockMovement& m, bool well_formed) {
                                  if (!well_formed) damaged = true;
                                  by_record[m.record_number].push_back(m);
                                  return well_formed;
                                });
  if (!read.ok()) return read;
  if (damaged)
    return Status::failure(journal_error_damaged,
                           "Lagerbewegung im Journal nicht lesbar: Journal prüfen"_cp);
  return {};
}

// The article's own stock data (unit, minimum, target, supplier, group, count date) without
// what the movements give.
StockExtension without_movements(const StockExtension& stored) {
  // The four fields cleared are those that compare_extensions compares. A field that
  // apply_movement builds up must be cleared here as well, or a replay from the beginning would
  // add to its old value.
  StockExtension e = stored.present ? stored : fresh_extension();
  e.stock = 0;
  e.average_price = 0;
  e.last_price = 0;
  e.last_movement = 0;
  return e;
}

// `start` moved on by the movements after sequence number `after`. A movement of an unknown
// kind or beyond the field is left out ("Bestand prüfen" names the article).
StockExtension replayed(StockExtension start, const std::vector<StockMovement>& movements,
                        std::int64_t after) {
  for (const StockMovement& m : movements) {
    // With `after` at 7, movements 6 and 7 are already in the figures and 8 is the first one
    // applied; 0 replays the whole list.
    if (m.sequence <= after || movement_kind_info(m.kind) == nullptr) continue;
    std::int64_t value = 0;
    static_cast<void>(apply_movement(start, static_cast<MovementKind>(m.kind), m.quantity,
                                     m.unit_price, static_cast<std::uint32_t>(m.sequence),
                                     value));  // refused: left as it was, named by the check
  }
  return start;
}

// To be used only after the commit, as its text says that the booking stands. Code and path of the
// failure are passed on unchanged.
Status extension_lagging(const Status& failure) {
  return Status::failure(failure.code(),
                         failure.text() +
                             " (gebucht; der Bestand folgt beim nächsten Start von ZEP)"_cp,
                         failure.path());
}

}  // namespace

// Closes the files first, so it may be called again while they are open. When the data file cannot
// be opened, the index opened just before is closed too, so that no half-open pair remains.
Status open_stock_articles() {
  close_article_files();
  if (Status result = open_article_index(config::article_index_path, article_update); !result.ok())
    return result;
  Status result = open_article_data(config::article_data_path, article_update);
  if (!result.ok()) close_article_files();
  return result;
}

Status book_movements(Journal& journal, const std::vector<StockBooking>& bookings,
                      std::vector<StockMovement>& booked) {
  booked.clear();
  ExtensionCache cache;
  StockChain chain;
  // Read before the transaction begins, so a failure here has nothing to roll back.
  if (Status result = cache.read(bookings); !result.ok()) return result;
  if (Status result = stock_begin(journal, stock_settings.shop, chain); !result.ok()) return result;
  char stamp[journal_stamp_size];
  journal_stamp_now(stamp);
  for (const StockBooking& b : bookings) {
    StockExtension* e = nullptr;
    Status result = cache.get(b.record_number, e);
    std::int64_t value = 0;
    // The extension is given the number that the movement is to have in the chain. That number is
    // what catch_up_extensions later compares with the journal to see whether the extension lags.
    if (result.ok() &&
        !apply_movement(*e, b.kind, b.quantity, b.price,
                        static_cast<std::uint32_t>(chain.last_sequence + 1), value)) {
      char text[120];
      std::snprintf(text, sizeof text, "Artikel %s: Bestand außerhalb des Bereichs"_cp,
                    b.article_number);
      result = Status::failure(stock_error_range, text);
    }
    if (result.ok()) {
      // Only an article without a supplier takes over the one of the delivery; a later delivery
      // from another supplier changes nothing.
      if (b.kind == MovementKind::goods_in && e->supplier == 0) e->supplier = b.supplier;
      cache.changed.insert(b.record_number);
      StockMovement m{};
      m.record_number = b.record_number;
      copy_cut(m.article_number, b.article_number, trimmed_length(b.article_number));
      m.kind = static_cast<std::int16_t>(b.kind);
      m.quantity = b.quantity;
      m.unit_price = b.kind == MovementKind::goods_in ? b.price : 0;
      m.value = value;
      copy_cut(m.document, b.document, stock_document_size - 1);
      copy_cut(m.reason, b.reason, stock_reason_size - 1);
      std::memcpy(m.booked_at, stamp, sizeof stamp);
      // The stock is kept with each movement, so that catch_up_extensions can check an extension
      // against a single movement without a replay.
      m.stock_after = e->stock;
      // A sale is entered together with its key. take_over_sales relies on journal_error_exists
      // coming back from here when the position has been taken over already.
      result = b.sale ? stock_append_sale(journal, chain, b.sale_key, m)
                      : stock_append(journal, chain, m);
      if (result.ok()) booked.push_back(m);
    }
    // One failure undoes the whole list, the movements appended before it included, and `booked`
    // is emptied to match. The extensions were changed only in the cache, which is dropped
    // unwritten.
    if (!result.ok()) {
      journal_rollback(journal).ignore();  // the failure before is the one to say
      booked.clear();
      return result;
    }
  }
  if (Status result = journal_commit(journal); !result.ok()) {
    booked.clear();
    return result;
  }
  // Must come after the commit: written earlier, the extensions would show a stock without
  // movements if the commit failed. On a failure here `booked` stays filled, since the movements
  // are in the journal.
  if (Status result = cache.write(); !result.ok()) return extension_lagging(result);
  return {};
}

Result<long> catch_up_extensions(Journal& journal) {
  std::map<std::int32_t, std::vector<StockMovement>> by_record;
  if (Status read = movements_by_record(journal, by_record); !read.ok()) return read;
  std::int32_t records = 0, deleted = 0;
  if (Status result = read_data_counts(records, deleted); !result.ok()) return result;
  long count = 0;
  for (const auto& [record, movements] : by_record) {
    // A movement may name a record outside the data file; it is passed over and does not end the
    // run.
    if (record < 1 || record > records) continue;
    bool used = false;
    if (Status result = article_in_use(record, used); !result.ok()) return result;
    if (!used) continue;
    StockExtension e{};
    if (Status result = read_stock_extension(record, e); !result.ok()) return result;
    // A list is made only when a movement is put into it, so there is always a last one.
    const StockMovement& last = movements.back();
    if (e.present && e.last_movement == last.sequence && e.stock == last.stock_after) continue;
    // Moved on from the movement it reflects, when its figures are that movement's; otherwise
    // (a write cut in the middle, say) made anew from all of them.
    bool reflects = false;
    // An extension at movement 5 with stock 3000, where movement 5 also left 3000 and the last one
    // is 7, needs only 6 and 7 applied. Had movement 5 left 4000, the figures would not be its own
    // and all movements would be replayed.
    for (const StockMovement& m : movements)
      if (e.present && m.sequence == e.last_movement && m.stock_after == e.stock) reflects = true;
    StockExtension caught = reflects ? replayed(e, movements, e.last_movement)
                                     : replayed(without_movements(e), movements, 0);
    // Written article by article: after a failure the ones already written stay, and the next run
    // finds them up to date and skips them.
    if (Status result = write_stock_extension(record, caught); !result.ok()) return result;
    ++count;
  }
  return count;
}

TakeOverStep take_over_before_batch;

// First reads the keys of the positions already taken, then gathers the others from the journal,
// then books them in batches. Gathering them all first keeps the bookings from writing to the
// journal while it is being read. It may be run again after a failure, because each booked
// position is then recognised by its key.
Status take_over_sales(Journal& journal, TakeOver& result) {
  result = TakeOver{};
  const std::int32_t shop = stock_settings.shop;
  std::set<std::string> taken;
  // Day file, generation, slot and position together name one sold position, as in
  // "T_241226.DAT/1/3/2". The shop is left out, since all keys compared here belong to the same
  // one.
  auto key_text = [](const char* day_file, long generation, long slot, int position) {
    char text[48];
    std::snprintf(text, sizeof text, "%s/%ld/%ld/%d", day_file, generation, slot, position);
    return std::string(text);
  };
  auto read_taken = [&]() {
    // Emptied first, because flush reads the keys a second time.
    taken.clear();
    return stock_sales_taken(journal, shop, [&](const StockSaleKey& key) {
      taken.insert(key_text(key.day_file, key.generation, key.slot, key.position));
      return true;
    });
  };
  if (Status read = read_taken(); !read.ok()) return read;
  struct Sold {
    StockSaleKey key;
    char article_number[journal_article_size];
    std::int64_t quantity;
    std::int32_t receipt_number;
  };
  std::vector<Sold> sold;
  // Wide enough to look at old days too: whether a position is new is told by its key and not by
  // its date.
  JournalRange range{shop, {1980, 1, 1}, {2079, 12, 31}};
  Status read = journal_positions(
      journal, range, [&](const JournalReceipt& r, const JournalPosition& p, int number) {
        // A position without an article number or with quantity 0 moves no stock and is not
        // counted either.
        if (p.article_number[0] == 0 || p.quantity == 0) return true;
        if (taken.contains(key_text(r.day_file, r.generation, r.slot, number))) {
          ++result.already;
          return true;
        }
        Sold s{};
        s.key.shop = shop;
        std::memcpy(s.key.day_file, r.day_file, sizeof s.key.day_file);
        s.key.generation = r.generation;
        s.key.slot = r.slot;
        s.key.position = static_cast<std::int16_t>(number);
        std::memcpy(s.article_number, p.article_number, sizeof s.article_number);
        s.quantity = thousandths_from_scaled(p.quantity, r.quantity_decimals);
        s.receipt_number = r.receipt_number;
        sold.push_back(s);
        return true;
      });
  if (!read.ok()) return read;

  std::vector<StockBooking> batch;
  std::vector<StockMovement> booked;
  auto flush = [&]() -> Status {
    if (batch.empty()) return {};
    // Calling an empty std::function throws, hence the test.
    if (take_over_before_batch) take_over_before_batch();
    Status done = book_movements(journal, batch, booked);
    if (done.code() == journal_error_exists) {
      // Another ZEP took over some of them meanwhile: those are left out, the rest booked.
      if (Status read = read_taken(); !read.ok()) return read;
      // The failed booking was rolled back whole, so the rest can be booked from the beginning. If
      // 20 of 500 positions were taken meanwhile, 480 are booked and `already` grows by 20. This
      // is tried once; a second failure goes to the caller.
      std::vector<StockBooking> rest;
      for (const StockBooking& b : batch)
        if (!taken.contains(key_text(b.sale_key.day_file, b.sale_key.generation, b.sale_key.slot,
                                     b.sale_key.position)))
          rest.push_back(b);
      result.already += static_cast<long>(batch.size() - rest.size());
      batch = rest;
      done = batch.empty() ? Status() : book_movements(journal, batch, booked);
    }
    if (done.ok()) result.booked += static_cast<long>(batch.size());
    batch.clear();
    return done;
  };
  for (const Sold& s : sold) {
    IndexCursor cursor{};
    copy_cut(cursor.article_number, s.article_number, article_number_length);
    Status found = find_article(cursor);
    if (found.code() == article_not_found) {
      char line[96];
      std::snprintf(line, sizeof line, "%s Bon %ld Pos. %d: %s", s.key.day_file,
                    static_cast<long>(s.receipt_number), static_cast<int>(s.key.position),
                    s.article_number);
      // No key is written for this position, so the next take-over meets it again as a new one.
      result.without_article.push_back(line);
      continue;
    }
    if (!found.ok()) return found;
    StockBooking b{};
    b.record_number = cursor.record_number;
    copy_cut(b.article_number, s.article_number, article_number_length);
    // The sign turns round between receipt and stock: 2000 sold is booked as a sale of -2000, and
    // a returned -1000 as a refund of +1000.
    b.kind = s.quantity > 0 ? MovementKind::sale : MovementKind::refund;
    b.quantity = -s.quantity;
    char document[64];
    // The same form as key_text, so that the movement's document leads back to the sold position.
    std::snprintf(document, sizeof document, "%s/%ld/%ld/%d", s.key.day_file,
                  static_cast<long>(s.key.generation), static_cast<long>(s.key.slot),
                  static_cast<int>(s.key.position));
    copy_cut(b.document, document, stock_document_size - 1);
    b.sale = true;
    b.sale_key = s.key;
    batch.push_back(b);
    if (static_cast<int>(batch.size()) == take_over_batch)
      if (Status done = flush(); !done.ok()) return done;
  }
  // Books what is left after the full batches: 1200 positions go as 500, 500 and 200. With nothing
  // left it succeeds without booking.
  return flush();
}

Status compare_extensions(Journal& journal, std::vector<StockDifference>& differences,
                          long& checked) {
  differences.clear();
  checked = 0;
  std::map<std::int32_t, std::vector<StockMovement>> by_record;
  if (Status read = movements_by_record(journal, by_record); !read.ok()) return read;
  // Stands for the movements of an article that has none: its figures are then computed as zero,
  // and a stored stock shows up as a difference.
  const std::vector<StockMovement> none;
  return each_article([&](const IndexCursor& entry) -> Status {
    StockExtension stored{};
    if (Status result = read_stock_extension(entry.record_number, stored); !result.ok())
      return result;
    auto movements = by_record.find(entry.record_number);
    if (!stored.present && movements == by_record.end()) return {};
    ++checked;
    StockExtension computed = replayed(without_movements(stored),
                                       movements == by_record.end() ? none : movements->second, 0);
    // Only the figures that movements give are compared; unit, supplier and the like are copied
    // from the stored extension anyway. An article with movements but no extension is always a
    // difference.
    if (stored.present && computed.stock == stored.stock &&
        computed.average_price == stored.average_price &&
        computed.last_price == stored.last_price && computed.last_movement == stored.last_movement)
      return {};
    StockDifference d{};
    d.record_number = entry.record_number;
    copy_cut(d.article_number, entry.article_number, trimmed_length(entry.article_number));
    d.stored = stored;
    d.computed = computed;
    differences.push_back(d);
    return {};
  });
}

// Writes the figures as they were when compared, so no booking may come between compare_extensions
// and this call: its effect on the extension would be overwritten.
Status rebuild_extensions(const std::vector<StockDifference>& differences) {
  std::vector<std::int32_t> records;
  std::vector<StockExtension> computed;
  for (const StockDifference& d : differences) {
    records.push_back(d.record_number);
    computed.push_back(d.computed);
  }
  return write_stock_extensions(records.data(), computed.data(), static_cast<int>(records.size()));
}

}  // namespace kasse::zep
