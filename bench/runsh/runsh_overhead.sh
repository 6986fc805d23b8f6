#!/usr/bin/env bash
# What ./run.sh costs before the program itself starts, once the program is
# built: the median wall time of `./run.sh --version` against the built
# program run directly with --version, over N runs each (default 11), in
# turn. --version ends the program as soon as it has started, so the
# difference is run.sh's own work (the package check, the up-to-date build
# check). Prints both medians and their difference in seconds.
# Usage: bench/runsh/runsh_overhead.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-11}
build=${TESSALY_RUN_BUILD_DIR:-build-run}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

./run.sh --version >/dev/null # builds when needed; not counted

now() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
runsh=() direct=()
for _ in $(seq "$runs"); do
  t=$(now); ./run.sh --version >/dev/null; runsh+=($(($(now) - t)))
  t=$(now); "$build/app/tessaly" --version >/dev/null; direct+=($(($(now) - t)))
done
a=$(printf '%s\n' "${runsh[@]}" | median)
b=$(printf '%s\n' "${direct[@]}" | median)
awk -v a="$a" -v b="$b" -v n="$runs" 'BEGIN {
  printf "./run.sh --version          median %.3f s (%d runs)\n", a / 1e9, n
  printf "built program --version     median %.3f s (%d runs)\n", b / 1e9, n
  printf "run.sh overhead             %.3f s\n", (a - b) / 1e9
}'
