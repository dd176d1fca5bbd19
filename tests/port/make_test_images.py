#!/usr/bin/env python3
"""Writes the test picture and icon of the porting-layer tests.

picture.bmp: 120 x 80, 24 bits, four quadrants: top left red, top right blue, bottom left green,
bottom right white. icon.ico: one 32 x 32 image, 32 bits, opaque green.
"""
import struct, sys

def bmp(path):
    w, h = 120, 80
    row = (w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up
        line = bytearray()
        for x in range(w):
            top, left = y < h // 2, x < w // 2
            r, g, b = ((255, 0, 0) if left else (0, 0, 255)) if top else ((0, 255, 0) if left else (255, 255, 255))
            line += bytes((b, g, r))
        pixels += line + bytes(row - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + len(header) + len(pixels), 0, 0, 14 + len(header)))
        f.write(header + pixels)

def ico(path):
    w = h = 32
    xor = bytes((0, 255, 0, 255)) * (w * h)  # B G R A
    mask = bytes(4 * h)                        # 32 bits a row, all opaque
    header = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, 1))
        f.write(struct.pack('<BBBBHHII', w, h, 0, 0, 1, 32, len(image), 6 + 16))
        f.write(image)

bmp(sys.argv[1])
ico(sys.argv[2])
