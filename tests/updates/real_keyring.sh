#!/usr/bin/env bash
# Runs the RealKeyring cases of the given test program against a throwaway
# Secret Service keyring. CTest starts it under dbus-run-session, so the bus
# and everything on it end with the test. Exits 77 (skipped) when the
# keyring daemon cannot start here, saying why.
set -u
program=$1

scratch=$(mktemp -d)
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
daemon=
cleanup() {
  if [ -n "$daemon" ]; then
    kill "$daemon" 2>/dev/null
    wait "$daemon" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

skip() {
  echo "RealKeyring skipped: $*"
  exit 77
}

[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || skip "no session bus (run under dbus-run-session)"
command -v gnome-keyring-daemon >/dev/null || skip "gnome-keyring-daemon is not installed"

serving() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}

printf 'throwaway' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$scratch/daemon.log" 2>&1 &
daemon=$!
for _ in $(seq 100); do
  serving && break
  kill -0 "$daemon" 2>/dev/null || skip "gnome-keyring-daemon ended: $(cat "$scratch/daemon.log")"
  sleep 0.1
done
serving || skip "the Secret Service did not appear on the session bus within 10 s"

TESSALY_REAL_KEYRING=1 "$program" --gtest_filter='RealKeyring.*' 2>&1 | tee "$scratch/cases.log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
# A filter that matches nothing passes: make sure the cases ran.
grep -q '^\[  PASSED  \] [1-9]' "$scratch/cases.log" || { echo "no RealKeyring case passed"; exit 1; }
