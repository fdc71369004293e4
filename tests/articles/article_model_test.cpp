// Random article maintenance (batches, deletions, new numbers, changes, searches) with a fixed
// seed against a reference: the operations as the shop's file formats define them, one entry at
// a time, on byte images of both files. After every operation both files must equal their
// images byte for byte; now and then every stored number must be found in its slot.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "tests/articles/article_fixture.h"

using namespace kasse::platform;
using namespace kasse::toolkit;
using namespace kasse::articles;
using namespace kasse::testing;
using kasse::Status;

namespace {

struct Row {
  std::string number;  // as entered
  std::string description;
  std::int32_t price;
  char vat_key;
};

// The two files as byte images, changed exactly as the text of each operation says.
class Reference {
 public:
  // Both images begin as bare headers of 6 and 10 bytes; the rest of slot 0 and of record 0 is
  // added by the first write behind them.
  std::string index = index_header(0);
  std::string data = data_header(0, 0);

  std::int32_t count() const { return get32(index, 2); }
  std::int32_t records() const { return get32(data, 2); }
  std::int32_t deleted() const { return get32(data, 6); }
  // The header fills slot 0, so slot 1 begins at byte 18. Within an entry 13 bytes of number and a
  // zero byte come before the record number at offset 14.
  std::string number_at(std::int32_t slot) const { return index.substr(slot * 18, 13); }
  std::string key_at(std::int32_t slot) const { return model_key(number_at(slot)); }
  std::int32_t record_at(std::int32_t slot) const { return get32(index, slot * 18 + 14); }

  // The binary search: found, and the slot (of the entry, or where the key belongs).
  std::pair<bool, std::int32_t> search(const std::string& number) const {
    // std::string compares bytes as unsigned values, so a byte such as 0x82, which the folding
    // leaves alone, stands behind Z.
    std::string key = model_key(number);
    if (count() == 0) return {false, 1};
    std::int32_t low = 1, high = count();
    while (low <= high) {
      std::int32_t middle = (low + high) / 2;
      int c = key.compare(key_at(middle));
      if (c < 0)
        high = middle - 1;
      else if (c > 0)
        low = middle + 1;
      else
        return {true, middle};
    }
    // low has passed all entries smaller than the key. With three entries and a key above them it
    // goes 1, 3, 4, and 4 is the slot where the key belongs.
    return {false, low};
  }

  // Moves a gap from slot `from` to slot `to` by shifting the entries between them by one. The
  // entry at `from` is overwritten, so callers must read it first. Both loops start next to the
  // gap, so an entry is copied away before its own place is written; with equal slots nothing
  // happens.
  void move_gap(std::int32_t from, std::int32_t to) {
    if (to < from)
      for (std::int32_t i = from - 1; i >= to; --i)
        put(index, (i + 1) * 18, index.substr(i * 18, 18));
    if (to > from)
      for (std::int32_t i = from + 1; i <= to; ++i)
        put(index, (i - 1) * 18, index.substr(i * 18, 18));
  }

  // Rows in ascending key order, none there already.
  void batch(const std::vector<Row>& rows) {
    // Merges from the back, so an old entry goes straight to its final slot w and no unread one is
    // overwritten. With B, D stored and A, C new, w starts at 4: D goes to 4, C to 3, B to 2, A to
    // 1. C is placed first and gets record r + 1, A gets r + 2; the bytes of the data image depend
    // on this order.
    std::int32_t e = count(), r = records(), n = static_cast<std::int32_t>(rows.size());
    std::int32_t w = e + n, read = e, next = r;
    for (std::int32_t j = n - 1; j >= 0;) {
      // With read at 0 the old entries are used up; slot 0 is the header and must not be compared
      // as an entry.
      if (read >= 1 && model_key(rows[j].number) < key_at(read)) {
        put(index, w * 18, index.substr(read * 18, 18));
        --read;
      } else {
        ++next;
        put(data, next * 68,
            article_record({padded(rows[j].description, 20), rows[j].price, rows[j].vat_key}));
        put(index, w * 18, index_entry(rows[j].number, next));
        --j;
      }
      --w;
    }
    // The zeros wipe the note of an earlier deletion, while the deleted count in the data header
    // is carried over.
    put(index, 0, index_header(e + n) + std::string(12, '\0'));
    put(data, 0, data_header(next, deleted()));
  }

