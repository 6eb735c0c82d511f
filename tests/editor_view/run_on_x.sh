#!/bin/bash
# Runs a Qt test binary on a private X server (xvfb-run), for tests that send
# real X input with xdotool and read the screen back. Extra arguments go to the
# test; QT_SCALE_FACTOR and FONTCONFIG_FILE pass through from the environment,
# and RUVO_X_SCREEN sets the screen (a window at scale 2 needs a taller one).
# Usage: run_on_x.sh TEST_BINARY [ARG...]
set -euo pipefail
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export FONTCONFIG_FILE=${FONTCONFIG_FILE:-$here/../data/fonts.conf}
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
runtime=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-x.XXXXXX")
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
timeout -k 5 110 xvfb-run -a -s "-noreset -screen 0 ${RUVO_X_SCREEN:-1600x1200x24}" "$@"
