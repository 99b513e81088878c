#!/bin/sh
# Without a display the program must fail at start with exit code 101 and say why on standard error.
binary=$1
err=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$(mktemp -d)" "$binary" 2>&1 >/dev/null)
code=$?
[ "$code" -eq 101 ] || { echo "exit code $code, expected 101"; exit 1; }
echo "$err" | grep -q "^Failed to setup app: cannot open display" || { echo "unexpected message: $err"; exit 1; }
