#!/usr/bin/env bash
# Whole-pipeline timing: identification and collection of a large damaged
# FAT32 image (boot sector and FAT 1 destroyed) against a plain sequential
# read of the same image with 16 KiB reads, in the same run and cache state.
# Usage: bench/pipeline.sh [BUILD_DIR] [GIB] [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
gib=${2:-8}
files=${3:-3000}
work=${VELLOMAR_BENCH_DIR:-${TMPDIR:-/tmp}/vellomar-bench-$(id -u)}
mkdir -p "$work"
img="$work/big-$gib-$files.img"
damaged="$work/big-$gib-$files-fat1.img"
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0

if [ ! -f "$damaged" ]; then
    echo "== making a sparse ${gib} GiB FAT32 image with $files files (8 sectors per cluster)"
    rm -f "$img"
    sectors=$((gib * 1024 * 1024 * 2))
    truncate -s $((sectors * 512)) "$img"
    # One partition from sector 2048 to the end, type 0x0C.
    part=$((sectors - 2048))
    printf '\x00\x00\x00\x00\x0c\xfe\xff\xff' > "$work/pe"
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((2048 & 255)) $((2048 >> 8 & 255)) 0 0)" >> "$work/pe"
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((part & 255)) $((part >> 8 & 255)) $((part >> 16 & 255)) $((part >> 24 & 255)))" >> "$work/pe"
    dd if="$work/pe" of="$img" bs=1 seek=446 conv=notrunc status=none
    printf '\x55\xaa' | dd of="$img" bs=1 seek=510 conv=notrunc status=none
    mkfs.fat -F 32 -s 8 -S 512 --offset 2048 -h 2048 --invariant "$img" $((part / 2)) >/dev/null
    tree="$work/tree"
    rm -rf "$tree"
    mkdir -p "$tree"
    per_dir=50
    for ((i = 0; i < files; i++)); do
        d="$tree/Folder $((i / per_dir / 10))/Sub folder $((i / per_dir))"
        mkdir -p "$d"
        # Files of 1 KiB to about 512 KiB, long names.
        head -c $(((i * 7919) % 524288 + 1024)) /dev/urandom > "$d/Recovered file number $i.bin"
    done
    mcopy -s -i "$img@@$((2048 * 512))" "$tree"/* ::/
    rm -rf "$tree"
    bash tests/fixtures/damage_disk.sh fat1 "$img" "$damaged"
    rm -f "$img"
fi

apparent=$(stat -c %s "$damaged")
echo "== image: $damaged ($((apparent >> 20)) MiB apparent)"
# Warm the page cache for both runs alike.
dd if="$damaged" of=/dev/null bs=16k status=none
t0=$(date +%s.%N)
dd if="$damaged" of=/dev/null bs=16k status=none
t1=$(date +%s.%N)
read_s=$(awk "BEGIN { print $t1 - $t0 }")

log="$work/pipeline.log"
/usr/bin/time -f '%e %M' -o "$work/time.txt" "$build/vellomar" --recover "$damaged" --list --log "$log" \
    --swap memory >"$work/list.txt" 2>"$work/stderr.txt"
read -r pipe_s peak_kb < "$work/time.txt"
lines=$(grep -c '' "$log" || true)
# The listing has a head line, then one line per file or directory.
entries=$(($(grep -c '' "$work/list.txt") - 1))
printf 'plain 16 KiB read: %.2f s\n' "$read_s"
printf 'identification + collection: %.2f s, peak memory %d MiB\n' "$pipe_s" $((peak_kb / 1024))
printf 'ratio: %.2f\n' "$(awk "BEGIN { print $pipe_s / $read_s }")"
echo "log lines: $lines (log in $log), entries listed: $entries"

# The command against dd with 1 MiB and 16 KiB reads, alternated, medians of
# three, the page cache warm: what a user's disk would allow.
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
secs() { /usr/bin/time -f %e -o "$work/t.txt" "$@" >/dev/null 2>&1; cat "$work/t.txt"; }
m1=() m16=() mv=()
for round in 1 2 3; do
    m1+=("$(secs dd if="$damaged" of=/dev/null bs=1M status=none)")
    m16+=("$(secs dd if="$damaged" of=/dev/null bs=16k status=none)")
    mv+=("$(secs "$build/vellomar" --recover "$damaged" --list --swap memory)")
done
d1=$(median3 "${m1[@]}") d16=$(median3 "${m16[@]}") dv=$(median3 "${mv[@]}")
printf 'medians of 3: dd bs=1M %.2f s, dd bs=16k %.2f s, --recover --list %.2f s (%.2f x 1 MiB, %.2f x 16 KiB)\n' \
    "$d1" "$d16" "$dv" "$(awk "BEGIN { print $dv / $d1 }")" "$(awk "BEGIN { print $dv / $d16 }")"

# Stage by stage, in one process with its own plain reads (bench/pipeline_stages.cpp).
stages="$build/bench/vm_pipeline_stages"
if [ -x "$stages" ]; then
    echo "== stages (3 runs, each a plain read and then the pipeline)"
    "$stages" "$damaged" "$work/stages.log" 3 | tee "$work/stages.txt" | sed -n '/^best run/,$p'
    clusters=$(grep -o 'clusters [0-9]*' "$work/stages.txt" | grep -o '[0-9]*$')
    budget=$((24 * clusters + 200 * entries))
    printf 'memory budget (24 bytes per cluster + 200 per entry): %d MiB; peak of the program above: %d MiB\n' \
        $((budget >> 20)) $((peak_kb / 1024))
fi
