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

# Waits until the demo museum answers HTTP on its port, for at most
# $MUSEUM_WAIT seconds (30): the guide asks for the floor's points as it
# starts, and a refused connection would show as a request error.
wait_for_museum() {
    local pid="$1" port="$2" limit="${MUSEUM_WAIT:-30}" start=$SECONDS
    local probe='exec 3<>"/dev/tcp/127.0.0.1/$0" || exit 1
        printf "GET /museum/app/museum/book/personTypes HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" >&3
        IFS= read -r line <&3 && [[ "$line" == HTTP/* ]]'
    while ((SECONDS - start < limit)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "The demo museum stopped before it answered on port $port (is the port taken? MUSEUM_PORT sets another)." >&2
            exit 1
        fi
        if timeout 2 bash -c "$probe" "$port" 2>/dev/null; then
            return 0
        fi
        sleep 0.2
    done
    echo "The demo museum did not answer on port $port within $limit s; the guide is not started." >&2
    exit 1
}

args=()
server="$build/tools/museum-server/museum-server"
if [[ -x "$server" ]]; then
    port="${MUSEUM_PORT:-18080}"
    inport="${MUSEUM_INSIDE_PORT:-18081}"
    "$server" --port "$port" --inside-port "$inport" &
    server_pid=$!
    pids+=("$server_pid")
    wait_for_museum "$server_pid" "$port"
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
