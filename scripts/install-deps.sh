#!/usr/bin/env bash
# Installs what the build needs from the distribution's packages; does nothing when all is present.
set -euo pipefail

packages=(
  cmake
  make
  g++
  pkg-config
  gcc-arm-none-eabi
  libnewlib-arm-none-eabi
  libstdc++-arm-none-eabi-newlib
  libmgba-dev
  doctest-dev
  libstb-dev
  libpng-dev
  libgtest-dev
  libsdl2-image-dev
  libcli11-dev
  gdb-multiarch
  doxygen
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
