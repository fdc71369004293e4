// A program of the current directory run to its end by run_program: its exit status, its
// output captured, its standard input empty; a missing file and a signal refused.
#include "platform/process.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/intercepts.h"
#include "tests/support/test_support.h"

using namespace kasse::platform;
using namespace kasse::testing;

namespace {

// Places a copy of the probe program in the current directory as PROBE.EXE, because run_program
// looks for the bare name there.
class RunProgram : public ShopDirectory {
 protected:
  void SetUp() override {
    ShopDirectory::SetUp();
    const char* bin = std::getenv("KASSE_BIN");
    // Stops the set-up when the variable is missing, since a std::string must not be built from a
    // null pointer.
    ASSERT_NE(bin, nullptr) << "KASSE_BIN names the directory of program_probe";
    write_host_file("PROBE.EXE", read_host_file(std::string(bin) + "/program_probe"));
    // Only the contents were copied, and without the execute bit the system would refuse to start
    // the file.
    ASSERT_EQ(::chmod("PROBE.EXE", 0755), 0);
  }
};

}  // namespace

TEST_F(RunProgram, ExitStatusAndOutputOfTheChild) {
  // The first argument is the program's own name, the second its exit status, and the texts after
  // that are printed without a separator: "aus" and the next one run together. An exit status
  // other than 0 is still a successful run.
  struct {
    std::vector<const char*> args;
    int exit_status;
    const char* output;
  } cases[] = {
      {{"PROBE", "0", "3 Tagesdateien\n"}, 0, "3 Tagesdateien\n"},
      {{"PROBE", "1", "aus", "Tagesdatei abgelehnt\n"}, 1, "ausTagesdatei abgelehnt\n"},
      {{"PROBE", "3"}, 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    kasse::Result<ProgramRun> run = run_program("PROBE.EXE", c.args);
    ASSERT_TRUE(run.ok()) << run.status().text();
    EXPECT_EQ(run.value().exit_status, c.exit_status);
    EXPECT_EQ(run.value().output, c.output);
  }
}

TEST_F(RunProgram, OutputBeyondTheLimitKeepsItsEnd) {
  std::string text(40000, 'x');
  // Of 40004 bytes the last 16384 are kept: 16380 times x, then the four letters at position
  // 16380.
  text += "Ende";
  const char* args[] = {"PROBE", "0", text.c_str()};
  kasse::Result<ProgramRun> run = run_program("PROBE.EXE", args);
  ASSERT_TRUE(run.ok()) << run.status().text();
  EXPECT_EQ(run.value().output.size(), 16384u);
  EXPECT_EQ(run.value().output.substr(16380), "Ende");
}

TEST_F(RunProgram, MissingProgramAndSignalAreRefused) {
  const char* missing[] = {"FEHLT"};
  kasse::Result<ProgramRun> run = run_program("FEHLT.EXE", missing);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.status().code(), 14);
  const char* killed[] = {"PROBE", "kill", "halb"};
  run = run_program("PROBE.EXE", killed);
  ASSERT_FALSE(run.ok());
  // A child ended by a signal has no exit status, so the caller gets a failure and not a
  // ProgramRun.
  EXPECT_EQ(run.status().code(), 11);
  EXPECT_NE(run.status().text().find("PROBE.EXE"), std::string::npos) << run.status().text();
}

namespace {
std::string seen_path;
// Returns the second argument as output with status 7, which differs from what the probe does with
// the same arguments. It needs at least two arguments.
kasse::Result<ProgramRun> stand_in(const char* host_path, std::span<const char* const> args) {
  seen_path = host_path;
  return ProgramRun{7, std::string(args[1])};
}
}  // namespace

// The stand-in gets the host path of the current directory's file; its guard takes it away.
TEST_F(RunProgram, StandInUntilItsGuardEnds) {
  const char* args[] = {"PROBE", "0", "echt"};
  {
    // Lives only to the end of the inner block, after which the same call starts the real program.
    ScopedProgramRunner guard(stand_in);
    kasse::Result<ProgramRun> run = run_program("PROBE.EXE", args);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run.value().exit_status, 7);
    EXPECT_EQ(seen_path, "./PROBE.EXE");
  }
  kasse::Result<ProgramRun> run = run_program("PROBE.EXE", args);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value().output, "echt");
}

TEST(LastOutputLine, TheLastLineWrittenInCp437WithoutControls) {
  // Blank lines at the end are skipped. ESC becomes a blank, but the "[1m" behind it stays. The
  // literal with \x81 is split because the f after it would be read as another hex digit.
  struct Case {
    std::string output, line;
  } cases[] = {
      {"", ""},
      {" \r\n\n", ""},
      {"VONRUMO: 1 Datei\n", "VONRUMO: 1 Datei"},
      {"erste\r\nzweite Zeile\r\n\r\n", "zweite Zeile"},
      {"Fiskalsätze\tgeprüft", "Fiskals\x84tze gepr\x81"
                               "ft"},
      {"a\nb\x1b[1mc", "b [1mc"},
  };
  for (const Case& c : cases) EXPECT_EQ(last_output_line(c.output), c.line) << c.output;
}
