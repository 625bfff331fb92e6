#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/fuzz_*.cpp) with clang in its own build
# dir and runs each one for a while, starting from a scratch copy of its seed
# corpus (fuzz/corpus/<name without "fuzz_">), so the repository's corpus is
# never written to. Fails when any target finds a crash, a leak, a sanitizer
# report or a broken property; the reproducer is kept under the build dir.
#
#   FUZZ_BUILD_DIR  build dir, relative to the repository or absolute (build-fuzz)
#   FUZZ_SECONDS    run time of each target in seconds (30)
#   FUZZ_JOBS       parallel compile jobs (2)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-build-fuzz}
[[ $build == /* ]] || build="$root/$build"
seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-2}

targets=()
for source in "$root"/fuzz/fuzz_*.cpp; do
    [[ -e $source ]] && targets+=("$(basename "$source" .cpp)")
done
if (( ${#targets[@]} == 0 )); then
    echo "run-fuzzers: no fuzz targets in $root/fuzz" >&2
    exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVILDARO_BUILD_FUZZERS=ON -DVILDARO_BUILD_TESTS=OFF -DVILDARO_BUILD_BENCHMARKS=OFF \
    -DVILDARO_WERROR=ON
cmake --build "$build" --target "${targets[@]}" -j"$jobs"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vildaro-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failed=()
for target in "${targets[@]}"; do
    corpus="$scratch/$target"
    mkdir -p "$corpus"
    seeds="$root/fuzz/corpus/${target#fuzz_}"
    if [[ -d $seeds ]]; then
        cp -R "$seeds/." "$corpus/"
    fi
    artifacts="$build/fuzz-artifacts/$target"
    mkdir -p "$artifacts"

    # The calendar's reader meets its hard shapes only in large inputs (tens of thousands of
    # nested components, one line of megabytes), far beyond the length libFuzzer would take from
    # the seeds.
    max_len=()
    case $target in
    fuzz_calendario) max_len=(-max_len=1048576) ;;
    esac

    echo "run-fuzzers: $target for ${seconds}s"
    if "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "${max_len[@]}" \
        -artifact_prefix="$artifacts/" "$corpus"; then
        echo "run-fuzzers: $target passed"
    else
        echo "run-fuzzers: $target FAILED, reproducer in $artifacts" >&2
        failed+=("$target")
    fi
done

if (( ${#failed[@]} > 0 )); then
    echo "run-fuzzers: failed: ${failed[*]}" >&2
    exit 1
fi
echo "run-fuzzers: all ${#targets[@]} target(s) passed"
