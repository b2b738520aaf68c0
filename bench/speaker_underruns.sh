#!/usr/bin/env bash
# Clicks at the speakers on a busy machine. Morvane plays a disc of one tone in the window
# on a virtual X server into a PulseAudio null sink, beside LOAD busy shell loops, for
# SECONDS_PLAYED seconds; prints, per minute of play, the times the speaker ring ran dry
# (MORVANE_CD_DELAY) and the gaps heard at the sink (runs of 2 ms or more of silence inside
# the tone, in a recording of the sink's monitor: they count the sound server's own
# underruns too). Binaries named more than once alternate, so a drifting machine is shared.
# Usage: speaker_underruns.sh [MORVANE_BINARY...]   (default: build/morvane)
# Environment: LOAD (4), SECONDS_PLAYED (60).
set -u
here=$(cd "$(dirname "$0")" && pwd)
binaries=()
for binary in "${@:-$here/../build/morvane}"; do binaries+=("$(readlink -f "$binary")"); done
load=${LOAD:-4}
played=${SECONDS_PLAYED:-60}
source "$here/../tests/e2e/live_session.sh"
live_session morvane_bench parecord sox python3

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth $((played + 30)) sine 660 vol 0.5 2>/dev/null
for _ in $(seq "$load"); do
    (while :; do :; done) &
    live_track $!
done

# Gaps of 2 ms (88 frames) or more of digital silence between the tone's first and last
# sound, and the seconds between those.
gaps() {
    python3 - "$1" <<'PY'
import array, sys, wave
with wave.open(sys.argv[1]) as w:
    samples = array.array('h', w.readframes(w.getnframes()))
frames = [samples[i] | samples[i + 1] for i in range(0, len(samples) - 1, 2)]
sounding = [i for i, f in enumerate(frames) if f != 0]
if not sounding:
    print(0, 0)
    sys.exit()
first, last = sounding[0], sounding[-1]
gaps, run = 0, 0
for f in frames[first:last + 1]:
    run = run + 1 if f == 0 else 0
    if run == 88:
        gaps += 1
print(gaps, (last - first) / 44100)
PY
}

echo "processor: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores"
echo "$load busy loops; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for binary in "${binaries[@]}"; do
    parecord --device=morvane_bench.monitor --file-format=wav --rate=44100 --channels=2 \
        "$work/heard.wav" &
    recorder=$!
    live_track "$recorder"
    live_wait_streams source-outputs 1 || exit 1
    (cd "$work" && DISPLAY=$display MORVANE_CD_DELAY=1 timeout $((3 * played + 60)) "$binary" --line=silence \
        --mic=silence --quit-after=$((played + 3)) tone.wav >/dev/null 2>"$work/stderr.txt")
    kill "$recorder" 2>/dev/null
    wait "$recorder" 2>/dev/null
    live_wait_streams source-outputs 0 || exit 1
    underruns=$(sed -n 's/.* \([0-9]*\) underruns$/\1/p' "$work/stderr.txt")
    read -r heard seconds < <(gaps "$work/heard.wav")
    awk -v b="$(basename "$binary")" -v u="${underruns:-0}" -v g="$heard" -v s="$seconds" \
        -v l="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
        m = s > 0 ? s / 60 : 1
        printf "%-24s %5.1f s played: ring ran dry %5.1f/min, gaps at the sink %5.1f/min (load %s)\n",
               b, s, u / m, g / m, l }'
    grep "CD delay" "$work/stderr.txt" | sed 's/^/  /'
done
