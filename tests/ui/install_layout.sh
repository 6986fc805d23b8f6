#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands where:
# the program in bin/, the defaults in share/tessaly/ (which the program
# finds from bin/), and a desktop entry and file type the XDG tools accept.
# Usage: install_layout.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/tessaly share/tessaly/defaults.xml share/tessaly/defaults.irish.xml \
         share/applications/tessaly.desktop share/mime/packages/verdalis.xml \
         share/icons/hicolor/scalable/apps/tessaly.svg; do
  [ -f "$prefix/$f" ] || { echo "missing: $f" >&2; exit 1; }
done
[ -x "$prefix/bin/tessaly" ] || { echo "bin/tessaly is not executable" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/tessaly.desktop"
update-mime-database "$prefix/share/mime" >/dev/null
grep -q '^application/x-verdalis:\*\.ruq$' "$prefix/share/mime/globs" || {
  echo "the mime package does not map *.ruq" >&2
  exit 1
}
# The entry opens the type the program registers for its users.
grep -q '^MimeType=application/x-verdalis;$' "$prefix/share/applications/tessaly.desktop"
echo "installed layout OK"
