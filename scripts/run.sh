#!/usr/bin/env bash
# Installs, builds and runs Aerovant.
# Usage: scripts/run.sh [--root DIR] [other program options]
# Without --root it opens the window on the build's working root (build/root: configuration,
# fonts, shaders, models and textures) when a display exists, and runs a headless copy of the
# configuration (build/headless-root) when there is none, as in CI.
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
    args+=(--root "$ROOT/build/root")
  else
    headless="$(bash "$ROOT/scripts/make-headless-root.sh" "$ROOT/build/headless-root")"
    echo "[run] no display: running headless in $headless"
    args+=(--root "$headless")
  fi
fi
exec "$ROOT/build/bin/aerovant" "${args[@]}"
