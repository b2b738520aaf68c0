#!/usr/bin/env bash
# The real capture path: a tone played into a PulseAudio null sink reaches Morvane's line
# input through the sink's monitor, in the window front end on a virtual X server. Frames
# drawn from sound show in snapshots taken three and six seconds into graphics mode (the
# later one for a loaded machine, where the start-up's calibrated delay runs long); with the
# tone stopped the same snapshots are black (the idle messages are emptied by a message file).
# Usage: live_capture.sh MORVANE_BINARY. Exit 0 pass, 1 fail, 77 skip.
set -u
morvane=$(readlink -f "$1")
source "$(dirname "$0")/live_session.sh"
live_session morvane_e2e paplay sox python3

# Non-black bytes of a snapshot's pixel rows (PNG decoded with zlib; filter bytes ignored).
lit_bytes() {
    python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
i, idat, width = 8, b'', 0
while i < len(data):
    length = struct.unpack('>I', data[i:i + 4])[0]
    kind = data[i + 4:i + 8]
    if kind == b'IHDR':
        width = struct.unpack('>I', data[i + 8:i + 12])[0]
    if kind == b'IDAT':
        idat += data[i + 8:i + 8 + length]
    i += 12 + length
raw = zlib.decompress(idat)
stride = width * 3 + 1
print(sum(1 for r in range(0, len(raw), stride) for b in raw[r + 1:r + stride] if b > 16))
PY
}

snapshot() {
    rm -rf "$work/shots"
    # SDL loads libdbus, which keeps its allocations until the process ends.
    (cd "$work" && DISPLAY=$display ASAN_OPTIONS=detect_leaks=0 timeout 60 "$morvane" -L \
        -q idle.txt --line=monitor --snap=5,8 --out=shots --quit-after=9 >/dev/null 2>&1)
    local code=$?
    [ $code -eq 0 ] || { echo "fail: morvane exited with $code"; exit 1; }
    local most=0 shot lit
    for shot in snap-5 snap-8; do
        [ -f "$work/shots/$shot.png" ] || { echo "fail: no $shot.png"; exit 1; }
        lit=$(lit_bytes "$work/shots/$shot.png")
        [ "$lit" -gt "$most" ] && most=$lit
    done
    echo "$most"
}

printf '\n%.0s' $(seq 19) > "$work/idle.txt"
sox -n -r 44100 -c 2 "$work/tone.wav" synth 30 sine 440 vol 0.8 2>/dev/null
paplay --device=morvane_e2e "$work/tone.wav" &
player=$!
live_track "$player"
sleep 0.5
with_tone=$(snapshot)
kill "$player" 2>/dev/null
sleep 0.5
silent=$(snapshot)
echo "lit bytes with the tone: $with_tone, in silence: $silent"
case "$with_tone$silent" in *[!0-9]*) exit 1 ;; esac
[ "$with_tone" -gt 500 ] || { echo "fail: the tone drew nothing"; exit 1; }
[ "$silent" -lt 200 ] || { echo "fail: silence drew a picture"; exit 1; }
exit 0
