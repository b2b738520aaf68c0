#!/usr/bin/env bash
# The flash guard on the worst cases: beat-driven changes (-b 2 -B 10) on a music-like song,
# the palette key pressed every frame, and random changes every few frames. Each is
# rendered headless to lossless Y4M (640x480, 30 fps) without and with --flash-guard, and
# the unguarded frames are put through ffmpeg's photosensitivity filter. For each: the
# failing seconds by the check (Morvane's own line on the presented pictures, and the check
# run again on the decoded frames of each video by morvane_flash_frames), and SSIM and PSNR
# against the unguarded frames of the guarded video and of the filter's.
# Usage: flash_worst_cases.sh [MORVANE_BINARY]   (default: build/morvane)
# Environment: SECONDS_LONG (30), FLASH_FRAMES (build/morvane_flash_frames).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
morvane=$(readlink -f "${1:-$here/../build/morvane}")
frames_check=${FLASH_FRAMES:-$here/../build/morvane_flash_frames}
seconds=${SECONDS_LONG:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/make_music.sh" "$work/music.wav" "$((seconds + 5))"

# The palette key (P) every frame of the render.
palette_keys=$(awk -v s="$seconds" 'BEGIN { for (i = 90; i < s * 30; i++) printf "%s%.4f:p", (i > 90 ? "," : ""), i / 30 }')

declare -A cases=(
    [beat]="-L -b 2 -B 10 --line=file:$work/music.wav"
    [palette-keys]="-L --line=file:$work/music.wav --keys=$palette_keys"
    [random-changes]="-L -T 3 -R 3 --line=file:$work/music.wav"
)

# The check's line on decoded frames of a video.
check_video() {
    ffmpeg -v error -i "$1" -vf scale=320:200:flags=neighbor -f rawvideo -pix_fmt rgb24 - |
        "$frames_check" 320x200 30 | sed 's/^flash check: //'
}

# "SSIM PSNR" of video $1 against video $2.
similarity() {
    ffmpeg -v info -i "$1" -i "$2" -lavfi "[0][1]ssim;[0][1]psnr" -f null - 2>&1 |
        awk '/SSIM/ { for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { sub("All:", "", $i); s = $i } }
             /PSNR/ { for (i = 1; i <= NF; i++) if ($i ~ /^average:/) { sub("average:", "", $i); p = $i } }
             END { printf "SSIM %s, PSNR %s dB", s, p }'
}

for name in beat palette-keys random-changes; do
    # shellcheck disable=SC2086
    for guard in "" --flash-guard; do
        out=$work/$name${guard:+-guarded}.y4m
        "$morvane" ${cases[$name]} --headless --epoch=1 --from-first-picture \
            --quit-after="$seconds" --record="$out" $guard >/dev/null 2>"$work/stderr" || true
        line=$(grep -o 'flash check: .*' "$work/stderr" | sed 's/^flash check: //')
        echo "$name ${guard:-unguarded}: $line"
    done
    ffmpeg -v error -i "$work/$name.y4m" -vf photosensitivity -pix_fmt yuv420p \
        "$work/$name-filtered.y4m"
    echo "  decoded, unguarded: $(check_video "$work/$name.y4m")"
    echo "  decoded, guarded:   $(check_video "$work/$name-guarded.y4m")"
    echo "  decoded, filtered:  $(check_video "$work/$name-filtered.y4m")"
    echo "  guarded against unguarded:  $(similarity "$work/$name-guarded.y4m" "$work/$name.y4m")"
    echo "  filtered against unguarded: $(similarity "$work/$name-filtered.y4m" "$work/$name.y4m")"
    rm -f "$work/$name"*.y4m
done
