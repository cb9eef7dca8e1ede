#!/usr/bin/env bash
# Runs a client script against the editor as a screen reader meets it: a private D-Bus session, the
# accessibility bus, an X server of its own and the editor with Qt's AT-SPI bridge switched on.
# Usage: run_on_bus.sh KVPRO CLIENT.py [ARGS...]. With KV_WINDOW_MANAGER=openbox the screen has a
# window manager too, for a client that clicks and types as a person does (xdotool). KV_SCREEN is the
# screen's size (1280x1024 by default); KV_EDITOR_ENV holds further NAME=VALUE settings for the
# editor (a font size, a scale), separated by blanks. With KV_CLIENT_STARTS_EDITOR=1 the client starts
# (and restarts) the editor itself: it gets --kvpro KVPRO --session DIR (a private folder) instead of
# --pid. Everything it starts ends with it; a hung step is bounded by the outer timeout.
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
  [[ $# -ge 2 ]] || { echo "usage: $0 KVPRO CLIENT.py [ARGS...]" >&2; exit 64; }
  tools=(dbus-run-session Xvfb /usr/libexec/at-spi-bus-launcher)
  [[ -n "${KV_WINDOW_MANAGER:-}" ]] && tools+=("$KV_WINDOW_MANAGER" xdotool xprop)
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool (run make test to install it)" >&2; exit 1; }
  done
  exec timeout -k 5 "${KV_BUS_TIMEOUT:-150}" dbus-run-session -- bash "$0" --inside "$@"
fi
shift
kvpro=$1
client=$2
shift 2

source "$(dirname "$0")/../support/x_session.sh"
kv_session_begin
export KVPRO_CONFIG_DIR=$work/config
mkdir -p "$KVPRO_CONFIG_DIR"
kv_start_x "${KV_SCREEN:-1280x1024}"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
kv_started $!
[[ -n "${KV_WINDOW_MANAGER:-}" ]] && kv_start_window_manager "$KV_WINDOW_MANAGER"

if [[ -n "${KV_CLIENT_STARTS_EDITOR:-}" ]]; then
  editor_args=(--kvpro "$kvpro" --session "$work")
else
  # The loopback output, so that Play plays without sound hardware.
  printf '[Midi Settings]\nOutput=Loopback Out\n' >"$KVPRO_CONFIG_DIR/KVPRO.INI"
  read -r -a editorEnv <<<"${KV_EDITOR_ENV:-}"
  env "${editorEnv[@]}" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 KVPRO_VIRTUAL_MIDI=1 \
    "$kvpro" >"$work/kvpro.log" 2>&1 &
  kv_started $!
  editor_args=(--pid $!)
fi

status=0
# Bounded on its own, so the clean-up above still runs when a call on the bus never returns; waited
# for in the background, so the outer time limit's signal is not held up by it either.
timeout -k 5 "${KV_CLIENT_TIMEOUT:-120}" /usr/bin/python3 "$client" "${editor_args[@]}" "$@" &
kv_started $!
wait $! || status=$?
if [[ $status -ne 0 && -f "$work/kvpro.log" ]]; then
  echo "--- editor output" >&2
  cat "$work/kvpro.log" >&2
fi
exit "$status"
