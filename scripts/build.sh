#!/usr/bin/env bash
# Configures (once) and builds everything into build/; programs land in build/bin/.
# KORVEL_CMAKE_ARGS adds CMake arguments, split at blanks (e.g. "-DKORVEL_WERROR=ON"); when it is
# set the build folder is configured again so that they take effect.
set -euo pipefail
cd "$(dirname "$0")/.."
read -r -a extra_args <<<"${KORVEL_CMAKE_ARGS:-}"
if [ ! -f build/build.ninja ] || [ ${#extra_args[@]} -gt 0 ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra_args[@]}"
fi
cmake --build build
