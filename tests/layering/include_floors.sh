#!/usr/bin/env bash
# The folders stand in floors and nothing includes upward. Prints every include that reaches a
# floor above its own file and exits 1 when there is one.
set -euo pipefail
cd "${1:?usage: include_floors.sh SOURCE_DIR}"

# folder: the folders its files may include besides their own.
declare -A allowed=(
  [platform]=""
  [document]="platform"
  [engine]="platform document"
  [buttons]="platform document"
  [engine_ui]="platform document engine"
  [pattern]="platform document engine buttons midifile song kit"
  [song]="platform document engine buttons pattern midifile kit"
  [kit]="platform document engine buttons pattern midifile song"
  [midifile]="platform document engine buttons pattern song kit"
  # kvtool has no windows: neither the engine's UI side nor the frame nor the picture buttons.
  [tools]="platform document engine pattern song kit midifile"
)
# The one header of the frame that the subsystems' windows may use.
frame_services="app/frame_services.h"

status=0
for folder in "${!allowed[@]}"; do
  while IFS=: read -r file line target; do
    top=${target%%/*}
    [[ "$top" == "$folder" ]] && continue
    [[ " ${allowed[$folder]} " == *" $top "* ]] && continue
    [[ "$folder" =~ ^(pattern|song|kit|midifile)$ && "$target" == "$frame_services" ]] && continue
    echo "$file:$line includes $target, a floor above $folder/"
    status=1
  done < <(grep -rnoE --include='*.h' --include='*.cpp' '^#include "[a-z_]+/[^"]+"' "$folder" |
             sed -E 's/^([^:]+):([0-9]+):#include "([^"]+)"$/\1:\2:\3/')
done
exit $status
