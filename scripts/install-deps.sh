#!/usr/bin/env bash
# Installs everything the build, the tests and the GUI need on Debian 12.
# Idempotent and non-interactive; run as root (or with sudo available).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  clang-14 libclang-rt-14-dev
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # core libraries
  libspdlog-dev libfmt-dev nlohmann-json3-dev libeigen3-dev
  libboost-dev libboost-program-options-dev libboost-stacktrace-dev
  # graphics and GUI
  libglfw3-dev libimgui-dev libstb-dev libglm-dev libassimp-dev libfreetype-dev
  libgl-dev libgl1-mesa-dri python3-glad python3-minimal
  # headless display for GUI tests
  xvfb xauth
  # fonts
  fonts-noto-core fonts-noto-mono
  # icon font package comes from the npm registry
  nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "[install-deps] installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "[install-deps] all Debian packages present"
fi

# npm may come with nodejs (nodesource) or as its own Debian package.
if ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -qq --no-install-recommends npm
fi

# Solid icon font (Font Awesome 5 free), kept outside the source tree.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FA_DIR="$ROOT/third_party_cache/fontawesome"
if [ ! -f "$FA_DIR/node_modules/@fortawesome/fontawesome-free/webfonts/fa-solid-900.ttf" ]; then
  mkdir -p "$FA_DIR"
  (cd "$FA_DIR" && npm install --no-audit --no-fund --silent @fortawesome/fontawesome-free@5 >/dev/null 2>&1) \
    || echo "[install-deps] warning: icon font could not be fetched; the GUI falls back to text labels"
fi
echo "[install-deps] done"
