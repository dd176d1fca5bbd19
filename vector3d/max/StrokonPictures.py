#!/usr/bin/env python3
"""Draws the renderer plug-in's pictures, cursors and progress animation into a folder, for its
resource script: splash (250x300, 8 bits), about box (250x204, 8 bits), sidebar (89x242, 24 bits,
and an 8-bit copy), the 8x8 mixed-colour pattern, three cursors and a 15-frame animation.

usage: StrokonPictures.py OUT_DIR
"""
import math
import os
import struct
import sys

# A 5x7 block font for the few letters the pictures carry.
GLYPHS = {
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'K': ['10001', '10010', '10100', '11000', '10100', '10010', '10001'],
    'N': ['10001', '11001', '10101', '10011', '10001', '10001', '10001'],
    '3': ['11110', '00001', '00001', '01110', '00001', '00001', '11110'],
    'D': ['11110', '10001', '10001', '10001', '10001', '10001', '11110'],
    'M': ['10001', '11011', '10101', '10101', '10001', '10001', '10001'],
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'X': ['10001', '10001', '01010', '00100', '01010', '10001', '10001'],
    ' ': ['00000'] * 7,
}


class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = [int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)]
            for x in range(self.w):
                self.px[y * self.w + x] = c

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            xs = []
            n = len(pts)
            for i in range(n):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
                if (y0 <= y + 0.5 < y1) or (y1 <= y + 0.5 < y0):
                    xs.append(x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self.put(x, y, c)

    def line(self, p0, p1, c, width=1):
        (x0, y0), (x1, y1) = p0, p1
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        r = width // 2
        for s in range(steps + 1):
            t = s / steps
            x, y = int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t))
            for dy in range(-r, width - r):
                for dx in range(-r, width - r):
                    self.put(x + dx, y + dy, c)

    def text(self, x, y, s, scale, c):
        for ch in s:
            g = GLYPHS[ch]
            for gy, row in enumerate(g):
                for gx, bit in enumerate(row):
                    if bit == '1':
                        for dy in range(scale):
                            for dx in range(scale):
                                self.put(x + gx * scale + dx, y + gy * scale + dy, c)
            x += 6 * scale


def cube(canvas, cx, cy, size, angle, fills=True, width=2):
    """A lit cube seen from above and in front, drawn the way the renderer draws: flat faces and
    black outlines."""
    ca, sa = math.cos(angle), math.sin(angle)
    corners = []
    for x, y, z in [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]:
        x, z = x * ca - z * sa, x * sa + z * ca
        y, z = y * 0.85 - z * 0.5, y * 0.5 + z * 0.85
        corners.append((cx + x * size, cy - y * size, z))
    faces = [((0, 1, 2, 3), (200, 60, 40)), ((4, 5, 6, 7), (200, 60, 40)), ((0, 1, 5, 4), (90, 150, 220)),
             ((3, 2, 6, 7), (240, 200, 60)), ((0, 3, 7, 4), (90, 180, 90)), ((1, 2, 6, 5), (90, 180, 90))]
    faces.sort(key=lambda f: sum(corners[i][2] for i in f[0]))
    for idx, colour in faces:
        pts = [corners[i][:2] for i in idx]
        if fills:
            canvas.polygon(pts, colour)
        for i in range(4):
            canvas.line(pts[i], pts[(i + 1) % 4], (0, 0, 0), width)


def palette():
    pal = []
    for r in range(6):
        for g in range(6):
            for b in range(6):
                pal.append((r * 51, g * 51, b * 51))
    for i in range(256 - len(pal)):
        v = int(i * 255 / 39)
        pal.append((v, v, v))
    return pal


def nearest(pal, c, cache):
    key = tuple(c)
    if key not in cache:
        cache[key] = min(range(len(pal)), key=lambda i: sum((pal[i][k] - c[k]) ** 2 for k in range(3)))
    return cache[key]


def bmp8(canvas):
    pal, cache = palette(), {}
    row = (canvas.w + 3) & ~3
    bits = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        line = bytearray(nearest(pal, canvas.px[y * canvas.w + x], cache) for x in range(canvas.w))
        bits += line + bytes(row - canvas.w)
    info = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 8, 0, len(bits), 2835, 2835, 256, 0)
    pal_bytes = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in pal)
    return info, pal_bytes, bytes(bits)


def write_bmp8(path, canvas):
    info, pal_bytes, bits = bmp8(canvas)
    offset = 14 + len(info) + len(pal_bytes)
    with open(path, 'wb') as f:
        f.write(struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset) + info + pal_bytes + bits)


def write_bmp24(path, canvas):
    row = (canvas.w * 3 + 3) & ~3
    bits = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        for x in range(canvas.w):
            r, g, b = canvas.px[y * canvas.w + x]
            bits += bytes((b, g, r))
        bits += bytes(row - canvas.w * 3)
    info = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(struct.pack('<2sIHHI', b'BM', 54 + len(bits), 0, 0, 54) + info + bits)


def write_cursor(path, shape, hotspot):
    """shape: 32 strings of 32 characters: '#' black, '.' white, ' ' transparent."""
    xor, andm = bytearray(), bytearray()
    for row in reversed(shape):
        xb = ab = 0
        xs, ans = bytearray(), bytearray()
        for x in range(32):
            ch = row[x] if x < len(row) else ' '
            xb = (xb << 1) | (1 if ch == '.' else 0)
            ab = (ab << 1) | (1 if ch == ' ' else 0)
            if x % 8 == 7:
                xs.append(xb)
                ans.append(ab)
                xb = ab = 0
        xor += xs
        andm += ans
    info = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    pal = struct.pack('BBBB', 0, 0, 0, 0) + struct.pack('BBBB', 255, 255, 255, 0)
    image = info + pal + bytes(xor) + bytes(andm)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 2, 1))
        f.write(struct.pack('<BBBBHHII', 32, 32, 0, 0, hotspot[0], hotspot[1], len(image), 22))
        f.write(image)


