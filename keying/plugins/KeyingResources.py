#!/usr/bin/env python3
"""Writes the resource script of one keying plug-in (host resources, the set-up dialog and the
splash box) and the pictures it names (panel and splash bitmaps, tool icons, tool cursors).

usage: KeyingResources.py EFFECT OUT_DIR    (EFFECT: composite, grain or correction)
Writes OUT_DIR/EFFECT.rc and the pictures beside it.
"""
import math, os, struct, sys

# ---------------------------------------------------------------- pictures

def bmp8(path, width, height, pixel):
    """An 8-bit bottom-up BMP; pixel(x, y) -> palette index; the palette is a blue-grey ramp."""
    palette = b''.join(struct.pack('<BBBB', min(255, 40 + i), min(255, 20 + i // 2), i // 3, 0) for i in range(256))
    stride = (width + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytes(pixel(x, y) for x in range(width))
        rows.append(row + b'\0' * (stride - width))
    data = b''.join(rows)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    offset = 14 + 40 + len(palette)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + header + palette + data)


def mask_rows(shape):
    """shape: list of 32 strings of 32 characters; '#' black, '.' white, ' ' transparent."""
    assert len(shape) == 32 and all(len(r) == 32 for r in shape)
    return shape


def icon_bytes(shape, selected):
    """A 32x32 32-bit icon image (XOR and AND bitmaps) from a shape."""
    xor = bytearray()
    andm = bytearray()
    for y in range(31, -1, -1):
        bits = 0
        for x in range(32):
            c = shape[y][x]
            if c == ' ':
                xor += bytes((0, 0, 0, 0)) if not selected else bytes((200, 160, 120, 255))
                bits = (bits << 1) | (0 if selected else 1)
            elif c == '#':
                xor += bytes((0, 0, 0, 255)) if not selected else bytes((255, 255, 255, 255))
                bits <<= 1
            else:
                xor += bytes((255, 255, 255, 255)) if not selected else bytes((60, 30, 0, 255))
                bits <<= 1
        andm += struct.pack('>I', bits)
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(andm)


def write_icon(path, shape, selected):
    image = icon_bytes(shape, selected)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, 1))
        f.write(struct.pack('<BBBBHHII', 32, 32, 0, 0, 1, 32, len(image), 6 + 16))
        f.write(image)


def write_cursor(path, shape, hotspot):
    """A 32x32 monochrome cursor."""
    xor = bytearray()
    andm = bytearray()
    for y in range(31, -1, -1):
        xbits = abits = 0
        for x in range(32):
            c = shape[y][x]
            xbits = (xbits << 1) | (1 if c == '.' else 0)
            abits = (abits << 1) | (1 if c == ' ' else 0)
        xor += struct.pack('>I', xbits)
        andm += struct.pack('>I', abits)
    palette = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    image = header + palette + bytes(xor) + bytes(andm)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 2, 1))
        f.write(struct.pack('<BBBBHHII', 32, 32, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16))
        f.write(image)


def canvas():
    return [[' '] * 32 for _ in range(32)]


def plot(c, x, y, ch='#'):
    if 0 <= x < 32 and 0 <= y < 32:
        c[y][x] = ch


def disc(c, cx, cy, r, ch):
    for y in range(32):
        for x in range(32):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                plot(c, x, y, ch)


def line(c, x0, y0, x1, y1, ch='#', width=1):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        x = round(x0 + (x1 - x0) * i / n)
        y = round(y0 + (y1 - y0) * i / n)
        for dx in range(width):
            for dy in range(width):
                plot(c, x + dx, y + dy, ch)


def rows(c):
    return [''.join(r) for r in c]


def eyedropper():
    c = canvas()
    line(c, 2, 29, 20, 11, '#', 3)
    line(c, 3, 29, 20, 12, '.', 1)
    disc(c, 24, 7, 5, '#')
    disc(c, 24, 7, 3, '.')
    return rows(c)


def magnifier(sign):
    c = canvas()
    disc(c, 12, 12, 10, '#')
    disc(c, 12, 12, 8, '.')
    line(c, 19, 19, 29, 29, '#', 3)
    line(c, 7, 12, 17, 12, '#')
    if sign == '+':
        line(c, 12, 7, 12, 17, '#')
    return rows(c)


def hand(closed):
    c = canvas()
    disc(c, 16, 20, 9, '#')
    disc(c, 16, 20, 7, '.')
    if not closed:
        for x in (9, 13, 17, 21):
            line(c, x, 4, x, 14, '#', 3)
            line(c, x + 1, 5, x + 1, 14, '.')
    return rows(c)


