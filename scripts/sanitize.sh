#!/usr/bin/env bash
# Builds the whole tree, tests included, with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ (or $BUILD_DIR) and runs the whole suite there. Too slow for every push;
# run it before a change to the device link, the storage or the window's lifetime is merged.
# Leak detection is off: Qt's plugins and fonts keep allocations for the life of the process,
# and those reports would hide the ones that matter (use after free, overflows, UB).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-4}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DPULSAVO_BUILD_TESTS=ON -DPULSAVO_BUILD_BENCHMARKS=ON \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$BUILD_DIR" --parallel "$JOBS"
export QT_QPA_PLATFORM=offscreen
# Any report fails its test; UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=0 lists them all instead.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" --timeout 600 "$@"
