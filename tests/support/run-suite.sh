#!/bin/sh
# CTest's entry for one test suite: runs the suite's tests in one process and
# keeps its output, from which each test's own entry (report-test.sh) reports.
# Always passes: the outcomes belong to the tests' entries.
#   run-suite.sh <logs folder> <test program> <suite>
logs=$1 program=$2 suite=$3

# The logs of one CTest run (the parent of this shell) stay apart from those of
# a run beside it in the same build; those of finished runs are dropped.
for old in "$logs"/run-*; do
    [ -d "$old" ] || continue
    kill -0 "${old##*-}" 2>/dev/null || rm -rf "$old"
done
run=$logs/run-$PPID
mkdir -p "$run"
log=$run/$(printf %s "$suite" | tr / %).log

"$program" --gtest_filter="$suite.*" >"$log" 2>&1
status=$?
cat "$log"
case $status in
0 | 1) ;;
*) echo "$suite: the program ended with status $status; each test without an outcome runs alone" ;;
esac
exit 0
