#!/usr/bin/env python3
"""checksum_tool.py -- boot_checksum on what it must refuse, and on a disk it must mend.

  checksum_tool.py BOOT_CHECKSUM RAW_DISK FIRST_SECTOR

RAW_DISK is a disk as NASM writes it, before its checksum. Each refusal must leave status 1, a line
naming the fault on standard error, and no output file; the good case must give a payload whose
rotated sum is 0 and change nothing but its last word.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def rotated_sum(data):
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total = (((total << 1) | (total >> 15)) + word) & 0xFFFF
    return total


def main():
    tool, raw_path, first = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(raw_path, "rb") as f:
        raw = f.read()
    start = first * 512
    (sectors,) = struct.unpack_from("<H", raw, start + 18)
    end = start + sectors * 512
    used_last = bytearray(raw)
    used_last[end - 1] = 0x12
    cases = [  # name, image, first sector, what the message must say
        ("no host there", raw, first + 1, "no boot host at sector"),
        ("not a sector number", raw, "6x", "not a sector number"),
        ("cut short", raw[:end - 512], first, "leaves the image"),
        ("last word taken", bytes(used_last), first, "last word is not free"),
    ]
    failures = []
    work = tempfile.mkdtemp(prefix="tribute-checksum-")
    for name, image, sector, words in cases:
        source = os.path.join(work, "in.raw")
        target = os.path.join(work, "out.img")
        with open(source, "wb") as f:
            f.write(image)
        run = subprocess.run([tool, source, target, str(sector)], capture_output=True, text=True)
        if run.returncode != 1 or words not in run.stderr or os.path.exists(target):
            failures.append(f"{name}: status {run.returncode}, stderr {run.stderr.strip()!r}, "
                            f"output {'left' if os.path.exists(target) else 'none'}")
        else:
            print(f"ok   {name}: {run.stderr.strip()}")
    target = os.path.join(work, "good.img")
    run = subprocess.run([tool, raw_path, target, str(first)], capture_output=True, text=True)
    with open(target, "rb") as f:
        made = f.read()
    if run.returncode != 0 or rotated_sum(made[start:end]) != 0 or made[:end - 2] != raw[:end - 2] \
            or made[end:] != raw[end:]:
        failures.append(f"the good disk: status {run.returncode}, sum {rotated_sum(made[start:end]):04X}h")
    else:
        print("ok   the good disk: the payload sums to 0, only its last word changed")
    shutil.rmtree(work, ignore_errors=True)
    for fault in failures:
        print(f"FAIL {fault}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
