// VONRUMO without a screen, for the night run or a scheduler, in the shop directory:
//   VONRUMO.EXE /A   transfers every day file of the data directory; one summary line on
//                    standard output
//   VONRUMO.EXE /A /N  the same, and takes in the receipts of positions marked as transferred
//                    that the journal does not hold (a new journal)
//   VONRUMO.EXE /P   checks the journal's chain and its figures against the day files still
//                    there; one line per finding and the verdict on standard output
// A refused day file, a failure and its reason go to standard error. The exit status:
#pragma once

#include "transfer/day_transfer.h"

inline constexpr int exit_done = 0;
// /A: day files refused, older than the journal, or with positions marked that the journal does
// not hold; the others went over.
inline constexpr int exit_refused = 1;
inline constexpr int exit_findings = 1;     // /P: the chain is broken or figures differ
inline constexpr int exit_failed = 2;       // the journal or a day file write failed: stopped
// Configuration files or the journal cannot be opened, or (/A) the shop number belongs to another
// installation in the journal.
inline constexpr int exit_setup = 3;
inline constexpr int exit_usage = 64;       // an argument that is not /A, /A /N, /P or --help


// /A; with /N also the positions marked as transferred that the journal does not hold.
int run_batch_transfer(UnheldMarked unheld = UnheldMarked::name);
int run_batch_check();
// An argument that is not one of them: the call's form on standard error.
int batch_usage();
// --help (or /?): the calls and the exit status on standard output, exit_done.
int batch_help();
