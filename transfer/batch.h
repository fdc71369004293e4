// VONRUMO without a screen, for the night run or a scheduler, in the shop directory:
//   VONRUMO.EXE /A   transfers every day file of the data directory; one summary line on
//                    standard output
//   VONRUMO.EXE /P   checks the journal's chain and its figures against the day files still
//                    there; one line per finding and the verdict on standard output
// A refused day file, a failure and its reason go to standard error. The exit status:
#pragma once

inline constexpr int exit_done = 0;
inline constexpr int exit_refused = 1;      // /A: day files refused, the others went over
inline constexpr int exit_findings = 1;     // /P: the chain is broken or figures differ
inline constexpr int exit_failed = 2;       // the journal or a day file write failed: stopped
inline constexpr int exit_setup = 3;        // configuration files or the journal cannot be opened
inline constexpr int exit_usage = 64;       // an argument that is not /A, /P or --help


int run_batch_transfer();
int run_batch_check();
// An argument that is not one of them: the call's form on standard error.
int batch_usage();
// --help (or /?): the calls and the exit status on standard output, exit_done.
int batch_help();
