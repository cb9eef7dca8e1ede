# Sourced by the scripts that run programs on an X server of their own. kv_session_begin makes a
# private folder ($work, also XDG_RUNTIME_DIR) and ends every process started through kv_started
# when the script exits; kv_start_x starts Xvfb and exports DISPLAY; kv_start_window_manager adds a
# window manager, as a person's desktop has one.

kv_session_begin() {
  work=$(mktemp -d)
  chmod 700 "$work"
  pids=()
  trap kv_session_end EXIT
  trap 'exit 143' TERM INT
  export XDG_RUNTIME_DIR=$work
}

kv_session_end() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # What an ended process left behind must not turn a finished run into a failed one.
  rm -rf "$work" 2>/dev/null || true
}

kv_started() {
  pids+=("$1")
}

# kv_start_x WIDTHxHEIGHT: the server picks a free display and writes its number once it accepts
# clients. It does not reset when its last client leaves (as a probe like xprop does), which would
# refuse the next client for a moment.
kv_start_x() {
  local displayfd display
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 "$1x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  kv_started $!
  read -r -t 20 -u "$displayfd" display || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$display
}

# kv_start_window_manager NAME: ready once it lists the windows it manages on the root window. It
# announces itself earlier, but a window mapped before it has finished starting may never be
# mapped (openbox drops the request), so waiting for the announcement alone is not enough.
kv_start_window_manager() {
  "$1" --sm-disable >"$work/wm.log" 2>&1 &
  kv_started $!
  for _ in $(seq 300); do
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  echo "$1 did not take the screen" >&2
  cat "$work/wm.log" >&2
  exit 1
}
