#!/bin/sh
# Installs what is missing, builds everything in Release and runs every test
# (CTest), then the Windows side (Setup.exe and the shortcut tests, cross-built with mingw-w64
# and run under Wine), then each fuzz target for a short while under ASan and UBSan, then
# the benchmarks, which print their figures (they measure; they do not fail).
#   BUILD_DIR     build dir (build-test)
#   FUZZ_SECONDS  run time of each fuzz target (20)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-test}
jobs=$(nproc 2>/dev/null || echo 2)

sh "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
BUILD_DIR="$build-windows" sh "$root/scripts/test-windows.sh"
FUZZ_SECONDS=${FUZZ_SECONDS:-20} FUZZ_BUILD_DIR="$build-fuzz" FUZZ_JOBS="$jobs" \
    bash "$root/scripts/run-fuzzers.sh"
echo "test: every test passed; the benchmarks' figures follow"
# Repeated and interleaved, so that a machine whose speed drifts during the run
# weighs on both sides of each ratio alike; the ratios use the medians.
repeat="--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
        --benchmark_report_aggregates_only=true"
# shellcheck disable=SC2086
"$build/bench/bench_store" $repeat
# shellcheck disable=SC2086
"$build/bench/bench_refresh_pass" $repeat
