// Which installation this shop directory is: an identity of 32 hex digits in VONRUMO.ID in the
// data directory, made at the first transfer. The journal records the installation that each
// shop number belongs to, so that a second shop directory under the same number (a number
// given twice in VONRUMO.SYS) does not put its day files into that shop's chain. A copy of the
// whole data directory carries the identity with it: it is the same installation moved.
#pragma once

#include "journal/journal.h"
#include "platform/status.h"

namespace kasse::vonrumo {

inline constexpr const char* installation_file_name = "VONRUMO.ID";
inline constexpr int installation_size = 33;  // 32 hex digits and the terminator

// The identity from VONRUMO.ID, made when the file is missing; transfer_failed with the file's
// path and the reason (CP437) when it cannot be read or made.
Status installation_identity(char (&identity)[installation_size]);

// The shop number of the transfer settings for this installation: recorded in the journal when
// it is free there. Ok, transfer_foreign_shop when another installation has it, or
// transfer_failed.
Status claim_shop_number(journal::Journal& journal, const char* stamp);

}  // namespace kasse::vonrumo
