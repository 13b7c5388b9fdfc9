#!/usr/bin/env python3
"""Packs PNG images into one .ico whose entries are the PNGs themselves, in the
order given, each declared as 32 bits per pixel with one plane.

windres turns the .ico into the icon group and numbers its images from 1 in file
order, so the order given here is the order of the group's ids."""
import struct
import sys


def png_size(data: bytes, path: str) -> tuple[int, int]:
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"pack_icon: {path} is not a PNG image")
    width, height = struct.unpack(">II", data[16:24])
    bit_depth, colour_type = data[24], data[25]
    if bit_depth != 8 or colour_type != 6:
        sys.exit(f"pack_icon: {path} is not 8-bit RGBA (32 bits per pixel)")
    return width, height


def main() -> None:
    if len(sys.argv) < 3:
        sys.exit("usage: pack_icon.py OUT.ico IMAGE.png...")
    out, paths = sys.argv[1], sys.argv[2:]
    images = [open(p, "rb").read() for p in paths]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for path, data in zip(paths, images):
        w, h = png_size(data, path)
        if w > 256 or h > 256:
            sys.exit(f"pack_icon: {path} is larger than 256 pixels")
        # 0 in the one-byte width/height fields means 256.
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    with open(out, "wb") as f:
        f.write(header + entries + blobs)


main()
