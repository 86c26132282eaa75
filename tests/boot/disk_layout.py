#!/usr/bin/env python3
"""disk_layout.py -- checks a boot disk against what firmware looks at before it boots one.

  disk_layout.py disk IMG [--efi BOOTX64.EFI]   the hard disk or stick: a master boot record, not a floppy's
  disk_layout.py floppy IMG                      the floppy: a FAT12 boot sector and an empty FAT12 volume

The hard disk: sector 0 ends in 55AAh and does not start with a jump (EBh or E9h), which BIOSes take
for a floppy's boot sector (they then emulate a floppy and read its zero geometry); its partition
table has status bytes 00h or 80h only, exactly one active entry and no other, whose start and end
agree with its LBA fields in the 255-head, 63-sector geometry, which lies within the disk, and whose
first sector is a boot record of its own (55AAh, the same loader), since some BIOSes boot the active
partition themselves. With --efi, the disk must also hold, in the one other entry (status 00h, type
EFh, after the active partition and within the disk, its CHS fields in the same geometry), an EFI
System Partition: a FAT volume whose boot sector names the partition's size and start (its hidden
sectors) and whose /EFI/BOOT/BOOTX64.EFI is that file byte for byte, an x86-64 EFI application (PE32+,
machine 8664h, subsystem 10); without it, no entry besides the active one. The floppy: the jump and a parameter block of a 1.44 MB FAT12 volume (the
payload in its reserved sectors, two FATs that begin F0 FF FF and are free after, an empty root).
Both: the payload that follows the loader (the host's signature, then its length in sectors) sums to
0 in the loader's checksum.
"""
import struct
import sys


def rotated_sum(data):
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total = (((total << 1) | (total >> 15)) + word) & 0xFFFF
    return total


