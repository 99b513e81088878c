#!/usr/bin/env bash
# Builds Korvenast (installing what is missing) and starts it; arguments are PDF paths to open.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVENAST_TESTS=OFF >/dev/null
ninja -C "$root/build" korvenast
exec "$root/build/src/korvenast" "$@"
