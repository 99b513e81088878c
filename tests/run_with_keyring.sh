#!/bin/sh
# Runs a test program against a real Secret Service: a private session bus and a fresh, unlocked gnome-keyring
# whose files live in a temporary data home.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime"
unset DISPLAY DBUS_SESSION_BUS_ADDRESS
# The keyring daemon ends with the session bus.
dbus-run-session -- sh -c '
  printf %s pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"
' sh "$@"