def chs(lba):
    cylinder = lba // (255 * 63)
    if cylinder > 1023:
        return bytes([0xFE, 0xFF, 0xFF])
    return bytes([(lba // 63) % 255, (lba % 63) + 1 | (cylinder >> 2) & 0xC0, cylinder & 0xFF])


def check_payload(image, first, faults):
    start = first * 512
    if image[start:start + 18] != b"tribute boot host\0":
        faults.append(f"sector {first} does not start with the host's signature")
        return
    (sectors,) = struct.unpack_from("<H", image, start + 18)
    payload = image[start:start + sectors * 512]
    if len(payload) != sectors * 512:
        faults.append(f"the payload's {sectors} sectors leave the disk")
    elif rotated_sum(payload) != 0:
        faults.append(f"the payload sums to {rotated_sum(payload):04X}h, not 0")
    return sectors


def fat_file(volume, path, faults):
    """The bytes of the file at path (folders split by /) in a FAT12 or FAT16 volume, or None."""
    (per_sector, per_cluster, reserved, fats, root_entries, total16, _, per_fat, _, _, _,
     total32) = struct.unpack_from("<HBHBHHBHHHII", volume, 11)
    if per_sector != 512 or per_cluster == 0 or fats == 0:
        faults.append("the EFI System Partition's boot sector is not a FAT volume's")
        return None
    total = total16 or total32
    root_start = (reserved + fats * per_fat) * 512
    data_start = root_start + root_entries * 32
    clusters = (total * 512 - data_start) // (per_cluster * 512)
    fat16 = clusters >= 4085
    fat = volume[reserved * 512:(reserved + per_fat) * 512]

    def next_cluster(n):
        if fat16:
            return struct.unpack_from("<H", fat, 2 * n)[0]
        v = struct.unpack_from("<H", fat, n * 3 // 2)[0]
        return v >> 4 if n & 1 else v & 0xFFF

    def chain(first, size=None):
        data = bytearray()
        n = first
        end = 0xFFF8 if fat16 else 0xFF8
        while 2 <= n < end and len(data) < len(volume):
            at = data_start + (n - 2) * per_cluster * 512
            data += volume[at:at + per_cluster * 512]
            n = next_cluster(n)
        return bytes(data if size is None else data[:size])

    entries = volume[root_start:data_start]
    for name in path.strip("/").split("/"):
        base, _, ext = name.upper().partition(".")
        wanted = base.ljust(8).encode() + ext.ljust(3).encode()
        found = None
        for at in range(0, len(entries) - 31, 32):
            entry = entries[at:at + 32]
            if entry[0] == 0:
                break
            if entry[11] != 0x0F and entry[0] != 0xE5 and entry[:11] == wanted:
                found = entry
                break
        if found is None:
            faults.append(f"the EFI System Partition lacks {path}")
            return None
        first, size = struct.unpack_from("<HI", found, 26)
        entries = chain(first, None if found[11] & 0x10 else size)
    return entries


def check_efi_application(data, faults):
    if data[:2] != b"MZ":
        faults.append("BOOTX64.EFI lacks the MZ header")
        return
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    machine = struct.unpack_from("<H", data, pe + 4)[0]
    magic, subsystem = struct.unpack_from("<H", data, pe + 24)[0], struct.unpack_from("<H", data, pe + 24 + 68)[0]
    if data[pe:pe + 4] != b"PE\0\0" or machine != 0x8664 or magic != 0x20B or subsystem != 10:
        faults.append(f"BOOTX64.EFI is not an x86-64 EFI application (machine {machine:04X}h, "
                      f"optional header {magic:03X}h, subsystem {subsystem})")


def check_esp(image, entry, active_end, efi, faults):
    sectors = len(image) // 512
    start, length = struct.unpack_from("<II", entry, 8)
    if entry[0] != 0 or entry[4] != 0xEF:
        faults.append(f"the second entry has status {entry[0]:02X}h and type {entry[4]:02X}h, not 00h and EFh")
    if start < active_end or start + length > sectors or length == 0:
        faults.append(f"the EFI System Partition, {length} sectors from {start}, overlaps the active "
                      f"partition or leaves the disk")
        return
    if entry[1:4] != chs(start) or entry[5:8] != chs(start + length - 1):
        faults.append("the EFI System Partition's CHS fields disagree with its sectors")
    volume = image[start * 512:(start + length) * 512]
    (total16,) = struct.unpack_from("<H", volume, 19)
    (hidden, total32) = struct.unpack_from("<II", volume, 28)
    if volume[510:512] != b"\x55\xAA" or (total16 or total32) != length or hidden != start:
        faults.append(f"the EFI System Partition's boot sector gives {total16 or total32} sectors from "
                      f"{hidden}, not {length} from {start}")
        return
    data = fat_file(volume, "/EFI/BOOT/BOOTX64.EFI", faults)
    if data is None:
        return
    check_efi_application(data, faults)
    with open(efi, "rb") as f:
        if f.read() != data:
            faults.append(f"/EFI/BOOT/BOOTX64.EFI differs from {efi}")


def check_disk(image, faults, efi=None):
    sectors = len(image) // 512
    mbr = image[:512]
    if mbr[510:] != b"\x55\xAA":
        faults.append("sector 0 lacks 55AAh")
    if mbr[0] in (0xEB, 0xE9):
        faults.append(f"sector 0 starts with a jump ({mbr[0]:02X}h), as a floppy's boot sector does")
    entries = [mbr[446 + 16 * n:446 + 16 * (n + 1)] for n in range(4)]
    statuses = [e[0] for e in entries]
    if any(s not in (0x00, 0x80) for s in statuses):
        faults.append(f"partition status bytes {statuses} other than 00h and 80h")
    active = [e for e in entries if e[0] == 0x80]
    if len(active) != 1:
        faults.append(f"{len(active)} active partitions, not one")
        return
    others = [e for e in entries if e[0] != 0x80 and any(e)]
    entry = active[0]
    if efi is None and others:
        faults.append("an entry besides the active partition")
    if efi is not None:
        if len(others) != 1 or entries[0] != entry:
            faults.append("not the active partition first, then an EFI System Partition and no other entry")
        else:
            active_start, active_length = struct.unpack_from("<II", entry, 8)
            check_esp(image, others[0], active_start + active_length, efi, faults)
    start, length = struct.unpack_from("<II", entry, 8)
    if entry[4] == 0:
        faults.append("the active partition has type 0 (unused)")
    if start == 0 or length == 0 or start + length > sectors:
        faults.append(f"the active partition, {length} sectors from {start}, does not lie within the disk")
        return
    if entry[1:4] != chs(start) or entry[5:8] != chs(start + length - 1):
        faults.append(f"the active partition's CHS fields {entry[1:4].hex()} {entry[5:8].hex()} disagree "
                      f"with {start} and {start + length - 1}")
    vbr = image[start * 512:start * 512 + 512]
    if vbr[510:] != b"\x55\xAA":
        faults.append(f"the active partition's first sector ({start}) lacks 55AAh")
    elif vbr[:0x1B8] != mbr[:0x1B8]:
        faults.append(f"the active partition's first sector ({start}) holds another loader than sector 0")
    check_payload(image, start + 1, faults)


def check_floppy(image, faults):
    boot = image[:512]
    if boot[510:] != b"\x55\xAA":
        faults.append("sector 0 lacks 55AAh")
    if boot[0] != 0xEB or boot[2] != 0x90:
        faults.append("sector 0 does not start with a short jump and a NOP")
    (per_sector, per_cluster, reserved, fats, root, total, media, per_fat, per_track, heads,
     hidden) = struct.unpack_from("<HBHBHHBHHHI", boot, 11)
    expected = dict(per_sector=512, per_cluster=1, fats=2, total=len(image) // 512, media=0xF0, per_fat=9,
                    per_track=18, heads=2, hidden=0)
    found = dict(per_sector=per_sector, per_cluster=per_cluster, fats=fats, total=total, media=media,
                 per_fat=per_fat, per_track=per_track, heads=heads, hidden=hidden)
    for name, value in expected.items():
        if found[name] != value:
            faults.append(f"the parameter block's {name} is {found[name]}, not {value}")
    if boot[38] != 0x29 or boot[54:62] != b"FAT12   ":
        faults.append("the parameter block lacks its extension (29h, 'FAT12')")
    sectors = check_payload(image, 1, faults)
    if sectors is not None and 1 + sectors > reserved:
        faults.append(f"the payload's {sectors} sectors pass the {reserved} reserved sectors")
    for n in range(fats):
        fat = image[(reserved + n * per_fat) * 512:(reserved + (n + 1) * per_fat) * 512]
        if fat[:3] != b"\xF0\xFF\xFF" or any(fat[3:]):
            faults.append(f"FAT {n} is not an empty FAT12 of a 1.44 MB floppy")
    directory = reserved + fats * per_fat
    if any(image[directory * 512:(directory * 512 + root * 32)]):
        faults.append("the root directory is not empty")


def main():
    kind, path = sys.argv[1:3]
    efi = sys.argv[4] if len(sys.argv) == 5 and sys.argv[3] == "--efi" else None
    with open(path, "rb") as f:
        image = f.read()
    faults = []
    if len(image) % 512:
        faults.append(f"{len(image)} bytes: not whole sectors")
    if kind == "disk":
        check_disk(image, faults, efi)
    else:
        check_floppy(image, faults)
    for fault in faults:
        print(f"FAIL: {path}: {fault}")
    if not faults:
        print(f"{path}: the layout of a {kind} that firmware boots")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
