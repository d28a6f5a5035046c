#!/usr/bin/env bash
# Times the desktop program's start up to its first shown main window with the fonts of this
# machine, on an X server of its own when Xvfb is installed, else on Qt's offscreen platform.
#   bench/startup_time.sh [benchmark options]   (needs a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/bin/startup_bench
if command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$@"
fi
QT_QPA_PLATFORM=offscreen exec "$bench" "$@"
