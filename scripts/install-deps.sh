#!/usr/bin/env bash
# Installs the Debian packages Morvane needs to build, test and run, when they are missing.
set -euo pipefail

packages=(build-essential cmake pkg-config python3 libsdl2-dev libsndfile1-dev libspeexdsp-dev libsoxr-dev libpng-dev
          libgtest-dev libbenchmark-dev fonts-terminus clang libclang-rt-14-dev
          xvfb xauth x11-apps imagemagick xdotool pulseaudio pulseaudio-utils sox)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
