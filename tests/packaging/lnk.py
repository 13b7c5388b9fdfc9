#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk, MS-SHLLINK) points at, one field a line:
target=<local base path>, icon=<icon location>, index=<icon index>, args=<arguments>."""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80


def read(path):
    data = open(path, "rb").read()
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    icon_index = struct.unpack_from("<i", data, 0x38)[0]
    pos = 0x4C
    if flags & HAS_ID_LIST:
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _vol, base_off = struct.unpack_from("<IIIII", data, pos)
        if info_flags & 0x1:   # VolumeIDAndLocalBasePath
            if header >= 0x24:   # the Unicode form of the path is present
                start = end = pos + struct.unpack_from("<I", data, pos + 0x1C)[0]
                while data[end:end + 2] != b"\0\0":
                    end += 2
                target = data[start:end].decode("utf-16-le")
            else:
                end = data.index(b"\0", pos + base_off)
                target = data[pos + base_off:end].decode("latin-1")
        pos += size
    strings = {}
    for bit, name in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative"),
                      (HAS_WORKING_DIR, "workdir"), (HAS_ARGUMENTS, "args"),
                      (HAS_ICON_LOCATION, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            width = 2 if flags & IS_UNICODE else 1
            raw = data[pos:pos + count * width]
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            pos += count * width
    return {"target": target, "icon": strings.get("icon", ""), "index": icon_index,
            "args": strings.get("args", "")}


if __name__ == "__main__":
    for k, v in read(sys.argv[1]).items():
        print(f"{k}={v}")
