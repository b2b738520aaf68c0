#!/usr/bin/env bash
# Writes a music-like test file: plucked notes over a kick drum and hi-hats, repeated.
# Usage: make_music.sh OUT.wav SECONDS [RATE]
set -euo pipefail
out=$1
seconds=$2
rate=${3:-44100}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

notes=(A2 C3 E3 G3 A3 E3 C3 D3)
parts=()
for i in "${!notes[@]}"; do
    sox -n -r "$rate" -c 2 "$tmp/note$i.wav" synth 0.25 pluck "${notes[$i]}" pluck "%7" \
        fade 0 0.25 0.1 2>/dev/null
    parts+=("$tmp/note$i.wav")
done
sox "${parts[@]}" "$tmp/melody.wav"
sox -n -r "$rate" -c 2 "$tmp/kick.wav" synth 0.5 sine 60-40 fade 0 0.5 0.45 vol 0.7 2>/dev/null
sox -n -r "$rate" -c 2 "$tmp/hat.wav" synth 0.25 whitenoise fade 0 0.25 0.22 vol 0.2 2>/dev/null
sox "$tmp/kick.wav" "$tmp/kick.wav" "$tmp/kick.wav" "$tmp/kick.wav" "$tmp/kicks.wav"
sox "$tmp/hat.wav" "$tmp/hat.wav" "$tmp/hat.wav" "$tmp/hat.wav" \
    "$tmp/hat.wav" "$tmp/hat.wav" "$tmp/hat.wav" "$tmp/hat.wav" "$tmp/hats.wav"
sox -m "$tmp/melody.wav" "$tmp/kicks.wav" "$tmp/hats.wav" "$tmp/bar.wav"
sox "$tmp/bar.wav" -b 16 "$out" repeat $(((seconds + 1) / 2)) trim 0 "$seconds" norm -3
