#!/usr/bin/env python3
"""documented_commands.py -- runs each QEMU command the documentation gives, as it is written.

  documented_commands.py --boot-frames BOOT_FRAMES --images DIR [--only N] [--list] DOC...

Every command that starts with "qemu-system-" in the DOCs (a Markdown page, whose commands continue
over lines ending in a backslash, or README.TXT, whose commands continue on the lines indented below
them) is run headless (-display none added; nothing else changes) in a folder of its own holding
tribute.img and tribute-floppy.img from DIR, with build/release/boot/ in a command standing for that
folder. COM1 comes on QEMU's standard output. Each run must end by itself with QEMU's status 1 (the
exit device's 2 x 0 + 1: the demo's status 0) and the closing lines, and keep to the reference
timeline (BOOT_FRAMES --times 500): the UEFI program (a command with OVMF) keeps it itself, so the time
from each long wait to the next and from the last to the closing message, and from the first long wait
to the end, must each be short by 5 % at most and long by 165 % at most against the timeline's (a busy
machine runs QEMU late); tribute.exe paces on QEMU's VGA retrace, which
with retrace=precise follows the CRTC's timing at a rate of its own, and under TCG a present can miss a
retrace (the flight's frames slip most), so there the whole run may be short by 17 % at most and the
part that holds the credits and the sine scroller by 15 % at most (twice the worst seen on a busy
machine; without a paced retrace that part takes a seventh of its time, and the whole run a quarter
less), and long by 300 % and 330 % at most (a starved QEMU misses retraces). The files a command names outside its folder (the firmware's code and variables) must come
out unchanged. --list prints the commands found; --only N runs the N-th
(from 0) alone.
"""
import argparse
import hashlib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time

hold_pattern = r"host: wait (\d+) ms, video set up at tick (\d+)"
control_sequence = re.compile(r"\x1b\[[0-9;=?]*[A-Za-z]|\x1b[()][A-Z0-9]")
closing = "First presented on Drevon 2005 demoparty in Czech Republic."
# The UEFI program on its own clock: short by 5 % at most, long by 165 % at most. A quiet machine keeps
# each part within 0.4 %; a busy one ran QEMU as late as it was busy (the scroller 82 % long, four
# QEMUs at once beside a busy process on every core) or with its clock off (every part of a run 2 %
# short): twice those.
tolerance = (0.05, 1.65)
# tribute.exe on QEMU's VGA: the whole run, and the part with the credits and the scroller.
# Short by those at most (without a paced retrace the scroller's part takes a seventh of its time); long
# by what a starved QEMU gives: beside a busy process on every core and the suite's other QEMUs the
# whole run took 150 % more and that part 166 % more, so twice those.
legacy_whole_tolerance = (0.17, 3.0)
legacy_scroller_tolerance = (0.15, 3.3)
# A run takes about 95 s; on a busy machine 210 s was seen: twice that, and the firmware's start.
timeout_s = 600


def commands_in(path):
    with open(path) as f:
        lines = f.read().split("\n")
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        start = line.lstrip()
        if not start.startswith("qemu-system-"):
            i += 1
            continue
        indent = len(line) - len(start)
        text = start.rstrip()
        i += 1
        if path.endswith(".md"):
            while text.endswith("\\") and i < len(lines):
                text = text[:-1].rstrip() + " " + lines[i].strip()
                i += 1
        else:
            # README.TXT: the lines indented further belong to the command.
            while i < len(lines) and lines[i].strip() and len(lines[i]) - len(lines[i].lstrip()) > indent:
                text += " " + lines[i].strip()
                i += 1
        text = re.split(r"\s+#\s", text)[0].strip()   # a comment after the command
        found.append((path, text))
    return found