  // count() and deleted() read the images, so the order of steps counts: the record number is
  // fetched before move_gap overwrites the slot, and the shift and the cut use the old count. With
  // 3 entries the index shrinks from 72 to 54 bytes.
  void remove(std::int32_t slot) {
    std::int32_t record = record_at(slot);
    move_gap(slot, count());
    // The new index ends with its last entry and tells of the record it cleared.
    index.resize(static_cast<std::size_t>(count()) * 18);
    put(index, 0, index_header(count() - 1) + deletion_note(record, deleted() + 1));
    // The record stays in the file as 68 zero bytes, so the number of records does not fall; the
    // deleted count rises instead.
    put(data, record * 68, cleared_record());
    put(data, 0, data_header(records(), deleted() + 1));
  }

  // The search runs with the old entry still in place, so a slot found behind it is one too high
  // once that entry is taken out. With A, C, E stored and A becoming D, the search gives 3, less
  // one is 2: C moves to slot 1, D goes to 2, E stays. The record number is carried over and the
  // data image is untouched.
  void renumber(std::int32_t old_slot, const std::string& number) {
    std::int32_t record = record_at(old_slot);
    std::int32_t new_slot = search(number).second;
    if (new_slot > old_slot) --new_slot;
    move_gap(old_slot, new_slot);
    put(index, new_slot * 18, index_entry(number, record));
    // The word of an earlier deletion in bytes 6 to 17 stays.
  }

  // Rewrites the first 28 bytes of the record: 22 of description, 4 of price, the VAT key and byte
  // 27, which is taken from the image itself. The 40 bytes behind them stay as they are.
  void change(std::int32_t record, const std::string& description, std::int32_t price, char vat) {
    std::string part = padded(description, 20);
    part.resize(22, '\0');
    part += le32(price);
    part += vat;
    part += data[record * 68 + 27];
    put(data, record * 68, part);
  }

 private:
  static std::int32_t get32(const std::string& image, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(image[at + k]);
    return static_cast<std::int32_t>(v);
  }
  static void put(std::string& image, std::size_t at, const std::string& bytes) {
    // Growing fills with zeros: the first record, put at byte 68 of a 10-byte image, leaves bytes
    // 10 to 67 zero, just as the file format has them.
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), '\0');
    image.replace(at, bytes.size(), bytes);
  }
};

