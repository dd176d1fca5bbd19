#!/usr/bin/env python3
"""Transcribes the parameter reference table into engine/ParamTable.inc.

usage: paramtable.py REFERENCE.md [--out FILE] [--check]

REFERENCE.md is the markdown document that holds the parameter reference table (the section
headed "Parameter descriptions"). The script reads its row lists and lock-ring table, checks them
against each other and against the counts and notes stated beside them, and writes the table as
one macro row per parameter id. With --check it writes nothing and fails when FILE differs from
what it would write, so a developer can re-verify the committed file after the reference changes.
"""
import argparse
import os
import re
import sys

NUM = r"-?\d+(?:\.\d+)?"
HEX = r"[0-9A-F]{2}"


class TableError(Exception):
    pass


def fail(message):
    raise TableError(message)


def section(text):
    """The lines of the section headed '... Parameter descriptions', up to the next heading."""
    lines = text.splitlines()
    start = None
    for i, line in enumerate(lines):
        if re.match(r"^# .*Parameter descriptions\s*$", line):
            if start is not None:
                fail("two sections headed 'Parameter descriptions'")
            start = i
    if start is None:
        fail("no section headed 'Parameter descriptions'")
    end = len(lines)
    for i in range(start + 1, len(lines)):
        if lines[i].startswith("# "):
            end = i
            break
    return lines[start:end]


def literal(token):
    """A C++ float literal with exactly the reference's decimal digits."""
    if not re.fullmatch(NUM, token):
        fail("not a number: %r" % token)
    return token + (".0f" if "." not in token else "f")


def parse_rings(lines):
    """Lock rings: list of (members, flag, names)."""
    rings = []
    in_table = False
    for line in lines:
        if line.startswith("| members"):
            in_table = True
            continue
        if in_table:
            if not line.startswith("|"):
                break
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if set(cells[0]) <= set("-"):
                continue
            if len(cells) != 3:
                fail("lock ring row with %d cells: %s" % (len(cells), line))
            itself = cells[0].endswith("(itself)")
            ids = [int(x) for x in re.findall(r"\d+", cells[0])]
            if itself and len(ids) != 1:
                fail("ring to itself with several members: %s" % line)
            if cells[1] not in ("0", "1"):
                fail("lock flag not 0 or 1: %s" % line)
            names = re.findall(r'"([^"]*)"', cells[2])
            if len(names) != len(ids):
                fail("ring members and names differ in number: %s" % line)
            rings.append((ids, int(cells[1]), names))
    if not rings:
        fail("no lock ring table")
    return rings


def parse_entry(text, head_range, head_display, colour):
    m = re.fullmatch(r'(\d+) "([^"]+)" (.+)', text)
    if not m:
        fail("unreadable row: %r" % text)
    pid, name, rest = int(m.group(1)), m.group(2), m.group(3)
    row = {"id": pid, "name": name}
    if colour:
        c = re.fullmatch(r"(%s) (%s) (%s) (%s)" % (HEX, HEX, HEX, HEX), rest)
        if not c:
            fail("colour default not four hex bytes: %r" % text)
        row["colour"] = [int(g, 16) for g in c.groups()]
        return row
    if head_range is not None:
        if not re.fullmatch(NUM, rest):
            fail("default not a number: %r" % text)
        row["range"], row["display"], row["default"] = head_range, head_display or head_range, rest
        return row
    r = re.fullmatch(r"(%s) to (%s)(?: with display range (%s) to (%s))?, default (%s)" % ((NUM,) * 5), rest)
    if not r:
        fail("row of its own range unreadable: %r" % text)
    row["range"] = (r.group(1), r.group(2))
    row["display"] = (r.group(3), r.group(4)) if r.group(3) is not None else row["range"]
    row["default"] = r.group(5)
    return row


def parse_rows(lines):
    rows = []
    for line in lines:
        m = re.match(r"^- Type (\d+), (.*?): (.*)$", line)
        if not m:
            continue
        ptype, head, body = int(m.group(1)), m.group(2), m.group(3).rstrip()
        if not body.endswith("."):
            fail("row list does not end with a full stop: %s" % line)
        body = body[:-1]
        colour = head.startswith("all four range fields 0")
        head_range = head_display = None
        if colour:
            if ptype != 6:
                fail("colour rows of type %d" % ptype)
        elif head == "one row per range":
            pass
        else:
            h = re.fullmatch(r"range (%s) to (%s)(?:, display range (%s) to (%s))?" % ((NUM,) * 4), head)
            if not h:
                fail("unreadable group heading: %r" % head)
            head_range = (h.group(1), h.group(2))
            if h.group(3) is not None:
                head_display = (h.group(3), h.group(4))
        if ptype == 6 and not colour:
            fail("type 6 rows outside the colour group")
        for entry in body.split("; "):
            row = parse_entry(entry.strip(), head_range, head_display, colour)
            row["type"] = ptype
            rows.append(row)
    return rows


