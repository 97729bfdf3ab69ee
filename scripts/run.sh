#!/usr/bin/env bash
# Installs, builds and runs Aerovant.
# Usage: scripts/run.sh [--root DIR] [other program options]
# Without --root it runs on the repository's working root when a display exists,
# and on a headless copy of it (build/headless-root) when there is none, as in CI.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/build.sh"
args=("$@")
has_root=0
for a in "${args[@]+"${args[@]}"}"; do
  case "$a" in -r|--root|--root=*|-h|--help) has_root=1 ;; esac
done
if [ "$has_root" -eq 0 ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    args+=(--root "$ROOT")
  else
    headless="$(bash "$ROOT/scripts/make-headless-root.sh" "$ROOT/build/headless-root")"
    echo "[run] no display: running headless in $headless"
    args+=(--root "$headless")
  fi
fi
exec "$ROOT/build/bin/aerovant" "${args[@]}"