// Article numbers of the kinds a shop uses, in every case and with umlauts.
class NumberMaker {
 public:
  explicit NumberMaker(unsigned seed) : random_(seed) {}
  std::string make() {
    // The kinds give between 1 and 13 characters, so none is empty and none is cut by the key.
    switch (pick(6)) {
      case 0: return digits(13);
      case 1: return "40" + digits(11);
      case 2: return "ART" + std::to_string(pick(100000));
      case 3: return letters(3 + pick(11));
      case 4: return digits(2) + "-" + letters(2) + "/" + digits(1 + pick(5));
      default: return std::to_string(pick(1000));
    }
  }
  // The same key written differently: other case, umlauts for their base letters.
  std::string variant(const std::string& number) {
    // A draw for each character: 0 leaves it, 1 switches the case of a letter, 2 puts an umlaut or
    // ß for A, U or S and switches the case of other letters. The replacements are single CP437
    // bytes, so the length stays: "Muster" may become "Müßter", and both have the key MUSTER.
    std::string out = number;
    for (char& ch : out) {
      unsigned char c = static_cast<unsigned char>(ch);
      int how = pick(3);
      if (how == 0) continue;
      bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
      if (how == 2 && (c == 'A' || c == 'a'))
        ch = static_cast<char>(pick(2) ? 132 : 142);  // ä Ä
      else if (how == 2 && (c == 'U' || c == 'u'))
        ch = static_cast<char>(pick(2) ? 129 : 154);
      else if (how == 2 && (c == 'S' || c == 's'))
        ch = static_cast<char>(225);  // ß
      else if (upper)
        ch = static_cast<char>(c - 'A' + 'a');
      else if (lower)
        ch = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  // Gives 0 to n - 1. n must be greater than 0, since a remainder by 0 is undefined.
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

 private:
  std::string digits(int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += static_cast<char>('0' + pick(10));
    return out;
  }
  std::string letters(int n) {
    static const std::string alphabet =
        std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + "äöüÄÖÜß"_cp;
    std::string out;
    for (int k = 0; k < n; ++k) out += alphabet[pick(static_cast<int>(alphabet.size()))];
    return out;
  }
  std::mt19937 random_;
};

// A step that changes the stock must change both the reference and the key set: stored_number
// draws from the first, fresh_number checks against the second.
class ArticleModel : public ArticleFilesTest {
 protected:
  Reference reference;
  std::set<std::string> keys;  // the folded keys stored
  NumberMaker maker{20240611};

  std::string fresh_number() {
    for (;;) {
      std::string number = maker.make();
      if (!keys.contains(model_key(number))) return number;
    }
  }
  // Needs at least one stored entry, because pick(0) is not allowed. The padding is cut off so
  // that the variant looks like typed input.
  std::string stored_number() {
    std::int32_t slot = 1 + maker.pick(reference.count());
    std::string number = reference.number_at(slot);
    return maker.variant(number.substr(0, number.find_last_not_of(' ') + 1));
  }

  void expect_files(const std::string& what) {
    ASSERT_EQ(index_bytes(), reference.index) << what;
    ASSERT_EQ(data_bytes(), reference.data) << what;
  }

  // The counts in the files, in the reference and in the key set must agree before the slots are
  // gone through. The numbers are searched as variants, which tests the folding along with the
  // search.
  void expect_every_key_in_place() {
    std::int32_t entries = -1, records = -1, deleted = -1;
    ASSERT_EQ(read_index_count(entries), 0);
    ASSERT_EQ(read_data_counts(records, deleted), 0);
    ASSERT_EQ(entries, reference.count());
    ASSERT_EQ(entries, static_cast<std::int32_t>(keys.size()));
    ASSERT_EQ(records, reference.records());
    ASSERT_EQ(deleted, reference.deleted());
    for (std::int32_t slot = 1; slot <= entries; ++slot) {
      IndexCursor cursor = cursor_for(maker.variant(reference.number_at(slot)));
      ASSERT_EQ(find_article(cursor), 0) << escaped(cursor.article_number);
      ASSERT_EQ(cursor.slot, slot);
      ASSERT_EQ(cursor.record_number, reference.record_at(slot));
    }
  }

  void run(int initial_size, int operations) {
    // A first stock of articles, put on disk by the reference.
    std::vector<Row> stock;
    for (int k = 0; k < initial_size; ++k) {
      std::string number = fresh_number();
      keys.insert(model_key(number));
      stock.push_back(
          {number, "Artikel " + std::to_string(k), 100 + k, static_cast<char>('0' + k % 10)});
    }
    std::sort(stock.begin(), stock.end(),
              [](const Row& a, const Row& b) { return model_key(a.number) < model_key(b.number); });
    reference.batch(stock);
    write_index(reference.index);
    write_data(reference.data);
    open_both(article_update);

    for (int step = 0; step < operations; ++step) {
      std::string what = "step " + std::to_string(step);
      // Of the ten values three stand for batches, two for deletions, two for new numbers, one for
      // a change and two for searches. While nothing is stored, 3 to 7 fall through to the
      // searches, as they need a stored number.
      int kind = maker.pick(10);
      if (kind < 3) {
        // A batch; now and then one of its numbers is stored already.
        int n = 1 + maker.pick(article_batch_capacity);
        std::vector<Row> rows;
        std::set<std::string> batch_keys;
        while (static_cast<int>(rows.size()) < n) {
          std::string number = fresh_number();
          // fresh_number looks at the stored keys alone, so doubles inside the batch are caught
          // here.
          if (!batch_keys.insert(model_key(number)).second) continue;
          rows.push_back({number, "Neu " + std::to_string(step), maker.pick(100000),
                          static_cast<char>('0' + maker.pick(10))});
        }
        // The number is replaced before the sort, so a batch with a clash is in ascending order
        // too, and the stored number is the one reason to refuse it.
        bool clash = maker.pick(8) == 0 && reference.count() > 0;
        if (clash) rows[maker.pick(n)].number = stored_number();
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
          return model_key(a.number) < model_key(b.number);
        });
        std::vector<NewArticle> batch;
        for (const Row& row : rows)
          batch.push_back(new_article(row.number, row.description, row.price, row.vat_key));
        Status result = insert_article_batch(batch.data(), n);
        if (clash) {
          // The reference stays unchanged, so expect_files below demands that a refused batch
          // leaves both files as they were.
          ASSERT_EQ(result, error_exists) << what;
        } else {
          ASSERT_EQ(result, 0) << what;
          reference.batch(rows);
          for (const Row& row : rows) keys.insert(model_key(row.number));
        }
      } else if (kind < 5 && reference.count() > 0) {
        IndexCursor cursor = cursor_for(stored_number());
        ASSERT_EQ(find_article(cursor), 0) << what;
        std::int32_t slot = reference.search(cursor.article_number).second;
        ASSERT_EQ(cursor.slot, slot) << what;
        keys.erase(model_key(cursor.article_number));
        ASSERT_EQ(delete_article(cursor), 0) << what;
        reference.remove(slot);
      } else if (kind < 7 && reference.count() > 0) {
        IndexCursor cursor = cursor_for(stored_number());
        ASSERT_EQ(find_article(cursor), 0) << what;
        // The stored number may be that of the article itself in another spelling; this too must
        // be refused as existing.
        bool clash = maker.pick(6) == 0;
        std::string number = clash ? stored_number() : fresh_number();
        Status result = renumber_article(cursor, number.c_str());
        if (clash) {
          ASSERT_EQ(result, error_exists) << what;
        } else {
          ASSERT_EQ(result, 0) << what;
          // Old slot and old number are taken from the cursor after the call, so renumber_article
          // must leave these two as they were.
          reference.renumber(cursor.slot, padded(number, 13));
          keys.erase(model_key(cursor.article_number));
          keys.insert(model_key(number));
        }
      } else if (kind < 8 && reference.count() > 0) {
        IndexCursor cursor = cursor_for(stored_number());
        ASSERT_EQ(find_article(cursor), 0) << what;
        std::string description = "Geändert "_cp + std::to_string(step);
        std::int32_t price = maker.pick(1000000);
        ASSERT_EQ(change_article(cursor.record_number, description.c_str(), price, '7'), 0) << what;
        reference.change(cursor.record_number, description, price, '7');
      } else {
        // Searches for numbers that are stored and for numbers that are not.
        for (int k = 0; k < 20; ++k) {
          std::string number = k % 2 == 0 && reference.count() > 0 ? stored_number()
                                                                   : fresh_number();
          IndexCursor cursor = cursor_for(number);
          auto [found, slot] = reference.search(number);
          // A miss gives a slot as well, the place where the number would stand, while the record
          // number keeps the -7 set by cursor_for.
          ASSERT_EQ(find_article(cursor) == 0, found) << what << " " << escaped(number);
          ASSERT_EQ(cursor.slot, slot) << what << " " << escaped(number);
          ASSERT_EQ(cursor.record_number, found ? reference.record_at(slot) : -7);
        }
      }
      expect_files(what);
      if (step % 60 == 0) expect_every_key_in_place();
    }
    expect_every_key_in_place();
  }
};