def check(lines, rows, rings):
    text = "\n".join(lines)
    by_id = {}
    for row in rows:
        if row["id"] in by_id:
            fail("id %d listed twice" % row["id"])
        by_id[row["id"]] = row

    # The stated count and the ids without a row.
    m = re.search(r"has (\d+) rows: ids 1 to (\d+) except ([\d, and]+?) \(", text)
    if not m:
        fail("no sentence stating the number of rows")
    count, last = int(m.group(1)), int(m.group(2))
    missing = {int(x) for x in re.findall(r"\d+", m.group(3))}
    if len(rows) != count:
        fail("%d rows read, %d stated" % (len(rows), count))
    expected = set(range(1, last + 1)) - missing
    if set(by_id) != expected:
        fail("ids differ from 1..%d without %s: extra %s, absent %s" % (
            last, sorted(missing), sorted(set(by_id) - expected), sorted(expected - set(by_id))))
    if re.search(r"(\d+) entries", text) and int(re.search(r"(\d+) entries", text).group(1)) != count:
        fail("entry count of the table differs from the row count")

    # Rings: members known, each in one ring, names as in the rows.
    seen = set()
    for ids, flag, names in rings:
        for pid, name in zip(ids, names):
            if pid not in by_id:
                fail("ring member %d has no row" % pid)
            if pid in seen:
                fail("id %d in two rings" % pid)
            seen.add(pid)
            if by_id[pid]["name"] != name:
                fail("ring names id %d %r, row names it %r" % (pid, name, by_id[pid]["name"]))
        for i, pid in enumerate(ids):
            by_id[pid]["next"] = ids[(i + 1) % len(ids)]
            by_id[pid]["flag"] = flag
    for row in rows:
        row.setdefault("next", 0)
        row.setdefault("flag", 0)
        if row["type"] == 6 and row["next"]:
            fail("colour id %d in a ring" % row["id"])

    # Defaults outside their range: exactly the ones the note lists.
    note = next((l for l in lines if l.startswith("A default may lie outside its range")), None)
    if note is None:
        fail("no note on defaults outside their range")
    listed = {int(x) for x in re.findall(r'(\d+)(?= "| and \d+ ")', note)}
    outside = {r["id"] for r in rows if "default" in r and not
               float(r["range"][0]) <= float(r["default"]) <= float(r["range"][1])}
    if outside != listed:
        fail("defaults outside their range %s, the note lists %s" % (sorted(outside), sorted(listed)))
    for r in rows:
        if "range" in r and float(r["range"][0]) > float(r["range"][1]):
            fail("id %d has min above max" % r["id"])
    return [by_id[i] for i in sorted(by_id)]


def render(rows):
    out = [
        "// Generated by tools/paramtable.py from the parameter reference table; do not edit by hand.",
        "// ZFX_PARAM(id, type, min, max, displayMin, displayMax, lockFlag, nextLocked, default)",
        "// ZFX_COLOR_PARAM(id, top, red, green, blue): type 6, range fields 0, no ring, default colour word",
    ]
    for r in rows:
        name = r["name"]
        if "colour" in r:
            t, red, g, b = r["colour"]
            out.append("ZFX_COLOR_PARAM(%d, 0x%02X, 0x%02X, 0x%02X, 0x%02X) // %s" % (r["id"], t, red, g, b, name))
        else:
            out.append("ZFX_PARAM(%d, %d, %s, %s, %s, %s, %d, %d, %s) // %s" % (
                r["id"], r["type"], literal(r["range"][0]), literal(r["range"][1]),
                literal(r["display"][0]), literal(r["display"][1]), r["flag"], r["next"],
                literal(r["default"]), name))
    return "\n".join(out) + "\n"


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Transcribe the parameter reference table.")
    parser.add_argument("reference", help="markdown file holding the parameter reference table")
    parser.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "engine", "ParamTable.inc")))
    parser.add_argument("--check", action="store_true", help="compare with --out instead of writing it")
    args = parser.parse_args(argv)
    with open(args.reference, encoding="utf-8") as f:
        lines = section(f.read())
    try:
        rows = check(lines, parse_rows(lines), parse_rings(lines))
    except TableError as e:
        print("paramtable: %s" % e, file=sys.stderr)
        return 2
    text = render(rows)
    if args.check:
        try:
            with open(args.out, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print("paramtable: %s differs from the reference table" % args.out, file=sys.stderr)
            return 1
        print("paramtable: %s matches (%d rows)" % (args.out, len(rows)))
        return 0
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("paramtable: wrote %d rows to %s" % (len(rows), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
