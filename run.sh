#!/usr/bin/env bash
# Starts Tessaly: installs the Debian packages it needs when they are
# missing, builds the program (Release, in build-run/, apart from the test
# build) and runs it from the build tree with the given arguments. The exit
# status is the program's.
set -euo pipefail
cd "$(dirname "$0")"

tools/deps/install.sh
build=${TESSALY_RUN_BUILD_DIR:-build-run}
# Configure once: afterwards Ninja runs CMake again by itself when a
# CMakeLists.txt changes.
if [ ! -f "$build/build.ninja" ]; then
  echo "Building Tessaly (first time, a few minutes)..." >&2
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
fi
# The build's progress goes to stderr: stdout is the program's (--version).
cmake --build "$build" -j "$(nproc)" --target tessaly >&2

# The program says itself when it has no display (--help and --version need
# none); it is given this script's name, which the person typed, as its own.
exec -a "$0" "$build/app/tessaly" "$@"
