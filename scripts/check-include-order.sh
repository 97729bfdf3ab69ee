#!/usr/bin/env bash
# Fails when an area includes a header of an area above it (or of a sibling on its own level).
# Order, lowest first; areas on one line sit on the same level and may not include each other.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

LEVELS=(
  "core"
  "msg"
  "config"
  "telemetry"
  "flight recording"
  "sim"
  "gfx"
  "session"
  "gui"
  "app"
)

declare -A level_of
for i in "${!LEVELS[@]}"; do
  for area in ${LEVELS[$i]}; do level_of[$area]=$i; done
done

status=0
for area in "${!level_of[@]}"; do
  [ -d "$area" ] || continue
  mine=${level_of[$area]}
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([a-z_]+)\/.*/\1/p' <<<"${rest#*:}")
    [ -n "$target" ] || continue
    [ "$target" = "$area" ] && continue
    theirs=${level_of[$target]:-}
    [ -n "$theirs" ] || continue
    if [ "$theirs" -ge "$mine" ]; then
      echo "$file:$line: area '$area' includes '$target', which is not below it"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.cpp' --include='*.hpp' --include='*.h' "$area" || true)
done

if [ "$status" -eq 0 ]; then
  echo "[check-include-order] every area includes only areas below it"
fi
exit "$status"
