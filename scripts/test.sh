#!/usr/bin/env bash
# Builds everything and runs every test: formatting, the suite in a Release build, the suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the decoder fuzzer for a
# short while. Each stage configures its own build folder with every option it relies on, so
# whatever configured a folder before (scripts/run.sh, a developer's own cmake call) cannot
# switch its tests off, and ctest fails a stage in which it finds no test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
started=$SECONDS
timings=()
stage_name=
stage_start=$SECONDS
end_stage() { [ -z "$stage_name" ] || timings+=("$stage_name: $((SECONDS - stage_start)) s"); }
stage() {
  end_stage
  stage_name=$1
  stage_start=$SECONDS
  echo "== $stage_name"
}

stage "formatting ($(clang-format --version | grep -o 'version [0-9.]*'))"
git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

# Warnings are errors here; the layer rule is one of the tests.
common=(-G Ninja -DLUMIPAD_TESTS=ON -DLUMIPAD_FUZZ=OFF -DLUMIPAD_WERROR=ON)

stage "release build and tests"
cmake -S . -B build/release "${common[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DLUMIPAD_SANITIZE=OFF -DLUMIPAD_BENCH=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure --no-tests=error -j "$jobs"

stage "sanitizer build and tests"
# The benchmarks' smoke runs and the package check need a Release build; they ran above.
echo "(benchmarks and the package check: not in this build, they ran in the Release stage)"
cmake -S . -B build/asan "${common[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DLUMIPAD_SANITIZE=ON -DLUMIPAD_BENCH=OFF
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$jobs" -LE bench

stage "fuzzing"
fuzz/run.sh 30

end_stage
echo "== every stage passed, in $((SECONDS - started)) s:"
printf '   %s\n' "${timings[@]}"
