#!/usr/bin/env bash
# Records what korvel-stamp-cli prints and writes for a fixed list of commands, so that the
# results of two builds can be compared:
#
#   scripts/cli-snapshot.sh /path/to/old/korvel-stamp-cli /tmp/snap-old
#   scripts/cli-snapshot.sh build/bin/korvel-stamp-cli /tmp/snap-new
#   diff -r /tmp/snap-old /tmp/snap-new
#
# The test clips are made with ffmpeg's lavfi sources; TZ, the locale and every start time are
# fixed. OUTDIR receives:
#   commands/ID.txt  one file a command: its arguments, exit code, standard output and standard
#                    error, what it left in its temporary folder, the MD5 of a preview image
#   ass/ID.ass       the subtitle files written by `ass`
#   presets-saved/   the preset files as saved, before some of them are deleted
#   state/           the state folder (KORVEL_STATE_DIR) as the commands left it
#   media/ID.txt     what a `run` wrote: file names and sizes, ffprobe's fields, per stream a hash
#                    of its packets and, for an MKV, the subtitle track
#   run-ID/          the output folders of the runs, emptied of their videos once described
# Whatever differs from one run to the next is replaced by a placeholder: the OUTDIR path,
# today's date (time-only TXT lines), ffmpeg's speed, fps and memory addresses, the names of
# temporary folders and the time a preset was saved; ffmpeg's intermediate progress lines are
# dropped. The clips and videos are deleted at the end (an MKV holds random identifiers);
# KORVEL_SNAPSHOT_KEEP_MEDIA=1 keeps them, for a look, not for a comparison.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 CLI_BINARY OUTDIR" >&2
  exit 2
fi
if [ ! -x "$1" ] || [ -d "$1" ]; then
  echo "cli-snapshot: not an executable: $1" >&2
  exit 2
fi
for tool in ffmpeg ffprobe iconv perl md5sum; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "cli-snapshot: $tool is needed" >&2
    exit 2
  fi
done
CLI="$(cd "$(dirname "$1")" && pwd -P)/$(basename "$1")"
mkdir -p "$2"
if [ -n "$(ls -A "$2")" ]; then
  echo "cli-snapshot: $2 is not empty" >&2
  exit 2
fi
OUT="$(cd "$2" && pwd -P)"
OUT_LOGICAL="$(cd "$2" && pwd)"
WORK="$OUT/work"
CLIPS="$OUT/clips"
START="2024-05-13 08:30:00"

export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE FFMPEG_EXE FFMPEG FFPROBE_EXE FFPROBE
export KORVEL_STATE_DIR="$OUT/state"

mkdir -p "$WORK/tmp" "$CLIPS" "$OUT/commands" "$OUT/ass" "$OUT/media"
began=$SECONDS
recorded=0
shopt -s nullglob
cd "$OUT"

# Replaces what differs between two snapshots of the same build. ffmpeg's intermediate progress
# lines come or not depending on timing; its last one stays. The run command's warning about an
# MKV that fell back to burning in is sent just before the video's end and is printed or lost
# depending on thread timing, so it is dropped; the fallback shows in the output's name.
NORMALIZE="$WORK/normalize.pl"
cat >"$NORMALIZE" <<'EOF'
s/\r\n?/\n/g;
s/\Q$ENV{SNAP_OUT}\E/<OUTDIR>/g;
s/\Q$ENV{SNAP_OUT_LOGICAL}\E/<OUTDIR>/g;
s/\Q$ENV{SNAP_TODAY}\E/<TODAY>/g;
s/ @ 0x[0-9a-f]+\]/ @ 0x-]/g;
s/korvel-stamp-cli-[A-Za-z0-9]{6}/korvel-stamp-cli-XXXXXX/g;
s/\bspeed=\s*(?:[0-9.e+-]+x|N\/A)/speed=-x/g;
s/\bfps=\s*[0-9.]+/fps=-/g;
s/"saved_at": "[^"]*"/"saved_at": "-"/g;
$_ = join '', grep { !/^frame=.*\bsize=.*speed=/ && !/^警告：文件 .* MKV 内封失败，已自动回退为硬字幕输出。$/ }
  split /(?<=\n)/;
