#!/usr/bin/env bash
# Installs the Debian packages that Lumipad needs, if any is missing, and runs apt-get update
# only when something has to be installed.
#   scripts/install-deps.sh            what building, running and testing Lumipad need
#   scripts/install-deps.sh --package  only what building its Debian package needs
#   scripts/install-deps.sh --debian-root  what scripts/test-on-debian.sh needs to make a root
set -euo pipefail

# Building the program and its package.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev
  dpkg-dev file
)
case "${1:-}" in
  --package) ;;
  --debian-root) packages=(mmdebstrap git ca-certificates util-linux) ;;
  "")
    packages+=(
      # The unversioned names exist on Debian 12 and 13 alike and bring each release's own
      # version; llvm brings llvm-symbolizer, which names a crash's functions in the fuzzer.
      git clang libclang-rt-dev llvm clang-format
      libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xdotool x11-utils libx11-dev fonts-dejavu-core xclip
      # dbus-x11 lets libdbus start a session bus of its own on an X display that has none:
      # the tests meet that harder case on every machine, and check that no run leaves one.
      dbus dbus-x11 at-spi2-core python3-dbus
      sway qt6-wayland jq
      desktop-file-utils appstream lintian
    )
    ;;
  *) echo "usage: $0 [--package | --debian-root]" >&2; exit 2 ;;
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
