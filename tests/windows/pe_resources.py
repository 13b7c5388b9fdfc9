#!/usr/bin/env python3
"""Reads the resources of a PE file (our own small reader: section table, resource
directory tree) and checks sanvir.exe's icon group, version record and manifest.

    pe_resources.py EXE ICON_PNG_DIR

Prints one "PASS name" / "FAIL name: why" line per check; exits 1 on any failure."""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
failures = 0


def report(ok, name, why=""):
    global failures
    print(("PASS %s" % name) if ok else ("FAIL %s: %s" % (name, why)))
    if not ok:
        failures += 1


def read_resources(data):
    """{type: {name: {lang: bytes}}} with integer ids (string names as str)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
    nsections, = struct.unpack_from("<H", data, pe + 6)
    opt_size, = struct.unpack_from("<H", data, pe + 20)
    opt = pe + 24
    magic, = struct.unpack_from("<H", data, opt)
    dirs = opt + (112 if magic == 0x20B else 96)
    res_rva, res_size = struct.unpack_from("<II", data, dirs + 2 * 8)
    sections = []
    for i in range(nsections):
        off = opt + opt_size + 40 * i
        vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, off + 8)
        sections.append((va, max(vsize, rawsize), rawptr))

    def rva_to_offset(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("rva %x outside sections" % rva)

    base = rva_to_offset(res_rva)

    def name_of(entry_name):
        if entry_name & 0x80000000:
            off = base + (entry_name & 0x7FFFFFFF)
            n, = struct.unpack_from("<H", data, off)
            return data[off + 2:off + 2 + 2 * n].decode("utf-16-le")
        return entry_name

    def walk(off, depth):
        _, _, _, _, named, ids = struct.unpack_from("<IIHHHH", data, base + off)
        out = {}
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + off + 16 + 8 * i)
            if target & 0x80000000:
                out[name_of(name)] = walk(target & 0x7FFFFFFF, depth + 1)
            else:
                rva, size, _, _ = struct.unpack_from("<IIII", data, base + target)
                start = rva_to_offset(rva)
                out[name_of(name)] = data[start:start + size]
        return out

    return walk(0, 0)


def parse_version(blob):
    """The VS_VERSIONINFO tree: (key, value bytes, value type, children)."""
    def node(off):
        length, value_len, vtype = struct.unpack_from("<HHH", blob, off)
        end = off + length
        p = off + 6
        key_end = p
        while blob[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = blob[p:key_end].decode("utf-16-le")
        p = (key_end + 2 + 3) & ~3
        vbytes = value_len * 2 if vtype == 1 else value_len
        value = blob[p:p + vbytes]
        p = (p + vbytes + 3) & ~3
        children = []
        while p < end:
            child, p = node(p)
            children.append(child)
            p = (p + 3) & ~3
        return (key, value, vtype, children), end
    return node(0)[0]


def main():
    exe, png_dir = sys.argv[1], sys.argv[2]
    data = open(exe, "rb").read()
    res = read_resources(data)

    # Icon group 32512: seven PNG images 16..256, ids 1..7, 32 bpp, 1 plane, language 1033.
    group = res.get(RT_GROUP_ICON, {}).get(32512, {})
    report(list(group.keys()) == [1033], "icon_group_32512_in_language_1033", str(list(group.keys())))
    if 1033 in group:
        g = group[1033]
        reserved, kind, count = struct.unpack_from("<HHH", g, 0)
        report(reserved == 0 and kind == 1 and count == 7, "icon_group_has_seven_icons", "count %d" % count)
        sizes = [16, 24, 32, 48, 64, 128, 256]
        for i in range(count):
            w, h, colours, _, planes, bits, size, ident = struct.unpack_from("<BBBBHHIH", g, 6 + 14 * i)
            want = sizes[i] if i < len(sizes) else None
            w, h = (w or 256), (h or 256)
            image = res.get(RT_ICON, {}).get(ident, {}).get(1033, b"")
            expected_png = open("%s/%d.png" % (png_dir, want), "rb").read() if want else b""
            ok = (ident == i + 1 and w == want and h == want and planes == 1 and bits == 32 and colours == 0
                  and image[:8] == b"\x89PNG\r\n\x1a\n" and size == len(image) and image == expected_png)
            report(ok, "icon_%d_is_png_%dpx_id_%d" % (i + 1, want or 0, i + 1),
                   "id %d %dx%d planes %d bits %d png %s" % (ident, w, h, planes, bits, image[:4] == b"\x89PNG"))

    # Version record 1.
    version = res.get(RT_VERSION, {}).get(1, {})
    report(list(version.keys()) == [1033], "version_record_1_in_language_1033", str(list(version.keys())))
    if 1033 in version:
        root = parse_version(version[1033])
        report(root[0] == "VS_VERSION_INFO", "version_root_key", root[0])
        fixed = struct.unpack("<13I", root[1][:52])
        want = {"signature": 0xFEEF04BD, "file_ms": 0x00010000, "file_ls": 0x00010000, "product_ms": 0x00010000,
                "product_ls": 0x00010000, "flags_mask": 0x3F, "flags": 0, "os": 0x40004, "type": 1, "subtype": 0,
                "date_ms": 0, "date_ls": 0}
        got = {"signature": fixed[0], "file_ms": fixed[2], "file_ls": fixed[3], "product_ms": fixed[4],
               "product_ls": fixed[5], "flags_mask": fixed[6], "flags": fixed[7], "os": fixed[8], "type": fixed[9],
               "subtype": fixed[10], "date_ms": fixed[11], "date_ls": fixed[12]}
        for k, v in want.items():
            report(got[k] == v, "version_fixed_%s" % k, "0x%X" % got[k])
        children = {c[0]: c for c in root[3]}
        sfi = children.get("StringFileInfo")
        tables = sfi[3] if sfi else []
        report(len(tables) == 1 and tables[0][0] == "000004b0", "version_one_string_table_000004b0",
               str([t[0] for t in tables]))
        strings = {s[0]: s[1].decode("utf-16-le").rstrip("\0") for s in (tables[0][3] if tables else [])}
        want_strings = {"CompanyName": "Sanvir Platform", "FileDescription": "Sanvir", "FileVersion": "1.0.1",
                        "ProductName": "Sanvir", "ProductVersion": "1.0.1"}
        report(strings == want_strings, "version_strings_exact", repr(strings))
        vfi = children.get("VarFileInfo")
        trans = [c for c in (vfi[3] if vfi else []) if c[0] == "Translation"]
        report(len(trans) == 1 and trans[0][1] == struct.pack("<HH", 0x0000, 0x04B0), "version_translation_0000_04b0",
               trans[0][1].hex() if trans else "none")
        report(set(children) == {"StringFileInfo", "VarFileInfo"}, "version_has_only_the_two_blocks", str(set(children)))

    # Manifest 1: only the Common Controls 6 dependency.
    manifest = res.get(RT_MANIFEST, {}).get(1, {})
    report(list(manifest.keys()) == [1033], "manifest_1_in_language_1033", str(list(manifest.keys())))
    if 1033 in manifest:
        import xml.etree.ElementTree as ET
        root = ET.fromstring(manifest[1033])
        ns = "{urn:schemas-microsoft-com:asm.v1}"
        ok_root = root.tag == ns + "assembly" and root.get("manifestVersion") == "1.0"
        deps = root.findall(ns + "dependency")
        ident = [d.find(ns + "dependentAssembly/" + ns + "assemblyIdentity") for d in deps]
        want = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}
        report(ok_root and len(deps) == 1 and ident[0] is not None and dict(ident[0].attrib) == want,
               "manifest_common_controls_6_dependency", repr([dict(i.attrib) for i in ident if i is not None]))
        report([c.tag for c in root] == [ns + "dependency"], "manifest_declares_nothing_else",
               repr([c.tag for c in root]))
        text = manifest[1033].decode("utf-8", "replace")
        report("dpiAware" not in text and "requestedExecutionLevel" not in text,
               "manifest_no_dpi_awareness_no_execution_level")

    sys.exit(1 if failures else 0)


main()