def run_one(doc, text, images, boot_frames):
    failures = []
    work = tempfile.mkdtemp(prefix="tribute-doc-")
    try:
        for name in ("tribute.img", "tribute-floppy.img"):
            shutil.copyfile(os.path.join(images, name), os.path.join(work, name))
        words = [w.replace("build/release/boot/", "") for w in shlex.split(text)]
        command = words + ["-display", "none"]
        # The files the command names outside its folder (the firmware's) must come out unchanged.
        named = [m for w in words for m in re.findall(r"file=([^,]+)", w) if os.path.isabs(m)]
        before = {f: hashlib.sha256(open(f, "rb").read()).hexdigest() for f in named if os.path.isfile(f)}
        print(f"{os.path.basename(doc)}: {text}")
        sys.stdout.flush()
        start = time.monotonic()
        process = subprocess.Popen(command, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        timer = threading.Timer(timeout_s, process.kill)
        timer.start()
        lines = []
        for raw in process.stdout:
            line = control_sequence.sub("", raw.decode("latin-1")).rstrip("\r\n")
            at = time.monotonic() - start
            lines.append((at, line))
            print(f"{at:7.2f} s  {line}")
            sys.stdout.flush()
        rc = process.wait()
        timer.cancel()
        for f, digest in before.items():
            if hashlib.sha256(open(f, "rb").read()).hexdigest() != digest:
                failures.append(f"the run changed {f}")
        if time.monotonic() - start >= timeout_s:
            failures.append(f"no end within {timeout_s} s")
        if rc != 1:
            failures.append(f"QEMU ended with {rc}, not 1 (the demo's status 0)")
        texts = [t for _, t in lines]
        for wanted in (closing, "tribute has ended with status 0."):
            if wanted not in texts:
                failures.append(f"COM1 lacks {wanted!r}")
        reference = subprocess.run([boot_frames, "--times", "500"], check=True, capture_output=True,
                                   text=True).stdout.split("\n")
        planned = [float(r.split()[3]) for r in reference if r.startswith("wait ")]
        planned += [float(r.split()[1]) for r in reference if r.startswith("end ")]
        seen = [at for at, t in lines if re.fullmatch(hold_pattern, t)]
        if seen:
            after = [at for at, t in lines if at > seen[-1] and t and not re.fullmatch(hold_pattern, t)]
            seen += after[:1]
        if len(seen) != len(planned):
            failures.append(f"{len(seen)} long waits and ends seen, the timeline has {len(planned)}")
        else:
            uefi = "OVMF" in text
            parts = [(f"part {n}", seen[n] - seen[n - 1], planned[n] - planned[n - 1], tolerance if uefi else None)
                     for n in range(1, len(seen))]
            parts[-2] = (parts[-2][0] + " (the credits and the scroller)",) + parts[-2][1:3] + (
                tolerance if uefi else legacy_scroller_tolerance,)
            parts.append(("the whole run from the first long wait", seen[-1] - seen[0], planned[-1] - planned[0],
                          tolerance if uefi else legacy_whole_tolerance))
            for name, took, should, bound in parts:
                off = (took - should) / should
                print(f"{name}: {took:.3f} s, the timeline {should:.3f} s ({100 * off:+.2f} %)")
                short, long = bound if isinstance(bound, tuple) else (bound, bound)
                if bound is not None and (off < -short or off > long):
                    failures.append(f"{name} took {took:.3f} s, the timeline {should:.3f} s ({100 * off:+.2f} %)")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--boot-frames", required=True)
    parser.add_argument("--images", required=True)
    parser.add_argument("--only", type=int)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("docs", nargs="+")
    args = parser.parse_args()
    found = [c for doc in args.docs for c in commands_in(doc)]
    if args.list:
        for n, (doc, text) in enumerate(found):
            print(f"{n}: {os.path.basename(doc)}: {text}")
        return 0
    if not found:
        print("FAIL: no QEMU command in the documentation")
        return 1
    if args.only is not None:
        if args.only >= len(found):
            print(f"FAIL: only {len(found)} commands in the documentation, no command {args.only}")
            return 1
        found = [found[args.only]]
    failures = []
    for doc, text in found:
        failures += [f"{os.path.basename(doc)}: {text}: {f}" for f in run_one(doc, text, args.images, args.boot_frames)]
    for f in failures:
        print(f"FAIL: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
