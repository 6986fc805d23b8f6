#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the tree is not as the
# repository's .clang-format would write it. Usage: check_format.sh [clang-format]
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:-clang-format}
command -v "$format" >/dev/null || { echo "$format not found" >&2; exit 1; }
mapfile -t files < <(find app model modules platform ui reports updates tests tools bench \
                          -name '*.cpp' -o -name '*.h' | sort)
# Batches of files on every core: one process per file took minutes on a
# busy machine. A file that is not formatted gets "file:line:col: error:".
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 40 -P "$(nproc)" "$format" --dry-run --Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted (run: clang-format -i FILE):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "${#files[@]} files formatted"
