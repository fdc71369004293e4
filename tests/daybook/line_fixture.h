// Records of the line table filled from their fields: article number, description, price,
// quantity, total, VAT key and booked marker; the rest of the record stays as it is.
#pragma once

#include <cstdint>
#include <cstdio>

#include "daybook/line_table.h"

struct LineFill {
  const char* article;
  const char* description;
  int price, quantity, total;
  char vat;
  int booked = 0;
};

inline void set_line(int i, const LineFill& f) {
  kasse::daybook::LineRecord& line = kasse::daybook::line_table[i];
  std::snprintf(line.article_number, sizeof line.article_number, "%s", f.article);
  std::snprintf(line.description, sizeof line.description, "%s", f.description);
  line.price = f.price;
  line.quantity = f.quantity;
  line.total = f.total;
  line.vat_key = f.vat;
  line.booked_marker = static_cast<std::int16_t>(f.booked);
}