// An index small enough to be searched in memory.
TEST_F(ArticleModel, RandomMaintenanceOfASmallStock) { run(300, 250); }

// An index searched window by window, with shifts over more than one block.
TEST_F(ArticleModel, RandomMaintenanceOfALargeStock) { run(4500, 250); }

// All entries move when a batch comes in below them: more entries than one block holds.
TEST_F(ArticleModel, BatchBelowEveryEntryMovesThemAll) {
  std::vector<Row> stock;
  for (int k = 0; k < 9000; ++k) stock.push_back({"B" + std::to_string(100000 + k), "x", k, '1'});
  reference.batch(stock);
  write_index(reference.index);
  write_data(reference.data);
  open_both(article_update);
  // C takes slot 9003, the 8499 entries from B100501 on move up by two, B100500x takes slot 503,
  // the 501 entries up to B100500 move up by one and A1 takes slot 1. Deleting A1 afterwards moves
  // the other 9002 down again.
  std::vector<Row> rows = {{"A1", "eins", 1, '1'},
                           {"B100500x", "mitte", 2, '2'},
                           {"C", "ende", 3, '3'}};
  std::vector<NewArticle> batch;
  for (const Row& row : rows)
    batch.push_back(new_article(row.number, row.description, row.price, row.vat_key));
  ASSERT_EQ(insert_article_batch(batch.data(), 3), 0);
  reference.batch(rows);
  expect_files("batch");
  IndexCursor cursor = cursor_for("a1");
  ASSERT_EQ(find_article(cursor), 0);
  ASSERT_EQ(delete_article(cursor), 0);
  reference.remove(1);
  expect_files("delete");
}

