#!/usr/bin/env bash
# Installs the Debian packages listed in tools/deps/*.txt (one a line, "#"
# starts a comment) that are not installed yet: as root directly, otherwise
# through sudo when it is there. Without either it prints the command to run
# as root and fails. run.sh and test.sh both start with it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

mapfile -t pkgs < <(cat "$here"/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
# One query for the whole list: a package dpkg does not know is left out of
# its answer (and named on stderr), so it counts as missing.
mapfile -t installed < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${pkgs[@]}" 2>/dev/null |
  awk '$2 == "ii" { sub(/:.*/, "", $1); print $1 }' | sort -u)
mapfile -t missing < <(comm -23 <(printf '%s\n' "${pkgs[@]}") <(printf '%s\n' "${installed[@]}"))
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root, then run this again:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
