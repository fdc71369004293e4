// Day files written byte for byte from a list of receipts: the header with its counts, then each
// receipt's slot and one slot per position, every field at its offset.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

struct FixturePosition {
  const char* article;      // CP437, up to 13
  const char* description;  // CP437, up to 20
  std::int32_t price, quantity, total, share;
  char vat_key;
  int booked_marker = 0;
};

struct FixtureReceipt {
  const char* time;  // four digits
  int payment_kind;
  std::int32_t discount;
  std::vector<FixturePosition> positions;
  int reserved = 0;
};

inline std::string fixture_double(double value) {
  auto v = std::bit_cast<std::uint64_t>(value);
  return kasse::testing::le32(static_cast<std::int64_t>(v & 0xFFFFFFFFu)) +
         kasse::testing::le32(static_cast<std::int64_t>(v >> 32));
}

// A text field of `width` bytes: the text and zeros behind it.
inline std::string fixture_field(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), '\0');
}

inline std::string fixture_day_header(long slots, int receipts, double sums, double discounts,
                                      long booked) {
  return kasse::testing::le16(56) + kasse::testing::le32(slots) + kasse::testing::le16(receipts) +
         fixture_double(sums) + fixture_double(discounts) + kasse::testing::le32(booked) +
         std::string(28, '\0');
}

// The receipts only, from slot 1 on: each receipt's sum is the total of its positions.
inline std::string fixture_receipts(const std::vector<FixtureReceipt>& receipts) {
  std::string out;
  for (const FixtureReceipt& r : receipts) {
    std::int64_t sum = 0;
    for (const FixturePosition& p : r.positions) sum += p.total;
    out += kasse::testing::le16(static_cast<int>(r.positions.size())) + kasse::testing::le32(sum) +
           kasse::testing::le32(r.discount) + kasse::testing::le16(r.reserved) +
           fixture_field(r.time, 6) + kasse::testing::le16(r.payment_kind) +
           kasse::testing::le16(1) + std::string(34, '\0');
    for (const FixturePosition& p : r.positions)
      out += fixture_field(p.article, 14) + fixture_field(p.description, 22) +
             kasse::testing::le32(p.price) + kasse::testing::le32(p.quantity) +
             kasse::testing::le32(p.total) + kasse::testing::le32(p.share) +
             std::string(1, p.vat_key) + std::string(1, '\0') +
             kasse::testing::le16(p.booked_marker);
  }
  return out;
}

// The whole file: header counts from the receipts, and the booked count given.
inline std::string fixture_day_file(const std::vector<FixtureReceipt>& receipts, long booked = 0) {
  long slots = 0;
  double sums = 0, discounts = 0;
  for (const FixtureReceipt& r : receipts) {
    slots += 1 + static_cast<long>(r.positions.size());
    for (const FixturePosition& p : r.positions) sums += p.total / 100.0;
    discounts += r.discount / 100.0;
  }
  return fixture_day_header(slots, static_cast<int>(receipts.size()), sums, discounts, booked) +
         fixture_receipts(receipts);
}
