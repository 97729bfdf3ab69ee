#!/usr/bin/env bash
# The include-order check on small trees of its own: an include of a higher area fails it, named from
# the root or relative to the including file; includes of lower areas, of the area itself and of
# other libraries pass. Last, the repository itself passes.
set -uo pipefail
REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SCRIPT="$REPO/scripts/check-include-order.sh"
readonly TREE="$(mktemp -d)"
trap 'rm -rf "$TREE"' EXIT
failures=0

# expect <tree> <exit code> <text the output holds> <case name>
expect() {
  local output code
  output="$(bash "$SCRIPT" "$1" 2>&1)"
  code=$?
  if [ "$code" -ne "$2" ] || [[ "$output" != *"$3"* ]]; then
    echo "FAILED: $4: exit $code (expected $2), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

plant() {  # plant <file> <include line>
  mkdir -p "$TREE/$(dirname "$1")"
  printf '#pragma once\n%s\n' "$2" >"$TREE/$1"
}

reset() {
  rm -rf "${TREE:?}"/*
  plant core/units.hpp '#include <cstdint>'
  plant sim/run_end.hpp '#include "core/units.hpp"'
  plant gui/panels/panel.cpp '#include "../panel.hpp"'
  plant gui/panel.hpp '#include "sim/run_end.hpp"'
}

reset
expect "$TREE" 0 "every area includes only areas below it" "lower areas, the area itself and other libraries"

reset
plant core/clock.cpp '#include "../sim/run_end.hpp"'
expect "$TREE" 1 "core/clock.cpp:2: area 'core' includes 'sim' (../sim/run_end.hpp)" "relative include of a higher area"

reset
plant core/detail/clock.cpp '#include "../../sim/run_end.hpp"'
expect "$TREE" 1 "core/detail/clock.cpp:2: area 'core' includes 'sim'" "relative include from a subfolder"

reset
plant core/clock.hpp '#  include "core/../gui/panel.hpp"'
expect "$TREE" 1 "area 'core' includes 'gui'" "root include through a detour"

reset
plant sim/plant.cpp '#include <gui/panel.hpp>'
expect "$TREE" 1 "sim/plant.cpp:2: area 'sim' includes 'gui'" "root include of a higher area"

reset
plant flight/ekf.cpp '#include "recording/state_logger.hpp"'
expect "$TREE" 1 "area 'flight' includes 'recording'" "a sibling on the same level"

expect "$REPO" 0 "every area includes only areas below it" "the repository"

[ "$failures" -eq 0 ] && echo "include-order check: all cases passed"
exit "$((failures > 0))"
