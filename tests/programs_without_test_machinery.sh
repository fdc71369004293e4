#!/usr/bin/env bash
# The shop's programs hold none of the test machinery: no symbol of the fault planner, the
# headless console or the tests' clock (tests/support, namespace kasse::testing) is in a program
# file of DIR.
# Usage: programs_without_test_machinery.sh DIR; exit 77 (skipped) without nm.
set -uo pipefail
if ! command -v nm >/dev/null; then
  echo "nm is not installed: the program files are not looked at"
  exit 77
fi
machinery='fail_file_steps|crash_at_file_step|recover_from_crash|power_cut_variants|end_file_faults'
machinery+='|file_crash_happened|fail_file_change|set_file_syncs|headless|clock_fix'
machinery+='|clock_set_intercept|clock_sync_intercept|clock_intercepts_start|kasse::testing::'
status=0 programs=0
for program in "$1"/*.EXE; do
  [ -f "$program" ] || continue
  programs=$((programs + 1))
  found=$(nm -C "$program" | grep -E "$machinery")
  if [ -n "$found" ]; then
    echo "$program holds test machinery:"
    echo "$found"
    status=1
  fi
done
if [ "$programs" -eq 0 ]; then
  echo "no program files in $1"
  exit 1
fi
exit $status
