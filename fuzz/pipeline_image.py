#!/usr/bin/env python3
"""pipeline_image.py INPUT IMAGE

Writes the disk an input of vm_pipeline_fuzz describes (the form of
PatchImage.h) as a sparse image file, so that a finding can be replayed by
the program itself (vellomar --recover IMAGE --list). Unreadable sectors
cannot be kept in a file; they are written as their contents and listed on
stderr."""
import struct
import sys

MAX_SECTORS = 4096
HEAD = 10


def sectors(data):
    n = min(struct.unpack_from('<I', data, 0)[0], MAX_SECTORS) if len(data) >= 4 else 0
    disk = {}
    unreadable = set()
    at = 4
    while at + HEAD <= len(data):
        first, copies, stride, flags, offset = struct.unpack_from('<IHBBH', data, at)
        at += HEAD
        body = data[at:at + 512].ljust(512, b'\0')
        at += 512
        s = first
        for k in range(copies + 1):
            if s >= n:
                break
            b = bytearray(body)
            if flags & 8:
                for i in range(0, 512, 4):
                    v = struct.unpack_from('<I', b, i)[0]
                    if v:
                        struct.pack_into('<I', b, i, (v + k * offset) & 0xFFFFFFFF)
            elif flags & 6:
                width = 4 if flags & 2 else 2
                if offset + width <= 512:
                    fmt = '<I' if width == 4 else '<H'
                    v = struct.unpack_from(fmt, b, offset)[0]
                    struct.pack_into(fmt, b, offset, (v + k) & (0xFFFFFFFF if width == 4 else 0xFFFF))
            disk[s] = bytes(b)
            if flags & 1:
                unreadable.add(s)
            else:
                unreadable.discard(s)
            s += stride + 1
    return n, disk, unreadable


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    n, disk, unreadable = sectors(open(sys.argv[1], 'rb').read())
    with open(sys.argv[2], 'wb') as f:
        f.truncate(n * 512)
        for s, b in sorted(disk.items()):
            if b != bytes(512):
                f.seek(s * 512)
                f.write(b)
    if unreadable:
        print('unreadable sectors (written as read):', ' '.join(map(str, sorted(unreadable))),
              file=sys.stderr)


main()
