#!/usr/bin/env bash
# The mixer screen's master volume in the real window: a tone played from the virtual CD
# drive reaches a PulseAudio null sink through the speaker path; on the CD screen the
# master-down button, chosen with the keys, makes what the sink's monitor hears quieter.
# Usage: cd_mixer_live.sh MORVANE_BINARY. Exit 0 pass, 1 fail, 77 skip.
set -u
here=$(dirname "$0")
morvane=$(readlink -f "$1")
source "$here/live_session.sh"
live_session morvane_e2e parecord sox python3

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 30 sine 440 vol 0.5 2>/dev/null

parecord --device=morvane_e2e.monitor --file-format=wav --rate=44100 --channels=2 \
    "$work/heard.wav" &
recorder=$!
live_track "$recorder"
live_wait_streams source-outputs 1 || exit 1
# An SB Pro (master step 32): C opens the screen at 4 s, Down x5 selects master down (F),
# Enter x4 at 6-7 s lowers the master by 128. Keys typed before the program reads them wait
# in the keyboard buffer, so a slow start delays them without changing what they do.
keys="4:c,4.5:down,4.6:down,4.7:down,4.8:down,4.9:down,6:enter,6.3:enter,6.6:enter,6.9:enter"
(cd "$work" && DISPLAY=$display ASAN_OPTIONS=detect_leaks=0 timeout 60 "$morvane" \
    --card=sbpro -c 1 --keys="$keys" --quit-after=10 tone.wav >/dev/null 2>&1)
code=$?
kill "$recorder" 2>/dev/null
wait "$recorder" 2>/dev/null
[ $code -eq 0 ] || { echo "fail: morvane exited with $code"; exit 1; }

# The tone at the first master level, then for a second at least at a steady lower level
# that is still the tone (above a hundredth of the first), wherever they lie in the
# recording.
python3 - "$work/heard.wav" "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from sound_levels import steady_runs, window_levels
levels = window_levels(sys.argv[1])
loud = max(levels, default=0)
if loud < 300:
    sys.exit(f"the CD was not heard (loudest window {loud:.0f})")
first = next(i for i, level in enumerate(levels) if level > loud / 2)
before = [r for r in steady_runs(levels, loud / 2, 2 * loud) if r[1] >= 10]
after = [r for r in steady_runs(levels[first:], loud / 100, loud / 2) if r[1] >= 10]
quiet = after[-1][2] if after else 0
print(f"monitor RMS before the presses: {loud:.0f}, after: {quiet:.0f}")
sys.exit(0 if before and after else 1)
PY
[ $? -eq 0 ] || { echo "fail: master down did not make the CD audio quieter"; exit 1; }
exit 0
