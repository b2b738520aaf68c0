#!/usr/bin/env bash
# The mixer screen's master volume in the real window: a tone played from the virtual CD
# drive reaches a PulseAudio null sink through the speaker path; on the CD screen the
# master-down button, chosen with the keys, makes what the sink's monitor hears quieter.
# Usage: cd_mixer_live.sh MORVANE_BINARY. Exit 0 pass, 1 fail, 77 skip.
set -u
morvane=$(readlink -f "$1")
source "$(dirname "$0")/live_session.sh"
live_session morvane_e2e parecord sox python3

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 30 sine 440 vol 0.5 2>/dev/null

parecord --device=morvane_e2e.monitor --file-format=wav --rate=44100 --channels=2 \
    "$work/heard.wav" &
recorder=$!
live_track "$recorder"
start=$(date +%s.%N)
# An SB Pro (master step 32): C opens the screen at 4 s, Down x5 selects master down (F),
# Enter x4 at 6-7 s lowers the master by 128.
keys="4:c,4.5:down,4.6:down,4.7:down,4.8:down,4.9:down,6:enter,6.3:enter,6.6:enter,6.9:enter"
(cd "$work" && DISPLAY=$display ASAN_OPTIONS=detect_leaks=0 timeout 60 "$morvane" \
    --card=sbpro -c 1 --keys="$keys" --quit-after=10 tone.wav >/dev/null 2>&1)
code=$?
kill "$recorder" 2>/dev/null
wait "$recorder" 2>/dev/null
[ $code -eq 0 ] || { echo "fail: morvane exited with $code"; exit 1; }

# RMS of the monitor in two windows of the run: before the screen opens and after the
# four presses (times from the recorder's start, which is the run's start to ~0.1 s).
python3 - "$work/heard.wav" <<'PY'
import array, math, sys, wave
w = wave.open(sys.argv[1])
rate, channels = w.getframerate(), w.getnchannels()
samples = array.array('h', w.readframes(w.getnframes()))
def rms(t0, t1):
    part = samples[int(t0 * rate) * channels:int(t1 * rate) * channels]
    return math.sqrt(sum(s * s for s in part) / max(1, len(part)))
before, after = rms(2.5, 3.5), rms(8.0, 9.0)
print(f"monitor RMS before the presses: {before:.0f}, after: {after:.0f}")
sys.exit(0 if before > 300 and after < before * 0.5 else 1)
PY
[ $? -eq 0 ] || { echo "fail: master down did not make the CD audio quieter"; exit 1; }
exit 0
