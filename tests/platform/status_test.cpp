/*
 * Checks that Status and Result keep success and failure apart. A default Status is a success with
 * code 0 and no text, while one made by failure keeps its code, text and path.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kasse::Result;
using kasse::Status;

TEST(Status, OkCarriesNoCodeAndAFailureNeverReadsAsOk) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.code(), 0);
  EXPECT_TRUE(ok.text().empty());

  const Status failed = Status::failure(14, "C:/DATEN/DATEN.DAT nicht vorhanden",
                                        "C:/DATEN/DATEN.DAT");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.code(), 14);
  EXPECT_EQ(failed.text(), "C:/DATEN/DATEN.DAT nicht vorhanden");
  EXPECT_EQ(failed.path(), "C:/DATEN/DATEN.DAT");

  // A failure made with code 0 by mistake must still be a failure.
  EXPECT_FALSE(Status::failure(0, "Fehler").ok());
}

TEST(Status, AResultHoldsEitherItsValueOrTheFailure) {
  // The explicit std::string selects the value side of the Result, just as passing a Status below
  // selects the failure side.
  const Result<std::string> made(std::string("T_010127.DAT"));
  // Has to hold before value() is read, so a failed check ends the test here.
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.value(), "T_010127.DAT");

  const Result<std::string> refused(Status::failure(12, "Fehler beim Lesen"));
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().code(), 12);
  EXPECT_EQ(refused.status().text(), "Fehler beim Lesen");
}

}  // namespace
