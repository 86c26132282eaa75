#!/usr/bin/env python3
"""qemu_run.py -- boots a tribute disk in a headless QEMU (TCG) and checks how the run ends.

  qemu_run.py --qemu QEMU --disk IMG [--floppy] --status N --line PATTERN [--holds BOOT_FRAMES]
              [--timeout S] [--read-error SECTOR ...] [--bad-sector SECTOR ...] [--damage BYTE ...] [--refused]
              [--com1 socket|dead|none] [--com1-reads-below N] [--option-rom ROM]
              [--waits-at-least S] [--trace EVENT --trace-line PATTERN ...]
              [--firmware CODE --firmware-vars VARS] [--usb] [--widen dac] [--timeline] [--key KEY --key-at N]
              [--screen W H] [--no-end] [-- QEMU ARGS...]

COM1 comes back over a socket: the program's standard output, the host's "host: wait N ms, video set
up at tick T" before each long wait and its closing lines. The run passes when QEMU's exit device
reports status N (QEMU ends with 2 x N + 1), a line of COM1 matches PATTERN (a regular expression)
and one is the host's "tribute has ended with status N.". With --holds, a screendump is taken
through QMP as each long wait begins (the screen holds still then), and each must equal, pixel for
pixel, what BOOT_FRAMES prints for the same wait of the memory back-end's run with the seed T. With --restart,
the machine has no exit device, as a real PC: a key sent through QMP after the closing lines must
restart it (QEMU, told -no-reboot, then ends with 0). Each --read-error makes the first read of that
sector fail (QEMU's blkdebug driver under the raw format), each --bad-sector every read of it. With --refused the loader sector refuses the
disk: no host runs, so no closing line is looked for. --com1 dead gives COM1 a transmitter that never
empties (its chardev a pipe kept full), --com1 none no COM1 at all; nothing can be read from COM1 then,
so only the exit status is checked; with --com1-reads-below the run must read COM1's registers
fewer than N times in all (counted by QEMU's serial_read trace). Each --damage inverts that byte of a
copy of the disk. --option-rom adds that option ROM (its checksum byte, the last, set here).
With --waits-at-least, the time from the first long wait to the end must be S seconds or more: the
demo's own waits take that long, however fast the machine. Each --trace turns on that QEMU trace event;
each --trace-line is a regular expression one of the trace's lines must match.

UEFI: --firmware and --firmware-vars boot through that firmware (its code read-only, a copy of its
variables), with --usb the disk as a USB stick (xHCI) rather than an IDE disk; terminal control
sequences of the firmware's console are taken out of COM1's lines. --widen dac compares the
screendumps with the memory back-end's frames widened as BOOTX64.EFI widens the DAC's values; a screendump larger
than the memory back-end's frame must hold it in its centre on black (--screen W H: the screendumps must be
W x H). --timeline checks the run against the reference timeline (BOOT_FRAMES --times): the time from
each long wait to the next, and from the last to the first line after it (the closing message), short
by 5 % at most and long by 165 % at most against the timeline's (a busy machine runs QEMU late). --key KEY presses that key (a QMP qcode) as long wait N begins (--key-at, 0 by
default). --no-end: the run ends without the closing lines (the firmware's own refusal); with
--stop-at-line QEMU is stopped once a line matches PATTERN, and its exit status is not looked at.
"""
import argparse
import fcntl
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time


def connect(path, deadline, process):
    while True:
        if os.path.exists(path):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(path)
                return s
            except OSError:
                s.close()
        if process.poll() is not None or time.monotonic() > deadline:
            return None
        time.sleep(0.05)


class Qmp:
    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""
        self.read()  # the greeting
        self.command("qmp_capabilities")

    def read(self):
        while b"\n" not in self.buffer:
            data = self.sock.recv(65536)
            if not data:
                raise EOFError("QMP closed")
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            reply = self.read()
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise RuntimeError(f"{name}: {reply['error']}")


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


def differing_pixels(a, b):
    wa, ha, pa = a
    wb, hb, pb = b
    if (wa, ha) != (wb, hb):
        return f"{wa} x {ha} against {wb} x {hb}"
    return sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3])


# The host announces waits of half a second or more.
hold_ms = 500
hold_pattern = r"host: wait (\d+) ms, video set up at tick (\d+)"
# The firmware's console writes terminal control sequences between its text.
control_sequence = re.compile(r"\x1b\[[0-9;=?]*[A-Za-z]|\x1b[()][A-Z0-9]")
# Each part of a run keeps within these shares of its length on the reference timeline. A quiet machine
# keeps every part within 0.3 %; a busy one runs QEMU slower than the timeline, as late as it is busy
# (the scroller 82 % long, four QEMUs at once beside a busy process on every core) or with its clock
# off (every part of one run 2 % short): twice those. The figures are printed either way.
timeline_short = 0.05
timeline_long = 1.65


