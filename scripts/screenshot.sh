#!/usr/bin/env bash
# Photographs the window in flight: the built program on a fresh copy of the build's working root,
# on a virtual screen of its own (xvfb-run, 1920 x 1080), the default mission started with the I
# key; SECONDS after the run has started the window is photographed with ImageMagick's import,
# scaled to WIDTH pixels wide as an 8-bit PNG of at most 256 colours, and closed the way a window
# manager closes it.
# Usage: scripts/screenshot.sh [OUT.png] [WIDTH] [SECONDS]   (defaults: docs/window.png 720 6)
# Build first (scripts/build.sh or scripts/run.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/docs/window.png}"
WIDTH="${2:-720}"
FLIGHT="${3:-6}"
PROGRAM="$ROOT/build/bin/aerovant"
WORKING_ROOT="$ROOT/build/root"

if [ -z "${AEROVANT_SCREENSHOT_DISPLAY:-}" ]; then
  for tool in xvfb-run xdotool import /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
  done
  [ -x "$PROGRAM" ] && [ -f "$WORKING_ROOT/resources/config.json" ] ||
    { echo "screenshot: no build in $ROOT/build (run scripts/build.sh first)" >&2; exit 1; }
  mkdir -p "$(dirname "$OUT")"
  OUT="$(cd "$(dirname "$OUT")" && pwd)/$(basename "$OUT")"
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" env AEROVANT_SCREENSHOT_DISPLAY=1 bash "$0" "$OUT" "$WIDTH" "$FLIGHT"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/aerovant-screenshot-XXXXXX")"
pid=""
finish() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" || true; fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "screenshot: $*" >&2
  sed 's/^/  program: /' "$work/program.log" >&2 || true
  exit 1
}

cp -r "$WORKING_ROOT" "$work/root"
"$PROGRAM" --root "$work/root" >"$work/program.log" 2>&1 &
pid=$!
window="$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" --name '^Aerovant$' | head -n 1)" ||
  fail "the window did not appear"
xdotool windowfocus --sync "$window"

# The first frames take a while; I counts once the window draws, and does nothing once a run flies.
started=""
for _ in $(seq 1 30); do
  xdotool key --window "$window" i
  sleep 2
  started="$(find "$work/root/runs" -name state.csv 2>/dev/null | head -n 1)"
  [ -n "$started" ] && break
done
[ -n "$started" ] || fail "no run started"
sleep "$FLIGHT"
kill -0 "$pid" 2>/dev/null || fail "the program ended during the run"

import -window "$window" -resize "${WIDTH}x" -depth 8 -colors 256 "PNG8:$OUT" || fail "import could not photograph the window"
/usr/bin/python3 "$ROOT/tests/data/close_window.py" "$window"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end 10 s after the window was closed"
wait "$pid" || fail "the program ended with an error after the close"
pid=""
echo "$OUT ($(stat -c %s "$OUT") bytes)"
