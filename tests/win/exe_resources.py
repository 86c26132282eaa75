#!/usr/bin/env python3
"""exe_resources.py EXE VERSION PICTURE.png... -- reads tribute-sdl.exe's resources back from its
.rsrc section, as Windows finds them, and checks them: one application manifest (well-formed XML,
per-monitor DPI awareness, the version as its assembly's), one icon group whose images are the given
pictures byte for byte (the desktop icon's PNGs, each size once), and a version resource whose fixed
part and strings give VERSION (MAJOR.MINOR.PATCH). Prints what it found; status 1 on any difference."""
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read_resources(data):
    """{type: {name: [(language, bytes)]}} from the PE file's resource directory."""
    if data[:2] != b"MZ":
        fail("not a Windows program (no MZ header)")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        fail("not a 64-bit program (PE32+)")
    # The data directories follow 112 bytes of PE32+ optional header; the resources are the third.
    rva, size = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
    if rva == 0 or size == 0:
        fail("no resource directory")
    table = optional + optional_size
    spans = []
    for i in range(sections):
        name, vsize, vaddr, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        spans.append((vaddr, max(vsize, raw_size), raw_at))

    def at(address):
        for vaddr, length, raw_at in spans:
            if vaddr <= address < vaddr + length:
                return raw_at + address - vaddr
        fail("resource address %#x in no section" % address)

    base = at(rva)

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", data, base + offset)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            if name & 0x80000000:
                length = struct.unpack_from("<H", data, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                name = data[start:start + 2 * length].decode("utf-16-le")
            yield name, target

    found = {}
    for kind, kind_at in entries(0):
        for name, name_at in entries(kind_at & 0x7FFFFFFF):
            for language, leaf in entries(name_at & 0x7FFFFFFF):
                data_rva, data_size = struct.unpack_from("<II", data, base + leaf)
                start = at(data_rva)
                found.setdefault(kind, {}).setdefault(name, []).append((language, data[start:start + data_size]))
    return found


def one(found, kind, what):
    items = found.get(kind, {})
    if len(items) != 1 or len(next(iter(items.values()))) != 1:
        fail("%d %s resources (want one)" % (sum(len(v) for v in items.values()), what))
    name, [(language, payload)] = next(iter(items.items()))
    return name, payload


def version_tree(blob, offset=0):
    """One node of a VS_VERSIONINFO tree: (key, value bytes, value type, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", blob, offset)
    end = offset + length
    key_end = offset + 6
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[offset + 6:key_end].decode("utf-16-le")
    cursor = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = blob[cursor:cursor + value_bytes]
    cursor = (cursor + value_bytes + 3) & ~3
    children = []
    while cursor < end:
        child = version_tree(blob, cursor)
        children.append(child[:4])
        cursor = (cursor + child[4] + 3) & ~3
    return key, value, value_type, children, length


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    exe, version = sys.argv[1], sys.argv[2]
    pictures = [open(p, "rb").read() for p in sys.argv[3:]]
    found = read_resources(open(exe, "rb").read())
    print("resource types: " + ", ".join(str(k) for k in sorted(found, key=str)))

    # The manifest: what Windows reads at the process's start (resource 1 of type 24).
    name, manifest = one(found, RT_MANIFEST, "manifest")
    if name != 1:
        fail("the manifest is resource %s, not 1 (the one a program's start reads)" % name)
    root = ET.fromstring(manifest)
    ns = {"asm1": "urn:schemas-microsoft-com:asm.v1", "asm3": "urn:schemas-microsoft-com:asm.v3",
          "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
          "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
    identity = root.find("asm1:assemblyIdentity", ns)
    if identity is None or identity.get("version") != version + ".0":
        fail("the manifest's assembly version is %s, want %s.0" % (None if identity is None else identity.get("version"), version))
    settings = root.find("asm3:application/asm3:windowsSettings", ns)
    if settings is None:
        fail("the manifest has no windowsSettings")
    aware = settings.findtext("ws2005:dpiAware", namespaces=ns)
    awareness = settings.findtext("ws2016:dpiAwareness", namespaces=ns)
    if aware != "true/pm" or awareness is None or awareness.split(",")[0].strip() != "PerMonitorV2":
        fail("the manifest's DPI awareness: dpiAware %r, dpiAwareness %r" % (aware, awareness))
    print("manifest: %d bytes, assembly version %s, dpiAware %s, dpiAwareness %s" %
          (len(manifest), identity.get("version"), aware, awareness))

    # The icon group: its entries, each naming an RT_ICON image by number.
    _, group = one(found, RT_GROUP_ICON, "icon group")
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if (reserved, kind) != (0, 1) or len(group) != 6 + 14 * count:
        fail("the icon group's header is not an icon directory")
    images = {n: entries[0][1] for n, entries in found.get(RT_ICON, {}).items()}
    sizes = []
    seen = []
    for i in range(count):
        width, height, _, _, planes, bits, size, number = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        image = images.get(number)
        if image is None or len(image) != size:
            fail("icon group entry %d names image %d, which is missing or of another size" % (i, number))
        if image[:8] != b"\x89PNG\r\n\x1a\n":
            fail("icon image %d is not a PNG" % number)
        side = struct.unpack_from(">I", image, 16)[0]
        if side != (width or 256) or side != (height or 256):
            fail("icon image %d is %d pixels, its entry says %d x %d" % (number, side, width, height))
        sizes.append(side)
        seen.append(image)
    if len(images) != count:
        fail("%d icon images, %d in the group" % (len(images), count))
    if sorted(seen) != sorted(pictures):
        fail("the icon's images are not the desktop icon's pictures byte for byte")
    print("icon group: %d images, %s pixels, the desktop icon's PNGs" % (count, " ".join(map(str, sizes))))

    # The version: the fixed part (VS_FIXEDFILEINFO) and the U.S. English strings.
    _, blob = one(found, RT_VERSION, "version")
    key, fixed, _, children = version_tree(blob)[:4]
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        fail("the version resource's root is %r with %d bytes of value" % (key, len(fixed)))
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    quad = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    if signature != 0xFEEF04BD or quad(file_ms, file_ls) != version + ".0" or quad(product_ms, product_ls) != version + ".0":
        fail("fixed version: file %s, product %s, want %s.0" % (quad(file_ms, file_ls), quad(product_ms, product_ls), version))
    strings = {}
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[3]:
                for name, value, _, _ in table[3]:
                    strings[(table[0], name)] = value.decode("utf-16-le").rstrip("\0")
    want = {"FileVersion": version, "ProductVersion": version, "ProductName": "tribute",
            "OriginalFilename": "tribute-sdl.exe", "InternalName": "tribute-sdl"}
    for name, value in want.items():
        got = strings.get(("040904B0", name))
        if got != value:
            fail("version string %s is %r, want %r" % (name, got, value))
    print("version: %s; %s" % (quad(file_ms, file_ls),
                               ", ".join("%s=%s" % (k[1], v) for k, v in sorted(strings.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
