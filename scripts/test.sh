#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: native units, page units, end to end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
jobs=$(nproc)
# Each step says when it starts, so a slow machine shows where its time goes.
step() { echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }

step "native build and unit tests"
# The test build trusts the test signing key and a loopback update feed. Its debug information is line tables only,
# as in the sanitizer build: enough for stack traces, and a third quicker to compile than the full one.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVENAST_AUTOMATION=ON -DKORVENAST_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DKORVENAST_UPDATE_ENDPOINT=http://127.0.0.1:47613/stable/latest.json \
  -DKORVENAST_UPDATE_PUBLIC_KEY="$(base64 -w0 tests/fixtures/update/test.pub)" >/dev/null
ninja -C build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

step "native unit tests with address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKORVENAST_SANITIZE=ON \
  -DKORVENAST_WERROR=ON >/dev/null
ninja -C build-asan -j "$jobs" korvenast_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ./build-asan/tests/korvenast_tests

step "page lint, types and unit tests"
(cd web && npm run --silent lint && npm run --silent typecheck && npm test --silent)

step "built-in templates are what their generator makes"
(cd tools/templates && npm ci --no-audit --no-fund --silent && npm test --silent)

step "end to end in the real window"
"$root/scripts/e2e.sh"
step "done"
