#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under /usr and checks what a package would hold:
# the programs and the packaged marker beside them, the menu entry, the icons, the manual page,
# the licences, and that the installed command-line program runs and stamps a clip.
# install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
export LC_ALL=C.UTF-8

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dest=$root/dest
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_file() {
  [ -f "$dest/usr/$1" ] && [ -s "$dest/usr/$1" ] || fail "missing or empty: /usr/$1"
}

DESTDIR=$dest cmake --install "$build" --prefix /usr >"$root/install.log"

# The programs, with the marker that makes them count as packaged beside them.
for program in korvel-stamp korvel-stamp-cli; do
  [ -f "$dest/usr/bin/$program" ] && [ -x "$dest/usr/bin/$program" ] ||
    fail "/usr/bin/$program is missing or no program"
done
[ -f "$dest/usr/bin/korvel-stamp.packaged" ] || fail "no packaged marker beside the programs"

# The menu entry: valid, both names, the video category, the four containers.
desktop=$dest/usr/share/applications/korvel-stamp.desktop
expect_file share/applications/korvel-stamp.desktop
if ! desktop-file-validate "$desktop"; then
  fail "desktop-file-validate rejects the menu entry"
fi
for line in 'Name=Korvel Stamp' 'Name[zh_CN]=Korvel 视频时间戳' 'Exec=korvel-stamp %F' \
  'Icon=korvel-stamp'; do
  grep -qxF "$line" "$desktop" || fail "menu entry lacks '$line'"
done
grep -q '^Categories=.*;Video;' "$desktop" || fail "menu entry is not in the video category"
for mime in video/mp4 video/quicktime video/x-matroska video/x-msvideo video/mp2t video/x-dv; do
  grep -q "^MimeType=.*$mime;" "$desktop" || fail "menu entry does not open $mime"
done
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$dest/usr/bin/$exec_program" ] || fail "Exec names $exec_program, which is not in /usr/bin"

# The icons: the SVG and each PNG size at its own size (width and height from the PNG header).
expect_file share/icons/hicolor/scalable/apps/korvel-stamp.svg
for size in 16 24 32 48 64 128 256; do
  png=$dest/usr/share/icons/hicolor/${size}x${size}/apps/korvel-stamp.png
  if [ ! -f "$png" ]; then
    fail "missing icon ${size}x${size}"
    continue
  fi
  read -r -a header < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((header[2] << 8) + header[3]))
  height=$(((header[6] << 8) + header[7]))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
    fail "icon ${size}x${size} is ${width}x${height}"
done

# The manual page, written from the help texts: every command of --help has its section.
man=$dest/usr/share/man/man1/korvel-stamp-cli.1.gz
expect_file share/man/man1/korvel-stamp-cli.1.gz
if gzip -t "$man"; then
  page=$(gzip -dc "$man")
  grep -qx ".TH KORVEL-STAMP-CLI 1 \"\" \"korvel-stamp-cli $version\" \"User Commands\"" <<<"$page" ||
    fail "manual page header"
  for command in $("$build/bin/korvel-stamp-cli" --help |
    sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p'); do
    grep -qx ".SS $command" <<<"$page" || fail "manual page has no section for $command"
  done
  grep -qF 'output_mode' <<<"$page" || fail "manual page lacks the run settings"
else
  fail "manual page is no gzip file"
fi

gzip -dc "$dest/usr/share/man/man1/korvel-stamp.1.gz" 2>/dev/null | grep -q '^\.TH KORVEL-STAMP 1' ||
  fail "the desktop program has no manual page"

# The licences of what is compiled in.
doc=share/doc/korvel-stamp
for file in copyright builtin-font_LICENSE.txt nlohmann-json_LICENSE.txt; do
  expect_file "$doc/$file"
done
grep -q 'Bitstream Vera' "$dest/usr/$doc/copyright" || fail "copyright lacks the font licence"
grep -q 'Niels Lohmann' "$dest/usr/$doc/copyright" || fail "copyright lacks the JSON licence"

# The installed command-line program runs and stamps a clip, both ways.
cli=$dest/usr/bin/korvel-stamp-cli
[ "$("$cli" --version)" = "korvel-stamp-cli $version" ] || fail "--version says '$("$cli" --version)'"
export KORVEL_STATE_DIR=$root/state
clip=$root/clip.mp4
ffmpeg -v error -y -f lavfi -i "testsrc2=size=160x120:rate=10:duration=1" -c:v libx264 \
  -pix_fmt yuv420p "$clip"
if ! "$cli" run --set output_mode=soft --set "start=2024-05-13 08:30:00" -o "$root/soft" \
  "$clip" >"$root/soft.log" 2>&1; then
  cat "$root/soft.log" >&2
  fail "the installed program could not mux the stamp"
fi
streams=$(ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 \
  "$root/soft/clip.mkv" 2>&1 || true)
grep -qx 'ass,subtitle' <<<"$streams" || fail "the soft output has no ASS subtitle: $streams"
if ! "$cli" run --set output_mode=burn -o "$root/burned" "$clip" >"$root/burn.log" 2>&1; then
  cat "$root/burn.log" >&2
  fail "the installed program could not burn the stamp in"
fi
frames=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=nb_read_frames -of csv=p=0 "$root/burned/clip.mp4" 2>&1 || true)
[ "$frames" = 10 ] || fail "the burned output has '$frames' frames, not 10"

if [ "$failures" -ne 0 ]; then
  echo "install_test: $failures checks failed" >&2
  exit 1
fi
echo "install_test: the installed layout and programs are as expected"
