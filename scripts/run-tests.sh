#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
# Includes follow the direction of the libraries; checked first, since it takes a moment.
bash scripts/check-includes.sh
# Any compiler warning fails the run, so the product and the tests stay free of them.
# CI builds without debug information: the same optimisation, a fifth less compile time.
if [ "${CI:-}" = true ]; then
  bash scripts/build.sh -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
else
  bash scripts/build.sh -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
fi
export QT_QPA_PLATFORM=offscreen
BUILD_DIR=${BUILD_DIR:-build}
[ -x scripts/extra-checks.sh ] && bash scripts/extra-checks.sh
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300
