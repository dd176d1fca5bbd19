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


def compile_file(path, strings):
    res, cur, in_table = [], None, False
    for n, raw in enumerate(open(path, encoding='utf-8'), 1):
        where = f"{path}:{n}"
        toks = tokenize(raw.rstrip('\n'))
        if not toks:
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
    if cur is not None or in_table:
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
    out, seen, strings = bytearray(res_entry(0, 0, b'')), set(), {}
    for src in a.sources:
        for r in compile_file(src, strings):
            # The resource compiler's convention: type names in capitals.
            tname = r['type'].decode('mac_roman').upper()
            key = (tname, r['id'])
            if key in seen:
                raise SystemExit(f"{src}: duplicate resource {tname!r} {r['id']}")
            seen.add(key)
            out += res_entry(tname, r['id'], bytes(r['data']))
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
