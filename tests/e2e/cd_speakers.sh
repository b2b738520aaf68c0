#!/usr/bin/env bash
# The CD drive's audio reaches the speakers: Morvane in the window front end on a virtual X
# server plays a disc of one tone file into a PulseAudio null sink, whose monitor is
# recorded. With the disc playing the tone is heard steadily for a second at least; with the
# disc left waiting (--no-autoplay) the recording is silent. With MORVANE_CD_DELAY set
# Morvane reports how long the audio waits on its way and how often the speakers ran dry.
# Usage: cd_speakers.sh MORVANE_BINARY. Exit 0 pass, 1 fail, 77 skip.
set -u
here=$(dirname "$0")
morvane=$(readlink -f "$1")
source "$here/live_session.sh"
live_session morvane_cd parecord sox python3

# The level of the tone where it plays steadily for a second (0 when nowhere), and that of
# the loudest 100 ms of the recording.
levels() {
    python3 - "$1" "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from sound_levels import steady_runs, window_levels
levels = window_levels(sys.argv[1])
steady = [r[2] for r in steady_runs(levels, 0, 32768) if r[1] >= 10]
print(int(max(steady, default=0)), int(max(levels, default=0)))
PY
}

# Records the sink while Morvane plays the disc with the extra options given.
recording() {
    parecord --device=morvane_cd.monitor --file-format=wav --rate=44100 --channels=2 \
        "$work/rec.wav" &
    recorder=$!
    live_track "$recorder"
    live_wait_streams source-outputs 1 || exit 1
    # SDL loads libdbus, which keeps its allocations until the process ends.
    (cd "$work" && DISPLAY=$display MORVANE_CD_DELAY=1 ASAN_OPTIONS=detect_leaks=0 timeout 60 \
        "$morvane" --line=silence --mic=silence --quit-after=6 "$@" tone.wav \
        >/dev/null 2>"$work/stderr.txt")
    local code=$?
    kill "$recorder" 2>/dev/null
    wait "$recorder" 2>/dev/null
    live_wait_streams source-outputs 0 || exit 1
    grep "CD delay" "$work/stderr.txt" >&2
    [ $code -eq 0 ] || { echo "fail: morvane exited with $code" >&2; cat "$work/stderr.txt" >&2; exit 1; }
    levels "$work/rec.wav"
}

sox -n -r 44100 -c 2 "$work/tone.wav" synth 20 sine 660 vol 0.5 2>/dev/null
read -r playing _ < <(recording)
read -r _ waiting < <(recording --no-autoplay)
echo "RMS of the disc playing: ${playing:-none}, loudest with the disc waiting: ${waiting:-none}"
case "${playing:-x}${waiting:-x}" in *[!0-9]*) exit 1 ;; esac
[ "$playing" -gt 500 ] || { echo "fail: the CD was not heard"; exit 1; }
[ "$waiting" -lt 50 ] || { echo "fail: sound without a play"; exit 1; }
exit 0
