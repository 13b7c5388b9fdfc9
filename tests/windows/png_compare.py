#!/usr/bin/env python3
"""Compares raw RGBA pixels with an 8-bit RGBA PNG (our own small decoder: zlib
and the five scanline filters), as the icon Windows hands back must equal the
artwork of that size: same order of channels, same alpha.

    png_compare.py PIXELS.rgba IMAGE.png WIDTH HEIGHT"""
import struct
import sys
import zlib


def decode_rgba_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour == 6 and interlace == 0, "only 8-bit RGBA, not interlaced"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, out, prev = zlib.decompress(idat), width * 4, bytearray(), bytearray(width * 4)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return width, height, bytes(out)


pixels = open(sys.argv[1], "rb").read()
w, h, png = decode_rgba_png(open(sys.argv[2], "rb").read())
if (w, h) != (int(sys.argv[3]), int(sys.argv[4])) or len(pixels) != len(png):
    sys.exit("size differs: %dx%d vs %s bytes" % (w, h, len(pixels)))
# Fully transparent pixels carry no colour worth comparing.
bad = [i // 4 for i in range(0, len(png), 4)
       if png[i + 3] != pixels[i + 3] or (png[i + 3] and png[i:i + 3] != pixels[i:i + 3])]
if bad:
    i = bad[0] * 4
    sys.exit("%d pixels differ; first at %d: got %s want %s" % (len(bad), bad[0], pixels[i:i + 4].hex(), png[i:i + 4].hex()))
