#!/usr/bin/env bash
# Fails when an area includes a header of an area above it (or of a sibling on its own level),
# whether it names the header from the source root ("sim/x.hpp") or relative to the including file
# ("../sim/x.hpp"). Order, lowest first; areas on one line sit on the same level and may not include
# each other.
# Usage: scripts/check-include-order.sh [SOURCE_ROOT]   (default: the repository holding this script)
set -euo pipefail
ROOT="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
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

levels=""
areas=()
for i in "${!LEVELS[@]}"; do
  for area in ${LEVELS[$i]}; do
    levels+="$area=$i "
    [ -d "$area" ] && areas+=("$area")
  done
done
[ "${#areas[@]}" -gt 0 ] || { echo "[check-include-order] no area found in $ROOT" >&2; exit 2; }

# One pass over every include line of every area; awk resolves each included name both ways the
# compiler may (from the including file's folder, then from the root) and judges the area it lands in.
status=0
{ grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' \
    --include='*.cpp' --include='*.hpp' --include='*.h' "${areas[@]}" || true; } |
  awk -v levels="$levels" '
    BEGIN {
      n = split(levels, pairs, " ")
      for (i = 1; i <= n; ++i) { split(pairs[i], kv, "="); level[kv[1]] = kv[2] }
    }
    # The path with "." and ".." segments resolved; ".." above the root stays, so it names no area.
    function normalize(path,    parts, count, i, out, depth) {
      count = split(path, parts, "/")
      depth = 0
      for (i = 1; i <= count; ++i) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == ".." && depth > 0 && out[depth] != "..") { --depth; continue }
        out[++depth] = parts[i]
      }
      path = ""
      for (i = 1; i <= depth; ++i) path = path (i > 1 ? "/" : "") out[i]
      return path
    }
    function areaOf(path,    first) {
      first = path
      sub(/\/.*/, "", first)
      return (first in level) ? first : ""
    }
    function judge(target) {
      if (target == "" || target == area) return 0
      if (level[target] < level[area]) return 0
      printf "%s:%s: area '\''%s'\'' includes '\''%s'\'' (%s), which is not below it\n", file, line, area, target, name
      return 1
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      if (!match(text, /[<"][^>"]*[>"]/)) next
      name = substr(text, RSTART + 1, RLENGTH - 2)
      quoted = substr(text, RSTART, 1) == "\""
      area = areaOf(file)
      folder = file; sub(/\/[^\/]*$/, "", folder)
      bad = 0
      # Only a quoted name is looked up beside the including file first.
      if (quoted) bad = judge(areaOf(normalize(folder "/" name)))
      if (!bad) bad = judge(areaOf(normalize(name)))
      if (bad) status = 1
    }
    END { exit status }
  ' || status=$?

if [ "$status" -eq 0 ]; then
  echo "[check-include-order] every area includes only areas below it"
fi
exit "$status"
