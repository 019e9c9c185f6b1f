#!/usr/bin/env bash
# Builds the guide's Debian package, build/museum-guide_<version>_<arch>.deb
# (or in $BUILD_DIR): sets up and builds what it holds (the guide with its
# floor plans, the demo museum and the walker), then CPack packs what
# `cmake --install` puts under /usr. A kiosk installs it with
#   apt-get install ./museum-guide_*.deb
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$here/setup.sh" museum-guide museum-server positioning-walker
cd "$build"
cpack -G DEB
