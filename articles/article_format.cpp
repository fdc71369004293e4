#include "articles/article_format.h"

#include "toolkit/screen.h"

void fold_article_number(const char* article_number, char* key) {
  char number[article_number_size];
  copy_cut(number, article_number, article_number_length);
  fold_text(number, key, article_number_length);
}
