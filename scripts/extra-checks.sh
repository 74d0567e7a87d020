#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each seed file once under
# AddressSanitizer and UndefinedBehaviorSanitizer (no long fuzzing run here).
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S fuzz -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$FUZZ_BUILD_DIR" --parallel "$(nproc)"

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen
# Each target over its committed corpus, and fresh seeds from the writers as they are now.
"$FUZZ_BUILD_DIR"/make-seeds "$seeds/testfile" "$seeds/download" "$seeds/database"
"$FUZZ_BUILD_DIR"/fuzz-testfile -runs=0 fuzz/corpus-testfile "$seeds/testfile"
# The device frame parser and the stored-record decoders.
"$FUZZ_BUILD_DIR"/fuzz-device -runs=0 fuzz/corpus-device
# The stored-record download from device memory, the service replies, the database file.
"$FUZZ_BUILD_DIR"/fuzz-download -runs=0 fuzz/corpus-download "$seeds/download"
"$FUZZ_BUILD_DIR"/fuzz-replies -runs=0 fuzz/corpus-replies
"$FUZZ_BUILD_DIR"/fuzz-database -runs=0 fuzz/corpus-database "$seeds/database"
# The equipment reply parsers and the protocol file reader.
"$FUZZ_BUILD_DIR"/fuzz-equipment -runs=0 fuzz/corpus-equipment
# The workout and workout plan readers.
"$FUZZ_BUILD_DIR"/fuzz-workout -runs=0 fuzz/corpus-workout
# The Protocols folder scan at start-up, and test files imported into the database.
"$FUZZ_BUILD_DIR"/fuzz-protocols -runs=0 fuzz/corpus-protocols
"$FUZZ_BUILD_DIR"/fuzz-import -runs=0 fuzz/corpus-import "$seeds/testfile"
# The report's office-information file and logo picture.
"$FUZZ_BUILD_DIR"/fuzz-signature -runs=0 fuzz/corpus-signature
"$FUZZ_BUILD_DIR"/fuzz-logo -runs=0 fuzz/corpus-logo
echo "fuzz corpora: ok"
