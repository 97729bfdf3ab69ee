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
  # headless display for GUI tests, and the tools that drive the real window in them
  xvfb xauth xdotool imagemagick python3-xlib libx11-dev
  # reads the real window's texts back in the session test (finds buttons by their labels)
  tesseract-ocr tesseract-ocr-eng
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

# Solid icon font (Font Awesome free, one pinned version), kept outside the source tree; the build
# copies it into the working root as assets/fonts/fa-solid.otf.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FA_VERSION="5.15.4"
FA_DIR="$ROOT/third_party_cache/fontawesome"
FA_PACKAGE="$FA_DIR/node_modules/@fortawesome/fontawesome-free"
installed_version() {
  sed -nE 's/^[[:space:]]*"version":[[:space:]]*"([^"]+)".*/\1/p' "$FA_PACKAGE/package.json" 2>/dev/null | head -n 1
}
if [ ! -f "$FA_PACKAGE/webfonts/fa-solid-900.ttf" ] || [ "$(installed_version)" != "$FA_VERSION" ]; then
  mkdir -p "$FA_DIR"
  (cd "$FA_DIR" && npm install --no-audit --no-fund --silent --no-save "@fortawesome/fontawesome-free@$FA_VERSION" >/dev/null 2>&1) \
    || echo "[install-deps] warning: icon font could not be fetched; the window's fonts load without icons"
fi
echo "[install-deps] done"
