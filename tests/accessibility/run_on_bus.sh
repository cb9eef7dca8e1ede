#!/usr/bin/env bash
# Runs a client script against the editor as a screen reader meets it: a private D-Bus session, the
# accessibility bus, an X server of its own and the editor with Qt's AT-SPI bridge switched on.
# Usage: run_on_bus.sh KVPRO CLIENT.py [ARGS...]. Everything it starts ends with it; a hung step
# is bounded by the outer timeout.
#   KV_WINDOW_MANAGER=openbox     runs that window manager too: title bars and focus as on a desktop.
#   KV_CLIENT_STARTS_EDITOR=1     the client starts (and restarts) the editor itself: it gets
#                                 --kvpro KVPRO --session DIR (a private folder) instead of --pid.
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
  [[ $# -ge 2 ]] || { echo "usage: $0 KVPRO CLIENT.py [ARGS...]" >&2; exit 64; }
  needed=(dbus-run-session Xvfb /usr/libexec/at-spi-bus-launcher ${KV_WINDOW_MANAGER:+"$KV_WINDOW_MANAGER" xprop})
  for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool (run make test to install it)" >&2; exit 1; }
  done
  exec timeout -k 5 "${KV_BUS_TIMEOUT:-150}" dbus-run-session -- bash "$0" --inside "$@"
fi
shift
kvpro=$1
client=$2
shift 2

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
export KVPRO_CONFIG_DIR=$work/config
mkdir -p "$KVPRO_CONFIG_DIR"

# The server picks a free display and writes its number once it accepts clients.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 -u "$displayfd" display || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)

if [[ -n "${KV_WINDOW_MANAGER:-}" ]]; then
  "$KV_WINDOW_MANAGER" >"$work/wm.log" 2>&1 &
  pids+=($!)
  # A window mapped before the manager runs keeps no frame: wait until it has taken the screen.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

if [[ -n "${KV_CLIENT_STARTS_EDITOR:-}" ]]; then
  editor_args=(--kvpro "$kvpro" --session "$work")
else
  # The loopback output, so that Play plays without sound hardware.
  printf '[Midi Settings]\nOutput=Loopback Out\n' >"$KVPRO_CONFIG_DIR/KVPRO.INI"
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 KVPRO_VIRTUAL_MIDI=1 \
    "$kvpro" >"$work/kvpro.log" 2>&1 &
  pids+=($!)
  editor_args=(--pid $!)
fi

status=0
# Bounded on its own, so the clean-up above still runs when a call on the bus never returns; waited
# for in the background, so the outer time limit's signal is not held up by it either.
timeout -k 5 "${KV_CLIENT_TIMEOUT:-120}" /usr/bin/python3 "$client" "${editor_args[@]}" "$@" &
pids+=($!)
wait $! || status=$?
if [[ $status -ne 0 && -f "$work/kvpro.log" ]]; then
  echo "--- editor output" >&2
  cat "$work/kvpro.log" >&2
fi
exit "$status"
