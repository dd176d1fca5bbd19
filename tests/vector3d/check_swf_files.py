#!/usr/bin/env python3
"""Reads every SWF file the vector engine's tests wrote with an independent parser (yaswfp) and
checks that it parses without error and holds the same tags, ids and depths as the listing that
the tests' own reader wrote beside it (NAME.swf.tags).

Usage: check_swf_files.py FOLDER
"""
import glob
import os
import sys

try:
    from yaswfp import swfparser
except ImportError:
    print('the SWF parser yaswfp is missing (Debian package python3-yaswfp)')
    sys.exit(1)


def listing(path):
    with open(path, 'rb') as f:
        parsed = swfparser.SWFParser(f)
        rest = f.read()
    if rest:
        raise ValueError('%d bytes after the End tag' % len(rest))
    lines = ['frames %d' % parsed.header.FrameCount]
    for tag in parsed.tags:
        kind = type(tag).__name__
        if kind == 'FailingObject':
            raise ValueError('tag %s could not be read' % tag.name)
        if tag.name == 'DefineShape2':
            edges = sum(1 for r in tag.Shapes.ShapeRecords if type(r).__name__ == 'StraightEdgeRecord')
            lines.append('DefineShape2 id=%d edges=%d' % (tag.ShapeId, edges))
        elif tag.name == 'PlaceObject2':
            lines.append('PlaceObject2 depth=%d id=%d' % (tag.Depth, tag.CharacterId))
        elif tag.name == 'RemoveObject2':
            lines.append('RemoveObject2 depth=%d' % tag.Depth)
        else:
            lines.append(tag.name)
    if os.path.getsize(path) != parsed.header.FileLength:
        raise ValueError('FileLength %d, file %d bytes' % (parsed.header.FileLength, os.path.getsize(path)))
    return lines


def main():
    folder = sys.argv[1]
    files = sorted(glob.glob(os.path.join(folder, '*.swf')))
    passed = failed = 0
    for path in files:
        name = os.path.basename(path)
        try:
            with open(path + '.tags', encoding='ascii') as f:
                expected = f.read().split('\n')
            expected = [line for line in expected if line]
            found = listing(path)
            if found != expected:
                raise ValueError('listing differs:\n  parser: %s\n  tests:  %s' % (found[:12], expected[:12]))
            passed += 1
        except Exception as e:  # every file is reported
            print('%s: %s' % (name, e))
            failed += 1
    if not files:
        print('no SWF files in %s' % folder)
        failed += 1
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
