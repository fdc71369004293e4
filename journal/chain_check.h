// Internal to journal/.
// The walk along the shops' chains: fed the receipt rows by shop and sequence number, it tells
// which rows were changed, where rows are missing and which rows were put in.
#pragma once

#include "journal/journal.h"

namespace kasse::journal {

// What the check needs of one row.
struct ChainLink {
  std::int32_t shop;
  std::int64_t sequence;
  unsigned char previous[journal_hash_size];  // as stored
  unsigned char stored[journal_hash_size];    // the row's hash as stored
  unsigned char computed[journal_hash_size];  // recomputed from the row as it stands
  bool intact;  // well formed, and the computed hash is the stored one
  char day_file[journal_day_file_size];
  std::int32_t slot;
};

// Each row is judged when the next one is known: a row that the following row skips over (it
// links to the row before) was put in. A row links to its predecessor through the predecessor's
// stored hash, or through its recomputed one when only the stored hash was altered.
class ChainCheck {
 public:
  // `result.noted` is filled from `noted`: each head held when the rows read pass through it.
  ChainCheck(JournalVerification& result, const std::vector<JournalNotedHead>& noted = {});
  void add(const ChainLink& link);
  void finish();

 private:
  void start_shop(std::int32_t shop);
  void end_shop();
  void judge(const ChainLink& row, const ChainLink* next);
  bool links_to_anchor(const unsigned char* previous) const;
  void accept(const ChainLink& row);
  void report(JournalFindingKind kind, const ChainLink& row, std::int64_t sequence,
              std::int64_t count);
  void match_noted(const ChainLink& link);

  JournalVerification& result_;
  bool pending_ = false;
  ChainLink row_{};
  bool in_shop_ = false;
  JournalChainHead head_{};
  // The last row taken into the chain (sequence 0 and zero hashes before the first).
  std::int64_t anchor_sequence_ = 0;
  unsigned char anchor_stored_[journal_hash_size] = {};
  unsigned char anchor_computed_[journal_hash_size] = {};
};

}  // namespace kasse::journal