def wipe():
    c = canvas()
    line(c, 0, 15, 31, 15, '#', 2)
    line(c, 16, 2, 16, 29, '#')
    line(c, 12, 6, 16, 2, '#')
    line(c, 20, 6, 16, 2, '#')
    line(c, 12, 25, 16, 29, '#')
    line(c, 20, 25, 16, 29, '#')
    return rows(c)


def write_pictures(out):
    # Panel picture and splash picture.
    # Narrow enough to sit beside OK, Cancel and Help under the preview.
    bmp8(os.path.join(out, 'panel.bmp'), 80, 32,
         lambda x, y: (x * 2 + y * 3) % 256 if (x + y) % 9 else 250)
    bmp8(os.path.join(out, 'splash.bmp'), 540, 368,
         lambda x, y: int(128 + 120 * math.sin(x / 40.0) * math.cos(y / 50.0)) & 255)
    tools = [eyedropper(), magnifier('+'), hand(False), wipe()]
    for i, shape in enumerate(tools):
        write_icon(os.path.join(out, f'tool{i}.ico'), shape, False)
        write_icon(os.path.join(out, f'tool{i}s.ico'), shape, True)
    cursors = [(eyedropper(), (2, 29)), (magnifier('+'), (12, 12)), (magnifier('-'), (12, 12)),
               (hand(False), (16, 16)), (wipe(), (16, 15)), (hand(True), (16, 16))]
    for i, (shape, hot) in enumerate(cursors):
        write_cursor(os.path.join(out, f'cursor{100 + i}.cur'), shape, hot)


# ---------------------------------------------------------------- resource script

def quote(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '""').replace('\n', '\\n') + '"'


class Dialog:
    def __init__(self):
        self.lines = []

    def add(self, kind, text, ident, x, y, w, h, style=''):
        if kind == 'CONTROL':
            self.lines.append(f'    CONTROL {text}, {ident}, {style}, {x}, {y}, {w}, {h}')
        else:
            extra = f', {style}' if style else ''
            self.lines.append(f'    {kind} {quote(text)}, {ident}, {x}, {y}, {w}, {h}{extra}')

    def label(self, text, ident, x, y, w, h, style=''):
        self.add('LTEXT', text, ident, x, y, w, h, style)

    def edit(self, ident, x, y, w=20, h=12):
        self.lines.append(f'    EDITTEXT {ident}, {x}, {y}, {w}, {h}, ES_AUTOHSCROLL')

    def scroll(self, ident, x, y, w=120, h=10):
        self.lines.append(f'    SCROLLBAR {ident}, {x}, {y}, {w}, {h}')

    def button(self, text, ident, x, y, w, h=14):
        self.add('PUSHBUTTON', text, ident, x, y, w, h)

    def check(self, text, ident, x, y, w=80, h=10):
        self.lines.append(f'    AUTOCHECKBOX {quote(text)}, {ident}, {x}, {y}, {w}, {h}')

    def combo(self, ident, x, y, w, h=120):
        self.lines.append(f'    COMBOBOX {ident}, {x}, {y}, {w}, {h}, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP')


# Far to the right: controls of the panels not in view at start.
AWAY_X = 520


def shared_controls(d):
    """The shell's controls of template 1000 (positions in dialog units; the code lays most of
    them out again)."""
    d.combo(12, 8, 6, 110)
    d.combo(14, 358, 6, 96)
    d.add('CONTROL', '""', 13, 232, 1, 96, 26, '"Static", SS_ETCHEDFRAME')
    for i in range(4):
        # Places of the tool icons, which the dialog draws itself.
        d.add('CONTROL', '""', 38 + i, 235 + 23 * i, 3, 21, 20, '"Static", SS_LEFT | NOT WS_VISIBLE')
    d.add('CONTROL', '""', 21, 234, 28, 220, 154, '"Static", SS_ETCHEDFRAME')
    d.add('CONTROL', '"#30"', 30, 234, 190, 54, 20, '"Static", SS_BITMAP')
    d.edit(9, 234, 186, 26)
    d.scroll(10, 264, 187, 80)
    for i, text in enumerate(['R:', 'G:', 'B:']):
        d.label(text, 24 + i, 350 + 34 * i, 187, 8, 9)
        d.label('255', 27 + i, 359 + 34 * i, 187, 16, 9)
    d.button('&OK', 20, 318, 201, 42)
    d.button('&Cancel', 19, 364, 201, 42)
    d.button('&Help', 23, 410, 201, 42)
    d.button('&Reset Preferences To Factory Defaults', 33, AWAY_X, 10, 160)
    d.button('Save Current Settings As &User Preferences', 34, AWAY_X, 30, 160)
    d.button('&Save Control File', 35, AWAY_X, 50, 160)
    d.button('&Load Control File', 36, AWAY_X, 70, 160)
    d.label('Preview Resolution:', 42, AWAY_X, 90, 70, 9)
    d.combo(37, AWAY_X + 75, 88, 60)


