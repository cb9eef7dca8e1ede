#!/usr/bin/env bash
# Runs a program on an X server of its own with a window manager, as a person's desktop has it:
# Xvfb with a screen of the given size and openbox for title bars and focus.
# Usage: run_on_x.sh WIDTHxHEIGHT PROGRAM [ARGS...]. Everything it starts ends with it.
set -euo pipefail

[[ $# -ge 2 ]] || { echo "usage: $0 WIDTHxHEIGHT PROGRAM [ARGS...]" >&2; exit 64; }
size=$1
shift
for tool in Xvfb:xvfb openbox:openbox xprop:x11-utils; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || { echo "missing: ${tool%%:*} (package ${tool##*:}; make test installs it)" >&2; exit 1; }
done

source "$(dirname "$0")/../support/x_session.sh"
kv_session_begin
kv_start_x "$size"
kv_start_window_manager openbox

QT_QPA_PLATFORM=xcb "$@" &
kv_started $!
status=0
wait $! || status=$?
exit "$status"
