#!/usr/bin/env bash
# Builds the page into the given folder; installs its npm packages first when the lock file is newer.
set -euo pipefail
web_dir=$1
out_dir=$2
cd "$web_dir"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
npm run --silent build -- --outDir "$out_dir" --emptyOutDir
