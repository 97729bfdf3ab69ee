#!/usr/bin/env bash
# Makes a working root whose configuration runs without a window.
# Usage: scripts/make-headless-root.sh DIR
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DIR="${1:?usage: make-headless-root.sh DIR}"
mkdir -p "$DIR/resources"
python3 - "$ROOT/resources/config.json" "$DIR/resources/config.json" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    doc = json.load(f)
doc.setdefault("general", {})["gui_enabled"] = False
with open(sys.argv[2], "w", encoding="utf-8") as f:
    f.write(json.dumps(doc, indent=4, sort_keys=True, ensure_ascii=False))
PY
echo "$DIR"
