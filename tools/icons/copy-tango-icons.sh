#!/usr/bin/env bash
# Copies the menu, tool-bar, status and filter icons the program uses from
# Debian's tango-icon-theme (public domain) into data/icons/tango/ and
# writes data/icons/LICENSES.md. Run it again after changing the list.
#   apt-get install tango-icon-theme && tools/icons/copy-tango-icons.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

theme=/usr/share/icons/Tango
names=(
  document-new document-open document-save document-save-as document-print system-log-out
  edit-cut edit-copy edit-paste edit-select-all edit-delete document-properties
  office-calendar appointment-new go-jump x-office-document text-x-generic x-office-spreadsheet
  preferences-system preferences-desktop-locale help-browser system-software-update
  software-update-available dialog-information dialog-warning dialog-error
  list-add list-remove edit-undo edit-find go-up go-down edit-clear
)

version=$(dpkg-query -W -f='${Version}' tango-icon-theme 2>/dev/null) || {
  echo "tango-icon-theme is not installed (apt-get install tango-icon-theme)" >&2
  exit 1
}

out=data/icons/tango
rm -rf "$out"
for size in 16 32; do
  mkdir -p "$out/$size"
  for name in "${names[@]}"; do
    src=$(ls "$theme/${size}x${size}"/*/"$name.png" | head -n 1)
    cp -L "$src" "$out/$size/$name.png"
  done
done

{
  cat <<'TEXT'
# Where the pictures come from

## Our own pictograms

`modules/`, `tree/`, `warning.svg` and `red09.svg` were drawn for this program
as flat SVG pictograms. They are part of the program and under its licence.

## Tango icons

TEXT
  echo "\`tango/16/\` and \`tango/32/\` are copied unchanged (16 × 16 and 32 × 32 PNG) by"
  echo "\`tools/icons/copy-tango-icons.sh\` from Debian's package \`tango-icon-theme\`, version $version."
  echo
  echo "Files: $(printf '%s.png, ' "${names[@]}" | sed 's/, $//')."
  echo
  echo "Licence: public domain. The package's copyright file, quoted whole:"
  echo
  sed 's/^/    /' /usr/share/doc/tango-icon-theme/copyright
} > data/icons/LICENSES.md
echo "Copied ${#names[@]} icons at 16 and 32 pixels from tango-icon-theme $version"
