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

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
export XDG_RUNTIME_DIR=$work

# The server picks a free display and writes its number once it accepts clients.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 -u "$displayfd" display || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# The window manager owns the screen once it has selected its root window's events.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

QT_QPA_PLATFORM=xcb "$@" &
pids+=($!)
status=0
wait $! || status=$?
exit "$status"
