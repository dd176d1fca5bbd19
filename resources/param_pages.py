#!/usr/bin/env python3
"""Writes the parameter pages' view resources (PPob) from their short descriptions.

usage: param_pages.py OUT.rsrc PAGE...

Each page source (pages/NNNN.page) describes one view resource, top to bottom, one item a line;
'#' starts a comment. The first line is `page ID "label" [PANEID]` (`panel ID "label"` for a
sub-panel shown inside another page). Items
stack downwards from the top left; those inside `group`, `lock`, `anchor` and `box` stack inside
them:
    slider P                a slider parameter view for parameter P
    dial P [P ...]          angle dials, side by side
    color P                 a colour parameter view
    xy PX PY                a two-axis view with its centre button
    lock P ...              sliders held together by a lock icon ('MPvw')
    anchor PX PY [PZ]       the pivot group with its "Anchor" pop-up ('AmpV')
    group "Title" ... end   a titled group box that makes its own tab in the parameter tree
    frame "Title" ... end   a titled group box that only frames what it holds
    check ID "Title"        a check-box option
    popup ID MENU "Title"   a pop-up option, MENU its menu resource
    box ID MENU "Title" PANEL ...   a pop-up box option whose choice shows one of the panels
    caption "Text"          a line of text
    gasket                  the plug-in page's table of rows
    media                   the media page's view
The top view of a page or panel has user constant -1: it starts a tab of its own.
"""
import os, re, shlex, struct, sys

PAGE_W, PAGE_H = 400, 280
PANEL_W, PANEL_H = 364, 200
ROW_W = 342
LEFT = 12


def fourcc(s):
    assert len(s) == 4, s
    return struct.unpack('>I', s.encode('mac_roman'))[0]


def pstr(s):
    # Titles are single-byte Windows text, like the engine's string lists.
    b = s.encode('cp1252')
    if len(b) > 255:
        raise PageError(f"text longer than 255 bytes: {s!r}")
    return bytes([len(b)]) + b


class Obj:
    """One object of the stream: class, data, and the objects it holds."""
    def __init__(self, cls, data, note, subs=None):
        self.cls, self.data, self.note, self.subs = cls, data, note, subs


def pane(pid, w, h, left, top, usercon=0, bind=(0, 0, 0, 0), visible=1):
    pid = fourcc(pid) if isinstance(pid, str) else pid
    return struct.pack('>IhhBB4BiiiI', pid & 0xFFFFFFFF, w, h, visible, 1, *bind, left, top, usercon,
                       0xFFFFFFFF)


def view(w, h):
    return struct.pack('>iiiiiiB', w, h, 0, 0, 1, 1, 0)


def control(msg, value, lo, hi, kind=0, traits=0, title=''):
    msg = fourcc(msg) if isinstance(msg, str) else msg
    return struct.pack('>Iiii', msg, value, lo, hi) + struct.pack('>hh', kind, traits) + pstr(title)


def param_view(cls, pid, w, h, left, top, param, inner, label):
    data = pane(pid, w, h, left, top, param) + view(w, h) + struct.pack('>h', inner) + pstr(label)
    return Obj(cls, data, f"{cls} for parameter {param}")


def slider(param, left, top, w=ROW_W, inner=1901):
    return param_view('SPrm', 0, w, 22, left, top, param, inner, 'Slider'), 24


def dial(param, left, top):
    return param_view('DPrm', 0, 110, 64, left, top, param, 1903, 'Angle'), 66


def color(param, left, top):
    return param_view('CPrm', 0, 274, 22, left, top, param, 1904, 'Color'), 24


def centre_button(left, top):
    data = (pane('Cent', 19, 44, left, top) + control('Cent', 0, 0, 0) +
            struct.pack('>hhhh', 0, 0, 0, 0) + struct.pack('>h', 0) + bytes([0, 0, 0]) +
            struct.pack('>HHH', 49151, 49151, 49151))
    return Obj('Bbvb', data, 'the centre button')


def xy(px, py, left, top):
    subs = [param_view('SPrm', 'Xprm', 320, 22, 0, 0, px, 1902, 'X'),
            param_view('SPrm', 'Yprm', 320, 22, 0, 24, py, 1902, 'Y'),
            centre_button(321, 0)]
    return Obj('XYvw', pane('XYvw', ROW_W, 46, left, top) + view(ROW_W, 46), f"the point {px}, {py}", subs), 48


def lock(params, left, top):
    # The icon sits at the group's left; the sliders stand beside it.
    icon = Obj('ictl', pane('Lock', 20, 20, 0, 0) + control('Lock', 0, 0, 0) + struct.pack('>h', 131), 'the lock')
    subs, v = [icon], 0
    for p in params:
        s, step = slider(p, 22, v, ROW_W - 22)
        subs.append(s)
        v += step
    return Obj('MPvw', pane(0, ROW_W + 23, v, left, top) + view(ROW_W + 23, v), 'a locked group', subs), v + 2


