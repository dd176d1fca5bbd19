#!/usr/bin/env python3
"""Turns readable resource sources (*.rsrc) into the stored byte layout, as a .res file.

Source syntax, one directive a line, a '#' that begins a word starts a comment:
    resource TYPE ID            begins a resource (TYPE: four characters, ID: signed 16-bit)
      "text"                    STR# only: one list item (C escapes; other text is Mac Roman)
      word N / long N / byte N  big-endian (Mac order) integers
      leword N / lelong N       little-endian integers
      hex XX XX ...             raw bytes
      pstring "text"            length byte and characters
      cstring "text"            characters and a NUL
    end
    stringtable                 Windows string table (RT_STRING) entries, one a line:
      ID "text"                 (C escapes; a \\x escape is a Windows code-page byte)
    end
    bitmap ID                   a Windows bitmap (RT_BITMAP), from one of two sources:
      file "name.bmp"           a .bmp file, named relative to the .rsrc
    end
    bitmap ID                   or pixels written as text, top row first:
      depth 24                  bits per pixel stored: 24, or 8 with a palette of the colours used
      scale N                   optional: each character stands for N x N pixels
      color C RRGGBB            the colour of character C
      row "CCCC..."             one row; every row as long as the first
    end
    icon ID                     a 32 x 32 colour icon (RT_GROUP_ICON ID, its image RT_ICON ID), top row first:
      color C RRGGBB            the colour of character C
      clear C                   character C (or "C", for a space) lets the background through
      row "CCCC..."             up to 32 rows of up to 32 characters; what is not given is clear
    end
    cursor ID                   a 32 x 32 monochrome cursor (RT_GROUP_CURSOR ID, its image RT_CURSOR ID):
      hotspot X Y               the point that is the cursor's place
      color C 000000 / FFFFFF   black or white
      clear C                   see-through
      row "CCCC..."             as for icons
    end
'PPob', 'RidL', 'TbId' and 'Txtr' are stored with every 16-bit unit swapped (an odd last byte stays).
'STR#' is stored as a little-endian int16 count followed by NUL-terminated texts.
"""
import argparse, os, re, struct, sys

SWAPPED = {b"PPob", b"RidL", b"TbId", b"Txtr"}


def parse_string(s, where):
    if len(s) < 2 or s[0] != '"' or s[-1] != '"':
        raise SystemExit(f"{where}: expected a quoted string")
    body, out, i = s[1:-1], bytearray(), 0
    while i < len(body):
        c = body[i]
        if c == '\\':
            i += 1
            e = body[i]
            if e == 'x':
                out.append(int(body[i + 1:i + 3], 16)); i += 3; continue
            out += {'n': b'\n', 'r': b'\r', 't': b'\t', '0': b'\0', '\\': b'\\', '"': b'"'}[e]
        else:
            out += c.encode('mac_roman')
        i += 1
    return bytes(out)


def tokenize(line):
    out, cur, in_str, i = [], '', False, 0
    while i < len(line):
        c = line[i]
        if in_str:
            cur += c
            if c == '\\':
                cur += line[i + 1]; i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            cur += c; in_str = True
        elif c == '#' and not cur:
            break
        elif c.isspace():
            if cur: out.append(cur); cur = ''
        else:
            cur += c
        i += 1
    if in_str:
        raise ValueError("unterminated string")
    if cur: out.append(cur)
    return out


def parse_text(s, where):
    """A quoted string as Unicode text; a \\x escape is a Windows (cp1252) byte."""
    if len(s) < 2 or s[0] != '"' or s[-1] != '"':
        raise SystemExit(f"{where}: expected a quoted string")
    body, out, i = s[1:-1], '', 0
    while i < len(body):
        c = body[i]
        if c == '\\':
            i += 1
            e = body[i]
            if e == 'x':
                out += bytes([int(body[i + 1:i + 3], 16)]).decode('cp1252'); i += 3; continue
            out += {'n': '\n', 'r': '\r', 't': '\t', '0': '\0', '\\': '\\', '"': '"'}[e]
        else:
            out += c
        i += 1
    return out


def num(tok):
    return int(tok, 0)


