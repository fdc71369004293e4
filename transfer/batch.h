// VONRUMO without a screen, for the night run or a scheduler, in the shop directory:
//   VONRUMO.EXE /A   transfers every day file of the data directory, then the legal records of
//                    FISKAL.DAT when it is there; one summary line on standard output, with the
//                    head of the shop's chain (and one of the legal records when they are kept)
//   VONRUMO.EXE /A /N  the same, and takes in the receipts of positions marked as transferred
//                    that the journal does not hold (a new journal)
//   VONRUMO.EXE /P [HEAD ...]
//                    checks the journal read only: its chain, its guards, its figures against
//                    the day files still there and that the chain still runs through each head
//                    noted earlier ("7/1234/1234/0123456789abcdef"); one line per finding and
//                    the verdict on standard output
//   VONRUMO.EXE /S   the owner's step: makes the journal's schema where it is missing (once for
//                    a PostgreSQL journal, by its owner; the shops then insert and read only)
//   VONRUMO.EXE /T FROM TO DIR
//                    the signing device's log as TR-03151's TAR into the directory DIR, FROM
//                    and TO transaction numbers or dates TT.MM.JJJJ (UTC); the file's path on
//                    standard output
//   VONRUMO.EXE /D FROM TO DIR
//                    the Kassenabschlüsse Z FROM to Z TO of the shop as DSFinV-K (20 CSV files
//                    and index.xml) into the directory DIR, checked before; exit_refused when
//                    the journal does not hold them all or the self-check fails (its finding on
//                    standard error, no index.xml written), exit_failed when a file cannot be
//                    written
//   VONRUMO.EXE /Q FILE  checks the receipt's QR text that FILE holds: its fields and the
//                    verdict on standard output
//   VONRUMO.EXE --help (or /?)  the calls and the exit statuses on standard output
// A refused day file, a failure and its reason go to standard error. The exit status:
#pragma once

#include "transfer/day_transfer.h"

namespace kasse::vonrumo {

inline constexpr int exit_done = 0;
// /A: day files refused, older than the journal, or with positions marked that the journal does
// not hold, or a guard of the journal was missing and has been put back, or legal records wait
// or FISKAL.DAT was refused; the others went over. /D: the closings are not all in the journal,
// or the export failed its self-check.
inline constexpr int exit_refused = 1;
inline constexpr int exit_findings = 1;  // /P: a finding, or something it could not check
                                         // (a day file, a missing journal)
// /Q: the signature of the QR text is not valid (or the text is none).
inline constexpr int exit_invalid = 1;
// The journal or a day file write failed: stopped; or standard output refused a line; /T: the
// export was not written (the directory missing or not writable, the device not answering);
// /Q: the file cannot be read.
inline constexpr int exit_failed = 2;
// Configuration files or the journal cannot be opened, or (/A) the shop number belongs to another
// installation in the journal; /T: TSE.SYS or the device it names cannot be opened.
inline constexpr int exit_setup = 3;
inline constexpr int exit_usage = 64;  // an argument that is none of these

// /A; with /N also the positions marked as transferred that the journal does not hold.
[[nodiscard]] int run_batch_transfer(UnheldMarked unheld = UnheldMarked::name);
// `heads` are the noted heads as typed (count of them).
[[nodiscard]] int run_batch_check(const char* const* heads = nullptr, int count = 0);
[[nodiscard]] int run_batch_schema();
[[nodiscard]] int run_batch_tse_export(const char* first, const char* last, const char* directory);
[[nodiscard]] int run_batch_dsfinvk_export(const char* from, const char* to, const char* directory);
[[nodiscard]] int run_batch_receipt_check(const char* path);
// An argument that is none of them: the call's form on standard error.
[[nodiscard]] int batch_usage();
// --help (or /?): the calls and the exit status on standard output, exit_done.
[[nodiscard]] int batch_help();

}  // namespace kasse::vonrumo
