// MWST.HIS in the data directory: the history of the values that a receipt's VAT and quantities
// depend on (the VAT rates of MWST.SYS, the quantity decimals of BELVIN.SYS), so that the data
// transfer books a receipt with the values in force when it was sold, not with those of the day
// it is transferred.
//
// A text file of one line per change, CR LF: the moment from which the new values hold
// ("JJJJ-MM-TT HH:MM:SS", the clock of the saving program), a blank, the values before it, a
// blank and the values after it; values are the quantity decimals ("%2d", -1 when not known) and
// the ten rates ("%6d" each), 145 characters in all. A save of MWST.SYS replaces this file as a
// whole, with the new line, before it replaces MWST.SYS (both under the data directory's save
// lock): after a crash the history holds every change that MWST.SYS shows, and at most one more
// whose values after it never reached MWST.SYS, which the lookup recognises.
#pragma once

#include <cstdint>
#include <vector>

#include "config/vat_table.h"
#include "platform/status.h"

namespace kasse::config {

inline constexpr const char* rate_history_name = "MWST.HIS";
inline constexpr int rate_history_line_size = 145;  // without the CR LF

struct RateState {
  std::int16_t decimals;  // the quantity decimals; -1 when not known
  VatTable rates;
};

struct RateChange {
  std::int64_t moment;  // seconds from 1980-01-01 00:00:00 (local time)
  RateState before, after;
};

struct RateHistory {
  std::vector<RateChange> changes;  // in the order of the file, which is the order of the saves
};

// The moment of a date and time of day, in the seconds of RateChange::moment.
std::int64_t rate_moment(int year, int month, int day, int hour, int minute, int second);

// Ok with the changes (none when there is no file: nothing has changed since the history
// began); 12 when a line is not one of this file (its number in `bad_line`); 19 when it cannot
// be read.
Status load_rate_history(RateHistory& history, int& bad_line);

// The values in force over the span [from, to) of moments, for values that are `current` now:
// those of the earliest state that the span may have seen. `certain` is false when another
// state of the span differs from it in the quantity decimals or in the rate of a key whose bit
// is set in `keys` (bit k for key k): a change within the span, changes recorded out of the
// order of their moments (the clock set back), or a file changed by other means than a save
// between two recorded changes, so that the moment of that change is not known.
RateState rates_in_force(const RateHistory& history, const RateState& current, std::int64_t from,
                         std::int64_t to, unsigned keys, bool& certain);

// The save step of MWST.SYS (under its save lock, before the replacement): records the change
// from the rates that the file at `path` holds to those of vat_table, when they differ or when
// the history's last values are not the file's (it was changed by other means). 0; 11 when the
// history cannot be written (MWST.SYS is then not replaced); 12 when it is damaged.
Status record_vat_table_change(const char* path);

// After BELVIN.SYS or MWST.SYS was made anew ("Grund-Dateien anlegen" after the file was lost):
// records the change from the history's last values to the created ones, when a history exists
// and they differ. Ok; 11; 12; 22 when another program's save keeps the lock.
Status record_created_decimals(int decimals);
Status record_created_rates(const VatTable& rates);

}  // namespace kasse::config
