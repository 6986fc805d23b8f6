#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages: every tools/deps/*.txt lists some; the same step as run.sh's.
tools/deps/install.sh

# One build, with AddressSanitizer and UndefinedBehaviorSanitizer, and the
# whole suite run once in it: element trees are freed in every order, and
# nothing may keep a pointer to a freed element or leak. Each test program
# runs as one process (a sanitized process per case would cost most of the
# time); gtest still names every failing case. A Release build beside it
# would not fit the budget of a two-core machine.
jobs=$(nproc)
# Clones in other folders share compiled objects through ccache (the line
# tables then name the folder that compiled them first). In its depend mode a
# unit not yet in the cache costs no second run of the preprocessor, which a
# first build on a new machine would pay for every unit.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
build=${TESSALY_ASAN_BUILD_DIR:-build-asan}
# The benchmarks are no tests: this build leaves them out (a plain build
# makes them).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=ON -DTESSALY_TESTS_PER_PROGRAM=ON \
      -DTESSALY_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions="$PWD/tools/sanitizers/lsan.supp"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions="$PWD/tools/sanitizers/ubsan.supp"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1200
