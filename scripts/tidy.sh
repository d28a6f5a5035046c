#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the program's own sources under src/, using the
# compile database of build/ (configured first when missing). Fails when clang-tidy reports an
# error; warnings are listed.
#
# With --changed, only the sources under src/ that the last commit changed (every source without a
# parent commit). A changed header is checked through its own source, or else through the first
# source that includes it; the header filter in .clang-tidy reports its findings there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ ! -f build/compile_commands.json ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

# Only the sources the database compiles on this system: not the tests, the benchmarks or the
# files the build generates.
mapfile -t compiled < <(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    print(entry["file"])' build/compile_commands.json | grep "^$root/src/.*\.cpp\$" | sort -u)
if [ ${#compiled[@]} -eq 0 ]; then
  echo "tidy: build/compile_commands.json lists no source under src/." >&2
  exit 1
fi

is_compiled() {
  local file
  for file in "${compiled[@]}"; do
    [ "$file" = "$1" ] && return 0
  done
  return 1
}

# The compiled source that brings a header in: its own, or the first that includes it by its name
# below src/ (as includes name a layer root), directly or through other headers.
source_of_header() {
  local own=${1%.h}.cpp
  if is_compiled "$root/$own"; then
    echo "$root/$own"
    return
  fi
  local -a queue=("${1#src/}")
  local -A seen=()
  local name file
  while [ ${#queue[@]} -gt 0 ]; do
    name=${queue[0]}
    queue=("${queue[@]:1}")
    [ -n "${seen[$name]:-}" ] && continue
    seen[$name]=1
    for file in "${compiled[@]}"; do
      if grep -qF "#include \"$name\"" "$file"; then
        echo "$file"
        return
      fi
    done
    while IFS= read -r file; do
      queue+=("${file#src/}")
    done < <(grep -rlF --include='*.h' "#include \"$name\"" src || true)
  done
}

sources=()
if [ "${1:-}" = "--changed" ] && git rev-parse --verify --quiet HEAD~1 >/dev/null; then
  scope="changed in the last commit"
  # Files deleted by the commit have nothing left to check.
  mapfile -t changed < <(git diff --name-only --diff-filter=d HEAD~1 HEAD -- 'src/*.cpp' 'src/*.h')
  for file in "${changed[@]}"; do
    case $file in
    *.cpp)
      if is_compiled "$root/$file"; then
        sources+=("$root/$file")
      else
        # Another system's form (process_win.cpp): this build cannot compile it.
        echo "tidy: $file is not compiled on this system; skipped."
      fi
      ;;
    *.h)
      found=$(source_of_header "$file")
      if [ -n "$found" ]; then
        sources+=("$found")
      else
        # No source includes it, so no compiler reads it; clang-tidy has nothing to check.
        echo "tidy: no compiled source includes $file; skipped."
      fi
      ;;
    esac
  done
  mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sed '/^$/d' | sort -u)
else
  scope="under src/"
  sources=("${compiled[@]}")
fi

if [ ${#sources[@]} -eq 0 ]; then
  echo "tidy: no source $scope to check."
  exit 0
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
jobs=$(nproc)
# Its exit code is not enough: warnings that are not errors leave it at 0. A build configured with
# KORVEL_WERROR must not turn the compiler's own warnings into errors here.
if command -v run-clang-tidy >/dev/null 2>&1; then
  # run-clang-tidy takes regular expressions: the chosen paths, their dots escaped.
  regex="^($(printf '%s\n' "${sources[@]}" | sed 's/[.+]/\\&/g' | paste -sd '|'))\$"
  run-clang-tidy -quiet -p build -j "$jobs" -extra-arg=-Wno-error "$regex" >"$log" 2>&1 || true
else
  printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy --quiet -p build --extra-arg=-Wno-error >"$log" 2>&1 || true
fi
# run-clang-tidy colours its output.
sed -i 's/\x1b\[[0-9;]*m//g' "$log"

# Errors (findings of the checks in WarningsAsErrors, and files that do not compile or cannot be
# read, which clang reports without a location) fail the run; warnings are shown and counted.
errors=$(grep -cE '(^|: )error: ' "$log" || true)
warnings=$(grep -cE ': warning: ' "$log" || true)
if [ "$errors" -gt 0 ] || [ "$warnings" -gt 0 ]; then
  grep -E -A2 '(^|: )error: |: warning: ' "$log" >&2
fi
echo "tidy: ${#sources[@]} source file(s) $scope, $errors error(s), $warnings warning(s)."
[ "$errors" -eq 0 ]
