#!/usr/bin/env bash
# Makes the Debian package of descent: the programs, linked shared (in
# build-package/), their manual pages and the documents, in
# build-run/package/. Checks it with lintian, which fails on any error, and
# prints the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-shlibdeps (dpkg-dev, which needs file) finds the libraries the
# programs depend on.
bash scripts/setup.sh g++ cmake make libpng-dev dpkg-dev file lintian
log=build-package/build.log
mkdir -p build-package
{ cmake --preset package && cmake --build --preset package -j"$(nproc 2>/dev/null || echo 2)"; } >"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
rm -rf build-run/package
cpack --config build-package/CPackConfig.cmake -G DEB -B build-run/package >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
deb=$(ls build-run/package/*.deb)

# A package without a program or a page would still install.
contents=$(dpkg-deb --contents "$deb")
for file in bin/descent bin/descent-plot bin/descent-map share/man/man1/descent.1.gz share/man/man1/descent-plot.1.gz \
    share/man/man1/descent-map.1.gz share/doc/descent/copyright share/doc/descent/changelog.gz; do
    grep -q "/usr/$file\$" <<<"$contents" || { echo "$deb lacks /usr/$file" >&2; exit 1; }
done
# The description names every output of the programs.
description=$(dpkg-deb --field "$deb" Description)
for output in CSV "SVG figure" "PNG picture"; do
    [[ "$description" == *"$output"* ]] || { echo "$deb: its description names no $output" >&2; exit 1; }
done
depends=$(dpkg-deb --field "$deb" Depends)
[[ "$depends" == *libpng16-16* && "$depends" == *libstdc++6* ]] ||
    { echo "$deb depends only on: $depends" >&2; exit 1; }

# lintian warns that it runs as root; only its findings count.
findings=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' || true)
if [ -n "$findings" ]; then
    echo "lintian:" >&2
    echo "$findings" >&2
fi
if grep -q '^E: ' <<<"$findings"; then
    echo "$deb has lintian errors" >&2
    exit 1
fi
echo "$deb"
