#!/usr/bin/env bash
# compare_dumps.sh KEPT KEPT_OFF DATA_FOLDER OUT_FOLDER: the chain dumps of the
# build with kept answers and of the one without must be the same bytes.
set -euo pipefail
kept=$1 off=$2 data=$3 out=$4
mkdir -p "$out"
export QT_HASH_SEED=0
"$kept" "$data" "$out/kept.txt" &
"$off" "$data" "$out/kept_off.txt"
wait $!
if ! cmp -s "$out/kept.txt" "$out/kept_off.txt"; then
  echo "The figures differ with and without kept answers: a kept answer went stale." >&2
  diff "$out/kept.txt" "$out/kept_off.txt" | head -20 >&2
  exit 1
fi
echo "$(wc -l < "$out/kept.txt") lines of figures the same with and without kept answers"
