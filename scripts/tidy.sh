#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the program's own sources under src/, using the
# compile database of build/ (configured first when missing). Fails when clang-tidy reports an
# error; warnings are listed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ ! -f build/compile_commands.json ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

# Only the sources the database compiles on this system: not the tests, the benchmarks or the
# files the build generates.
mapfile -t sources < <(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    print(entry["file"])' build/compile_commands.json | grep "^$root/src/.*\.cpp\$" | sort -u)
if [ ${#sources[@]} -eq 0 ]; then
  echo "tidy: build/compile_commands.json lists no source under src/." >&2
  exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
jobs=$(nproc)
# Its exit code is not enough: warnings that are not errors leave it at 0. A build configured with
# KORVEL_WERROR must not turn the compiler's own warnings into errors here.
if command -v run-clang-tidy >/dev/null 2>&1; then
  run-clang-tidy -quiet -p build -j "$jobs" -extra-arg=-Wno-error "^$root/src/.*\.cpp\$" \
    >"$log" 2>&1 || true
else
  printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy --quiet -p build --extra-arg=-Wno-error >"$log" 2>&1 || true
fi
# run-clang-tidy colours its output.
sed -i 's/\x1b\[[0-9;]*m//g' "$log"

# Errors (findings of the checks in WarningsAsErrors, and files that do not compile) fail the
# run; warnings are shown and counted.
errors=$(grep -cE ': error: ' "$log" || true)
warnings=$(grep -cE ': warning: ' "$log" || true)
if [ "$errors" -gt 0 ] || [ "$warnings" -gt 0 ]; then
  grep -E -A2 ': (warning|error): ' "$log" >&2
fi
echo "tidy: ${#sources[@]} source files, $errors error(s), $warnings warning(s)."
[ "$errors" -eq 0 ]
