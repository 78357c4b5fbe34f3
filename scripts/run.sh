#!/usr/bin/env bash
# Builds Lumipad (Release) and starts it. It keeps a build folder of its own, so that it never
# changes the options of the folders that scripts/test.sh builds and tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIPAD_TESTS=OFF -DLUMIPAD_BENCH=OFF \
  -DLUMIPAD_SANITIZE=OFF -DLUMIPAD_FUZZ=OFF
cmake --build build/run --target lumipad
exec build/run/src/app/lumipad
