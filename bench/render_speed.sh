#!/usr/bin/env bash
# Render speed: a music-like song (3 minutes) rendered headless to each container at
# 640x480 and 1280x960. For each: wall and CPU seconds, times real time (song length / wall),
# file size, and the encoder's share of the CPU (the render with the video less the same
# render without one). Beside it, the ffmpeg command line with the same encoder settings on
# the same frames (the first CLI_SECONDS of the render, stored as Y4M), as CPU per second
# of video, and the 64 KB memcpy of the benchmarks measured in the same run as a yardstick.
# The figures move with the machine's load: compare rows of one run.
# Usage: render_speed.sh [MORVANE_BINARY...]   (default: build/morvane)
# Environment: MUSIC_SECONDS (180), CLI_SECONDS (30), SIZES ("640x480 1280x960"; WxH or
#   1080p, vertical, square: frames with the song's panel), FPS (30),
#   CONTAINERS ("mp4 mkv webm"), BENCH (build/morvane_bench, for the yardstick).
# For example the sizes video sites take: SIZES="1080p vertical" FPS=60 CONTAINERS=mp4
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binaries=()
for binary in "${@:-$here/../build/morvane}"; do binaries+=("$(readlink -f "$binary")"); done
seconds=${MUSIC_SECONDS:-180}
cli_seconds=${CLI_SECONDS:-30}
sizes=${SIZES:-640x480 1280x960}
containers=${CONTAINERS:-mp4 mkv webm}
fps=${FPS:-30}
bench=${BENCH:-$here/../build/morvane_bench}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/make_music.sh" "$work/music.wav" "$seconds"

# "wall cpu" seconds of one run in $work.
measure() {
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
        echo "failed: $*" >&2
        cat "$work/stderr" >&2
        exit 1
    }
    awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$work/time"
}

memcpy_ns=""
if [ -x "$bench" ]; then
    memcpy_ns=$("$bench" --benchmark_filter='^BM_Memcpy64K$' --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, '/_median"?,/ { print $4 }')
fi

echo "processor: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
echo "a ${seconds} s song at $fps fps; ffmpeg command line on the first ${cli_seconds} s of the same frames"
[ -n "$memcpy_ns" ] && echo "yardstick: 64 KB memcpy = $memcpy_ns ns (CPU)"
printf '%-14s %-10s %-5s %7s %7s %7s %8s %8s %10s %12s\n' binary size video wall cpu \
    "x real" MB encoder "CPU/s" "CLI CPU/s"
for binary in "${binaries[@]}"; do
    name=$(basename "$(dirname "$binary")")/$(basename "$binary")
    render=(-L --headless --epoch=5 --fps="$fps" --line=file:"$work/music.wav")
    # (--quit-after: a binary from before renders ended with their song would run for ever)
    read -r _ bare_cpu < <(cd "$work" && measure "$binary" "${render[@]}" \
        --quit-after="$((seconds + 3))")
    for size in $sizes; do
        # The frames for the command line: the render's first seconds, without sound.
        (cd "$work" && "$binary" "${render[@]}" --quit-after="$cli_seconds" \
            --record=frames.y4m --record-size="$size" >/dev/null 2>&1)
        cli_length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/frames.y4m")
        for container in $containers; do
            read -r wall cpu < <(cd "$work" && measure "$binary" "${render[@]}" \
                --record="out.$container" --record-size="$size")
            bytes=$(stat -c %s "$work/out.$container")
            length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out.$container")
            # The encoder's settings at the default quality (src/host/recording/ffmpeg_encoder.cpp).
            case $size in
            1080p) dimensions=1920x1080 ;;
            vertical) dimensions=1080x1920 ;;
            square) dimensions=1080x1080 ;;
            *) dimensions=$size ;;
            esac
            cap=$((${dimensions%x*} * ${dimensions#*x} * 5))
            case $container in
            webm) settings=(-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 33 -b:v "$cap" -row-mt 1 -tile-columns 1) ;;
            # (the program's ceiling on H.264 is its own, from the packets: not on the command line)
            *) settings=(-c:v libx264 -preset ultrafast -crf 21
                -x264-params cabac=1:partitions=i8x8,i4x4:8x8dct=1:aq-mode=1) ;;
            esac
            read -r _ cli_cpu < <(measure ffmpeg -v error -y -i "$work/frames.y4m" \
                -vf scale=out_range=limited -pix_fmt yuv420p "${settings[@]}" -threads 2 \
                "$work/cli.$container")
            printf '%-14s %-10s %-5s %7.1f %7.1f %6.1fx %8.1f %7.0f%% %10.3f %12.3f\n' \
                "$name" "$size" "$container" "$wall" "$cpu" "$(echo "$length / $wall" | bc -l)" \
                "$(echo "$bytes / 1000000" | bc -l)" \
                "$(echo "($cpu - $bare_cpu) * 100 / $cpu" | bc -l)" \
                "$(echo "$cpu / $length" | bc -l)" "$(echo "$cli_cpu / $cli_length" | bc -l)"
            rm -f "$work/out.$container" "$work/cli.$container"
        done
        rm -f "$work/frames.y4m"
    done
    line="render without a video: $(printf '%.1f' "$bare_cpu") CPU s"
    if [ -n "$memcpy_ns" ]; then
        line+=$(printf ' (%.0f memcpy-64K per second of music)' \
            "$(echo "$bare_cpu * 1000000000 / $seconds / $memcpy_ns" | bc -l)")
    fi
    echo "$name: $line"
done
