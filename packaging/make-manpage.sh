#!/bin/sh
# Writes the manual page of the command-line program from its own help texts, gzipped as Debian
# keeps manual pages: make-manpage.sh CLI OUTPUT.1.gz
# The page has the general help, then a section per command with that command's help.
set -eu
cli=$1
output=$2
LC_ALL=C.UTF-8
export LC_ALL

# Help text as preformatted roff: backslashes doubled, lines that begin with a dot or quote kept
# from being read as requests.
roff_text() {
  sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

version=$("$cli" --version | sed 's/^korvel-stamp-cli //')
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p')

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
{
  echo ".TH KORVEL-STAMP-CLI 1 \"\" \"korvel-stamp-cli $version\" \"User Commands\""
  echo ".SH NAME"
  printf '%s\n' 'korvel-stamp-cli \- stamp a running date-time overlay onto videos'
  echo ".SH SYNOPSIS"
  echo ".B korvel-stamp-cli"
  printf '%s\n' '[\fB\-\-help\fR] [\fB\-\-version\fR] \fICOMMAND\fR [\fIARGS\fR...]'
  echo ".SH DESCRIPTION"
  echo ".nf"
  "$cli" --help | roff_text
  echo ".fi"
  echo ".SH COMMANDS"
  for command in $commands; do
    echo ".SS $command"
    echo ".nf"
    "$cli" "$command" --help | roff_text
    echo ".fi"
  done
  echo ".SH EXIT STATUS"
  echo "0 done, 1 failed, 2 the command line or its inputs were refused, 130 a run was cancelled."
  echo ".SH ENVIRONMENT"
  echo ".TP"
  echo ".BR FFMPEG_EXE ", " FFMPEG ", " FFPROBE_EXE ", " FFPROBE"
  echo "Where ffmpeg and ffprobe are; otherwise they are looked for on"
  echo ".BR PATH ."
  echo ".TP"
  echo ".B KORVEL_STATE_DIR"
  echo "The folder of the presets and the state file instead of ~/.config/ambrix/lumacord."
  echo ".SH SEE ALSO"
  echo ".BR ffmpeg (1)"
} >"$tmp"
[ -n "$commands" ] || { echo "make-manpage: no commands found in the help" >&2; exit 1; }
gzip -9n <"$tmp" >"$output"