def grid_shape(draw):
    g = [[' '] * 32 for _ in range(32)]
    draw(g)
    return [''.join(r) for r in g]


def crosshair(g):
    for i in range(0, 15):
        if i != 7:
            g[7][i] = '#'
            g[i][7] = '#'


def apply_cursor(g):
    crosshair(g)
    for y in range(12, 26):
        for x in range(14, 20):
            g[y][x] = '#' if x in (14, 19) or y in (12, 25) else '.'
    for y in range(20, 26):
        for x in range(15, 19):
            g[y][x] = '#'


def refuse_cursor(g):
    crosshair(g)
    for y in range(12, 30):
        for x in range(12, 30):
            d = math.hypot(x - 21, y - 21)
            if 6.5 <= d <= 8.5 or (d < 7 and abs((x - 21) - (y - 21)) <= 1):
                g[y][x] = '#'
            elif d < 6.5:
                g[y][x] = '.'


def hand_cursor(g):
    finger = [(8, y) for y in range(0, 12)]
    for x in range(6, 11):
        for y in range(1, 14):
            g[y][x] = '.'
    for x in range(6, 20):
        for y in range(12, 26):
            g[y][x] = '.'
    for y in range(1, 26):
        g[y][6] = '#'
    for y in range(1, 13):
        g[y][10] = '#'
    g[0][7] = g[0][8] = g[0][9] = '#'
    for x in range(6, 20):
        g[26][x] = '#'
    for y in range(12, 26):
        g[y][19] = '#'
    for x in range(10, 20):
        g[12][x] = '#'
    del finger


def write_avi(path, frames, w, h):
    pal = palette()
    cache = {}
    row = (w + 3) & ~3
    datas = []
    for canvas in frames:
        bits = bytearray()
        for y in range(h - 1, -1, -1):
            bits += bytes(nearest(pal, canvas.px[y * w + x], cache) for x in range(w)) + bytes(row - w)
        datas.append(bytes(bits))

    def chunk(fourcc, data):
        pad = b'\0' if len(data) % 2 else b''
        return fourcc + struct.pack('<I', len(data)) + data + pad

    def lst(kind, data):
        return b'LIST' + struct.pack('<I', len(data) + 4) + kind + data

    size = len(datas[0])
    avih = struct.pack('<IIIIIIIIII4I', 66666, size * 15, 0, 0x10, len(frames), 0, 1, size, w, h, 0, 0, 0, 0)
    strh = struct.pack('<4s4sIHHIIIIIIIIhhhh', b'vids', b'DIB ', 0, 0, 0, 0, 1, 15, 0, len(frames), size,
                       0xFFFFFFFF, 0, 0, 0, w, h)
    strf = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, size, 0, 0, 256, 0) + \
        b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in pal)
    hdrl = lst(b'hdrl', chunk(b'avih', avih) + lst(b'strl', chunk(b'strh', strh) + chunk(b'strf', strf)))
    movi_body = b''
    index = b''
    offset = 4
    for d in datas:
        index += struct.pack('<4sIII', b'00db', 0x10, offset, len(d))
        c = chunk(b'00db', d)
        movi_body += c
        offset += len(c)
    movi = lst(b'movi', movi_body)
    body = b'AVI ' + hdrl + movi + chunk(b'idx1', index)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    splash = Canvas(250, 300, (0, 0, 0))
    splash.gradient((20, 30, 90), (150, 170, 230))
    cube(splash, 125, 130, 60, 0.6)
    splash.text(17, 235, 'STROKON3D', 4, (255, 255, 255))
    splash.text(89, 270, 'MAX', 4, (255, 220, 80))
    write_bmp8(os.path.join(out, 'splash.bmp'), splash)

    about = Canvas(250, 204, (0, 0, 0))
    about.gradient((20, 30, 90), (150, 170, 230))
    cube(about, 125, 90, 48, 0.9)
    about.text(44, 170, 'STROKON3D', 3, (255, 255, 255))
    write_bmp8(os.path.join(out, 'about.bmp'), about)

    sidebar = Canvas(89, 242, (0, 0, 0))
    sidebar.gradient((150, 170, 230), (20, 30, 90))
    cube(sidebar, 44, 70, 24, 0.4)
    cube(sidebar, 44, 170, 18, 1.1, fills=False, width=1)
    write_bmp24(os.path.join(out, 'sidebar.bmp'), sidebar)
    write_bmp8(os.path.join(out, 'sidebar8.bmp'), sidebar)

    mixed = Canvas(8, 8, (255, 255, 255))
    for y in range(8):
        for x in range(8):
            if (x + y) % 4 == 0:
                mixed.put(x, y, (0, 0, 0))
    write_bmp8(os.path.join(out, 'mixed.bmp'), mixed)

    write_cursor(os.path.join(out, 'apply.cur'), grid_shape(apply_cursor), (7, 7))
    write_cursor(os.path.join(out, 'refuse.cur'), grid_shape(refuse_cursor), (7, 7))
    write_cursor(os.path.join(out, 'hand.cur'), grid_shape(hand_cursor), (8, 5))

    frames = []
    for i in range(15):
        f = Canvas(64, 48, (212, 208, 200))
        cube(f, 32, 24, 12, i * math.pi / 30, fills=(i % 5 != 0), width=1)
        frames.append(f)
    write_avi(os.path.join(out, 'progress.avi'), frames, 64, 48)


if __name__ == '__main__':
    main()
