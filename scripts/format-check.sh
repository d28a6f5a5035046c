#!/usr/bin/env bash
# Fails when a C++ file (*.h, *.cpp under src/, tests/, bench/) that the last commit changed is
# not formatted as the repository's .clang-format says. Without a parent commit, or with --all,
# every tracked C++ file is checked.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(src tests bench)
patterns=()
for folder in "${folders[@]}"; do
  patterns+=("$folder/*.h" "$folder/*.cpp")
done

files=()
if [ "${1:-}" != "--all" ] && git rev-parse --verify --quiet HEAD~1 >/dev/null; then
  # Files deleted by the commit have nothing left to check.
  mapfile -t files < <(git diff --name-only --diff-filter=d HEAD~1 HEAD -- "${patterns[@]}")
  scope="changed in the last commit"
else
  mapfile -t files < <(git ls-files -- "${patterns[@]}")
  scope="tracked"
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "format-check: no C++ file $scope."
  exit 0
fi

if clang-format --dry-run -Werror "${files[@]}"; then
  echo "format-check: ${#files[@]} C++ file(s) $scope are formatted."
else
  echo "format-check: format the files above with clang-format -i." >&2
  exit 1
fi
