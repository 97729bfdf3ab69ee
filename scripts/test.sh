#!/usr/bin/env bash
# Installs, builds and runs every test: the full suite, then the core and
# simulation tests under AddressSanitizer+UBSan with the window's panels drawn
# without a display under AddressSanitizer, then the concurrency tests under
# ThreadSanitizer; last, compiles the libFuzzer programs with clang.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/install-deps.sh
JOBS="$(nproc)"

# Tests that open a window run on a virtual screen of their own (Mesa's software OpenGL, two
# rendering threads), never on the desktop of whoever runs the script. Without -noreset the
# server resets whenever its last client leaves, and a test connecting during that reset fails
# to open the display.
RUN=(env LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")

echo "== include order of the areas"
bash scripts/check-include-order.sh

echo "== full build and test suite"
cmake --preset default >/dev/null
cmake --build --preset default -j "$JOBS"
"${RUN[@]}" ctest --preset default -j "$JOBS"

# The window's tests that need no display (the panels over real sessions, driven through ImGui) run
# here too, so that a panel reading a list entry a command has erased fails a test. The window half
# and its tests are compiled with AddressSanitizer alone and without optimisation (the preset's
# AEROVANT_WINDOW_SANITIZE): built as the simulation is, they took the stage past the time CI has.
echo "== address and undefined-behaviour sanitizers: core, configuration, simulation and the window's panels"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$JOBS"

echo "== thread sanitizer: pool, delivery, pooled runs and live sessions"
cmake --preset tsan >/dev/null
# Only what the concurrency tests run: their test programs and the program they start.
cmake --build --preset tsan -j "$JOBS" --target core_tests flight_tests recording_tests sim_tests session_tests aerovant
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan -j "$JOBS" -R '^Concurrency'

echo "== libFuzzer programs: the fuzz preset configures and compiles (clang; not run here)"
cmake --preset fuzz >/dev/null
# Only the fuzz programs and what they link; their inputs already run as tests above.
mapfile -t FUZZ_TARGETS < <(basename -s .cpp fuzz/*_fuzz.cpp)
cmake --build --preset fuzz -j "$JOBS" --target "${FUZZ_TARGETS[@]}"
echo "== all test stages passed"
