// The check of the signing device's answers in the journal (journal/journal_tse.h), the part of
// the legal records' check (fiscal_check.h) that the device's answers need:
//   - the chain of answers of each shop;
//   - each answer belongs to a record the journal holds (the fiscal row of its number, the
//     closing of its Z number; an answer finished at a later start to its record or to none);
//   - each signature verifies (tse/signature_check.h, apart from the simulator's signing) with
//     the public key stored under its serial number, which must be that key's SHA-256;
//   - per device (serial number) the transaction numbers run without a gap and each comes once.
//     The device gives out each transaction number at a start, and every transaction the till
//     starts ends in one stored answer: signed at its finish, signed by the abort at a later
//     start, or a failure (TSE-Ausfall) that names the number it had. So a number is missing only
//     when an answer is; a failure's number fills its place (a failure knows no serial number:
//     the till works with one device at a time). Before a device's first number in the journal
//     nothing is asked (it may have signed elsewhere before, or a self test).
//   - the signature counters of a device each come once. They do not run without gaps in the
//     answers: the start of a transaction and each update are signed too, and only the finish
//     is stored.
// A failure is no finding: it is counted in the verdict ("… Signaturen gültig, 2 ohne TSE").
#pragma once

#include "journal/journal.h"
#include "transfer/journal_check.h"

namespace kasse::vonrumo {

// One line (CP437) per finding and, when the journal holds answers, a verdict line; findings
// counted in summary.tse_findings, answers in summary.tse_answers. Nothing is said of a journal
// without the tables or without answers.
Status check_tse_answers(journal::Journal& journal, const CheckLine& line, CheckSummary& summary);

}  // namespace kasse::vonrumo
