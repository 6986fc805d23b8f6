#!/usr/bin/env bash
# Every figure of opens, memory and compute for two builds, side by side in one
# run, so that both meet the same machine: rounds of bench_open FILE 1 and
# bench_chains, A and B in turn (A first in odd rounds, B first in even ones).
# Each run gives one sample of each figure; the table shows the minimum and
# the median of the rounds for A and B, and B/A.
# Beside the times, the steady figures of a shared machine: memory held, and
# instructions counted by callgrind (QT_HASH_SEED=0, once per build, for they
# do not vary) for the chains of `bench_chains 2 40 5` in their first round
# after a change, and for the first open of FILE.
# A figure a build's bench does not print shows as "-" (an older bench_open
# has no first bare parse in pieces; its later one processes namespaces).
# Usage: bench/compare.sh BUILD_A BUILD_B FILE [rounds]   (default 5 rounds)
set -euo pipefail
[ $# -ge 3 ] || { sed -n 's/^# Usage: //p' "$0" >&2; exit 2; }
dirA=$(cd "$1" && pwd) dirB=$(cd "$2" && pwd)
file=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rounds=${4:-5}
for d in "$dirA" "$dirB"; do
  for b in open/bench_open chains/bench_chains; do
    [ -x "$d/bench/$b" ] || { echo "no $d/bench/$b: build its bench targets first" >&2; exit 1; }
  done
done
[ -f "$file" ] || { echo "no file $file" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

build() { if [ "$1" = A ]; then echo "$dirA"; else echo "$dirB"; fi; }

# Runs one bench of build $1 ($2 = open or chains) and appends its figures to
# $out/<build>.<key>, one sample a line. A key stands for a figure whatever
# the label a bench of either age gives it.
sample() {
  local b=$1 kind=$2 log=$out/$1.$2.log
  if [ "$kind" = open ]; then
    "$(build "$b")/bench/open/bench_open" "$file" 1 >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
    # The memory figures to the KiB from a first-open child of its own:
    # bench_open rounds them to a tenth of the file size.
    local held
    held=$("$(build "$b")/bench/open/bench_open" --first-open "$file" 2>/dev/null) ||
      { echo "the first-open child of $b failed" >&2; exit 1; }
    echo "$held" | awk -v dir="$out" -v b="$b" -v size="$(stat -c %s "$file")" '{
      print $4 * 1024 / size >> (dir "/" b ".held")
      print $3 / size >> (dir "/" b ".heap")
      print $5 * 1024 / size >> (dir "/" b ".peak")
    }'
  else
    "$(build "$b")/bench/chains/bench_chains" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  fi
  awk -v dir="$out" -v b="$b" '
    BEGIN {
      # Section (its first letter) and label, as either age of the benches prints them.
      key["F|open (CPU)"] = "first_cpu"
      key["F|open (wall)"] = "first_wall"
      key["F|bare parse in 64 KiB pieces (CPU)"] = "first_pieces"
      key["F|bare parse, whole buffer (CPU)"] = key["F|bare parse (CPU)"] = "first_whole"
      key["L|open"] = "later_cpu"
      key["L|bare parse in 64 KiB pieces"] = key["L|bare parse, in 64 KiB pieces"] = "later_pieces"
      key["L|bare parse, whole buffer"] = key["L|bare parse"] = "later_whole"
      key["P|start + open"] = "window"
    }
    function put(k, value) { print value >> (dir "/" b "." k) }
    function least(line) { sub(/.* min +/, "", line); sub(/ .*/, "", line); return line }
    /^[A-Z]/ { s = substr($0, 1, 1) }
    /^project: / { chains = $2 * 12 * $8 }
    /^whole project, first round after a change/ { put("chain_cold", least($0) * 1000 / chains) }
    /^whole project, answers kept/ { put("chain_warm", least($0) * 1000 / chains) }
    /^  .* min / {
      label = $0; sub(/^  /, "", label); sub(/ +min .*/, "", label)
      if ((s "|" label) in key) put(key[s "|" label], least($0))
    }' "$log"
}

# Instructions callgrind counts in the functions matching $3, running build
# $1's bench $2 with the arguments after; empty when none ran.
instructions() {
  local b=$1 bench=$2 pattern=$3
  shift 3
  QT_HASH_SEED=0 valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" --collect-atstart=no \
    --toggle-collect="$pattern" "$(build "$b")/bench/$bench" "$@" >"$out/$b.callgrind.log" 2>&1 ||
    { cat "$out/$b.callgrind.log" >&2; exit 1; }
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$out/$b.callgrind.log"
}

echo "A: $dirA"
echo "B: $dirB"
echo "file: $file; $rounds rounds; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then order="A B"; else order="B A"; fi
  for kind in open chains; do
    for b in $order; do sample "$b" "$kind"; done
  done
  echo "round $r of $rounds done" >&2
done
if command -v valgrind >/dev/null; then
  for b in A B; do
    # 2 years x 12 months x 40 chains, 5 rounds.
    n=$(instructions "$b" chains/bench_chains '*FirstRoundAfterChange*' 2 40 5)
    if [ "${n:-0}" -gt 0 ]; then awk -v n="$n" 'BEGIN { print n / (960 * 5) }' >"$out/$b.chain_ir"; fi
    n=$(instructions "$b" open/bench_open '*TElemProject::LoadFromFile(*' --first-open "$file")
    if [ "${n:-0}" -gt 0 ]; then awk -v n="$n" 'BEGIN { print n / 1e6 }' >"$out/$b.open_ir"; fi
  done
else
  echo "no valgrind: no instruction counts" >&2
fi

# Minimum and median of the samples of build $1's figure $2 ("1 1" for no
# figure), or "- -" when the build printed none.
stats() {
  if [ -z "$2" ]; then
    echo "1 1"
  elif [ -s "$out/$1.$2" ]; then
    sort -g "$out/$1.$2" | awk '{ a[NR] = $1 }
      END { print a[1], (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'
  else
    echo "- -"
  fi
}

# One line of the table: min and median of A and of B, and B/A of each.
# With a fourth argument the line is figure $1 over figure $4, minimum over
# minimum and median over median, as bench_open divides.
row() {
  local key=$1 what=$2 format=$3 over=${4:-}
  awk -v what="$what" -v f="$format" -v a="$(stats A "$key")" -v b="$(stats B "$key")" \
    -v da="$(stats A "$over")" -v db="$(stats B "$over")" '
    function cell(v) { printf "%10s", v == "-" ? "-" : sprintf(f, v) }
    function ratio(n, d) { return n == "-" || d == "-" || d == 0 ? "-" : n / d }
    BEGIN {
      split(a, x, " "); split(b, y, " "); split(da, p, " "); split(db, q, " ")
      printf "%-46s", what
      for (i = 1; i <= 2; ++i) { x[i] = ratio(x[i], p[i]); cell(x[i]) }
      for (i = 1; i <= 2; ++i) { y[i] = ratio(y[i], q[i]); cell(y[i]) }
      for (i = 1; i <= 2; ++i) { r = ratio(y[i], x[i]); printf "%10s", r == "-" ? "-" : sprintf("%.3f", r) }
      printf "\n"
    }'
}

printf '%-46s%10s%10s%10s%10s%10s%10s\n' "" "A min" "A median" "B min" "B median" "B/A min" "B/A med"
echo "First open, fresh process (ms, CPU unless said)"
row first_cpu "  open" "%.1f"
row first_wall "  open (wall)" "%.1f"
row first_pieces "  bare parse in 64 KiB pieces" "%.1f"
row first_whole "  bare parse, whole buffer" "%.1f"
row first_cpu "  open / bare parse in pieces (goal's)" "%.2f" first_pieces
row first_cpu "  open / bare parse, whole buffer" "%.2f" first_whole
row open_ir "  open, million instructions (callgrind)" "%.1f"
echo "Later opens, one process (ms, CPU)"
row later_cpu "  open" "%.1f"
row later_pieces "  bare parse in 64 KiB pieces" "%.1f"
row later_whole "  bare parse, whole buffer" "%.1f"
row later_cpu "  open / bare parse in pieces (goal's)" "%.2f" later_pieces
row later_cpu "  open / bare parse, whole buffer" "%.2f" later_whole
echo "Memory after the first open / file size"
row held "  held (resident growth)" "%.3f"
row heap "  of it in the heap" "%.3f"
row peak "  peak resident growth" "%.3f"
echo "Start + open to the window (ms, wall)"
row window "  start + open" "%.1f"
echo "Compute a chain after a change (bench_chains)"
row chain_cold "  first round after a change (us, CPU)" "%.2f"
row chain_warm "  answers kept (us, CPU)" "%.2f"
row chain_ir "  instructions per chain, 2 40 5 (callgrind)" "%.0f"
