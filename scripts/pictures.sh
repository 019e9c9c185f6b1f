#!/usr/bin/env bash
# Builds the picture generator and writes the guide's pictures into
# resources/images and the demo museum's (the specimens' study cards) into
# tools/museum-server/data/media (only files whose bytes change are
# rewritten).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then "$here/setup.sh" >/dev/null; fi
cmake --build "$build" --target guide-pictures --parallel "${JOBS:-$(nproc)}" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tools/guide-pictures/guide-pictures" --out "$root/resources/images" \
    --museum "$root/tools/museum-server/data/media" "$@"
