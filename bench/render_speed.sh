#!/usr/bin/env bash
# Render speed: 60 s of a music-like file through the virtual Sound Blaster, headless,
# without and with the video file. Prints CPU seconds (user + system, median of RUNS) and
# how many times faster than real time that is, for each binary given, and the 64 KB
# memcpy of the benchmarks measured in the same run as the yardstick.
# Usage: render_speed.sh [MORVANE_BINARY...]   (default: build/morvane)
# Environment: RUNS (3), MUSIC_SECONDS (60), BENCH (build/morvane_bench, for the yardstick).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binaries=()
for binary in "${@:-$here/../build/morvane}"; do binaries+=("$(readlink -f "$binary")"); done
runs=${RUNS:-3}
seconds=${MUSIC_SECONDS:-60}
bench=${BENCH:-$here/../build/morvane_bench}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/make_music.sh" "$work/music.wav" "$seconds"

# CPU seconds of one run.
cpu_seconds() {
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
        echo "failed: $*" >&2
        cat "$work/stderr" >&2
        exit 1
    }
    awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

memcpy_ns=""
if [ -x "$bench" ]; then
    memcpy_ns=$("$bench" --benchmark_filter='^BM_Memcpy64K$' --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, '/_median"?,/ { print $4 }')
fi

echo "processor: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores"
echo "${seconds} s of music, median of $runs runs"
[ -n "$memcpy_ns" ] && echo "yardstick: 64 KB memcpy = $memcpy_ns ns (CPU)"
for binary in "${binaries[@]}"; do
    for video in none y4m; do
        record=()
        [ "$video" = y4m ] && record=(--record="$work/video.y4m")
        times=()
        for _ in $(seq "$runs"); do
            times+=("$(cd "$work" && cpu_seconds "$binary" -L --line=file:"$work/music.wav" \
                --headless --quit-after="$seconds" "${record[@]}")")
        done
        cpu=$(median "${times[@]}")
        line=$(printf '%-24s video %-5s %7.3f CPU s  %7.1fx real time' "$(basename "$binary")" \
            "$video" "$cpu" "$(echo "$seconds / $cpu" | bc -l)")
        if [ -n "$memcpy_ns" ]; then
            line+=$(printf '  (%.0f memcpy-64K per second of music)' \
                "$(echo "$cpu * 1000000000 / $seconds / $memcpy_ns" | bc -l)")
        fi
        echo "$line"
        rm -f "$work/video.y4m"
    done
done