def packed_dib(width, height, depth, rows, palette):
    """A bitmap resource's bytes: BITMAPINFOHEADER, palette, rows bottom-up padded to 4 bytes.
    rows: top row first, each a list of palette indices (depth 8) or (r, g, b) triples (depth 24)."""
    stride = (width * depth // 8 + 3) & ~3
    colours = len(palette) if depth == 8 else 0
    out = bytearray(struct.pack('<IiiHHIIiiII', 40, width, height, 1, depth, 0, stride * height, 0, 0,
                                colours, 0))
    for r, g, b in palette:
        out += bytes([b, g, r, 0])
    for row in reversed(rows):
        line = bytearray()
        for p in row:
            line += bytes([p]) if depth == 8 else bytes([p[2], p[1], p[0]])
        out += line + b'\0' * (stride - len(line))
    return bytes(out)


def bitmap_from_file(path, where):
    data = open(path, 'rb').read()
    if len(data) < 14 + 40 or data[:2] != b'BM':
        raise SystemExit(f"{where}: {path} is not a .bmp file")
    dib = data[14:]
    if struct.unpack_from('<I', dib)[0] < 40:
        raise SystemExit(f"{where}: {path} has an old-style header")
    return dib


def bitmap_from_text(b, where):
    """The pixels of a 'bitmap' block written as text, as a packed DIB."""
    depth, scale, colours, rows = b['depth'], b['scale'], b['colours'], b['rows']
    if depth not in (8, 24):
        raise SystemExit(f"{where}: depth must be 8 or 24")
    if not rows or any(len(r) != len(rows[0]) for r in rows) or not rows[0]:
        raise SystemExit(f"{where}: rows missing or of different lengths")
    chars = {c for r in rows for c in r}
    missing = sorted(chars - set(colours))
    if missing:
        raise SystemExit(f"{where}: no color for {''.join(missing)!r}")
    used = [c for c in colours if c in chars]  # in the order the colours were given
    if depth == 8 and len(used) > 256:
        raise SystemExit(f"{where}: more than 256 colours at depth 8")
    index = {c: i for i, c in enumerate(used)}
    palette = [colours[c] for c in used]
    out_rows = []
    for r in rows:
        line = []
        for c in r:
            line += [index[c] if depth == 8 else colours[c]] * scale
        out_rows += [line] * scale
    return packed_dib(len(rows[0]) * scale, len(rows) * scale, depth, out_rows, palette if depth == 8 else [])


def bitmap_directive(b, toks, raw, where, folder):
    """One line inside a 'bitmap' block."""
    op = toks[0]
    if op == 'file' and len(toks) == 2:
        b['file'] = os.path.join(folder, parse_text(toks[1], where))
    elif op == 'depth' and len(toks) == 2:
        b['depth'] = num(toks[1])
    elif op == 'scale' and len(toks) == 2:
        b['scale'] = num(toks[1])
        if not 1 <= b['scale'] <= 64:
            raise SystemExit(f"{where}: scale out of range")
    elif op == 'color' and len(toks) == 3 and len(toks[1]) == 1 and re.fullmatch(r'[0-9A-Fa-f]{6}', toks[2]):
        v = int(toks[2], 16)
        b['colours'][toks[1]] = (v >> 16, (v >> 8) & 255, v & 255)
    elif op == 'row' and len(toks) == 2:
        b['rows'].append(parse_text(toks[1], where))
    else:
        raise SystemExit(f"{where}: unknown bitmap line {raw.strip()!r}")


ICON_SIZE = 32


def glyph_grid(b, where):
    """The rows of an icon or cursor block as a 32 x 32 grid of colours, None for clear."""
    rows, colours, clear = b['rows'], b['colours'], b['clear']
    if len(rows) > ICON_SIZE or any(len(r) > ICON_SIZE for r in rows):
        raise SystemExit(f"{where}: more than {ICON_SIZE} rows or columns")
    grid = [[None] * ICON_SIZE for _ in range(ICON_SIZE)]
    for y, r in enumerate(rows):
        for x, c in enumerate(r):
            if c in clear:
                continue
            if c not in colours:
                raise SystemExit(f"{where}: no color for {c!r}")
            grid[y][x] = colours[c]
    return grid


def and_mask(grid):
    """1 where the background shows, rows bottom-up, each padded to 4 bytes (32 bits are)."""
    out = bytearray()
    for row in reversed(grid):
        bits = 0
        for p in row:
            bits = (bits << 1) | (1 if p is None else 0)
        out += struct.pack('>I', bits)
    return bytes(out)


def icon_from_text(b, where):
    """An RT_ICON image: a 32-bit DIB of twice the height, colours with alpha, then the mask."""
    grid = glyph_grid(b, where)
    head = struct.pack('<IiiHHIIiiII', 40, ICON_SIZE, ICON_SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(grid):
        for p in row:
            xor += bytes([0, 0, 0, 0]) if p is None else bytes([p[2], p[1], p[0], 255])
    return head + bytes(xor) + and_mask(grid)


def cursor_from_text(b, where):
    """An RT_CURSOR image: the hot spot, a 1-bit DIB of twice the height with black and white, the mask."""
    grid = glyph_grid(b, where)
    if any(p not in (None, (0, 0, 0), (255, 255, 255)) for row in grid for p in row):
        raise SystemExit(f"{where}: a cursor is black, white and clear only")
    x, y = b['hotspot']
    head = struct.pack('<HH', x, y)
    head += struct.pack('<IiiHHIIiiII', 40, ICON_SIZE, ICON_SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    head += bytes([0, 0, 0, 0, 255, 255, 255, 0])
    xor = bytearray()
    for row in reversed(grid):
        bits = 0
        for p in row:
            bits = (bits << 1) | (1 if p == (255, 255, 255) else 0)
        xor += struct.pack('>I', bits)
    return head + bytes(xor) + and_mask(grid)


def glyph_directive(b, toks, raw, where):
    """One line inside an 'icon' or 'cursor' block."""
    op = toks[0]
    if op == 'color' and len(toks) == 3 and len(toks[1]) == 1 and re.fullmatch(r'[0-9A-Fa-f]{6}', toks[2]):
        v = int(toks[2], 16)
        b['colours'][toks[1]] = (v >> 16, (v >> 8) & 255, v & 255)
    elif op == 'clear' and len(toks) == 2:
        c = parse_text(toks[1], where) if toks[1].startswith('"') else toks[1]
        if len(c) != 1:
            raise SystemExit(f"{where}: clear takes one character")
        b['clear'].add(c)
    elif op == 'row' and len(toks) == 2:
        b['rows'].append(parse_text(toks[1], where))
    elif op == 'hotspot' and len(toks) == 3 and b['kind'] == 'cursor':
        b['hotspot'] = (num(toks[1]), num(toks[2]))
        if not all(0 <= v < ICON_SIZE for v in b['hotspot']):
            raise SystemExit(f"{where}: hot spot outside the cursor")
    else:
        raise SystemExit(f"{where}: unknown {b['kind']} line {raw.strip()!r}")


def compile_file(path, strings, bitmaps, glyphs=None):
    res, cur, in_table, bmp, glyph = [], None, False, None, None
    glyphs = {} if glyphs is None else glyphs
    folder = os.path.dirname(os.path.abspath(path))
    for n, raw in enumerate(open(path, encoding='utf-8'), 1):
        where = f"{path}:{n}"
        toks = tokenize(raw.rstrip('\n'))
        if not toks:
            continue
        if glyph is not None:
            if toks == ['end']:
                make = icon_from_text if glyph['kind'] == 'icon' else cursor_from_text
                key = (glyph['kind'], glyph['id'])
                if key in glyphs:
                    raise SystemExit(f"{where}: duplicate {glyph['kind']} {glyph['id']}")
                glyphs[key] = make(glyph, glyph['where'])
                glyph = None
            else:
                glyph_directive(glyph, toks, raw, where)
            continue
        if bmp is not None:
            if toks == ['end']:
                data = bitmap_from_file(bmp['file'], where) if bmp['file'] else bitmap_from_text(bmp, bmp['where'])
                if bmp['id'] in bitmaps:
                    raise SystemExit(f"{where}: duplicate bitmap {bmp['id']}")
                bitmaps[bmp['id']] = data
                bmp = None
            else:
                bitmap_directive(bmp, toks, raw, where, folder)
            continue
        if in_table:
            if toks[0] == 'end':
                in_table = False
                continue
            sid = num(toks[0])
            if not 0 <= sid <= 65535 or sid in strings:
                raise SystemExit(f"{where}: bad or duplicate string id {sid}")
            strings[sid] = parse_text(' '.join(toks[1:]), where)
            continue
        if cur is None:
            if toks == ['stringtable']:
                in_table = True
                continue
            if toks[0] == 'bitmap' and len(toks) == 2:
                bid = num(toks[1])
                if not 1 <= bid <= 65535:
                    raise SystemExit(f"{where}: bitmap id out of range")
                bmp = {'id': bid, 'where': where, 'file': None, 'depth': 24, 'scale': 1, 'colours': {},
                       'rows': []}
                continue
            if toks[0] in ('icon', 'cursor') and len(toks) == 2:
                gid = num(toks[1])
                if not 1 <= gid <= 65535:
                    raise SystemExit(f"{where}: {toks[0]} id out of range")
                glyph = {'kind': toks[0], 'id': gid, 'where': where, 'colours': {}, 'clear': set(), 'rows': [],
                         'hotspot': (0, 0)}
                continue
            if toks[0] != 'resource' or len(toks) != 3:
                raise SystemExit(f"{where}: expected 'resource TYPE ID'")
            t = toks[1].encode('mac_roman')
            if len(t) != 4:
                raise SystemExit(f"{where}: type must have four characters")
            rid = num(toks[2])
            if not -32768 <= rid <= 65535:
                raise SystemExit(f"{where}: id out of range")
            cur = {'type': t, 'id': rid & 0xFFFF, 'data': bytearray(), 'items': []}
            continue
        d = cur['data']
        op = toks[0]
        if op == 'end':
            if cur['type'] == b'STR#':
                body = struct.pack('<h', len(cur['items'])) + b''.join(s + b'\0' for s in cur['items'])
                cur['data'] = bytearray(body)
            elif cur['type'] in SWAPPED:
                b = cur['data']
                for i in range(0, len(b) - 1, 2):
                    b[i], b[i + 1] = b[i + 1], b[i]
            res.append(cur); cur = None
        elif op.startswith('"'):
            if cur['type'] != b'STR#':
                raise SystemExit(f"{where}: bare strings belong to STR# lists")
            cur['items'].append(parse_string(' '.join(toks), where))
        elif op in ('word', 'long', 'byte', 'leword', 'lelong'):
            fmt = {'word': '>H', 'long': '>I', 'byte': 'B', 'leword': '<H', 'lelong': '<I'}[op]
            for tok in toks[1:]:
                v = num(tok)
                bits = {'H': 16, 'I': 32, 'B': 8}[fmt[-1]]
                d += struct.pack(fmt, v & ((1 << bits) - 1))
        elif op == 'hex':
            d += bytes.fromhex(''.join(toks[1:]))
        elif op in ('pstring', 'cstring'):
            s = parse_string(' '.join(toks[1:]), where)
            if op == 'pstring':
                if len(s) > 255:
                    raise SystemExit(f"{where}: pstring longer than 255")
                d += bytes([len(s)]) + s
            else:
                d += s + b'\0'
        else:
            raise SystemExit(f"{where}: unknown directive '{op}'")
    if cur is not None or in_table or bmp is not None or glyph is not None:
        raise SystemExit(f"{path}: resource without 'end'")
    return res


def res_name(value):
    if isinstance(value, int):
        return struct.pack('<HH', 0xFFFF, value)
    return value.encode('utf-16-le') + b'\0\0'


def res_entry(rtype, rid, data):
    """One record of a 32-bit .res file."""
    head = res_name(rtype) + res_name(rid)
    if len(head) % 4:
        head += b'\0' * (4 - len(head) % 4)
    # DataVersion, MemoryFlags (moveable, pure), LanguageId (neutral), Version, Characteristics
    tail = struct.pack('<IHHII', 0, 0x30, 0, 0, 0)
    header_size = 8 + len(head) + len(tail)
    body = struct.pack('<II', len(data), header_size) + head + tail + data
    if len(body) % 4:
        body += b'\0' * (4 - len(body) % 4)
    return body


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out', required=True, help='the .res file to write')
    ap.add_argument('sources', nargs='+')
    a = ap.parse_args()
    out, seen, strings, bitmaps, glyphs = bytearray(res_entry(0, 0, b'')), set(), {}, {}, {}
    for src in a.sources:
        for r in compile_file(src, strings, bitmaps, glyphs):
            # The resource compiler's convention: type names in capitals.
            tname = r['type'].decode('mac_roman').upper()
            key = (tname, r['id'])
            if key in seen:
                raise SystemExit(f"{src}: duplicate resource {tname!r} {r['id']}")
            seen.add(key)
            out += res_entry(tname, r['id'], bytes(r['data']))
    for bid in sorted(bitmaps):
        out += res_entry(2, bid, bitmaps[bid])  # RT_BITMAP
    # Each icon or cursor has one image, numbered as its group; the group entry names its size.
    for (kind, gid), data in sorted(glyphs.items()):
        if kind == 'icon':
            out += res_entry(3, gid, data)  # RT_ICON
            entry = struct.pack('<BBBBHHIH', ICON_SIZE, ICON_SIZE, 0, 0, 1, 32, len(data), gid)
            out += res_entry(14, gid, struct.pack('<HHH', 0, 1, 1) + entry)  # RT_GROUP_ICON
        else:
            out += res_entry(1, gid, data)  # RT_CURSOR
            entry = struct.pack('<HHHHIH', ICON_SIZE, ICON_SIZE * 2, 1, 1, len(data), gid)
            out += res_entry(12, gid, struct.pack('<HHH', 0, 2, 1) + entry)  # RT_GROUP_CURSOR
    # String tables go in blocks of 16: block n + 1 holds ids 16n to 16n + 15, each a length and UTF-16.
    for block in sorted({sid >> 4 for sid in strings}):
        data = bytearray()
        for sid in range(block << 4, (block << 4) + 16):
            text = strings.get(sid, '').encode('utf-16-le')
            data += struct.pack('<H', len(text) // 2) + text
        out += res_entry(6, block + 1, bytes(data))
    tmp = a.out + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(out)
    os.replace(tmp, a.out)


if __name__ == '__main__':
    main()
