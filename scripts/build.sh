#!/usr/bin/env bash
# Installs the dependencies and builds the program, the tests and the benchmarks into build/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/install-deps.sh
JOBS="$(nproc)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$JOBS"
