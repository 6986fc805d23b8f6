#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages: every tools/deps/*.txt lists some; the same step as run.sh's.
tools/deps/install.sh

jobs=$(nproc)
build=${TESSALY_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j "$jobs"

# The model tests again under AddressSanitizer and UndefinedBehaviorSanitizer:
# element trees are freed in every order, and nothing may keep a pointer to a
# freed element. Only the model test program is built here, and it runs as one
# process: starting a sanitized process per case would cost minutes.
asan=${TESSALY_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=ON \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$asan" -j "$jobs" --target test_model
echo "Model tests under AddressSanitizer and UndefinedBehaviorSanitizer"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions="$PWD/tools/sanitizers/ubsan.supp" \
  "$asan/tests/test_model" --gtest_brief=1

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
