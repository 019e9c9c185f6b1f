#!/usr/bin/env bash
# Builds the guide's Debian package, build/museum-guide_<version>-<revision>_<arch>.deb
# (or in $BUILD_DIR): sets up and builds what it holds (the installed copies of
# the guide, with its floor plans, and of the demo museum; the walker; the
# Debian changelog), then CPack packs what `cmake --install` puts under /usr.
# A kiosk installs it with
#   apt-get install ./museum-guide_*.deb
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# Eleven pictures have Chinese names: CPack's archive writer turns names into
# the locale's characters, and with no locale set (a bare root, a container,
# CI) it cannot ("Problem adding file to tar"). C.UTF-8 is built into the C
# library, so every Debian 12 system has it.
if [[ "$(locale charmap 2>/dev/null)" != "UTF-8" ]]; then
    export LC_ALL=C.UTF-8
fi
"$here/setup.sh" museum-guide-installed museum-server-installed positioning-walker museum-package-files
cd "$build"
cpack -G DEB
