#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, each benchmark once briefly, a build
# with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each fuzz target.
# Fails when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_WERROR=ON
cmake --build build -j"$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" -E '^Desktop'
# The desktop tests drive the real programs on a virtual X display: one at a time, on a quiet
# machine, so that their windows come up within the waits.
ctest --test-dir build --output-on-failure -R '^Desktop'
echo "== benchmarks, once each"
# Each benchmark once and briefly, so that one that crashes, stops on a box or hangs (ended by
# the timeout) fails here.
for b in build/tools/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "-- $(basename "$b")"
    if ! timeout 300 "$b" --benchmark_min_time=0.001; then
        echo "$(basename "$b") failed" >&2
        exit 1
    fi
done

echo "== build with sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON -DKELVANE_BENCH=OFF
cmake --build build-asan -j"$jobs"
echo "== tests with sanitizers"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -E '^Desktop'
# On an X display the system's keyboard library duplicates keymap names with strndup over
# buffers without a final NUL; strict string checks report that inside the library.
ASAN_OPTIONS="${ASAN_OPTIONS/strict_string_checks=1/strict_string_checks=0}" \
    ctest --test-dir build-asan --output-on-failure -R '^Desktop'

if command -v clang++ >/dev/null; then
    echo "== fuzz targets"
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKELVANE_FUZZ=ON
    cmake --build build-fuzz -j"$jobs" --target fuzzers
    seconds=${KELVANE_FUZZ_SECONDS:-20}
    for f in build-fuzz/tools/fuzz/fuzz_*; do
        [ -x "$f" ] || continue
        name=$(basename "$f")
        corpus="build-fuzz/corpus/$name"
        mkdir -p "$corpus"
        seeds=()
        if [ -d "tools/fuzz/seeds/$name" ]; then seeds=("tools/fuzz/seeds/$name"); fi
        echo "-- $name for ${seconds}s"
        "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
    done
fi
echo "== all tests passed"
