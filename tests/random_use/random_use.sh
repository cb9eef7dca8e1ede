#!/usr/bin/env bash
# Random use of the editor in a desktop session of its own (Xvfb, openbox, the accessibility bus).
# Usage: random_use.sh KVPRO [--seeds N ...] [--minutes M] [--actions K] [--replay REPORT.json ...]
#        [--report DIR] [--screenshots N]
# read_saved_file is taken from beside KVPRO. KV_BUS_TIMEOUT bounds the whole session (seconds).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 1 ]] || { echo "usage: $0 KVPRO [random_use.py options]" >&2; exit 64; }
kvpro=$(realpath "$1")
shift
reader=$(dirname "$kvpro")/read_saved_file
[[ -x "$reader" ]] || { echo "missing: $reader (build the target read_saved_file)" >&2; exit 1; }
# The screen's picture of a failure, and the threads of a program that hangs.
for need in xwd:x11-apps gdb:gdb; do
  command -v "${need%%:*}" >/dev/null 2>&1 ||
    { echo "missing: ${need%%:*} (package ${need#*:}; make test installs it)" >&2; exit 1; }
done
export KV_WINDOW_MANAGER=openbox KV_CLIENT_STARTS_EDITOR=1
export KV_BUS_TIMEOUT=${KV_BUS_TIMEOUT:-86400}
export KV_CLIENT_TIMEOUT=$((KV_BUS_TIMEOUT - 10))
exec bash "$here/../accessibility/run_on_bus.sh" "$kvpro" "$here/random_use.py" --reader "$reader" "$@"
