#!/usr/bin/env bash
# Fuzzes one target at depth, then minimises its corpus back into fuzz/corpus/<name>/.
# Usage: fuzz/depth.sh NAME [RUNS [SECONDS]]   (NAME as in fuzz/NAME_fuzz.cpp; RUNS default
# 1000000; SECONDS, when given, ends the run earlier)
# Needs the targets built in build-fuzz (see .ci/run). Runs at the lowest priority.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
runs=${2:-1000000}
seconds=${3:-0}
target=build-fuzz/${name}_fuzz
work=build-fuzz/depth/$name
rm -rf "$work"
mkdir -p "$work/grown" "$work/minimised" build-fuzz/artifacts "fuzz/corpus/$name"
seeds=("fuzz/corpus/$name")
if [ -d "fuzz/regressions/$name" ]; then
    seeds+=("fuzz/regressions/$name")
fi
nice -n 19 "$target" -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/ "$work/grown" "${seeds[@]}" 2>"$work/log.txt" || true
nice -n 19 "$target" -merge=1 -rss_limit_mb=4096 "$work/minimised" "$work/grown" \
    "fuzz/corpus/$name" 2>"$work/merge.txt"
# Hand-written seeds (named files) stay; the fuzzer's own inputs (named by their hash) are
# replaced by the minimised set.
find "fuzz/corpus/$name" -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
cp "$work/minimised"/* "fuzz/corpus/$name/"
grep -E "^#[0-9]+.*(DONE|pulse)|stat::|ERROR|SUMMARY" "$work/log.txt" | tail -8
