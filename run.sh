#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/korvel-stamp
fi
echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot open."
echo "run.sh: here is the command-line program instead:"
echo
build/bin/korvel-stamp-cli --help
echo
build/bin/korvel-stamp-cli tools
