#!/usr/bin/env python3
"""Files back at their own path, per image: runs `vellomar --recover IMAGE --to
DIR --long-names` for each image given and compares the copies with the
image's manifest (made by tests/fixtures/make_disk.sh or make_camera_disk.sh).

    bench/recovery_table.py VELLOMAR MANIFEST IMAGE [IMAGE ...]

Prints one line per image: non-empty live files, exact at their own (long)
path, contiguous ones exact, fragmented ones exact, empty files and
directories present. A path is the file's own whatever the case of its
names (a short name without "~" keeps its upper case).

For unreadable sectors, give an image in which they were zeroed: they
arrive as zeros."""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile


def chains(path):
    out = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                name, _, runs = line.rstrip("\n").partition("\t")
                out[name] = runs
    except FileNotFoundError:
        pass
    return out


def main():
    exe, manifest = sys.argv[1], sys.argv[2]
    runs = chains(manifest[: -len(".manifest")] + ".chains")
    entries = []
    with open(manifest, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            path = fields[0]
            flags = fields[3] if len(fields) > 3 else (fields[2] if fields[1] == "dir" and len(fields) > 2 else "")
            if fields[1] == "dir":
                entries.append((path, None, None, flags))
            else:
                entries.append((path, int(fields[1]), fields[2], flags))
    for image in sys.argv[3:]:
        work = tempfile.mkdtemp()
        try:
            out = os.path.join(work, "out")
            subprocess.run([exe, "--recover", image, "--to", out, "--long-names"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # Names whose short form has no "~" keep it (upper case): a path
            # counts as its own whatever the case.
            found = {}
            for top, subdirs, names in os.walk(os.path.join(out, "ROOT")):
                for n in subdirs + names:
                    full = os.path.join(top, n)
                    found[os.path.relpath(full, os.path.join(out, "ROOT")).lower()] = full
            files = exact = contig = contig_exact = frag = frag_exact = 0
            empties = empties_back = dirs = dirs_back = 0
            for path, size, sha, flags in entries:
                if "deleted" in flags:
                    continue
                target = found.get(path.rstrip("/").lower(), "")
                if size is None:
                    dirs += 1
                    dirs_back += os.path.isdir(target)
                    continue
                if size == 0:
                    empties += 1
                    empties_back += os.path.isfile(target) and os.path.getsize(target) == 0
                    continue
                files += 1
                ok = False
                if os.path.isfile(target):
                    with open(target, "rb") as g:
                        ok = hashlib.sha256(g.read()).hexdigest() == sha
                exact += ok
                fragmented = "fragmented" in flags or " " in runs.get(path, "")
                if fragmented:
                    frag += 1
                    frag_exact += ok
                else:
                    contig += 1
                    contig_exact += ok
            print(f"{os.path.basename(image)}: {files} files, {exact} exact at own path "
                  f"({100.0 * exact / max(files, 1):.1f} %), contiguous {contig_exact}/{contig}, "
                  f"fragmented {frag_exact}/{frag}, empty files {empties_back}/{empties}, "
                  f"directories {dirs_back}/{dirs}")
        finally:
            shutil.rmtree(work)


main()
