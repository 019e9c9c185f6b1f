#!/bin/sh
# CTest's entry for one test: reports the test's outcome and output from its
# suite's run (run-suite.sh). A test that has no outcome there (the suite's
# process died or was stopped first) runs alone.
#   report-test.sh <logs folder> <test program> <suite> <suite.test>
logs=$1 program=$2 suite=$3 test=$4
log=$logs/run-$PPID/$(printf %s "$suite" | tr / %).log

if [ -f "$log" ]; then
    # Prints the test's part of the log; exits 0 passed, 1 failed, 2 skipped,
    # 3 when the test has no outcome in the log.
    awk -v name="$test" '
        function ends(line, tag,   head, next_char) {
            head = tag name
            if (index(line, head) != 1) return 0
            next_char = substr(line, length(head) + 1, 1)
            return next_char == "" || next_char == " " || next_char == ","
        }
        BEGIN { result = 3 }
        !inside && $0 == "[ RUN      ] " name { inside = 1 }
        inside {
            print
            if (ends($0, "[       OK ] ")) { result = 0; exit }
            if (ends($0, "[  FAILED  ] ")) { result = 1; exit }
            if (ends($0, "[  SKIPPED ] ")) { result = 2; exit }
        }
        END { exit result }' "$log"
    case $? in
    0 | 2) exit 0 ;;
    1) exit 1 ;;
    esac
    echo "$test: no outcome in its suite's run; it runs alone"
fi
exec "$program" --gtest_filter="$test"
