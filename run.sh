#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program. Without a display it runs a
# short demonstration of the command-line program instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/korvel-stamp
fi

echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot open."
echo "run.sh: running the headless demo with korvel-stamp-cli instead."
demo=build/demo
rm -rf "$demo"
mkdir -p "$demo"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=5" \
  -f lavfi -i "sine=frequency=440:duration=5" -c:v libx264 -pix_fmt yuv420p -c:a aac \
  "$demo/sample.mp4"
cli=build/bin/korvel-stamp-cli
"$cli" run --set "output_mode=内封 MKV（ASS）" --set "start=2024-05-13 08:30:00" \
  -o "$demo/soft" "$demo/sample.mp4"
"$cli" run --set "output_mode=硬字幕（烧录）" --set "start=2024-05-13 08:30:00" \
  --set "custom_text=CAM-01" -o "$demo/burned" "$demo/sample.mp4"
echo
echo "run.sh: the sample clip is $demo/sample.mp4"
echo "run.sh: with a soft subtitle (MKV, no re-encode): $demo/soft/sample.mkv"
echo "run.sh: with the stamp burned into the picture:   $demo/burned/sample.mp4"
