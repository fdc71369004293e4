/*
 * Gives an article number its two index forms: the folded key for sorting and searching, and the
 * 18-byte slot as stored.
 */
#include "articles/article_format.h"

#include <cstring>

#include "platform/codec.h"
#include "toolkit/text.h"

namespace kasse::articles {

using namespace platform;
using namespace toolkit;

void fold_article_number(const char* article_number, char* key) {
  char number[article_number_size];
  copy_cut(number, article_number, article_number_length);
  fold_text(number, key, article_number_length);
}

void encode_index_entry(const char* article_number, std::int32_t record_number,
                        unsigned char* out) {
  // At most 13 characters are taken, so the blank fill cannot go negative: "4711" gives 4
  // characters and 9 blanks.
  std::size_t length = strnlen(article_number, article_number_length);
  std::memcpy(out, article_number, length);
  std::memset(out + length, ' ', article_number_length - length);
  out[article_number_length] = 0;
  put_le32(out + article_number_size, record_number);
}

}  // namespace kasse::articles
