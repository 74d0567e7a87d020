#!/usr/bin/env bash
# Installs what the build, the tests and the screenshots need on Debian 12. Safe to run again.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-serialport-dev qt6-l10n-tools
  qt6-multimedia-dev libqt6multimedia6 libqt6multimediawidgets6
  libqt6charts6 libqt6serialport6 libqt6printsupport6 libqt6network6 libqt6sql6
  qt6-qpa-plugins libgl-dev libqt6opengl6-dev libxkbcommon-dev
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth imagemagick poppler-utils
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
