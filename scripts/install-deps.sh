#!/usr/bin/env bash
# Installs the Debian packages Morvane needs, when they are missing. Without arguments: what
# building and running need. With --package: also what making its Debian package needs. With
# --test: also what packaging, the tests, benchmarks, fuzzing and CI need.
set -euo pipefail

runtime=(build-essential cmake pkg-config python3 libsdl2-dev libsndfile1-dev libopenmpt-dev libspeexdsp-dev libsoxr-dev libpng-dev
         libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
         libtag1-dev libturbojpeg0-dev libebur128-dev)
testing=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev llvm fonts-terminus
         xvfb xauth x11-apps imagemagick xdotool pulseaudio pulseaudio-utils sox
         ffmpeg desktop-file-utils man-db appstream)
packaging=(dpkg-dev file)

packages=("${runtime[@]}")
case "${1:-}" in
    "") ;;
    --package) packages+=("${packaging[@]}") ;;
    --test) packages+=("${packaging[@]}" "${testing[@]}") ;;
    *) echo "usage: $0 [--package|--test]" >&2; exit 2 ;;
esac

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
