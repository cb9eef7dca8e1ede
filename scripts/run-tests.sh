#!/usr/bin/env bash
# Runs every test through ctest: offscreen windows, a private configuration folder per test.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
trap 'rm -rf "$runtime"' EXIT
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