EOF
SNAP_TODAY="$(date +%F)"
export SNAP_OUT="$OUT" SNAP_OUT_LOGICAL="$OUT_LOGICAL" SNAP_TODAY
normalize() {
  perl -p "$NORMALIZE" "$@"
}

# Lists a folder's content below it: folders with a slash, files with size and MD5.
list_tree() {
  local dir=$1 type size path sum
  [ -d "$dir" ] || return 0
  (cd "$dir" && find . -mindepth 1 -printf '%y %s %P\n' | LC_ALL=C sort -k3 |
    while IFS=' ' read -r type size path; do
      if [ "$type" = d ]; then
        printf '%s/\n' "$path"
      else
        sum="$(md5sum <"$path")"
        printf '%s %s %s\n' "$path" "$size" "${sum%% *}"
      fi
    done)
}

# rec ID ARGS...: runs korvel-stamp-cli ARGS in OUTDIR and writes commands/ID.txt. Each command
# finds its temporary folder empty; what it leaves there is listed. A failing command does not
# stop the script. (Few processes per command: this runs some two hundred times.)
TMP_DIR="$WORK/tmp"
rec() {
  local id=$1
  shift
  local record="$OUT/commands/$id.txt" rc=0
  if [ -e "$record" ]; then
    echo "cli-snapshot: id used twice: $id" >&2
    exit 3
  fi
  TMPDIR="$TMP_DIR" "$CLI" "$@" >"$WORK/stdout" 2>"$WORK/stderr" </dev/null || rc=$?
  local line='$ korvel-stamp-cli' arg quoted
  for arg in "$@"; do
    printf -v quoted '%q' "$arg"
    line+=" $quoted"
  done
  printf '%s\n--- exit %s\n--- stdout\n' "$line" "$rc" >"$WORK/head"
  printf '\n--- stderr\n' >"$WORK/middle"
  normalize "$WORK/head" "$WORK/stdout" "$WORK/middle" "$WORK/stderr" >"$record"
  local left=("$TMP_DIR"/* "$TMP_DIR"/.[!.]*)
  if [ ${#left[@]} -gt 0 ]; then
    printf '\n--- left in the temporary folder\n%s\n' "$(list_tree "$TMP_DIR")" | normalize >>"$record"
    rm -rf "$TMP_DIR"
    mkdir "$TMP_DIR"
  fi
  recorded=$((recorded + 1))
}

# note ID: appends its standard input to commands/ID.txt.
note() {
  normalize >>"$OUT/commands/$1.txt"
}

# rec_preview ID ARGS...: a preview command whose image is recorded as an MD5.
rec_preview() {
  local id=$1
  shift
  rec "$id" preview "$@" -o "work/$id.png"
  {
    printf '\n--- image\n'
    if [ -f "$WORK/$id.png" ]; then
      md5sum <"$WORK/$id.png" | cut -d' ' -f1
    else
      printf 'none\n'
    fi
  } | note "$id"
  rm -f "$WORK/$id.png"
}

# describe_media ID DIR: writes media/ID.txt about every file under DIR, then deletes the videos.
# Per video: ffprobe's stream and format fields but for the file name, encoder versions and
# creation times; per stream the packet count and an MD5 over every packet's timestamps, flags
# and data; the first subtitle track as ASS.
PACKETS="$WORK/packets.pl"
cat >"$PACKETS" <<'EOF'
use Digest::MD5;
my (%digest, %count, $in_packet, $stream, $packet, @rest);
while (<STDIN>) {
  if (/^\[PACKET\]$/) { $in_packet = 1; $packet = ''; $stream = '?'; next; }
  if (/^\[\/PACKET\]$/) {
    $in_packet = 0;
    ($digest{$stream} //= Digest::MD5->new)->add($packet);
    $count{$stream}++;
    next;
  }
  if ($in_packet) { $stream = $1 if /^stream_index=(.*)$/; $packet .= $_; next; }
  next if /^(filename|TAG:(ENCODER|encoder|creation_time|CREATION_TIME))=/;
  push @rest, $_;
}
print @rest;
print "packets of stream $_: $count{$_}, md5 ", $digest{$_}->hexdigest, "\n" for sort keys %count;
EOF
describe_media() {
  local id=$1 dir=$2 path file listing
  {
    printf '=== files\n'
    if [ ! -d "$dir" ]; then
      printf '(no output folder)\n'
    fi
    listing="$(list_tree "$dir")"
    [ -z "$listing" ] || printf '%s\n' "$listing" | sed 's/ [0-9a-f]\{32\}$//'
    printf '%s\n' "$listing" | { grep -v '/$' || true; } | sed 's/ [0-9]* [0-9a-f]\{32\}$//' |
      while IFS= read -r path; do
        [ -n "$path" ] || continue
        file="$dir/$path"
        printf '\n=== %s\n' "$path"
        ffprobe -v error -show_data_hash MD5 \
          -show_entries packet=stream_index,pts,dts,duration,flags,data_hash:stream:format \
          "$file" 2>&1 | perl "$PACKETS" >"$WORK/probe" || true
        cat "$WORK/probe"
        if grep -q '^codec_type=subtitle$' "$WORK/probe"; then
          printf '\n=== %s: subtitle track\n' "$path"
          ffmpeg -nostdin -v error -i "$file" -map 0:s:0 -f ass - 2>&1 || true
        fi
      done
  } </dev/null | normalize >"$OUT/media/$id.txt"
  if [ "${KORVEL_SNAPSHOT_KEEP_MEDIA:-0}" != 1 ] && [ -d "$dir" ]; then
    find "$dir" -type f \( -iname '*.mp4' -o -iname '*.mov' -o -iname '*.mkv' -o -iname '*.avi' \
      -o -iname '*.part' -o -iname '*.tmp' \) -delete
  fi
}

# rec_run ID ARGS...: a run into OUTDIR/run-ID (the -o is added), then its videos described.
rec_run() {
  local id=$1
  shift
  rec "$id" run "$@" -o "run-$id"
  describe_media "$id" "$OUT/run-$id"
}

# --- clips -----------------------------------------------------------------------------------

ODD_NAME="街景 夜间 第1段 (副本).mp4"
ODD_DIR="素材 文件夹"
clip() {
  ffmpeg -nostdin -hide_banner -loglevel error -y "$@"
}
video_src() { # WxH SECONDS
  printf 'testsrc2=size=%s:rate=25:duration=%s' "$1" "$2"
}
audio_src() { # SECONDS
  printf 'sine=frequency=440:sample_rate=44100:duration=%s' "$1"
}
x264=(-c:v libx264 -preset ultrafast -threads 1 -pix_fmt yuv420p)

clip -f lavfi -i "$(video_src 320x240 3)" -f lavfi -i "$(audio_src 3)" "${x264[@]}" \
  -c:a aac -shortest "$CLIPS/a.mp4"
clip -f lavfi -i "$(video_src 240x320 2)" "${x264[@]}" "$CLIPS/b.mov"
clip -f lavfi -i "$(video_src 320x240 2)" -c:v libx265 -preset ultrafast \
  -x265-params log-level=none:pools=1:frame-threads=1 -pix_fmt yuv420p "$CLIPS/c.mkv"
clip -f lavfi -i "$(video_src 320x240 2)" -f lavfi -i "$(audio_src 2)" "${x264[@]}" \
  -c:a aac -shortest "$CLIPS/$ODD_NAME"
# MKV cannot hold this audio: the soft subtitle falls back to burning in.
clip -f lavfi -i "$(video_src 320x240 2)" -f lavfi -i "$(audio_src 2)" "${x264[@]}" \
  -c:a adpcm_ima_qt -shortest "$CLIPS/q.mov"
clip -f lavfi -i "$(video_src 176x144 2)" -f lavfi -i "$(audio_src 2)" -c:v mpeg4 -threads 1 \
  -q:v 5 -c:a pcm_s16le -shortest "$CLIPS/d.avi"
mkdir -p "$CLIPS/$ODD_DIR"
clip -f lavfi -i "$(video_src 160x120 1)" "${x264[@]}" "$CLIPS/$ODD_DIR/一段.mp4"
printf 'not a video\n' >"$CLIPS/$ODD_DIR/说明.txt"
head -c 4096 /dev/zero >"$CLIPS/bad.mp4"
printf 'not a video\n' >"$CLIPS/notes.txt"

# TXT time lists
printf '%s\n' "2024-05-13 08:30:00" "2024/5/13 9:00" "" "2024年5月13日 10:00:00" \
  "2024－05－13 11：00：00" "2024-05-13T12:00:00Z" "  2024-05-14 00:00:01  " >"$WORK/utf8.txt"
iconv -f UTF-8 -t GBK "$WORK/utf8.txt" >"$WORK/gbk.txt"
iconv -f UTF-8 -t GB18030 "$WORK/utf8.txt" >"$WORK/gb18030.txt"
printf '\xef\xbb\xbf2024-05-13 08:30:00\r\n2024-05-13 20:15:30.250\r\n' >"$WORK/bom-crlf.txt"
printf '2024-05-13 08:30:00\n08:00:00\n' >"$WORK/time-only.txt"
printf '2024-05-13 08:30:00\nnonsense\n' >"$WORK/bad-line.txt"
: >"$WORK/empty.txt"
printf '%s\n' "2024-05-13 07:00:00" "2024年5月13日 23:59:58" "2024-06-01 12:00:00" |
  iconv -f UTF-8 -t GBK >"$WORK/run-times.txt"
printf '%s\n' "2024-05-13 07:00:00" >"$WORK/one-time.txt"

# preset files given by path
cat >"$WORK/partial-preset.json" <<'EOF'
{
  "version": 2,
  "start": "2024-05-13 08:30:00",
  "time": {"fmt": "%H:%M:%S", "weekday": false},
  "custom": {"enable": true, "text": "P", "sep": "-", "density": 1}
}
EOF
printf '{"version": 2, "time": ' >"$WORK/broken-preset.json"

# --- program, help -----------------------------------------------------------------------------

rec version --version
rec help --help
rec help-short -h
rec help-word help
rec no-command
rec unknown-command frobnicate
rec unknown-option --frobnicate
rec tools tools
rec fonts fonts
rec fonts-all fonts --all
for command in tools parse-time parse-txt text gap probe ass filter presets fonts preview run; do
  rec "help-$command" "$command" --help
done
rec help-text-short text -h

# --- date-time text ----------------------------------------------------------------------------

n=0
for text in "2024/5/13 8:30" "2024-05-13 08:30:05" "2024-05-13T08:30:05Z" \
  "2024-05-13 08:30:05.123456+08:00" "2024-05-13 08:30:05-05:30" "2024年5月13日 08:30:05" \
  "2024年5月13日 8时30分" "２０２４／０５／１３ ０８：３０" "2024－05－13 08：30：05" "08:30:05" \
  "2024-02-29 23:59:59.9999999" "2023-02-29 00:00:00" "2024-13-45 25:61:00" "20240513083005" \
  "  2024-05-13 08:30  " "" "hello"; do
  n=$((n + 1))
  rec "parse-time-$(printf %02d $n)" parse-time "$text"
done
rec parse-time-none parse-time
rec parse-time-two parse-time "2024-05-13" "08:30"

rec parse-txt-utf8 parse-txt work/utf8.txt
rec parse-txt-gbk parse-txt work/gbk.txt
rec parse-txt-gb18030 parse-txt work/gb18030.txt
rec parse-txt-bom-crlf parse-txt work/bom-crlf.txt
rec parse-txt-time-only parse-txt work/time-only.txt
rec parse-txt-bad-line parse-txt work/bad-line.txt
rec parse-txt-empty parse-txt work/empty.txt
rec parse-txt-missing parse-txt work/missing.txt
rec parse-txt-folder parse-txt work
rec parse-txt-absolute parse-txt "$WORK/utf8.txt"

I="2024-05-13 08:30:05"
rec text-default text "$I"
rec text-fraction text "2024-05-13 08:30:05.999"
rec text-offset text "2024-05-13T23:30:05+08:00"
rec text-weekday-0 text --set weekday=0 "$I"
rec text-weekday-1 text --set weekday=1 "$I"
rec text-weekday-false text --set=weekday=false "$I"
rec text-weekday-bad text --set weekday=yes "$I"
rec text-weekday-left text --set weekday_pos=左侧 "$I"
rec text-weekday-right text --set weekday_pos=右侧 "$I"
rec text-weekday-pos-bad text --set weekday_pos=上面 "$I"
rec text-fmt-chinese text --set "fmt=%Y年%m月%d日 %H时%M分%S秒" "$I"
rec text-fmt-slash text --set "fmt=%Y/%m/%d %H:%M" "$I"
rec text-fmt-names text --set "fmt=%a %A %b %B %p %I %j %w %y %%" "$I"
rec text-fmt-time-only text --set "fmt=%H:%M:%S" --set weekday_pos=左侧 "$I"
rec text-fmt-empty text --set "fmt=" "$I"
rec text-fmt-plain text --set "fmt=no fields" "$I"
rec text-fmt-unknown text --set "fmt=%Q" "$I"
rec text-fmt-trailing text --set "fmt=%Y-%m-%d %" "$I"
rec text-custom text --set custom_enable=1 --set custom_text=CAM --set custom_density=2 "$I"
rec text-custom-sep text --set custom_enable=1 --set custom_text=机位A --set "custom_sep= | " \
  --set custom_density=3 "$I"
rec text-custom-density-0 text --set custom_enable=1 --set custom_text=CAM --set custom_density=0 "$I"
rec text-custom-off text --set custom_enable=0 --set custom_text=CAM --set custom_density=2 "$I"
rec text-custom-density-bad text --set custom_enable=1 --set custom_text=CAM \
  --set custom_density=abc "$I"
rec text-time-kind-bad text --set time_kind=每秒 "$I"
rec text-mode-bad text --set mode=随便 "$I"
rec text-setting-unknown text --set nope=1 "$I"
rec text-setting-no-value text --set weekday "$I"
rec text-setting-missing text --set
rec text-order text --set weekday=0 --set weekday=1 --set weekday_pos=左侧 "$I"
rec text-bad-instant text "bad"
rec text-no-instant text

n=0
for text in 00:05:00 -1:00:00 1:2:3 25:00:00 99:59:59 00:60:00 "0:0:0.5" "  00:05:00 " "00：05：00" \
  1:00 abc "" -00:00:01; do
  n=$((n + 1))
  rec "gap-$(printf %02d $n)" gap "$text"
done

# --- probe, ass, filter ------------------------------------------------------------------------

rec probe-mp4 probe clips/a.mp4
rec probe-mov probe clips/b.mov
rec probe-h265 probe clips/c.mkv
rec probe-odd-name probe "clips/$ODD_NAME"
rec probe-adpcm probe clips/q.mov
rec probe-avi probe clips/d.avi
rec probe-absolute probe "$CLIPS/a.mp4"
rec probe-bad probe clips/bad.mp4
rec probe-text probe clips/notes.txt
rec probe-missing probe clips/missing.mp4
rec probe-none probe

size=(--width 320 --height 240 --duration 3 --start "$START")
rec ass-default ass "${size[@]}" -o ass/ass-default.ass
rec ass-running ass --set time_kind=动态时间 --width 320 --height 240 --duration 3.5 \
  --start "2024-05-13 08:30:00.600" -o ass/ass-running.ass
rec ass-static ass --set time_kind=静态时间 --width 320 --height 240 --duration 3.5 \
  --start "$START" -o ass/ass-static.ass
rec ass-portrait ass --width 240 --height 320 --duration 2 --start "$START" -o ass/ass-portrait.ass
rec ass-1080p ass --width 1920 --height 1080 --duration 12.5 --start "$START" \
  -o ass/ass-1080p.ass
rec ass-midnight ass --width 320 --height 240 --duration 4 --start "2024-05-13T23:59:58+08:00" \
  -o ass/ass-midnight.ass
rec ass-long ass --set time_kind=动态时间 --width 320 --height 240 --duration 61.25 \
  --start "$START" -o ass/ass-long.ass
rec ass-zero ass --width 320 --height 240 --duration 0 --start "$START" -o ass/ass-zero.ass
rec ass-style ass --set time_size=48 --set time_color=#FF8000 --set time_outline=#0000FF \
  --set time_outline_w=4 --set time_opacity=0.5 --set time_scale=1.5 "${size[@]}" \
  -o ass/ass-style.ass
rec ass-transparent ass --set time_opacity=0 --set time_scale=0.5 --set time_size=12 "${size[@]}" \
  -o ass/ass-transparent.ass
rec ass-colour-short ass --set time_color=red --set time_outline=#abc "${size[@]}" \
  -o ass/ass-colour-short.ass
rec ass-font-default ass --set time_font=系统默认 "${size[@]}" -o ass/ass-font-default.ass
rec ass-font-dejavu ass --set time_font=DejaVuSans "${size[@]}" -o ass/ass-font-dejavu.ass
rec ass-font-missing ass --set time_font=NoSuchFont "${size[@]}" -o ass/ass-font-missing.ass
rec ass-top-left ass --set pos_time=左上 "${size[@]}" -o ass/ass-top-left.ass
rec ass-top-right ass --set pos_time=右上 "${size[@]}" -o ass/ass-top-right.ass
rec ass-bottom-left ass --set pos_time=左下 "${size[@]}" -o ass/ass-bottom-left.ass
rec ass-centre ass --set pos_time=居中 "${size[@]}" -o ass/ass-centre.ass
rec ass-custom-pos ass --set pos_time=自定义 --set time_x=10 --set time_y=200 "${size[@]}" \
  -o ass/ass-custom-pos.ass
rec ass-jagged ass --set jagged=1 --set jagged_strength=3 "${size[@]}" -o ass/ass-jagged.ass
rec ass-spacing ass --set time_spacing_en=1 --set time_spacing=4 "${size[@]}" \
  -o ass/ass-spacing.ass
rec ass-text ass --set "fmt=%Y年%m月%d日 %H:%M:%S" --set weekday_pos=左侧 --set custom_enable=1 \
  --set custom_text=CAM --set custom_density=2 "${size[@]}" -o ass/ass-text.ass
rec ass-long-option ass "${size[@]}" --output ass/ass-long-option.ass
rec ass-size-bad ass --set time_size=abc "${size[@]}" -o ass/ass-size-bad.ass
rec ass-no-width ass --height 240 --duration 3 --start "$START" -o ass/ass-no-width.ass
rec ass-width-bad ass --width abc --height 240 --duration 3 --start "$START" -o ass/ass-width-bad.ass
rec ass-duration-negative ass --width 320 --height 240 --duration -1 --start "$START" \
  -o ass/ass-duration-negative.ass
rec ass-start-bad ass --width 320 --height 240 --duration 3 --start nonsense -o ass/ass-start-bad.ass
rec ass-no-output ass "${size[@]}"
rec ass-output-missing-folder ass "${size[@]}" -o ass/missing/x.ass

rec filter-plain filter /tmp/TS_001.ass
rec filter-fonts filter /tmp/TS_001.ass /tmp/TS_fonts_cache
rec filter-odd filter "/data/视频 素材/it's a:b=c,d[1];e.ass" "/fonts/x'y:z"
rec filter-backslash filter 'C:\Users\me\TS 001.ass' 'C:\Windows\Fonts'
rec filter-percent filter '/tmp/50% off/%d.ass'
rec filter-relative filter "ass/ass-default.ass"
rec filter-empty filter ""
rec filter-none filter
rec filter-three filter a.ass b c

# --- presets -----------------------------------------------------------------------------------

rec presets-list-empty presets list
rec presets-save-night presets save "夜间 a/b" --set "start=$START" --set weekday=0 --set time_size=40
rec presets-save-default presets save 默认 --set "start=$START"
rec presets-save-long presets save "$(printf 'x%.0s' {1..80})" --set "start=$START"
rec presets-save-all presets save "all settings" --set "start=$START" --set mode=固定起点 \
  --set gap=00:00:10 --set time_kind=静态时间 --set "fmt=%H:%M" --set weekday_pos=左侧 \
  --set "output_mode=内封 MKV（ASS）" --set keep_ext=0 --set keep_structure=0 --set parallel=1 \
  --set time_font=DejaVuSans --set time_size=20 --set time_color=#00FF00 --set time_outline=#FF0000 \
  --set time_outline_w=1 --set time_scale=1.25 --set time_opacity=0.75 --set jagged=1 \
  --set jagged_strength=5 --set time_spacing_en=1 --set time_spacing=2 --set time_x=7 \
  --set time_y=9 --set pos_time=自定义 --set custom_enable=1 --set custom_text=CAM \
  --set custom_sep=/ --set custom_density=1 --set txt=times.txt --set outdir=out
rec presets-save-from-file presets save "from file" --preset work/partial-preset.json
rec presets-save-empty presets save ""
rec presets-save-no-name presets save
rec presets-save-bad-setting presets save bad --set nope=1
rec presets-list presets list
rec presets-save-again presets save "夜间 a/b" --set "start=$START" --set weekday=1 --set time_size=44
rec presets-list-again presets list
mkdir -p "$OUT/presets-saved"
for file in "$OUT/state/presets"/*; do
  normalize <"$file" >"$OUT/presets-saved/${file##*/}"
done

rec preset-text-name text --preset "夜间 a_b" "$I"
rec preset-text-unsafe-name text --preset "夜间 a/b" "$I"
rec preset-text-file text --preset work/partial-preset.json "$I"
rec preset-text-file-eq text --preset=work/partial-preset.json "$I"
rec preset-text-then-set text --preset work/partial-preset.json --set weekday=1 --set custom_enable=0 "$I"
rec preset-text-set-first text --set weekday=1 --preset work/partial-preset.json "$I"
rec preset-text-two text --preset "all settings" --preset work/partial-preset.json "$I"
rec preset-text-broken text --preset work/broken-preset.json "$I"
rec preset-text-missing text --preset nope "$I"
rec preset-text-no-value text --preset
rec preset-ass ass --preset "all settings" "${size[@]}" -o ass/preset-ass.ass

rec presets-delete-night presets delete "夜间 a/b"
rec presets-delete-long presets delete "$(printf 'x%.0s' {1..80})"
rec presets-delete-missing presets delete nope
rec presets-delete-no-name presets delete
rec presets-list-after-delete presets list
rec presets-no-action presets
rec presets-bad-action presets bogus
# The state folder as left, with the save times replaced.
find "$OUT/state" -type f | while IFS= read -r file; do
  normalize <"$file" >"$WORK/state-file" && cat "$WORK/state-file" >"$file"
done

# --- preview -----------------------------------------------------------------------------------

S="--set=start=$START"
rec_preview preview-mp4 "$S" clips/a.mp4
rec_preview preview-portrait "$S" clips/b.mov --canvas 400x300
rec_preview preview-h265 "$S" --set time_kind=静态时间 clips/c.mkv --canvas 320x240
rec_preview preview-odd-name "$S" --set pos_time=左上 --set time_size=20 --set custom_enable=1 \
  --set custom_text=CAM --set custom_density=1 "clips/$ODD_NAME"
rec_preview preview-style "$S" --set time_color=#FF8000 --set time_outline_w=4 --set time_opacity=0.5 \
  --set time_scale=2 --set time_font=DejaVuSans --set pos_time=居中 clips/a.mp4 --canvas 640x360
rec_preview preview-custom-pos "$S" --set pos_time=自定义 --set time_x=5 --set time_y=5 \
  --set jagged=1 --set time_spacing_en=1 --set time_spacing=3 clips/a.mp4 --canvas 200x200
rec_preview preview-size-bad "$S" --set time_size=abc clips/a.mp4
rec_preview preview-bad-video "$S" clips/bad.mp4
rec_preview preview-missing "$S" clips/missing.mp4
rec_preview preview-canvas-bad "$S" clips/a.mp4 --canvas 0x0
rec_preview preview-canvas-text "$S" clips/a.mp4 --canvas big
rec preview-no-output preview "$S" clips/a.mp4

# --- run ---------------------------------------------------------------------------------------

soft="--set=output_mode=内封 MKV（ASS）"
hard="--set=output_mode=硬字幕（烧录）"
one=(--set parallel=1)
rec_run soft-chain "$S" "$soft" "${one[@]}" --set mode=链式顺延 --set gap=00:01:00 \
  clips/a.mp4 clips/b.mov clips/c.mkv "clips/$ODD_NAME" clips/d.avi clips/q.mov
rec_run hard-chain "$S" "${one[@]}" --set mode=链式顺延 clips/a.mp4 clips/c.mkv clips/d.avi
rec_run hard-fixed "$S" "$hard" "${one[@]}" --set mode=固定起点 --set keep_ext=0 \
  --set pos_time=左上 --set time_size=20 --set time_color=#FF8000 --set time_opacity=0.5 \
  --set custom_enable=1 --set custom_text=CAM --set custom_density=1 clips/b.mov "clips/$ODD_NAME"
rec_run soft-fixed "$S" "$soft" "${one[@]}" --set mode=固定起点 --set time_kind=静态时间 \
  --set time_font=DejaVuSans clips/b.mov
rec_run soft-txt "$S" "$soft" "${one[@]}" "--set=mode=TXT 指定" --set txt=work/run-times.txt \
  clips/b.mov clips/c.mkv
rec_run hard-txt "$S" "$hard" "${one[@]}" "--set=mode=TXT 指定" --set txt=work/run-times.txt \
  --set time_kind=静态时间 --set "fmt=%Y年%m月%d日 %H:%M" clips/b.mov
rec_run txt-short "$S" "$soft" "${one[@]}" "--set=mode=TXT 指定" --set txt=work/one-time.txt \
  "clips/$ODD_DIR/一段.mp4" clips/b.mov
rec_run soft-duplicate "$S" "$soft" "${one[@]}" "clips/$ODD_DIR/一段.mp4" "clips/$ODD_DIR/一段.mp4"
rec_run folder "$S" "$soft" "${one[@]}" "clips/$ODD_DIR"
rec_run folder-flat "$S" "$soft" "${one[@]}" --set keep_structure=0 "clips/$ODD_DIR"
rec_run failing "$S" "$hard" "${one[@]}" clips/b.mov clips/bad.mp4 clips/a.mp4
rec_run mode-bad "$S" "$soft" "${one[@]}" --set mode=随便 clips/b.mov
rec_run output-mode-bad "$S" "${one[@]}" --set output_mode=其他 "clips/$ODD_DIR/一段.mp4"
rec_run absolute "$S" "$soft" "${one[@]}" "$CLIPS/$ODD_DIR/一段.mp4"
rec_run missing "$S" "${one[@]}" clips/missing.mp4
rec_run not-video "$S" "${one[@]}" clips/notes.txt
rec_run start-bad --set start=xx "${one[@]}" clips/a.mp4
rec_run gap-bad "$S" --set gap=abc "${one[@]}" clips/a.mp4 clips/b.mov
rec_run txt-none "$S" "${one[@]}" "--set=mode=TXT 指定" clips/a.mp4
rec_run txt-bad "$S" "${one[@]}" "--set=mode=TXT 指定" --set txt=work/bad-line.txt clips/a.mp4
rec run-overwrite-source run "$S" "${one[@]}" --set keep_ext=1 -o clips clips/a.mp4
rec run-no-input run "$S"

# Without -o the output folder is named after the first input.
rec run-auto-folder run "$S" "$soft" "${one[@]}" "clips/$ODD_DIR"
describe_media run-auto-folder "$CLIPS/${ODD_DIR}_TS"
rm -rf "${CLIPS:?}/${ODD_DIR}_TS"
before="$(cd "$CLIPS" && find . -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort)"
rec run-auto-file run "$S" "$soft" "${one[@]}" clips/d.avi
after="$(cd "$CLIPS" && find . -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort)"
printf '\n--- folders made beside the input\n%s\n' \
  "$(comm -13 <(printf '%s\n' "$before") <(printf '%s\n' "$after"))" | note run-auto-file
comm -13 <(printf '%s\n' "$before") <(printf '%s\n' "$after") | while IFS= read -r made; do
  [ -n "$made" ] || continue
  describe_media "run-auto-file-$(basename "$made")" "$CLIPS/${made#./}"
  rm -rf "${CLIPS:?}/${made#./}"
done

# --- done --------------------------------------------------------------------------------------

if [ "${KORVEL_SNAPSHOT_KEEP_MEDIA:-0}" != 1 ]; then
  rm -rf "$CLIPS" "$WORK"
fi
echo "cli-snapshot: $recorded commands recorded in $OUT in $((SECONDS - began)) s"
