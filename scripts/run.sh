#!/usr/bin/env bash
# Installs, builds and runs Aerovant on a working root (default: the repository).
# Usage: scripts/run.sh [--root DIR] [other program options]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/build.sh"
args=("$@")
has_root=0
for a in "${args[@]+"${args[@]}"}"; do
  case "$a" in -r|--root|--root=*) has_root=1 ;; esac
done
if [ "$has_root" -eq 0 ]; then args+=(--root "$ROOT"); fi
exec "$ROOT/build/bin/aerovant" "${args[@]}"
