#!/usr/bin/env bash
# make_pipeline_seeds.sh [DIR]
#
# Writes the seeds of vm_pipeline_fuzz into DIR (fuzz/corpus/pipeline by
# default): real FAT32 volumes made by mkfs.fat and mtools at 1 and 8 sectors
# per cluster, in the disk form of fuzz/PatchImage.h (only the sectors that
# are not zero), each cut to the first 4096 sectors (2 MiB; the volumes
# are larger, since mtools writes FAT32 only from 65525 clusters on, but
# everything they hold lies in front). Each volume holds a few directories,
# long names (one directory of them longer than a cluster), an empty file,
# a file fragmented around another, and a PNG (fragmented), a ZIP and a
# JPEG; then the same damaged: boot sectors zeroed ("boot": the boot sector,
# FSInfo and their backups), also FAT1 ("fat1"), also both FATs ("fats");
# and two more: the 8-sector volume behind a partition table at sector 63,
# and the 1-sector volume with unreadable sectors in a directory and a file.
# Deterministic: fixed volume id and time stamps.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/corpus/pipeline}
export PATH="$PATH:/usr/sbin:/sbin"
for tool in mkfs.fat mmd mcopy mdel python3; do
    command -v "$tool" >/dev/null || {
        echo "$0: $tool not found (dosfstools, mtools, python3)" >&2
        exit 3
    }
done
export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=1700000000
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
mkdir -p "$out"

# A file of $2 bytes for the path $1: a line at the start of every cluster of
# $3 bytes, zeros between, so that a file costs the seed one sector per
# cluster.
content() {
    local f=$work/content i
    truncate -s 0 "$f"
    truncate -s "$2" "$f"
    for ((i = 0; i < $2; i += $3)); do
        printf 'seed %s cluster %d\n' "$1" $((i / $3)) | head -c $(($2 - i)) |
            dd of="$f" bs=1 seek="$i" conv=notrunc status=none
    done
    echo "$f"
}

put() { # image path size cluster_bytes
    mcopy -i "$1" -- "$(content "$2" "$3" "$4")" "::/$2"
}

volume() { # spc image
    local spc=$1 img=$2 c=$(($1 * 512))
    # 65600 clusters: FAT32 for mtools, and room for mkfs.fat's alignment.
    truncate -s $(((32 + 2 * 513 + 65600 * spc + 64) * 512)) "$img"
    mkfs.fat -F 32 -s "$spc" --invariant -n SEEDS "$img" >/dev/null
    for d in Docs Docs/Letters Photos Deep Deep/Er Deep/Er/Est Frag Ledger Typed; do
        mmd -i "$img" "::/$d"
    done
    put "$img" "Read me first.txt" 300 "$c"
    put "$img" "Docs/Letters/A letter to the bank.txt" 700 "$c"
    put "$img" "Docs/Notes on the project.txt" $((c + 100)) "$c"
    put "$img" "Photos/Beach at sunset.raw" $((8 * c)) "$c"
    put "$img" "Deep/Er/Est/BOTTOM.TXT" 50 "$c"
    put "$img" "EMPTY.DAT" 0 "$c"
    put "$img" "Frag/piece 1.txt" "$c" "$c"
    put "$img" "Frag/piece 2.txt" "$c" "$c"
    put "$img" "Frag/piece 3.txt" "$c" "$c"
    # 45 long names of three slots each: more than one cluster of 8 sectors.
    for ((i = 1; i <= 45; i++)); do
        put "$img" "$(printf 'Ledger/Ledger entry %02d of the household.txt' "$i")" 20 "$c"
    done
    mdel -i "$img" "::/Frag/piece 2.txt"
    # The FSInfo hint of the next free cluster "unknown": mtools then
    # searches from cluster 2 and fills the gap first.
    printf '\xff\xff\xff\xff' | dd of="$img" bs=1 seek=$((512 + 492)) conv=notrunc status=none
    put "$img" "Frag/Spread over a gap.bin" $((3 * c)) "$c"
    # Files of types whose structure judges a guessed chain, zeros inside
    # (a PNG's data chunk, a stored ZIP member, a JPEG's scan), so that they
    # cost the seed their first and last sectors: the PNG goes into two gaps
    # and on after them.
    for f in a b c d; do
        put "$img" "Typed/filler $f.txt" "$c" "$c"
    done
    mdel -i "$img" "::/Typed/filler a.txt" "::/Typed/filler c.txt"
    printf '\xff\xff\xff\xff' | dd of="$img" bs=1 seek=$((512 + 492)) conv=notrunc status=none
    python3 - "$work/typed" $((3 * c - 100)) <<'PY'
import struct, sys, zipfile, zlib
out, size = sys.argv[1], int(sys.argv[2])
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
head = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 64, 64, 8, 0, 0, 0, 0))
open(out + '.png', 'wb').write(head + chunk(b'IDAT', bytes(size - len(head) - 24)) + chunk(b'IEND', b''))
with zipfile.ZipFile(out + '.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('zeros.bin', bytes(size - 200))
jfif = b'\xff\xd8\xff\xe0' + struct.pack('>H', 16) + b'JFIF\0\x01\x01\0\0\x01\0\x01\0\0'
open(out + '.jpg', 'wb').write(jfif + bytes(size - len(jfif) - 2) + b'\xff\xd9')
PY
    mcopy -i "$img" -- "$work/typed.png" "::/Typed/A small picture.png"
    mcopy -i "$img" -- "$work/typed.zip" "::/Typed/An archive.zip"
    mcopy -i "$img" -- "$work/typed.jpg" "::/Typed/A photo.jpg"
}

