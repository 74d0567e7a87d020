#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each seed file once under
# AddressSanitizer and UndefinedBehaviorSanitizer (no long fuzzing run here).
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S fuzz -B "$FUZZ_BUILD_DIR" -G Ninja >/dev/null
cmake --build "$FUZZ_BUILD_DIR" --parallel "$(nproc)"

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen
# The file readers: the committed corpus, and fresh seeds from the writer as it is now.
"$FUZZ_BUILD_DIR"/make-seeds "$seeds"
"$FUZZ_BUILD_DIR"/fuzz-testfile -runs=0 fuzz/corpus-testfile "$seeds"
# The device frame parser and the stored-record decoders.
"$FUZZ_BUILD_DIR"/fuzz-device -runs=0 fuzz/corpus-device
# The workout and workout plan readers.
"$FUZZ_BUILD_DIR"/fuzz-workout -runs=0 fuzz/corpus-workout
echo "fuzz corpora: ok"