// Every stored number and a number just beside each, over large indexes of keys spread in many
// ways, so that the windows of the search land on every kind of border.
TEST_F(ArticleModel, SearchOverLargeIndexesOfManyKindsOfKeys) {
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto digits = [&](int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += static_cast<char>('0' + pick(10));
    return out;
  };
  // The kinds differ in how the keys spread: evenly over 13 digits, behind a shared beginning,
  // with zero runs of varying length, apart in the last four places alone, as words of 1 to 12
  // letters, and in three distant groups, the last behind Z because of its byte 0x82.
  std::function<std::string()> kinds[] = {
      [&] { return digits(13); },
      [&] { return "400" + digits(4) + "00" + digits(2); },
      [&] {
        // Up to 1 + 11 + 2 = 14 characters: the key and the index entry are cut to 13, and the
        // search below tries such a number in its shortened form.
        return std::to_string(1 + pick(9)) + std::string(static_cast<std::size_t>(pick(12)), '0') +
               digits(pick(3));
      },
      [&] { return "AAAAAAAAA" + digits(4); },
      [&] {
        std::string out;
        for (int k = 0, n = 1 + pick(12); k < n; ++k) out += static_cast<char>('A' + pick(26));
        return out;
      },
      [&] {
        return pick(3) == 0 ? "Z" + digits(8) : pick(2) ? "0" + digits(3) : "\x82" + digits(6);
      },
  };
  int kind = 0;
  for (auto& make : kinds) {
    SCOPED_TRACE("kind " + std::to_string(kind++));
    std::map<std::string, std::string> by_key;  // folded key -> number
    // emplace keeps the first number of a key and drops later ones. The limit on tries ends the
    // loop for a kind that cannot give 5000 different keys, and the ASSERT then reports it.
    for (int tries = 0; by_key.size() < 5000 && tries < 200000; ++tries) {
      std::string number = make();
      by_key.emplace(model_key(number), number);
    }
    ASSERT_EQ(by_key.size(), 5000u);
    std::vector<Entry> entries;
    std::vector<std::string> sorted_keys;
    std::int32_t record = 1;
    for (const auto& [key, number] : by_key) {
      entries.push_back({number, record++});
      sorted_keys.push_back(key);
    }
    write_index(index_file(entries));
    ASSERT_EQ(open_article_index(index_dos_path, article_read_only), 0);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      std::string number = entries[k].number;
      // Beside the number stand three neighbours: with "!" added, which sorts just behind the
      // blank of the padding, with the last character dropped, and with the last character raised
      // by one. For 4711 they are 4711!, 471 and 4712.
      std::string beside[] = {number, number + "!", number.substr(0, number.size() - 1),
                              number.substr(0, number.size() - 1) +
                                  static_cast<char>(number.back() + 1)};
      for (const std::string& typed : beside) {
        if (typed.empty() || typed.size() > 13) continue;
        std::string key = model_key(typed);
        // lower_bound gives the expected answer independently of the search: its position plus one
        // is the slot, found or not, and 5001 for a key behind all others.
        auto at = std::lower_bound(sorted_keys.begin(), sorted_keys.end(), key);
        bool found = at != sorted_keys.end() && *at == key;
        IndexCursor cursor = cursor_for(typed);
        ASSERT_EQ(find_article(cursor) == 0, found) << escaped(typed);
        ASSERT_EQ(cursor.slot, at - sorted_keys.begin() + 1) << escaped(typed);
        if (found) {
          ASSERT_EQ(cursor.record_number, entries[at - sorted_keys.begin()].record);
        }
      }
    }
  }
}

}  // namespace
