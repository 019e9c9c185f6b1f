#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer (and LeakSanitizer) and
# UndefinedBehaviorSanitizer into a build folder of its own (build-sanitize, or
# $MUSEUM_SANITIZE_BUILD_DIR) and runs it through CTest. On demand, not in CI:
# the build is heavy and the tests run several times slower than in the plain
# build.
#   scripts/sanitize.sh [ctest -R filter]
# e.g. scripts/sanitize.sh '^ResultViewControllerTest\.' runs one suite.
# JOBS (default 3) compiles, CTEST_JOBS (default 8) runs tests side by side.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${MUSEUM_SANITIZE_BUILD_DIR:-$root/build-sanitize}"

# Qt WebEngine 6.4 deletes one of its own objects with a smaller size than it
# was made with when a page goes (in ~WebContentsAdapter): ASan reports a
# new_delete_type_mismatch there in a program that does nothing but show one
# page in a QWebEngineView and delete the view. That one check is off; every
# other one stays on.
asan_options="new_delete_type_mismatch=0"
# Leaks inside the third-party libraries are theirs (see the file); ours are
# reported.
asan_options+=":detect_leaks=1"
export LSAN_OPTIONS="suppressions=$here/sanitize-leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="$asan_options${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen

# -O1 keeps the run bearable and the reports true; the frame pointers give
# the reports whole stacks. Undefined behaviour stops the program (no
# recovery), so that it fails a test instead of printing a line nobody reads.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
generator=()
if command -v ninja >/dev/null && [[ ! -f "$build/CMakeCache.txt" ]]; then generator=(-G Ninja); fi
cmake -S "$root" -B "$build" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$build" --parallel "${JOBS:-3}"

filter=()
if (($#)); then filter=(-R "$1"); fi
cd "$build"
status=0
ctest --output-on-failure --parallel "${CTEST_JOBS:-8}" --timeout 1500 "${filter[@]}" || status=1

# A suite's entry always passes and each test reports from its log, so a
# report printed after the last test (a leak, a fault while the program
# ends) fails no entry: it is looked for in the logs of this run.
reports=$(grep -lE "ERROR: (Address|Leak)Sanitizer|runtime error:" test-logs/run-*/*.log 2>/dev/null || true)
if [[ -n "$reports" ]]; then
    echo "Sanitizer reports in the suites' logs:"
    for log in $reports; do
        echo "--- $log"
        grep -E -A40 "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log" | head -80
    done
    status=1
fi
exit $status
