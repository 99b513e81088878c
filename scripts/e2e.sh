#!/usr/bin/env bash
# Runs the end-to-end files named (every one when none is) against the test build, two at a time: much of a
# file's time is spent waiting on the window. Each file gets a display and a session bus of its own, so a window,
# a grab or a held key that one file leaves behind cannot reach another.
set -euo pipefail
cd "$(dirname "$0")/.."
at_once=2
# The files save their screenshots here, whichever of them runs first.
mkdir -p tests/e2e/artifacts
E2E_LOGS=$(mktemp -d)
export E2E_LOGS
trap 'rm -rf "$E2E_LOGS"' EXIT

# Runs the files of one unit in turn; its number gives it a range of display numbers of its own, so two displays
# starting together never pick the same one. Each file's output is printed whole once it ends.
run_unit() {
  local number=$1 failed=0
  shift
  for file in "$@"; do
    local log
    log="$E2E_LOGS/$(basename "$file").log"
    # The time-out holds for a whole file: the edit-history walk checks every sheet after each of its edits.
    if ! KORVENAST_BINARY=build-test/src/korvenast \
      env -u DISPLAY xvfb-run -a -n $((100 + 10 * number)) -s "-screen 0 1400x900x24" dbus-run-session -- \
      node --test --test-concurrency=1 --test-timeout=420000 "$file" >"$log" 2>&1; then
      echo "$file" >>"$E2E_LOGS/failed"
      failed=1
    fi
    flock "$E2E_LOGS/output" cat "$log"
  done
  return $failed
}
export -f run_unit

files=("$@")
# The largest files, which take longest, start first: a short one, not a long one, then runs on alone at the end.
((${#files[@]} > 0)) || mapfile -t files < <(ls -S tests/e2e/*.test.mjs)
# The update files share the loopback feed's fixed port: one unit runs them one after the other. That unit starts
# first: last, it would run on alone at the end.
units=()
updates=""
for file in "${files[@]}"; do
  case $file in
    */update*) updates+=" $file" ;;
    *) units+=("$file") ;;
  esac
done
[[ -z $updates ]] || units=("$updates" "${units[@]}")
for number in "${!units[@]}"; do echo "$number ${units[$number]}"; done |
  xargs -P "$at_once" -L 1 bash -c 'run_unit "$@"' _ || true
if [[ -s $E2E_LOGS/failed ]]; then
  echo "end-to-end files that failed: $(sort "$E2E_LOGS/failed" | tr '\n' ' ')"
  exit 1
fi
