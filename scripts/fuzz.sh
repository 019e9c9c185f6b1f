#!/bin/sh
# Runs the libFuzzer targets (positioning datagrams, picture headers) for a
# bounded time each, in a clang build of their own (build-fuzz).
#   scripts/fuzz.sh [seconds per target, default 60]
set -eu

SECONDS_PER_TARGET=${1:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${MUSEUM_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
WORK=$BUILD/fuzz-work

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz.sh: clang++ is not installed; the fuzz targets need clang's libFuzzer" >&2
    exit 1
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    -DMUSEUM_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j3 --target fuzz_locate_datagram fuzz_image_size

# Seeds: a few well-formed inputs for each reader.
mkdir -p "$WORK/seeds/locate" "$WORK/seeds/image" "$WORK/corpus/locate" "$WORK/corpus/image"
printf '0,3125,-625,0,3,5,192.168.1.20' >"$WORK/seeds/locate/fix"
printf '0,1,2,1,4,30,10.0.0.1\r\n,extra' >"$WORK/seeds/locate/outside"
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\000\002\200\000\000\001\340\010\002\000\000\000' >"$WORK/seeds/image/png"
printf 'BM\000\000\000\000\000\000\000\000\066\000\000\000\050\000\000\000\041\000\000\000\375\377\377\377' >"$WORK/seeds/image/bmp"
printf 'GIF89a\054\001\002\001\200\000\000' >"$WORK/seeds/image/gif"
printf '\377\330\377\340\000\020JFIF\000\001\001\000\000\001\000\001\000\000\377\341\000\006Exif\377\300\000\021\010\000\055\000\173\003' >"$WORK/seeds/image/jpg"
# A PNG after its signature, its checks left zero (the target makes them right),
# whose image data runs on past its 2 x 2 rows.
printf '\000\000\000\015IHDR\000\000\000\002\000\000\000\002\010\006\000\000\000\000\000\000\000\000\000\000AIDATx\001\001:\000\305\377\000\021\021\021\021\021\021\021\021\000\021\021\021\021\021\021\021\021""""""""""""""""""""""""""""""""""""""""\000\000\000\000\000\000\000\000IEND\000\000\000\000' >"$WORK/seeds/image/png-runs-on"

export QT_QPA_PLATFORM=offscreen
status=0
"$BUILD/tools/fuzz/fuzz_locate_datagram" -max_total_time="$SECONDS_PER_TARGET" -max_len=2048 \
    "$WORK/corpus/locate" "$WORK/seeds/locate" || status=1
"$BUILD/tools/fuzz/fuzz_image_size" -max_total_time="$SECONDS_PER_TARGET" -max_len=4096 \
    "$WORK/corpus/image" "$WORK/seeds/image" || status=1
exit $status
