#!/usr/bin/env bash
# Builds Lumipad's Debian package for people who only want the program, and prints where it is
# and how to install it. Installs only the Debian packages that building it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package

build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIPAD_TESTS=OFF -DLUMIPAD_BENCH=OFF
cmake --build "$build"
rm -f "$build"/lumipad_*.deb
(cd "$build" && cpack -G DEB)

debs=("$PWD/$build"/lumipad_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: no package was made" >&2; exit 1; }
echo
echo "The package: ${debs[0]}"
echo "Install it with: sudo apt install ${debs[0]}"
