#!/usr/bin/env bash
# Starts the editor from the build tree; without a display it says how to get one.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display found: run the editor on a desktop, or under Xvfb with: xvfb-run -a make run" >&2
  exit 1
fi
exec build/bin/kvpro "$@"
