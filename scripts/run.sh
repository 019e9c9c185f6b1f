#!/usr/bin/env bash
# Sets up, builds and starts the guide against the demo museum server and the
# positioning walker on loopback. On a display it opens the 1024 x 768 window;
# with no display it renders offscreen, writes a screenshot of the running
# screen (build/screenshot.png, or $SCREENSHOT) and exits.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# Only what the run needs: the guide (with its floor plans drawn at build
# time), the demo museum server and the walker; scripts/test.sh builds the rest.
"$here/setup.sh" museum-guide museum-server positioning-walker

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

args=()
server="$build/tools/museum-server/museum-server"
if [[ -x "$server" ]]; then
    port="${MUSEUM_PORT:-18080}"
    inport="${MUSEUM_INSIDE_PORT:-18081}"
    "$server" --port "$port" --inside-port "$inport" &
    pids+=($!)
    args+=(--server "http://127.0.0.1:$port/" --inside-server "http://127.0.0.1:$inport/"
           --encyclopaedia "http://127.0.0.1:$port/wiki/")
    walker="$build/tools/museum-server/positioning-walker"
    if [[ -x "$walker" ]]; then
        "$walker" --loop &
        pids+=($!)
    fi
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    shot="${SCREENSHOT:-$build/screenshot.png}"
    QT_QPA_PLATFORM=offscreen "$build/src/museum-guide" "${args[@]}" --screenshot "$shot"
    echo "Screenshot written to $shot"
else
    "$build/src/museum-guide" "${args[@]}"
fi
