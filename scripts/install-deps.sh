#!/usr/bin/env bash
# Installs the Debian packages ruvo builds, runs and tests with. Idempotent:
# with everything present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libicu-dev libfontconfig-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev
  fonts-dejavu-core fonts-liberation adwaita-icon-theme
  xvfb xauth xdotool python3
  librsvg2-bin desktop-file-utils appstream dpkg-dev
  poppler-utils
  clang libclang-rt-14-dev
  acl
  lintian
  qt6-wayland weston wl-clipboard
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
