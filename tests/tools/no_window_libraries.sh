#!/usr/bin/env bash
# Programs and libraries without windows must not load a window library. For each binary given,
# follows its NEEDED entries (readelf -d) through our own shared libraries, the ones beside it, and
# prints every chain that reaches a Qt library or one of our window layers (kvplatform, zkctrl).
# Exits 1 when there is one.
set -euo pipefail
command -v readelf >/dev/null 2>&1 || { echo "readelf is missing (package binutils)"; exit 1; }

status=0
declare -A seen

# check FILE CHAIN: CHAIN names how FILE was reached, for the message.
check() {
  local file=$1 chain=$2 dynamic lib
  dynamic=$(readelf -d "$file") || { echo "$file: not an ELF binary"; status=1; return; }
  for lib in $(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic"); do
    case $lib in
      libQt*|libkvplatform.so|libzkctrl.so)
        echo "$chain -> $lib: Qt or a window layer, in a binary without windows"
        status=1
        ;;
    esac
    local ours
    ours="$(dirname "$file")/$lib"
    if [[ -f "$ours" && -z "${seen[$ours]:-}" ]]; then
      seen[$ours]=1
      check "$ours" "$chain -> $lib"
    fi
  done
}

[[ $# -gt 0 ]] || { echo "usage: no_window_libraries.sh BINARY..."; exit 1; }
for binary in "$@"; do
  [[ -f "$binary" ]] || { echo "$binary: not built"; status=1; continue; }
  check "$binary" "$(basename "$binary")"
done
exit $status
