#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the program's layers is
# longer than a reader can hold: split such a file along a seam of what it
# does. Usage: check_file_size.sh [limit in lines, 1200]
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${1:-1200}
mapfile -t files < <(find model modules ui reports updates platform -name '*.cpp' -o -name '*.h' | sort)
mapfile -t long < <(printf '%s\0' "${files[@]}" | xargs -0 wc -l |
  awk -v limit="$limit" '$2 != "total" && $1 > limit { print $2 " (" $1 " lines)" }')
if [ ${#long[@]} -gt 0 ]; then
  echo "Longer than $limit lines (split along a seam of what the file does):" >&2
  printf '  %s\n' "${long[@]}" >&2
  exit 1
fi
echo "${#files[@]} files within $limit lines"
