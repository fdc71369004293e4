// A program for the tests of run_program: PROBE STATUS [OUT [ERR]] writes OUT on its standard
// output and ERR on its standard error and ends with STATUS; STATUS "kill" ends it by SIGKILL.
// It reads its standard input to the end first, which must be empty.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  while (std::getchar() != EOF) return 65;  // standard input is not empty
  if (argc > 2) std::fputs(argv[2], stdout);
  std::fflush(stdout);
  if (argc > 3) std::fputs(argv[3], stderr);
  if (std::strcmp(argv[1], "kill") == 0) std::raise(SIGKILL);
  return std::atoi(argv[1]);
}
