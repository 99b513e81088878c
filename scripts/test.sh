#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: native units, page units, end to end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
jobs=$(nproc)
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
# Each step says when it starts and how much processor time the steps before it took (a busy machine stretches the
# clock, not that), so a slow machine shows where its time goes. The count leaves out the end-to-end windows: their
# processes outlive the driver that started them, and nothing here waits for them.
step() {
  local cpu
  times >"$times_file" # in this shell: a subshell would count only its own children
  cpu=$(awk '{ for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } } END { printf "%d", s }' "$times_file")
  echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s, $((cpu / 60)) min $((cpu % 60)) s of processor time)"
}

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
# A shard of the tests per core: in one process they run one at a time and leave the other cores idle.
shards=$(mktemp -d)
shard_pids=()
for ((shard = 0; shard < jobs; shard++)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ./build-asan/tests/korvenast_tests >"$shards/$shard" 2>&1 &
  shard_pids+=($!)
done
shards_failed=0
for shard in "${!shard_pids[@]}"; do
  wait "${shard_pids[$shard]}" || shards_failed=1
  cat "$shards/$shard"
done
rm -rf "$shards"
((shards_failed == 0))

step "page lint, types and unit tests"
# The linter works on one core for minutes: the unit tests run beside it, and its report follows theirs.
lint_report=$(mktemp)
(cd web && npm run --silent lint) >"$lint_report" 2>&1 &
lint_pid=$!
page_failed=0
(cd web && npm run --silent typecheck && npm test --silent) || page_failed=1
wait "$lint_pid" || page_failed=1
cat "$lint_report"
rm -f "$lint_report"
((page_failed == 0))

step "built-in templates are what their generator makes"
(cd tools/templates && npm ci --no-audit --no-fund --silent && npm test --silent)

step "end to end in the real window"
"$root/scripts/e2e.sh"
step "done"
