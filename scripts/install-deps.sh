#!/usr/bin/env bash
# Installs the Debian packages that Lumipad needs, if any is missing, and runs apt-get update
# only when something has to be installed.
#   scripts/install-deps.sh            what building, running and testing Lumipad need
#   scripts/install-deps.sh --package  only what building its Debian package needs
set -euo pipefail

# Building the program and its package.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev
  dpkg-dev file
)
case "${1:-}" in
  --package) ;;
  "")
    packages+=(
      git clang libclang-rt-14-dev clang-format
      libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xdotool x11-utils libx11-dev fonts-dejavu-core xclip
      dbus at-spi2-core python3-dbus
      sway qt6-wayland jq
      desktop-file-utils appstream lintian
    )
    ;;
  *) echo "usage: $0 [--package]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