def centred(dump, frame):
    """The part of a larger screendump where a frame centred in it lies, and the count of pixels
    around it that are not black; the dump itself and 0 when the sizes are the same."""
    wd, hd, pd = dump
    wf, hf, _ = frame
    if (wd, hd) == (wf, hf) or wd < wf or hd < hf:
        return dump, 0
    x0, y0 = (wd - wf) // 2, (hd - hf) // 2
    inner = bytearray()
    lit = 0
    for y in range(hd):
        row = pd[y * wd * 3:(y + 1) * wd * 3]
        if y0 <= y < y0 + hf:
            inner += row[x0 * 3:(x0 + wf) * 3]
            border = row[:x0 * 3] + row[(x0 + wf) * 3:]
        else:
            border = row
        lit += sum(1 for i in range(0, len(border), 3) if border[i:i + 3] != b"\0\0\0")
    return (wf, hf, bytes(inner)), lit


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qemu", required=True)
    parser.add_argument("--disk", required=True)
    parser.add_argument("--floppy", action="store_true")
    parser.add_argument("--status", type=int, required=True)
    parser.add_argument("--line", required=True)
    parser.add_argument("--holds")
    parser.add_argument("--restart", action="store_true")
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--read-error", type=int, action="append", default=[])
    parser.add_argument("--bad-sector", type=int, action="append", default=[])
    parser.add_argument("--refused", action="store_true")
    parser.add_argument("--com1", choices=["socket", "dead", "none"], default="socket")
    parser.add_argument("--com1-reads-below", type=int)
    parser.add_argument("--damage", type=int, action="append", default=[])
    parser.add_argument("--option-rom")
    parser.add_argument("--waits-at-least", type=float)
    parser.add_argument("--trace", action="append", default=[])
    parser.add_argument("--trace-line", action="append", default=[])
    parser.add_argument("--firmware")
    parser.add_argument("--firmware-vars")
    parser.add_argument("--usb", action="store_true")
    parser.add_argument("--widen", choices=["qemu", "dac"], default="qemu")
    parser.add_argument("--timeline", action="store_true")
    parser.add_argument("--key")
    parser.add_argument("--key-at", type=int, default=0)
    parser.add_argument("--screen", type=int, nargs=2)
    parser.add_argument("--no-end", action="store_true")
    parser.add_argument("--stop-at-line", action="store_true")
    parser.add_argument("machine", nargs="*")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="tribute-qemu-")
    serial_path = os.path.join(work, "com1")
    qmp_path = os.path.join(work, "qmp")
    if args.damage:
        copy = os.path.join(work, "damaged.img")
        with open(args.disk, "rb") as f:
            image = bytearray(f.read())
        for at in args.damage:
            image[at] ^= 0xFF
        with open(copy, "wb") as f:
            f.write(image)
        args.disk = copy
    if args.option_rom:
        with open(args.option_rom, "rb") as f:
            rom = bytearray(f.read())
        rom[-1] = (-sum(rom[:-1])) & 0xFF
        args.option_rom = os.path.join(work, "option.rom")
        with open(args.option_rom, "wb") as f:
            f.write(rom)
    drive = "if=floppy" if args.floppy else "if=none,id=stick" if args.usb else "if=ide"
    if args.read_error or args.bad_sector:
        rules = os.path.join(work, "blkdebug.conf")
        with open(rules, "w") as f:
            for sector, once in [(n, "on") for n in args.read_error] + [(n, "off") for n in args.bad_sector]:
                f.write(f'[inject-error]\nevent = "read_aio"\nerrno = "5"\nonce = "{once}"\nsector = "{sector}"\n\n')
        drive = (f"driver=raw,file.driver=blkdebug,file.config={rules},file.image.driver=file,"
                 f"file.image.filename={args.disk},{drive}")
    else:
        drive = f"file={args.disk},format=raw,{drive}"
    if args.com1 == "socket":
        com1 = ["-chardev", f"socket,id=com1,path={serial_path},server=on,wait=on", "-serial", "chardev:com1"]
    elif args.com1 == "dead":
        com1 = ["-chardev", f"pipe,id=com1,path={serial_path}", "-serial", "chardev:com1"]
        fifos = []
        for end in (".in", ".out"):
            os.mkfifo(serial_path + end)
            fifos.append(os.open(serial_path + end, os.O_RDWR | os.O_NONBLOCK))
        # The pipe QEMU writes to, as small as a pipe gets and full before QEMU starts.
        fcntl.fcntl(fifos[1], 1031, 4096)  # F_SETPIPE_SZ
        try:
            while os.write(fifos[1], b"\0" * 4096):
                pass
        except BlockingIOError:
            pass
    else:
        com1 = ["-serial", "none"]
    command = [args.qemu, "-accel", "tcg", "-display", "none", "-monitor", "none", "-no-reboot",
               "-snapshot", "-drive", drive, "-boot", "a" if args.floppy else "c"] + com1 + [
               "-qmp", f"unix:{qmp_path},server=on,wait=off"]
    if args.usb:
        command += ["-device", "qemu-xhci,id=xhci", "-device", "usb-storage,bus=xhci.0,drive=stick"]
    if args.firmware:
        variables = os.path.join(work, "vars.fd")
        shutil.copyfile(args.firmware_vars, variables)
        command += ["-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={args.firmware}",
                    "-drive", f"if=pflash,format=raw,unit=1,file={variables}"]
    if not args.restart:
        command += ["-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
    traces = args.trace + (["serial_read"] if args.com1_reads_below is not None else [])
    for event in traces:
        command += ["-trace", event]
    if args.option_rom:
        command += ["-option-rom", args.option_rom]
    command += args.machine
    print(" ".join(command))
    sys.stdout.flush()
    start = time.monotonic()
    deadline = start + args.timeout
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE if traces else None)
    com1_reads = [0]
    traced = []
    if traces:
        # The trace comes on standard error, a line an event: COM1's reads counted, the other events
        # kept, the rest passed on.
        events = tuple(event.encode() for event in args.trace)
        def count_reads():
            for line in process.stderr:
                if line.startswith(b"serial_read"):
                    com1_reads[0] += 1
                elif line.startswith(events):
                    traced.append(line.decode("latin-1").rstrip("\n"))
                else:
                    sys.stderr.buffer.write(line)
        counter = threading.Thread(target=count_reads)
        counter.start()
    failures = []
    lines = []
    dumps = []
    serial = connect(serial_path, deadline, process) if args.com1 == "socket" else None
    qmp = None
    if serial is not None and (args.holds or args.restart or args.key):
        sock = connect(qmp_path, deadline, process)
        qmp = Qmp(sock) if sock is not None else None
    if args.com1 != "socket":
        pass  # nothing to read: the exit status tells
    elif serial is None or ((args.holds or args.restart or args.key) and qmp is None):
        failures.append("QEMU did not open its sockets")
    else:
        pending = b""
        # The host empties the keyboard buffer after its last line, so a key sent as that line arrives
        # may be thrown away on a slow machine: the key is pressed again every second until QEMU ends.
        key_pressed = False
        holds_seen = 0
        while True:
            left = deadline - time.monotonic()
            serial.settimeout(max(0.1, min(left, 1.0) if key_pressed else left))
            try:
                data = serial.recv(4096)
            except socket.timeout:
                if key_pressed and time.monotonic() < deadline:
                    try:
                        qmp.command("send-key", keys=[{"type": "qcode", "data": "spc"}])
                    except (OSError, EOFError):
                        break  # QEMU has just ended
                    continue
                failures.append(f"no end within {args.timeout:.0f} s")
                break
            if not data:
                break
            pending += data
            while b"\n" in pending:
                raw, pending = pending.split(b"\n", 1)
                line = control_sequence.sub("", raw.decode("latin-1")).rstrip("\r")
                at = time.monotonic() - start
                lines.append((at, line))
                print(f"{at:7.2f} s  COM1: {line}")
                sys.stdout.flush()
                if qmp is not None and re.fullmatch(hold_pattern, line):
                    if args.holds:
                        path = os.path.join(work, f"dump-{len(dumps)}.ppm")
                        qmp.command("screendump", filename=path)
                        dumps.append(path)
                    if args.key and holds_seen == args.key_at:
                        qmp.command("send-key", keys=[{"type": "qcode", "data": k} for k in args.key.split("+")])
                    holds_seen += 1
                if args.stop_at_line and re.fullmatch(args.line, line):
                    process.kill()
                if args.restart and line.startswith("The computer may be switched off"):
                    qmp.command("send-key", keys=[{"type": "qcode", "data": "spc"}])
                    key_pressed = True
            # A refusal drawn on the firmware's console may never end its line.
            if args.stop_at_line and pending:
                partial = control_sequence.sub("", pending.decode("latin-1"))
                if re.fullmatch(args.line, partial, re.S):
                    lines.append((time.monotonic() - start, partial))
                    pending = b""
                    process.kill()
        if pending:
            lines.append((time.monotonic() - start, control_sequence.sub("", pending.decode("latin-1"))))
    if process.poll() is None:
        try:
            process.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            failures.append("QEMU was stopped")
    rc = process.returncode
    print(f"QEMU ended after {time.monotonic() - start:.1f} s with {rc}")
    if traces:
        counter.join()
    for pattern in args.trace_line:
        if not any(re.fullmatch(pattern, line) for line in traced):
            failures.append(f"the trace lacks the line {pattern!r}")
    if args.com1_reads_below is not None:
        print(f"COM1's registers were read {com1_reads[0]} times")
        if com1_reads[0] >= args.com1_reads_below:
            failures.append(f"COM1 was read {com1_reads[0]} times, not fewer than {args.com1_reads_below}")

    texts = [line for _, line in lines]
    expected_rc = 0 if args.restart else (2 * args.status + 1) & 0xFF
    if rc != expected_rc and not args.stop_at_line:
        failures.append(f"QEMU's exit status is {rc}, not {expected_rc} (status {args.status})")
    if args.com1 != "socket":
        pass
    elif not any(re.fullmatch(args.line, t, re.S) for t in texts):
        failures.append(f"COM1 lacks the line {args.line!r}")
    ending = f"tribute has ended with status {args.status}."
    if ending not in texts and not args.refused and not args.no_end and args.com1 == "socket":
        failures.append(f"COM1 lacks {ending!r}")
    holds = [(at, re.fullmatch(hold_pattern, line)) for at, line in lines if re.fullmatch(hold_pattern, line)]
    ends = [at for at, line in lines if line.startswith("tribute has ended")]
    if holds and ends:
        print(f"from the first long wait to the end: {ends[0] - holds[0][0]:.2f} s")
    if args.waits_at_least is not None:
        if not holds or not ends:
            failures.append("no long wait or no end to time")
        elif ends[0] - holds[0][0] < args.waits_at_least:
            failures.append(f"{ends[0] - holds[0][0]:.2f} s from the first long wait to the end, "
                            f"less than the {args.waits_at_least} s the waits take")

    if args.timeline:
        reference = subprocess.run([args.holds, "--times", str(hold_ms)], check=True, capture_output=True,
                                   text=True).stdout.split("\n")
        planned = [float(r.split()[3]) for r in reference if r.startswith("wait ")]
        planned += [float(r.split()[1]) for r in reference if r.startswith("end ")]
        # The run's end: the first line after the last long wait, the closing message.
        seen = [at for at, _ in holds]
        if holds:
            after = [at for at, line in lines if at > holds[-1][0] and not re.fullmatch(hold_pattern, line)]
            seen += after[:1]
        if len(seen) != len(planned):
            failures.append(f"{len(seen)} long waits and ends seen, the timeline has {len(planned)}")
        else:
            worst = 0
            for n in range(1, len(seen)):
                took, should = seen[n] - seen[n - 1], planned[n] - planned[n - 1]
                off = (took - should) / should
                worst = max(worst, abs(off))
                print(f"part {n}: {took:.3f} s, the timeline {should:.3f} s ({100 * off:+.2f} %)")
                if off < -timeline_short or off > timeline_long:
                    failures.append(f"part {n} of the run took {took:.3f} s, the timeline {should:.3f} s "
                                    f"({100 * off:+.2f} %)")
            print(f"the parts keep within {100 * worst:.2f} % of the timeline")

    if args.holds and holds:
        frames = os.path.join(work, "expected")
        os.mkdir(frames)
        seed = holds[0][1].group(2)
        widen = ["dac"] if args.widen == "dac" else []
        subprocess.run([args.holds, frames, str(hold_ms), seed] + widen, check=True, stdout=subprocess.DEVNULL)
        expected = sorted((f for f in os.listdir(frames) if re.fullmatch(r"hold-\d+\.ppm", f)),
                          key=lambda f: int(f[5:-4]))
        if args.key:
            expected = expected[:len(dumps)]   # stopped by the key: the waits up to it
        if len(dumps) != len(expected):
            failures.append(f"{len(dumps)} long waits announced, the memory back-end has {len(expected)}")
        for n, (dump, name) in enumerate(zip(dumps, expected)):
            shot, frame = read_ppm(dump), read_ppm(os.path.join(frames, name))
            if args.screen and tuple(shot[:2]) != tuple(args.screen):
                failures.append(f"the screendump at long wait {n} is {shot[0]} x {shot[1]}, "
                                f"not {args.screen[0]} x {args.screen[1]}")
            inner, lit = centred(shot, frame)
            if lit:
                failures.append(f"the screendump at long wait {n} has {lit} pixels not black around the picture")
            differ = differing_pixels(inner, frame)
            if differ != 0:
                failures.append(f"the screendump at long wait {n} differs from {name}: {differ} pixels")
                os.replace(dump, os.path.join(os.getcwd(), f"qemu-{name}"))
            else:
                print(f"long wait {n}: the screendump equals {name}")

    shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f"FAIL: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