def anchor(params, left, top):
    inner_top = 18
    xyv, step = xy(params[0], params[1], 4, inner_top)
    subs, v = [xyv], inner_top + step
    for p in params[2:]:
        s, st = slider(p, 4, v, ROW_W - 4)
        subs.append(s)
        v += st
    h = v + 4
    box = Obj('pgbx', pane('Lock', ROW_W + 10, h, 0, 0) + view(ROW_W + 10, h) +
              control('Lock', 1, 0, 0, 0, 0, 'Anchor') + struct.pack('>h', 1160), 'the anchor pop-up', subs)
    return Obj('AmpV', pane(0, ROW_W + 10, h, left, top) + view(ROW_W + 10, h), 'the anchor group', [box]), h + 2


def check(oid, title, left, top):
    box = Obj('chbx', pane('CkBx', 200, 18, 0, 0) + control('CkBx', 0, 0, 1, 0, 0, title), 'its check box')
    return Obj('COpt', pane(0, 200, 18, left, top, oid) + view(200, 18), f"option {oid}", [box]), 22


def popup(oid, menu, title, left, top):
    pop = Obj('popb', pane('PopM', 220, 22, 0, 0) + control('PopM', 1, 0, 0, 0, 0, title) +
              struct.pack('>hh', menu, 90), f"its pop-up, menu {menu}")
    return Obj('POpt', pane(0, 220, 22, left, top, oid) + view(220, 22), f"option {oid}", [pop]), 26


def caption(text, left, top):
    return Obj('capt', pane(0, ROW_W, 14, left, top) + pstr(text) + struct.pack('>h', 12000), 'a caption'), 16


def box(oid, menu, title, panels, left, top, width, height):
    # The multi-panel view follows the pop-up inside the group box: it lists the panels and
    # switches when the box's pop-up broadcasts its choice.
    inner_w, inner_h = width - 8, height - 26
    mpvw = Obj('mpvw', pane('MPVW', inner_w, inner_h, 4, 20) + view(inner_w, inner_h) +
               struct.pack('>h', len(panels)) + b''.join(struct.pack('>h', p) for p in panels) +
               struct.pack('>h', 1) + struct.pack('>I', fourcc('PopM')) + bytes([1]), 'the panels')
    pgbx = Obj('pgbx', pane('PopM', width, height, 0, 0) + view(width, height) +
               control('PopM', 1, 0, 0, 0, 0, title) + struct.pack('>h', menu), f"the pop-up box, menu {menu}", [mpvw])
    return Obj('BOpt', pane(0, width, height, left, top, oid) + view(width, height), f"option {oid}", [pgbx]), height + 4


def gasket(left, top):
    table = Obj('GkTb', pane('GkTb', 385, 280, 0, 0, 0, (1, 1, 1, 1)) + view(385, 280) +
                struct.pack('>iii', 384, 22, 0), 'the gasket table')
    scroller = Obj('BASv', pane('GktS', 401, 280, 0, 0, 0, (1, 1, 1, 1)) + view(401, 280) +
                   struct.pack('>hhhhI', -1, -1, 0, 0, fourcc('GkTb')) + bytes([0]), 'its scroller', [table])
    # The scroller fills the page from its top left corner, its vertical bar beside the table.
    return scroller, 0


def media(left, top):
    """The media view of a channel's or media node's page, whose parts it finds by pane ID."""
    def popb(pid, top_, menu, title):
        return Obj('popb', pane(pid, 170, 22, 10, top_) + control(pid, 1, 0, 0, 0, 12000, title) +
                   struct.pack('>hh', menu, 60), f"the pop-up '{pid}'")

    def stxt(pid, w, left_, top_, text):
        return Obj('stxt', pane(pid, w, 13, left_, top_) + control(0, 0, 0, 0, 0, 0, text), f"the text '{text}'")

    def field(pid, top_):
        data = pane(pid, 110, 16, 70, top_) + pstr('0') + struct.pack('>hhBB', 130, 11, 0xA0, 1) + bytes([0])
        return Obj('Bref', data, f"the time field '{pid}'")

    colour = param_view('CPrm', 'colR', 274, 22, 10, 35, 0, 1904, 'Color')
    colour.data = colour.data[:8] + bytes([0]) + colour.data[9:]  # hidden at first
    info = Obj('tgbx', pane(0, 165, 80, 207, 175) + view(165, 80) + control(0, 0, 0, 0, 0, 0, 'Info'), 'the info box',
               [stxt('Size', 70, 76, 28, ''), stxt('Long', 70, 76, 47, ''), stxt('durL', 50, 18, 47, 'Duration'),
                stxt(0, 50, 18, 28, 'Size')])
    subs = [colour, popb('Type', 10, 1130, 'Media'), popb('Conf', 60, 1128, 'Conform'),
            popb('Flip', 85, 1126, 'Flip Image'),
            Obj('push', pane('File', 80, 20, 210, 11) + control('File', 0, 0, 0, 0, 0, 'Select File...') + bytes([0]),
                'the file button'),
            info, stxt('stTL', 50, 10, 113, 'Start Time'), stxt('chdL', 50, 10, 134, 'Clip Head'),
            popb('Alph', 35, 1134, 'Key'), field('stTC', 111), field('chdC', 133)]
    return Obj('MeDA', pane('MeDA', 385, 265, 9, 8, 18) + view(385, 265), 'the media view', subs), 0


