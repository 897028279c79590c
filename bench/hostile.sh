#!/usr/bin/env bash
# The hostile images (gzip-compressed reproducers of faults once found):
# how long `--recover IMG --list` and a copy of each take, medians of three.
# Every run must end; a run over the limit counts as a failure.
# Usage: bench/hostile.sh [BUILD_DIR] [HOSTILE_DIR] [LIMIT_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
hostile=${2:-../shared/hostile}
limit=${3:-60}
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
[ -d "$hostile" ] || { echo "no folder $hostile" >&2; exit 2; }

median() { sort -n | sed -n 2p; }
time_run() { # seconds of one run of the command line "$@", or "timeout"
    local t0 t1 rc=0
    t0=$(date +%s.%N)
    timeout "$limit" "$@" >/dev/null 2>&1 || rc=$?
    t1=$(date +%s.%N)
    if [ "$rc" = 124 ]; then echo timeout; else awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'; fi
}

printf '%-40s %-6s %10s\n' IMAGE RUN SECONDS
for gz in "$hostile"/*.img.gz; do
    name=$(basename "$gz" .gz)
    gunzip -c "$gz" >"$work/$name"
    for run in list copy; do
        times=()
        for _ in 1 2 3; do
            rm -rf "$work/out"
            if [ "$run" = list ]; then
                times+=("$(time_run "$build/vellomar" --recover "$work/$name" --list)")
            else
                times+=("$(time_run "$build/vellomar" --recover "$work/$name" --to "$work/out")")
            fi
        done
        if printf '%s\n' "${times[@]}" | grep -q timeout; then
            printf '%-40s %-6s %10s\n' "$name" "$run" "> $limit"
        else
            printf '%-40s %-6s %10.2f\n' "$name" "$run" "$(printf '%s\n' "${times[@]}" | median)"
        fi
    done
    rm -f "$work/$name"
done
