#!/usr/bin/env bash
# Starts the built program on the X server xvfb-run gives it, with settings
# prepared in a private folder (no scheme chooser, no splash), waits at most
# 60 seconds for a window whose title starts with "Tessaly " (the main
# window's; the application's hidden leader window is titled "Tessaly" alone),
# saves the screen as a picture and ends the program by its PID.
# Usage: program_on_screen.sh <program> <screenshot.png>
set -euo pipefail
program=$1
shot=$2

home=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME/Tessaly" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_CONFIG_HOME/Tessaly/Tessaly.conf" <<'CONF'
<?xml version="1.0" encoding="UTF-8"?>
<Configuration>
  <scheme><ShowSelectSchemeAtStartup>FALSE</ShowSelectSchemeAtStartup></scheme>
  <forms><TfmMain><meOptionShowsplashscreenOnStart.Checked>FALSE</meOptionShowsplashscreenOnStart.Checked></TfmMain></forms>
</Configuration>
CONF

"$program" &
pid=$!
deadline=$((SECONDS + 60))
until xwininfo -root -tree | grep -q '^ *0x[0-9a-f]* "Tessaly '; do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "The program ended before it showed its window." >&2
    exit 1
  fi
  if [ $SECONDS -ge $deadline ]; then
    echo "No window titled \"Tessaly...\" within 60 seconds." >&2
    exit 1
  fi
  sleep 0.2
done
xwininfo -root -tree | grep '"Tessaly ' | head -1
sleep 1 # the first paint
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
colours=$(convert "$shot" -format %k info:)
echo "Saved $shot ($colours colours)"
if [ "$colours" -le 8 ]; then
  echo "The screen shows almost nothing." >&2
  exit 1
fi
