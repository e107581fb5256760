#!/usr/bin/env bash
# Makes the Debian package of descent: the programs, their manual pages and
# the documents, in build-run/package/. Prints the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh g++ cmake make libpng-dev
cmake --preset run >/dev/null
cmake --build --preset run -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -rf build-run/package
cpack --config build-run/CPackConfig.cmake -G DEB -B build-run/package >/dev/null
deb=$(ls build-run/package/*.deb)
if command -v dpkg-deb >/dev/null; then
    # A package without a program or a page would still install.
    contents=$(dpkg-deb --contents "$deb")
    for file in bin/descent bin/descent-plot bin/descent-map share/man/man1/descent.1 share/man/man1/descent-plot.1 \
        share/man/man1/descent-map.1; do
        grep -q "/usr/$file\$" <<<"$contents" || { echo "$deb lacks /usr/$file" >&2; exit 1; }
    done
fi
echo "$deb"
