#!/usr/bin/env bash
# Builds the Debian package build/packages/korvel-stamp_VERSION_ARCH.deb with CPack: installs
# what is missing, builds, and packs what `cmake --install` installs under /usr. The library
# dependencies are computed by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
rm -f build/packages/korvel-stamp_*.deb
(cd build && cpack -G DEB --config CPackConfig.cmake)
for deb in build/packages/korvel-stamp_*.deb; do
  echo
  echo "package-deb: $deb"
  dpkg-deb --field "$deb" Package Version Installed-Size Depends Recommends
  echo "package-deb: install it with: sudo apt-get install ./$deb"
done
