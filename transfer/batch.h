// VONRUMO without a screen, for the night run or a scheduler, in the shop directory:
//   VONRUMO.EXE /A   transfers every day file of the data directory; one summary line on
//                    standard output, with the head of the shop's chain
//   VONRUMO.EXE /P [HEAD ...]
//                    checks the journal read only: its chain, its guards, its figures against
//                    the day files still there and that the chain still runs through each head
//                    noted earlier ("7/1234/1234/0123456789abcdef"); one line per finding and
//                    the verdict on standard output
//   VONRUMO.EXE /S   the owner's step: makes the journal's schema where it is missing (once for
//                    a PostgreSQL journal, by its owner; the shops then insert and read only)
// A refused day file, a failure and its reason go to standard error. The exit status:
#pragma once

inline constexpr int exit_done = 0;
inline constexpr int exit_refused = 1;      // /A: day files refused, the others went over
inline constexpr int exit_findings = 1;     // /P: a finding, or something it could not check
                                            // (a day file, a missing journal); /A: a guard of
                                            // the journal was missing and has been put back
inline constexpr int exit_failed = 2;       // the journal or a day file write failed: stopped
inline constexpr int exit_setup = 3;        // configuration files or the journal cannot be opened
inline constexpr int exit_usage = 64;       // an argument that is none of these

int run_batch_transfer();
// `heads` are the noted heads as typed (count of them).
int run_batch_check(const char* const* heads = nullptr, int count = 0);
int run_batch_schema();
int batch_usage();