def row_y(j):
    return 26 + 34 * j


def slider_row(d, j, edit, scroll, label, text, ends, x0=0):
    """One slider row: label above, end labels either side, edit field and scroll bar."""
    y = row_y(j)
    d.label(text, label, x0 + 46, y, 130, 9)
    d.label(ends[0], ends[2], x0 + 4, y + 8, 40, 18)
    d.edit(edit, x0 + 46, y + 11)
    d.scroll(scroll, x0 + 70, y + 12)
    d.label(ends[1], ends[3], x0 + 194, y + 8, 40, 18)


BUTTON_Y = 200


def composite_dialog():
    d = Dialog()
    shared_controls(d)
    labels = {
        0: ['Matte Density', 'Black Gloss', 'Black Gloss 2', 'Red Density', 'Green Density'],
        1: ['Clean Up', 'Clean Up Balance', 'BG Level Balance', 'Shadow Noise', 'Sizing'],
        2: ['Red', 'Green', 'Blue'],
        3: ['White Balance', 'Gray Balance', 'Black Balance', 'Gate 1/3', 'Gate 2'],
    }
    for p in range(4, 13):
        labels[p] = ['Red', 'Green', 'Blue']
    first = [101, 106, 111, 114, 119, 122, 125, 128, 131, 134, 137, 140, 143]
    ends = {
        236: [('Less\nDense', 'More\nDense')] * 5,
        246: [('More\nDetail', 'Less\nDetail'), ('\nFG', '\nBG'), ('More\nNoise', 'Less\nNoise'),
              ('Less\nNoise', 'More\nNoise'), ('Wider\nMask', 'Shrink\nMask')],
        256: [(' \nCyan', ' \nRed'), (' \nMagenta', '\nGreen'), ('\nYellow', '\nBlue')],
        262: [(' \nBlue', ' \nYellow')] * 3 + [(' \nGreen', ' \nBlue'), (' \nRed', ' \nMagenta')],
        272: [(' \nLess', ' \nMore')] * 3,
    }
    end_of_panel = {0: 236, 1: 246, 2: 256, 3: 262, 7: 272}
    placed_ends = set()
    for p, e0 in enumerate(first):
        x0 = 0 if p == 0 else AWAY_X + 250 * ((p - 1) % 4)
        for j, text in enumerate(labels[p]):
            e = e0 + j
            base = end_of_panel.get(p)
            if base is not None and base not in placed_ends:
                pair = ends[base][j]
                slider_row(d, j, e, e + 45, e + 90, text, (pair[0], pair[1], base + 2 * j, base + 2 * j + 1), x0)
            else:
                y = row_y(j)
                d.label(text, e + 90, x0 + 46, y, 130, 9)
                d.edit(e, x0 + 46, y + 11)
                d.scroll(e + 45, x0 + 70, y + 12)
        if end_of_panel.get(p) is not None:
            placed_ends.add(end_of_panel[p])
    d.button('&Backing Color', 15, 4, BUTTON_Y, 54)
    d.button('Black Matte', 16, 62, BUTTON_Y, 54)
    d.button('&Ignore Data Points', 17, 120, BUTTON_Y, 66)
    d.button('&Undo', 18, 190, BUTTON_Y, 40)
    d.button('&White Matte', 44, AWAY_X, 120, 54)
    d.button('FG to BG', 45, AWAY_X, 140, 54)
    d.button('BG to FG', 46, AWAY_X, 160, 54)
    d.label('FG Matte:', 48, AWAY_X, 180, 40, 9)
    d.combo(47, AWAY_X + 45, 178, 60)
    d.check('FG Invert', 51, AWAY_X, 195)
    d.label('BG Matte:', 50, AWAY_X, 210, 40, 9)
    d.combo(49, AWAY_X + 45, 208, 60)
    d.check('BG Invert', 52, AWAY_X, 225)
    d.check('Matte Out Enable', 53, AWAY_X + 120, 180)
    d.check('Matte Out Invert', 54, AWAY_X + 120, 195)
    d.check('Matte Only', 55, AWAY_X + 120, 210)
    d.check('Test Enabled', 56, AWAY_X + 120, 225)
    d.add('CONTROL', '""', 887, 4, 195, 226, 1, '"Static", SS_ETCHEDHORZ')
    return d


