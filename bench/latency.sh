#!/usr/bin/env bash
# Sound-to-screen latency on the monitor path. Morvane runs in the window on a virtual X
# server with its line input on the monitor of a PulseAudio null sink, idle messages
# emptied so that silence shows a black picture. A player writes short loud bursts
# ("clicks") into the sink through a low-latency stream and notes the monotonic time of
# each; Morvane notes the monotonic time and lit pixels of every picture it presents
# (MORVANE_PRESENT_LOG). A click's latency is the time from writing it to the first
# presented picture that lights up; the player's own buffer (a few ms) is counted in.
# Usage: latency.sh [MORVANE_BINARY...]   (default: build/morvane)
# Environment: CLICKS (20), RENDERERS ("software opengl"), SCREEN (1024x768x24).
set -u
here=$(cd "$(dirname "$0")" && pwd)
binaries=()
for binary in "${@:-$here/../build/morvane}"; do binaries+=("$(readlink -f "$binary")"); done
clicks=${CLICKS:-20}
renderers=${RENDERERS:-software opengl}
screen=${SCREEN:-1024x768x24}
source "$here/../tests/e2e/live_session.sh"
LIVE_SCREEN=$screen live_session morvane_bench pacat python3
printf '\n%.0s' $(seq 19) >"$work/idle.txt"

# Writes silence in 5 ms pieces as fast as the player takes them (never more than one
# piece waiting in the pipe, so nothing queues up before the sink) and, every 1.5 s after
# a 6 s start, a 20 ms burst of loud noise; prints the monotonic time (ns) of each burst.
cat >"$work/player.py" <<'PY'
import fcntl, random, struct, sys, termios, time
clicks, rate = int(sys.argv[1]), 48000
piece = rate // 200
silence = bytes(piece * 4)
random.seed(1)
burst = b''.join(struct.pack('<hh', v, v)
                 for v in (random.randint(-30000, 30000) for _ in range(piece * 4)))
out = sys.stdout.buffer
waiting = bytearray(4)
written = 0
next_click, done = 6 * rate, 0
while done < clicks:
    while True:
        fcntl.ioctl(out.fileno(), termios.FIONREAD, waiting)
        if struct.unpack('i', waiting)[0] < len(silence):
            break
        time.sleep(0.0005)
    if written >= next_click:
        sys.stderr.write('%d\n' % time.monotonic_ns())
        sys.stderr.flush()
        out.write(burst)
        written += piece * 4
        next_click += rate * 3 // 2
        done += 1
    else:
        out.write(silence)
        written += piece
    out.flush()
PY

# Latency of each click: first presentation after it with clearly more lit pixels than
# the pictures shown in the half second before it.
cat >"$work/analyse.py" <<'PY'
import sys
clicks = [int(l) for l in open(sys.argv[1]) if l.strip()]
shown = [tuple(map(int, l.split())) for l in open(sys.argv[2]) if l.strip()]
found = []
for t in clicks:
    before = [lit for when, lit in shown if t - 500_000_000 <= when < t]
    base = max(before) if before else 0
    after = [when for when, lit in shown if when >= t and lit > base + 500]
    if after and after[0] - t < 1_000_000_000:
        found.append((after[0] - t) / 1e6)
if not found:
    print('no click reached the screen')
    sys.exit(1)
found.sort()
print('%d of %d clicks seen: min %.1f ms, median %.1f ms, max %.1f ms'
      % (len(found), len(clicks), found[0], found[len(found) // 2], found[-1]))
PY

echo "processor: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores"
for binary in "${binaries[@]}"; do
    for renderer in $renderers; do
        rm -f "$work/presented" "$work/clicks"
        (cd "$work" && MORVANE_PRESENT_LOG="$work/presented" SDL_RENDER_DRIVER=$renderer \
            DISPLAY=$display exec "$binary" -L -q idle.txt --line=monitor \
            >/dev/null 2>"$work/morvane.err") &
        morvane=$!
        live_track "$morvane"
        python3 "$work/player.py" "$clicks" 2>"$work/clicks" |
            pacat --raw --format=s16le --rate=48000 --channels=2 --latency-msec=5 \
                --device=morvane_bench
        kill "$morvane" 2>/dev/null
        wait "$morvane" 2>/dev/null
        printf '%-24s %-9s ' "$(basename "$binary")" "$renderer"
        if [ ! -s "$work/presented" ]; then
            echo "no presentation log (a binary without MORVANE_PRESENT_LOG?)"
            continue
        fi
        python3 "$work/analyse.py" "$work/clicks" "$work/presented"
    done
done
