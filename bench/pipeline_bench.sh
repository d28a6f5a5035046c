#!/usr/bin/env bash
# Measures what the batch run adds to ffmpeg: the same clip stamped by korvel-stamp-cli and by
# the equivalent ffmpeg command typed by hand (with the subtitle file the program writes), run
# alternately; prints the medians and their ratio.
#   bench/pipeline_bench.sh [ROUNDS] [soft|burn|both]   (default 5 both; needs a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
which=${2:-both}
cli=build/bin/korvel-stamp-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making the clips in $work ..."
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=300" \
  -f lavfi -i "sine=frequency=440:duration=300" -c:v libx264 -preset ultrafast -crf 28 \
  -pix_fmt yuv420p -c:a aac "$work/five_minutes.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=20" \
  -f lavfi -i "sine=frequency=440:duration=20" -c:v libx264 -preset ultrafast -crf 28 \
  -pix_fmt yuv420p -c:a aac "$work/twenty_seconds.mp4"

start="2024-05-13 08:30:00"
soft="内封 MKV（ASS）"
burn="硬字幕（烧录）"

seconds() { # runs the command, prints its wall time in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}'
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

compare() { # name clip mode hand-command...
  local name=$1 clip=$2 mode=$3
  shift 3
  local ours=() theirs=()
  for ((i = 0; i < rounds; i++)); do
    # Alternate which goes first, so that neither gains from the other's warm caches.
    if ((i % 2)); then
      rm -rf "$work/hand" && mkdir -p "$work/hand"
      theirs+=("$(seconds "$@")")
    fi
    rm -rf "$work/out"
    ours+=("$(seconds "$cli" run --set "output_mode=$mode" --set "start=$start" -o "$work/out" "$clip")")
    if ! ((i % 2)); then
      rm -rf "$work/hand" && mkdir -p "$work/hand"
      theirs+=("$(seconds "$@")")
    fi
  done
  local a b
  a=$(printf '%s\n' "${ours[@]}" | median)
  b=$(printf '%s\n' "${theirs[@]}" | median)
  printf '%-32s korvel-stamp-cli %.3f s   ffmpeg by hand %.3f s   ratio %.3f\n' \
    "$name" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')"
}

# The subtitle files the hand-typed commands use: exactly what the program writes.
for clip in five_minutes twenty_seconds; do
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/$clip.mp4")
  "$cli" ass --set "start=$start" --width 1920 --height 1080 --duration "$duration" \
    --start "$start" -o "$work/$clip.ass"
done

[ "$which" = burn ] || compare "soft subtitle, 5 min 1080p" "$work/five_minutes.mp4" "$soft" \
  ffmpeg -y -i "$work/five_minutes.mp4" -i "$work/five_minutes.ass" -map 0:v:0 -map "0:a?" \
  -map 1:0 -c:v copy -c:a copy -c:s ass -disposition:s:0 default -metadata:s:s:0 language=chi \
  -max_interleave_delta 0 -loglevel error "$work/hand/five_minutes.mkv"

[ "$which" = soft ] || compare "burn-in, 20 s 1080p" "$work/twenty_seconds.mp4" "$burn" \
  ffmpeg -y -i "$work/twenty_seconds.mp4" -vf "ass=$work/twenty_seconds.ass" -c:v libx264 \
  -preset medium -crf 23 -c:a aac -b:a 192k -movflags +faststart -loglevel error \
  "$work/hand/twenty_seconds.mp4"
