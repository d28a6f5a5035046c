#!/usr/bin/env bash
# Installs the Debian packages Korvel Stamp needs to build, test and run; only those missing.
set -euo pipefail

packages=(
  # build tools
  g++ cmake ninja-build pkg-config
  # libraries
  qt6-base-dev libicu-dev libfreetype-dev libfontconfig-dev nlohmann-json3-dev libass-dev
  libharfbuzz-dev
  # probing videos inside the program (the libraries of the ffmpeg package)
  libavformat-dev libavcodec-dev libavutil-dev
  # compiled into the program as its built-in font
  fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the format check and the static checks (scripts/format-check.sh, scripts/tidy.sh)
  clang-format clang-tidy
  # the install test and the Debian package (scripts/package-deb.sh: dpkg-shlibdeps, file)
  desktop-file-utils dpkg-dev file
  # at run time: the FFmpeg programs and a Chinese font
  ffmpeg fonts-wqy-microhei
  # Qt's own Chinese texts (the file choosers, OK/Yes/No)
  qt6-translations-l10n
  # the rules of the footage's time zones
  tzdata
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are installed."
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: these packages are missing and I am not root and have no sudo:" >&2
  echo "  ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
