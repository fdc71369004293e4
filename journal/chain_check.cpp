#include "journal/chain_check.h"

#include <cstdio>
#include <cstring>

namespace kasse::journal {

namespace {
bool same(const unsigned char* a, const unsigned char* b) {
  return std::memcmp(a, b, journal_hash_size) == 0;
}
}  // namespace

ChainCheck::ChainCheck(JournalVerification& result, const std::vector<JournalNotedHead>& noted)
    : result_(result) {
  result_ = JournalVerification{};
  result_.intact = true;
  for (const JournalNotedHead& head : noted) result_.noted.push_back({head, false});
}

void ChainCheck::match_noted(const ChainLink& link) {
  char digits[2 * journal_hash_size + 1];
  for (int k = 0; k < journal_hash_size; ++k)
    std::snprintf(digits + 2 * k, 3, "%02x", link.stored[k]);
  for (JournalHeadCheck& check : result_.noted)
    if (check.noted.shop == link.shop && check.noted.sequence == link.sequence)
      check.held = check.noted.receipts == head_.receipts &&
                   std::strncmp(digits, check.noted.hash_digits, journal_head_digits) == 0;
}

void ChainCheck::add(const ChainLink& link) {
  if (pending_ && link.shop != row_.shop) {
    judge(row_, nullptr);
    pending_ = false;
  }
  if (!in_shop_ || link.shop != head_.shop) {
    if (in_shop_) end_shop();
    start_shop(link.shop);
  }
  if (pending_) judge(row_, &link);
  row_ = link;
  pending_ = true;
  ++head_.receipts;
  ++result_.receipts;
  match_noted(link);
}

void ChainCheck::finish() {
  if (pending_) judge(row_, nullptr);
  pending_ = false;
  if (in_shop_) end_shop();
  in_shop_ = false;
  result_.intact = result_.findings.empty();
}

void ChainCheck::start_shop(std::int32_t shop) {
  in_shop_ = true;
  head_ = JournalChainHead{};
  head_.shop = shop;
  anchor_sequence_ = 0;
  std::memset(anchor_stored_, 0, journal_hash_size);
  std::memset(anchor_computed_, 0, journal_hash_size);
}

void ChainCheck::end_shop() {
  head_.last_sequence = anchor_sequence_;
  std::memcpy(head_.last_hash, anchor_stored_, journal_hash_size);
  result_.heads.push_back(head_);
}

bool ChainCheck::links_to_anchor(const unsigned char* previous) const {
  return same(previous, anchor_stored_) || same(previous, anchor_computed_);
}

void ChainCheck::accept(const ChainLink& row) {
  anchor_sequence_ = row.sequence;
  std::memcpy(anchor_stored_, row.stored, journal_hash_size);
  std::memcpy(anchor_computed_, row.computed, journal_hash_size);
}

void ChainCheck::report(JournalFindingKind kind, const ChainLink& row, std::int64_t sequence,
                        std::int64_t count) {
  JournalFinding finding{};
  finding.kind = kind;
  finding.shop = row.shop;
  finding.sequence = sequence;
  finding.count = count;
  std::memcpy(finding.day_file, row.day_file, journal_day_file_size);
  finding.slot = row.slot;
  result_.findings.push_back(finding);
}

void ChainCheck::judge(const ChainLink& row, const ChainLink* next) {
  bool next_links_to_row = next != nullptr &&
                           (same(next->previous, row.stored) || same(next->previous, row.computed));
  // The following row continues from the row before: this one was put in between. Unless this
  // row is whole and links back while the following one is not whole: that one was made up.
  bool next_made_up = row.intact && links_to_anchor(row.previous) && next != nullptr &&
                      !next->intact;
  if (next != nullptr && !next_links_to_row && links_to_anchor(next->previous) && !next_made_up) {
    report(JournalFindingKind::inserted, row, row.sequence, 0);
    return;
  }
  std::int64_t expected = anchor_sequence_ + 1;
  if (links_to_anchor(row.previous)) {
    // A row altered and given a new hash shows as a break before the row that follows: it
    // cannot be told from rows taken out there and the numbers closed up.
    if (!row.intact) report(JournalFindingKind::changed, row, row.sequence, 0);
  } else if (row.sequence > expected) {
    report(JournalFindingKind::deleted, row, expected, row.sequence - expected);
    if (!row.intact) report(JournalFindingKind::changed, row, row.sequence, 0);
  } else if (next_links_to_row) {
    // The chain goes on from this row, so it was written in it: altered, or its predecessors
    // are gone and the numbers closed up.
    if (!row.intact)
      report(JournalFindingKind::changed, row, row.sequence, 0);
    else
      report(JournalFindingKind::deleted, row, row.sequence, 0);
  } else if (!row.intact) {
    // Neither linked into the chain nor carrying its own hash.
    report(JournalFindingKind::inserted, row, row.sequence, 0);
    return;
  } else {
    report(JournalFindingKind::deleted, row, row.sequence, 0);
  }
  accept(row);
}

}  // namespace kasse::journal