volume 1 "$work/spc1.img"
volume 8 "$work/spc8.img"

python3 - "$work" "$out" <<'EOF'
import struct, sys

work, out = sys.argv[1], sys.argv[2]
MAX = 4096  # PATCH_IMAGE_MAX_SECTORS
ZERO = bytes(512)

def sectors(path):
    data = open(path, 'rb').read(MAX * 512)
    return [data[i:i + 512] for i in range(0, len(data), 512)]

def damaged(secs, mode):
    b = secs[0]
    reserved, fats = struct.unpack_from('<HB', b, 14)
    fat_len, = struct.unpack_from('<I', b, 36)
    fsinfo, backup = struct.unpack_from('<HH', b, 48)
    secs = list(secs)
    zero = set()
    if mode != 'none':
        zero |= {0, fsinfo, backup, backup + 1}
    if mode == 'fat1':
        zero |= set(range(reserved, reserved + fat_len))
    if mode == 'fats':
        zero |= set(range(reserved, reserved + fats * fat_len))
    for s in zero:
        secs[s] = ZERO
    return secs

def write(name, secs, unreadable=()):
    with open(f'{out}/{name}', 'wb') as f:
        f.write(struct.pack('<I', len(secs)))
        for n, s in enumerate(secs):
            if s != ZERO or n in unreadable:
                f.write(struct.pack('<IHBBH', n, 0, 0, 1 if n in unreadable else 0, 0) + s)

for spc in (1, 8):
    secs = sectors(f'{work}/spc{spc}.img')
    for mode in ('none', 'boot', 'fat1', 'fats'):
        write(f'spc{spc}_{mode}', damaged(secs, mode))

# An MBR with one FAT32 LBA partition (0x0C) at sector 63 over the rest.
secs = damaged(sectors(f'{work}/spc8.img'), 'fat1')[:MAX - 63]
mbr = bytearray(512)
struct.pack_into('<B3sB3sII', mbr, 446, 0, b'\x01\x01\x00', 0x0C, b'\xfe\xff\xff', 63, len(secs))
mbr[510:512] = b'\x55\xaa'
write('spc8_fat1_partition', [bytes(mbr)] + [ZERO] * 62 + secs)

# Unreadable: the first sector of the second directory mtools made
# (Docs/Letters) and a sector of the photo, found by their contents.
secs = sectors(f'{work}/spc1.img')
bad = {n for n, s in enumerate(secs)
       if s.startswith(b'seed Photos/Beach at sunset.raw cluster 1')}
docs = [n for n, s in enumerate(secs) if s.startswith(b'.          \x10')]
write('spc1_unreadable', secs, bad | set(docs[1:2]))
EOF
ls -l "$out"
