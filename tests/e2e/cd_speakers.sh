#!/usr/bin/env bash
# The CD drive's audio reaches the speakers: Morvane in the window front end on a virtual X
# server plays a disc of one tone file into a PulseAudio null sink, whose monitor is
# recorded. With the disc playing the recording is loud; with the disc left waiting
# (--no-autoplay) it is silent. With MORVANE_CD_DELAY set Morvane reports how long the audio
# waits on its way. Usage: cd_speakers.sh MORVANE_BINARY. Exit 0 pass, 1 fail, 77 skip.
set -u
morvane=$(readlink -f "$1")
source "$(dirname "$0")/live_session.sh"
live_session morvane_cd parec sox python3

# RMS of a raw 16-bit stereo recording, 0..32767.
rms() {
    python3 - "$1" <<'PY'
import array, math, sys
data = open(sys.argv[1], 'rb').read()
samples = array.array('h', data[: len(data) // 2 * 2])
print(int(math.sqrt(sum(s * s for s in samples) / len(samples))) if samples else 0)
PY
}

# Records the sink while Morvane plays the disc with the extra options given.
recording() {
    parec --device=morvane_cd.monitor --format=s16le --rate=44100 --channels=2 >"$work/rec.raw" &
    recorder=$!
    live_track "$recorder"
    # SDL loads libdbus, which keeps its allocations until the process ends.
    (cd "$work" && DISPLAY=$display MORVANE_CD_DELAY=1 ASAN_OPTIONS=detect_leaks=0 timeout 60 \
        "$morvane" --line=silence --mic=silence --quit-after=6 "$@" tone.wav \
        >/dev/null 2>"$work/stderr.txt")
    local code=$?
    kill "$recorder" 2>/dev/null
    wait "$recorder" 2>/dev/null
    grep "CD delay" "$work/stderr.txt" >&2
    [ $code -eq 0 ] || { echo "fail: morvane exited with $code" >&2; cat "$work/stderr.txt" >&2; exit 1; }
    rms "$work/rec.raw"
}

sox -n -r 44100 -c 2 "$work/tone.wav" synth 20 sine 660 vol 0.5 2>/dev/null
playing=$(recording)
waiting=$(recording --no-autoplay)
echo "RMS with the disc playing: $playing, with the disc waiting: $waiting"
case "$playing$waiting" in *[!0-9]*) exit 1 ;; esac
[ "$playing" -gt 500 ] || { echo "fail: the CD was not heard"; exit 1; }
[ "$waiting" -lt 50 ] || { echo "fail: sound without a play"; exit 1; }
exit 0
