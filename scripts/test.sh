#!/bin/sh
# Installs what is missing, checks the formatting, builds everything in Release with the
# compiler's warnings as errors and runs every test (CTest), packs the Linux folder and runs it
# on a Debian 13 root (scripts/linux-package.sh), then builds and runs the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer in a build dir of its own,
# then the Windows side (scripts/test-windows.sh: the toolchain built from Debian's sources when
# it is not cached, the three programs and their tests cross-built with mingw-w64 and run under
# Wine, the ZIP package and its contents), then each fuzz target for a short while, then the
# benchmarks, which print their figures (they measure; they do not fail). Any failure, finding
# or unformatted file fails the command.
#   BUILD_DIR     build dir (build-test); the sanitizer build goes to BUILD_DIR-asan, the
#                 Windows build to BUILD_DIR-windows
#   FUZZ_SECONDS  run time of each fuzz target (20)
#   VILDARO_JOBS  build and test jobs (the number of cores)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-test}
jobs=${VILDARO_JOBS:-$(nproc 2>/dev/null || echo 2)}

sh "$root/scripts/install-deps.sh"
sh "$root/scripts/check-format.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVILDARO_WERROR=ON \
    -DVILDARO_BUILD_BENCHMARKS=ON -DVILDARO_GLIB_TESTS=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
# The Linux package from that build, checked here and on a Debian 13 root without Qt.
BUILD_DIR="$build" sh "$root/scripts/linux-package.sh"

# Debug keeps the assertions on; VILDARO_SANITIZE compiles at -O1. A report stops the program
# that met it, so its test fails; leaks are reported too, but for the system libraries'
# own (cmake/lsan.supp).
cmake -S "$root" -B "$build-asan" -DCMAKE_BUILD_TYPE=Debug -DVILDARO_SANITIZE=ON \
    -DVILDARO_BUILD_BENCHMARKS=OFF -DVILDARO_GLIB_TESTS=ON
cmake --build "$build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$root/cmake/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$build-asan" --output-on-failure -j"$jobs"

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
# shellcheck disable=SC2086
"$build/bench/bench_calendario" $repeat
# The whole program, exec to window and to its end, against the sqlcipher shell on the same
# file, with peak RSS; a run it cannot finish is reported, never a failure.
bash "$root/bench/avvio_processo.sh" "$build" 1000 100000 \
    || echo "test: the whole-process benchmark did not finish"