class PageError(Exception):
    pass


def build_items(lines, i, left, top, end_word=None):
    """Items from line i on; answers (objects, height used, next line index)."""
    objs, v = [], top
    while i < len(lines):
        n, toks = lines[i]
        i += 1
        word = toks[0]
        try:
            if word == end_word:
                return objs, v - top, i
            if word == 'slider':
                for p in toks[1:]:
                    o, h = slider(int(p), left, v)
                    objs.append(o); v += h
                continue
            if word == 'dial':
                for k, p in enumerate(toks[1:]):
                    o, h = dial(int(p), left + 114 * k, v)
                    objs.append(o)
                v += 66
                continue
            if word == 'color':
                o, h = color(int(toks[1]), left, v)
            elif word == 'xy':
                o, h = xy(int(toks[1]), int(toks[2]), left, v)
            elif word == 'lock':
                o, h = lock([int(t) for t in toks[1:]], left, v)
            elif word == 'anchor':
                o, h = anchor([int(t) for t in toks[1:]], left, v)
            elif word == 'check':
                o, h = check(int(toks[1]), toks[2], left, v)
            elif word == 'popup':
                o, h = popup(int(toks[1]), int(toks[2]), toks[3], left, v)
            elif word == 'caption':
                o, h = caption(toks[1], left, v)
            elif word == 'gasket':
                o, h = gasket(left, v)
            elif word == 'media':
                o, h = media(left, v)
            elif word == 'box':
                panels = [int(t) for t in toks[4:]]
                o, h = box(int(toks[1]), int(toks[2]), toks[3], panels, left, v, ROW_W + 30, PAGE_H - v - 8)
            elif word in ('group', 'frame'):
                subs, used, i = build_items(lines, i, 8, 20, 'end')
                gh = used + 26
                # A group starts a tab of its own; a frame only draws a titled box.
                usercon = -1 if word == 'group' else 0
                data = (pane(0, ROW_W + 24, gh, left - 6, v, usercon) + view(ROW_W + 24, gh) +
                        control(0, 0, 0, 0, 0, 0, toks[1]))
                o, h = Obj('tgbx', data, f"the group \"{toks[1]}\"", subs), gh + 4
            else:
                raise PageError(f"unknown item '{word}'")
        except (IndexError, ValueError) as e:
            raise PageError(f"line {n}: {e}")
        except PageError as e:
            raise PageError(f"line {n}: {e}")
        objs.append(o)
        v += h
    if end_word is not None:
        raise PageError(f"'{end_word}' missing")
    return objs, v - top, i


def parse(path):
    lines = []
    for n, raw in enumerate(open(path, encoding='utf-8'), 1):
        lex = shlex.shlex(raw, posix=True)
        lex.whitespace_split = True
        lex.commenters = '#'
        toks = list(lex)
        if toks:
            lines.append((n, toks))
    if not lines or lines[0][1][0] not in ('page', 'panel'):
        raise PageError(f"{path}: the first line must be 'page ID \"label\"'")
    head = lines[0][1]
    rid = int(head[1])
    w, h = (PAGE_W, PAGE_H) if head[0] == 'page' else (PANEL_W, PANEL_H)
    pane_id = head[3] if len(head) > 3 else 0
    try:
        objs, used, _ = build_items(lines, 1, LEFT, 8)
    except PageError as e:
        raise PageError(f"{path}: {e}")
    if used + 8 > h:
        raise SystemExit(f"{path}: the items need {used + 8} pixels of the {h} there are")
    bind = (1, 1, 1, 1) if head[0] == 'page' else (0, 0, 0, 0)
    top = Obj('view', pane(pane_id, w, h, 0, 0, -1, bind) + view(w, h), head[2] if len(head) > 2 else '', objs)
    return rid, top


def emit(obj, out, depth=0):
    pad = '  ' * (depth + 1)
    out.append(f"{pad}# {obj.note}")
    out.append(f"{pad}long 0x6f626a20 0x{fourcc(obj.cls):08x} {len(obj.data)}  # 'obj ' '{obj.cls}'")
    out.append(f"{pad}hex {obj.data.hex(' ')}")
    if obj.subs:
        out.append(f"{pad}long 0x7375627b  # 'sub{{'")
        for s in obj.subs:
            emit(s, out, depth + 1)
        out.append(f"{pad}long 0x7d737562  # '}}sub'")


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    out = ["# Written by param_pages.py from the page sources; edit those, not this.", ""]
    seen = set()
    for path in sorted(sys.argv[2:]):
        try:
            rid, top = parse(path)
        except PageError as e:
            raise SystemExit(str(e))
        if rid in seen:
            raise SystemExit(f"{path}: view resource {rid} described twice")
        seen.add(rid)
        out.append(f"# {os.path.basename(path)}")
        out.append(f"resource PPob {rid}")
        out.append("  word 2")
        emit(top, out)
        out.append("  long 0x656e642e  # 'end.'")
        out.append("end")
        out.append("")
    tmp = sys.argv[1] + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))
    os.replace(tmp, sys.argv[1])


if __name__ == '__main__':
    main()