def grain_dialog():
    d = Dialog()
    shared_controls(d)
    names = ['Matte Density', 'Black Gloss', 'Master Offset', 'Red Offset', 'Green Offset', 'Blue Offset']
    # The filter-area sliders lie in view (their rows are recorded); the black-matte ones away.
    for j in range(4):
        e = 103 + j
        slider_row(d, j, e, e + 6, e + 12, names[2 + j], ('More\nNoise', 'Less\nNoise', 123 + 2 * j, 124 + 2 * j))
    for j in range(2):
        e = 101 + j
        slider_row(d, j, e, e + 6, e + 12, names[j], ('Less\nDense', 'More\nDense', 119 + 2 * j, 120 + 2 * j), AWAY_X)
    d.button('&Backing Color', 15, 4, BUTTON_Y, 54)
    d.button('Black Matte', 16, 62, BUTTON_Y, 54)
    d.button('&Ignore Data Points', 17, 120, BUTTON_Y, 66)
    d.button('&Undo', 18, 190, BUTTON_Y, 40)
    d.button('&Screen Values', 43, AWAY_X, 120, 54)
    return d


def correction_dialog():
    d = Dialog()
    shared_controls(d)
    names = ['Matte Density', 'Black Gloss']
    for j in range(2):
        e = 101 + j
        slider_row(d, j, e, e + 2, e + 4, names[j], ('Less\nDense', 'More\nDense', 107 + 2 * j, 108 + 2 * j))
    d.button('&Backing Color', 15, 4, BUTTON_Y, 54)
    d.button('Black Matte', 16, 62, BUTTON_Y, 54)
    d.button('&Ignore Data Points', 17, 120, BUTTON_Y, 66)
    d.button('&Undo', 18, 190, BUTTON_Y, 40)
    return d


EFFECTS = {
    'composite': dict(name='Voskar', text='Composites Image A into Image B.', type='XFPS', version='FXVS',
                      title='VOSKAR Image Compositing 2.0.3  -  Multiprocessing support', font='MS Sans Serif',
                      dialog=composite_dialog),
    'grain': dict(name='Specklor', text='Removes grain from the backing of Image A.', type='tlFV', version='FLVS',
                  title='VOSKAR  Specklor 2.0.3  -  Multiprocessing support', font='Helv', dialog=grain_dialog),
    'correction': dict(name='Levelux', text='Uses Image B to correct the backing of Image A.', type='XFPS',
                       version='FXVS', title='VOSKAR  Levelux 2.0.3  -  Multiprocessing support', font='Helv',
                       dialog=correction_dialog),
}


def script(effect):
    e = EFFECTS[effect]
    d = e['dialog']()
    out = ['// Generated by KeyingResources.py: the host resources, dialogs and pictures of one plug-in.',
           '#include <windows.h>',
           '#define IDR_ACCELERATOR1 101',
           'LANGUAGE 9, 1',
           '',
           f'1000 TEXT {{ 0x0000, {quote(e["name"])} }}',
           f'1001 TEXT {{ 0x0000, {quote(e["text"])} }}',
           f'1000 TYPE {{ 0x0000, {quote(e["type"])} }}',
           f'1000 {e["version"]} {{ 0x0000, 0x0002 }}',
           '1000 FOPT { 0x0000, 0x0000, 0x002E, 0x0000, 0x0000 }',
           '5 FXDF { 0x0000, "WI09\\0" }',
           '10 FXDF { 0x0000, "WI08\\0" }',
           '',
           '30 BITMAP "panel.bmp"',
           '31 BITMAP "splash.bmp"',
           ]
    for i in range(4):
        out.append(f'{38 + i} ICON "tool{i}.ico"')
    for i in range(4):
        out.append(f'{42 + i} ICON "tool{i}s.ico"')
    for i in range(6):
        out.append(f'{100 + i} CURSOR "cursor{100 + i}.cur"')
    out += ['',
            'IDR_ACCELERATOR1 ACCELERATORS',
            '{',
            '    "B", 15, VIRTKEY, ALT',
            '}',
            '',
            '1000 DIALOGEX 0, 0, 470, 230',
            'STYLE DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE',
            f'CAPTION {quote(e["title"])}',
            f'FONT 8, {quote(e["font"])}',
            '{']
    out += d.lines
    out += ['}',
            '',
            '1001 DIALOGEX 0, 0, 360, 226',
            'STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE',
            'FONT 8, "MS Sans Serif"',
            '{',
            # The box draws bitmap 31 with the plug-in's name and version over it.
            '    CONTROL "", 1, "Static", SS_OWNERDRAW, 0, 0, 360, 226',
            '}',
            '']
    return '\n'.join(out)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in EFFECTS:
        raise SystemExit(__doc__)
    effect, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write_pictures(out)
    with open(os.path.join(out, effect + '.rc'), 'w', newline='\n') as f:
        f.write(script(effect))


if __name__ == '__main__':
    main()
