#!/usr/bin/env bash
# Encoder settings side by side on the same frames: a render of a music-like file to
# lossless Y4M frames, then each candidate through the ffmpeg command line with two threads.
# Prints wall and CPU seconds, speed (times real time), size (MB for 3 minutes) and the
# SSIM and PSNR against the lossless frames. The machine's load changes the times: compare
# rows of one run, not runs.
# Usage: encoder_choices.sh [SECONDS (20)] [SIZE (1280x960)]   (MORVANE: the binary)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
morvane=$(readlink -f "${MORVANE:-$here/../build/morvane}")
seconds=${1:-20}
size=${2:-1280x960}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/make_music.sh" "$work/music.wav" "$((seconds + 4))"
# The pictures of the song itself: from the first graphics frame on (after the start-up).
(cd "$work" && "$morvane" -L --headless --epoch=5 --line=file:music.wav --record=all.y4m \
    --record-size="$size" >/dev/null 2>&1)
# Limited range, as the videos are: no candidate converts.
ffmpeg -v error -ss 3 -i "$work/all.y4m" -t "$seconds" -vf scale=in_range=full:out_range=limited \
    -pix_fmt yuv420p "$work/frames.y4m"
rm -f "$work/all.y4m"
frames_seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/frames.y4m")

candidates=(
    "libx264 -preset veryfast -crf 18"
    "libx264 -preset veryfast -crf 23"
    "libx264 -preset superfast -crf 21"
    "libx264 -preset superfast -crf 23"
    "libx264 -preset superfast -crf 26"
    "libx264 -preset superfast -crf 23 -tune animation"
    "libx264 -preset ultrafast -crf 23"
    "libx264 -preset ultrafast -crf 21 -x264-params cabac=1:partitions=i8x8,i4x4:8x8dct=1:aq-mode=1"
    "libx264 -preset ultrafast -crf 21 -x264-params cabac=1:partitions=i8x8,i4x4:8x8dct=1:aq-mode=1:deblock=1"
    "libx264 -preset ultrafast -crf 21 -x264-params cabac=1:partitions=i8x8,i4x4:8x8dct=1:aq-mode=1:bframes=3"
    "libvpx-vp9 -deadline good -cpu-used 5 -crf 30 -b:v 0"
    "libvpx-vp9 -deadline realtime -cpu-used 8 -crf 33 -b:v 0 -row-mt 1 -tile-columns 1"
    "libvpx-vp9 -deadline realtime -cpu-used 8 -crf 40 -b:v 0 -row-mt 1 -tile-columns 1"
)
echo "$frames_seconds s of frames at $size, 2 encoder threads; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-80s %6s %6s %7s %8s %6s %6s\n' settings wall cpu speed "MB/3min" SSIM PSNR
for candidate in "${candidates[@]}"; do
    read -r codec rest <<<"$candidate"
    extension=mp4
    [ "$codec" = libvpx-vp9 ] && extension=webm
    # shellcheck disable=SC2086
    /usr/bin/time -f "%e %U %S" -o "$work/time" ffmpeg -v error -y -i "$work/frames.y4m" \
        -c:v "$codec" $rest -threads 2 "$work/out.$extension"
    read -r wall user sys <"$work/time"
    bytes=$(stat -c %s "$work/out.$extension")
    # Compared frame by frame: decoded to Y4M first, so that each frame takes its place in
    # the sequence (WebM's millisecond time stamps would pair every third frame with the
    # frame before it).
    quality=$(ffmpeg -v error -i "$work/out.$extension" -f yuv4mpegpipe -pix_fmt yuv420p - |
        ffmpeg -v info -i - -i "$work/frames.y4m" \
        -lavfi "[0:v][1:v]ssim;[0:v][1:v]psnr" -f null - 2>&1 |
        awk '/SSIM/ { for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { sub("All:", "", $i); s = $i } }
             /PSNR/ { for (i = 1; i <= NF; i++) if ($i ~ /^average:/) { sub("average:", "", $i); p = $i } }
             END { printf "%s %s", s, p }')
    read -r ssim psnr <<<"$quality"
    printf '%-80s %6.1f %6.1f %6.1fx %8.1f %6.4f %6.2f\n' "$candidate" "$wall" \
        "$(echo "$user + $sys" | bc -l)" "$(echo "$frames_seconds / $wall" | bc -l)" \
        "$(echo "$bytes / 1000000 * 180 / $frames_seconds" | bc -l)" "$ssim" "$psnr"
done
