#!/usr/bin/env bash
# The real capture path: a tone played into a PulseAudio null sink reaches Morvane's line
# input through the sink's monitor, in the window front end on a virtual X server. Frames
# drawn from sound show in snapshots taken each second of the run; with the tone stopped the
# snapshots are black once the start-up screen has gone (the idle messages a message file
# replaces are emptied; the last, built-in one is allowed for below). The start-up screen (a few colours of text) is told from the pictures by
# its colours, so a loaded machine that starts slowly only moves the pictures later.
# Usage: live_capture.sh MORVANE_BINARY. Exit 0 pass, 1 fail, 77 skip.
set -u
morvane=$(readlink -f "$1")
source "$(dirname "$0")/live_session.sh"
live_session morvane_e2e paplay sox python3

# For each snapshot in time order: its non-black bytes and its number of colours (an 8-bit
# RGB PNG, decoded with zlib and its rows' filters undone).
lit_and_colours() {
    python3 - "$@" <<'PY'
import struct, sys, zlib
def rows(path):
    data = open(path, 'rb').read()
    i, idat, width = 8, b'', 0
    while i < len(data):
        length = struct.unpack('>I', data[i:i + 4])[0]
        kind = data[i + 4:i + 8]
        if kind == b'IHDR':
            width = struct.unpack('>I', data[i + 8:i + 12])[0]
        if kind == b'IDAT':
            idat += data[i + 8:i + 8 + length]
        i += 12 + length
    raw, stride = zlib.decompress(idat), width * 3
    above = bytearray(stride)
    for r in range(0, len(raw), stride + 1):
        kind, row = raw[r], bytearray(raw[r + 1:r + 1 + stride])
        for x in range(stride):
            a = row[x - 3] if x >= 3 else 0
            b, c = above[x], above[x - 3] if x >= 3 else 0
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        yield bytes(row)
        above = row
for path in sys.argv[1:]:
    lit, colours = 0, set()
    for row in rows(path):
        lit += sum(1 for b in row if b > 16)
        colours.update(row[x:x + 3] for x in range(0, len(row), 3))
    print(lit, len(colours))
PY
}

times="2 3 4 5 6 7 8 9"
snapshots() {
    rm -rf "$work/shots"
    # SDL loads libdbus, which keeps its allocations until the process ends.
    (cd "$work" && DISPLAY=$display ASAN_OPTIONS=detect_leaks=0 timeout 60 "$morvane" -L \
        -q idle.txt --line=monitor --snap="${times// /,}" --out=shots --quit-after=10 \
        >/dev/null 2>&1)
    local code=$?
    [ $code -eq 0 ] || { echo "fail: morvane exited with $code" >&2; return 1; }
    local files=() t
    for t in $times; do
        [ -f "$work/shots/snap-$t.png" ] || { echo "fail: no snap-$t.png" >&2; return 1; }
        files+=("$work/shots/snap-$t.png")
    done
    lit_and_colours "${files[@]}"
}

printf '\n%.0s' $(seq 19) > "$work/idle.txt"
sox -n -r 44100 -c 2 "$work/tone.wav" synth 60 sine 440 vol 0.8 2>/dev/null
paplay --device=morvane_e2e "$work/tone.wav" &
player=$!
live_track "$player"
live_wait_streams sink-inputs 1 || exit 1
with_tone=$(snapshots) || exit 1
kill "$player" 2>/dev/null
live_wait_streams sink-inputs 0 || exit 1

# The most lit bytes of silent snapshots once the start-up screen has gone.
silent_lit() {
    awk '$2 > 16 || seen_dark { if ($1 > most) most = $1 } $1 < 200 { seen_dark = 1 }
         END { print most + 0 }' <<<"$1"
}
silent=$(snapshots) || exit 1
silent_most=$(silent_lit "$silent")
last_silent=$(tail -n 1 <<<"$silent" | cut -d' ' -f1)
# A message file replaces idle messages 0..18 only: silence shows the last, built-in one
# when the random pick lands on it (about one run in twenty). A picture that silence drew
# would come back; the message, most likely, not.
if [ "$silent_most" -ge 200 ] || [ "$last_silent" -ge 200 ]; then
    echo "silence lit the picture once; again, in case it was the last idle message"
    silent=$(snapshots) || exit 1
    silent_most=$(silent_lit "$silent")
    last_silent=$(tail -n 1 <<<"$silent" | cut -d' ' -f1)
fi

# With the tone, a picture of many colours; in silence, none, and the last snapshot black.
drawn=$(awk '$2 > 16 && $1 > most { most = $1 } END { print most + 0 }' <<<"$with_tone")
echo "lit bytes with the tone: $drawn, in silence: $silent_most (last snapshot $last_silent)"
[ "$drawn" -gt 500 ] || { echo "fail: the tone drew nothing"; echo "$with_tone"; exit 1; }
[ "$silent_most" -lt 200 ] && [ "$last_silent" -lt 200 ] ||
    { echo "fail: silence drew a picture"; echo "$silent"; exit 1; }
exit 0
