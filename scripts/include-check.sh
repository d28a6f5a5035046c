#!/usr/bin/env bash
# Fails when an #include in src/, tests/ or bench/ climbs with "..": includes name a layer root
# ("base/x.h", "gui/y.h"), and a climbing path would reach a layer past the include folders that
# the build gives each layer, and past the layer graph with it.
set -euo pipefail
cd "$(dirname "$0")/.."

# A ".." path component in the quoted or bracketed name: "../gui/x.h", "base/../gui/x.h".
pattern='^\s*#\s*include\s*["<]([^">]*/)?\.\.(/|[">])'
mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' \
  'bench/*.h' 'bench/*.cpp')

if [ ${#files[@]} -eq 0 ]; then
  echo "include-check: no C++ file tracked." >&2
  exit 1
fi

if offending=$(grep -nHP "$pattern" -- "${files[@]}"); then
  echo "include-check: these includes climb with \"..\"; name the layer root instead" \
    "(\"base/x.h\"):" >&2
  echo "$offending" >&2
  exit 1
fi
echo "include-check: ${#files[@]} C++ file(s), no include climbs with \"..\"."
