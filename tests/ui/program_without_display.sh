#!/usr/bin/env bash
# The built program, and run.sh, without any display: --help and --version
# answer as usual and name the command that was typed; anything else says
# that there is no display (and how to get one) instead of aborting.
# Usage: program_without_display.sh <program> <run.sh> <build folder of the program>
set -uo pipefail
program=$1
runsh=$2
build=$3

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  echo "--- stdout:" >&2
  cat "$out" >&2
  echo "--- stderr:" >&2
  cat "$err" >&2
  failures=$((failures + 1))
}

# check <name> <expected status> <stdout must hold> <stderr must hold> <command...>
check() {
  local name=$1 status=$2 stdout=$3 stderr=$4
  shift 4
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$out" 2>"$err"
  local got=$?
  [ "$got" -eq "$status" ] || { fail "$name: status $got, expected $status"; return; }
  [ -z "$stdout" ] || grep -qF -- "$stdout" "$out" || { fail "$name: stdout lacks \"$stdout\""; return; }
  [ -z "$stderr" ] || grep -qF -- "$stderr" "$err" || { fail "$name: stderr lacks \"$stderr\""; return; }
  echo "ok: $name"
}

# Started under another name, as run.sh starts it: as <name> <program> <arguments...>
as=(bash -c 'exec -a "$0" "$@"')

check "help" 0 "Usage: $program [options] [file]" "" "$program" --help
check "short help" 0 "Usage: " "" "$program" -h
check "help typed as ./run.sh" 0 "Usage: ./run.sh [options] [file]" "" "${as[@]}" ./run.sh "$program" --help
check "version" 0 "Tessaly " "" "$program" --version
check "an unknown option" 1 "" "Unknown option 'nonsense'" "$program" --nonsense
check "a window without a display" 1 "" "xvfb-run -a ./run.sh" "${as[@]}" ./run.sh "$program"
check "a file without a display" 1 "" "has no display" "$program" project.ruq
# run.sh itself, on the build that holds the program: nothing to build, the
# program's answer on stdout alone.
check "run.sh --help" 0 "Usage: $runsh [options] [file]" "" env TESSALY_RUN_BUILD_DIR="$build" bash "$runsh" --help
check "run.sh --version" 0 "Tessaly " "" env TESSALY_RUN_BUILD_DIR="$build" bash "$runsh" --version
grep -qv '^Tessaly ' "$out" && fail "run.sh --version: stdout holds more than the version"

[ "$failures" -eq 0 ]
