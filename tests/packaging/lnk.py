#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk, MS-SHLLINK) points at, one field a line:
target=<local base path>, icon=<icon location>, index=<icon index>, args=<arguments>,
appid=<System.AppUserModel.ID from its property store, empty when it has none>."""
import struct
import sys
import uuid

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
            "args": strings.get("args", ""), "appid": app_id(data, pos)}


APP_USER_MODEL = uuid.UUID("9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3")
PROPERTY_STORE_BLOCK, VT_LPWSTR = 0xA0000009, 0x1F


def app_id(data, pos):
    """System.AppUserModel.ID (format APP_USER_MODEL, id 5) from the extra data
    blocks that follow the strings: a property store block holds serialized
    property stores (MS-PROPSTORE), each a format id and its numbered values."""
    while pos + 8 <= len(data):
        size, signature = struct.unpack_from("<II", data, pos)
        if size < 4:
            break
        if signature == PROPERTY_STORE_BLOCK:
            store = pos + 8
            while store + 24 <= pos + size:
                storage_size = struct.unpack_from("<I", data, store)[0]
                if storage_size == 0:
                    break
                fmtid = uuid.UUID(bytes_le=data[store + 8:store + 24])
                value = store + 24
                while value + 4 <= store + storage_size:
                    value_size = struct.unpack_from("<I", data, value)[0]
                    if value_size == 0:
                        break
                    ident = struct.unpack_from("<I", data, value + 4)[0]
                    vtype = struct.unpack_from("<H", data, value + 9)[0]
                    if fmtid == APP_USER_MODEL and ident == 5 and vtype == VT_LPWSTR:
                        count = struct.unpack_from("<I", data, value + 13)[0]
                        text = data[value + 17:value + 17 + 2 * count].decode("utf-16-le")
                        return text.rstrip("\0")
                    value += value_size
                store += storage_size
        pos += size
    return ""


if __name__ == "__main__":
    for k, v in read(sys.argv[1]).items():
        print(f"{k}={v}")
