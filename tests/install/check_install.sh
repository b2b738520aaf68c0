#!/usr/bin/env bash
# Installs the build given as $1 into a temporary prefix and checks what lands there: the
# program (stripped, as README's install command asks), a manual page that renders and covers
# every option, a valid desktop entry that opens audio files, icons, AppStream metainfo, the
# copyright file and the changelog.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" --strip >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/morvane" ] || fail "no bin/morvane"
sections=$(readelf -S "$prefix/bin/morvane")
! grep -q '\.debug_info' <<<"$sections" || fail "bin/morvane is not stripped"
"$prefix/bin/morvane" --version | grep -q "Morvane" || fail "installed morvane does not run"
# The video module is installed and found by the installed program.
[ -n "$(find "$prefix" -path '*/morvane/morvane-video.so')" ] || fail "no video module"
(cd "$prefix" && "$prefix/bin/morvane" --headless --quit-after=1 --record="$prefix/v.mkv" \
    >/dev/null 2>&1) || fail "installed morvane cannot record video"
[ -s "$prefix/v.mkv" ] || fail "installed morvane wrote no video"
page=$prefix/share/man/man6/morvane.6.gz
[ -f "$page" ] || fail "no man6/morvane.6.gz"
text=$(MANWIDTH=100 man -l "$page" 2>&1) || fail "man -l failed"
# Every host option of --help and every letter option is described.
for option in $("$prefix/bin/morvane" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "the manual does not describe $option"
done
for letter in D x S G O P C L M c X e i d l m s r T R Q b B V v f w p q t; do
    grep -Eq -- "(^|[ ,])-$letter( |,|$)" <<<"$text" || fail "the manual does not describe -$letter"
done
for section in KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" <<<"$text" || fail "the manual has no $section section"
done
entry=$prefix/share/applications/morvane.desktop
desktop-file-validate "$entry" || fail "desktop entry does not validate"
# Started alone it draws the desktop's sound; opened with audio files, they are its disc and
# it draws them (--from-desktop).
grep -Eqx 'Exec=morvane( [^ ]+)* --from-desktop %F' "$entry" || fail "desktop entry does not run morvane --from-desktop %F"
grep -q '^MimeType=.*audio/flac;' "$entry" || fail "desktop entry opens no audio files"
grep -qx 'Categories=AudioVideo;Audio;Video;' "$entry" || fail "desktop entry categories"
for size in 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/morvane.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    # PNG width and height: big-endian words at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "icon ${size}: $dims"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/morvane.svg" ] || fail "no scalable icon"
metainfo=$prefix/share/metainfo/local.morvane.Morvane.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream metainfo"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "AppStream metainfo does not validate"
# The licence terms as Debian reads them, and the changelog gzipped without name or date.
doc=$prefix/share/doc/morvane
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$doc/copyright" || fail "no machine-readable copyright file"
grep -q '^License: GPL-3+' "$doc/copyright" || fail "the copyright file names no GPL-3+"
gzip -t "$doc/changelog.Debian.gz" 2>/dev/null || fail "no gzipped changelog.Debian.gz"
[ "$(od -An -tu1 -j4 -N4 "$doc/changelog.Debian.gz" | tr -s ' ')" = " 0 0 0 0" ] ||
    fail "changelog.Debian.gz carries a date"
version=$("$prefix/bin/morvane" --version | awk '{print $2}')
latest=$(zcat "$doc/changelog.Debian.gz" | sed -n 1p)
[[ $latest == "morvane ($version-"* ]] || fail "the changelog's latest entry is not $version"
echo "install OK"
