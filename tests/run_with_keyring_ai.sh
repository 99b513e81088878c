#!/usr/bin/env bash
# Runs a test binary of the AI commands against a fresh, unlocked gnome-keyring in a private D-Bus session, so that
# the tests never see or touch the user's own keyring.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/data" "$scratch/runtime"
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
export KORVENAST_TEST_KEYRING=fresh
env -u DISPLAY dbus-run-session -- bash -c '
  printf %s pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  "$@"' keyring "$@"
