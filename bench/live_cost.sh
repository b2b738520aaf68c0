#!/usr/bin/env bash
# Live cost in the window: Morvane on the monitor of a PulseAudio null sink that plays a
# music-like file, on a virtual X server, next to cava (64 bars, raw output, 60 fps) on the
# same monitor in the same run. Prints CPU seconds per second, wake-ups per second (times a
# thread went to sleep and was woken: voluntary context switches) and peak resident memory
# of each process, counting every thread, for each SDL renderer ("chosen": Morvane's own
# choice, SDL_RENDER_DRIVER unset) and window scale, and Morvane's CPU as a ratio to
# cava's (at the end, the median of each binary's runs).
# Usage: live_cost.sh [MORVANE_BINARY...]   (default: build/morvane)
# Environment: SECONDS_MEASURED (20), SETTLE (5), RENDERERS ("software opengl"),
#              SCALES ("1": 640x480; "1 2" adds 1280x960), SCREEN (1920x1080x24).
set -u
here=$(cd "$(dirname "$0")" && pwd)
binaries=()
for binary in "${@:-$here/../build/morvane}"; do binaries+=("$(readlink -f "$binary")"); done
measured=${SECONDS_MEASURED:-20}
settle=${SETTLE:-5}
renderers=${RENDERERS:-software opengl}
scales=${SCALES:-1}
screen=${SCREEN:-1920x1080x24}
source "$here/../tests/e2e/live_session.sh"
LIVE_SCREEN=$screen live_session morvane_bench paplay sox

"$here/make_music.sh" "$work/music.wav" 120
paplay --device=morvane_bench "$work/music.wav" &
player=$!
live_track "$player"

cat >"$work/cava.conf" <<EOF
[general]
bars = 64
framerate = 60
[input]
method = pulse
source = morvane_bench.monitor
[output]
method = raw
raw_target = /dev/null
data_format = binary
EOF

# utime + stime of a process (all its threads), in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0
}
# Voluntary context switches of a process, summed over its threads.
wake_ups() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
peak_rss_mb() {
    awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status" 2>/dev/null
}
ticks_per_second=$(getconf CLK_TCK)

report() {  # label, CPU ticks used, pid, wake-ups
    printf '%-30s %6.2f%% of a core (%.4f CPU s/s)   %5.0f wake-ups/s   peak RSS %s MB\n' "$1" \
        "$(echo "100 * $2 / $ticks_per_second / $measured" | bc -l)" \
        "$(echo "$2 / $ticks_per_second / $measured" | bc -l)" \
        "$(echo "$4 / $measured" | bc -l)" "$(peak_rss_mb "$3")"
}

declare -A ratios  # label -> the ratios to cava of its runs

measure() {  # label, morvane pid, cava pid
    local morvane_start cava_start morvane_used cava_used morvane_wakes cava_wakes
    morvane_start=$(cpu_ticks "$2")
    cava_start=$(cpu_ticks "$3")
    morvane_wakes=$(wake_ups "$2")
    cava_wakes=$(wake_ups "$3")
    sleep "$measured"
    morvane_used=$(($(cpu_ticks "$2") - morvane_start))
    cava_used=$(($(cpu_ticks "$3") - cava_start))
    morvane_wakes=$(($(wake_ups "$2") - morvane_wakes))
    cava_wakes=$(($(wake_ups "$3") - cava_wakes))
    report "$1" "$morvane_used" "$2" "$morvane_wakes"
    report "  cava in the same run" "$cava_used" "$3" "$cava_wakes"
    if [ "$cava_used" -gt 0 ]; then
        local ratio
        ratio=$(echo "$morvane_used / $cava_used" | bc -l)
        printf '  ratio to cava %.2f\n' "$ratio"
        ratios[$1]+="$ratio "
    fi
}

# The machine's speed drifts: with a binary named more than once, its runs' median ratio
# to cava is the figure to compare.
summarise() {
    [ ${#ratios[@]} -gt 0 ] || return 0
    echo "median ratio to cava:"
    for label in "${!ratios[@]}"; do
        printf '  %-30s %s\n' "$label" "$(echo "${ratios[$label]}" | tr ' ' '\n' | sed '/^$/d' |
            sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                                             printf "%.2f (%d runs)", m, NR }')"
    done | sort
}

echo "processor: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores"
echo "measured over ${measured} s after ${settle} s, screen $screen"
for binary in "${binaries[@]}"; do
    for scale in $scales; do
        for renderer in $renderers; do
            driver=(env SDL_RENDER_DRIVER="$renderer")
            [ "$renderer" = chosen ] && driver=(env -u SDL_RENDER_DRIVER)
            (cd "$work" && DISPLAY=$display exec "${driver[@]}" "$binary" -L \
                --scale="$scale" --line=monitor >/dev/null 2>"$work/morvane.err") &
            morvane=$!
            live_track "$morvane"
            cava -p "$work/cava.conf" >/dev/null 2>&1 &
            cava=$!
            live_track "$cava"
            sleep "$settle"
            if ! kill -0 "$morvane" 2>/dev/null; then
                echo "morvane ($binary) ended early:"
                cat "$work/morvane.err"
                exit 1
            fi
            measure "$(basename "$binary") $renderer x$scale" "$morvane" "$cava"
            kill "$morvane" "$cava" 2>/dev/null
            wait "$morvane" "$cava" 2>/dev/null
        done
    done
done
summarise
