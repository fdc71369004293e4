// A stock of many articles written straight into DATEN.SCH and DATEN.DAT, in the files' own
// format: for the generated shop of tools/shop_with_articles and for the benchmark. The index gets
// the entries in the order given (the caller gives them sorted by folded key), the data file one
// record for every record number from 1 to the count.
#pragma once

#include <cstdint>
#include <functional>

#include "articles/article_files.h"

namespace kasse::tools {

// The entry of slot s (1 to count): its article number (up to 13 characters, blank-padded here)
// and record number.
using StockEntry = std::function<void(std::int32_t slot, char* number, std::int32_t& record)>;
// The article part of record r (1 to count).
using StockArticle = std::function<void(std::int32_t record, articles::ArticleRecord& article)>;

// Creates or overwrites both files (DOS paths) and syncs them. False when a write fails.
[[nodiscard]] bool write_article_stock(const char* index_path, const char* data_path,
                                       std::int32_t count, const StockEntry& entry,
                                       const StockArticle& article);

}  // namespace kasse::tools
