#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder above its own.

The folders, bottom to top, are listed one per line in tools/layers.txt. A file may include
headers of its own folder and of any folder below it; tests/ and bench/ may include anything.
Usage: check_layers.py [ROOT]   (ROOT defaults to the folder above this script)
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp', '.inc', '.rc')
ANY_INCLUDE = {'tests', 'bench'}
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def read_layers(path):
    layers = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                layers.append(line)
    return layers


def violations(root, layers):
    rank = {name: i for i, name in enumerate(layers)}
    found = []
    for folder in layers:
        if folder in ANY_INCLUDE:
            continue
        top = os.path.join(root, folder)
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE_LINE.match(line)
                        if not m:
                            continue
                        target = m.group(1).split('/', 1)[0]
                        if '/' in m.group(1) and target in rank and rank[target] > rank[folder]:
                            found.append('%s:%d: %s (layer %s) includes "%s" from the higher layer %s'
                                         % (os.path.relpath(path, root), number, name, folder,
                                            m.group(1), target))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    layers = read_layers(os.path.join(root, 'tools', 'layers.txt'))
    found = violations(root, layers)
    for line in found:
        print(line)
    if found:
        print('%d include(s) point up; folders, bottom to top: %s' % (len(found), ' '.join(layers)))
        return 1
    print('every include points down: %s' % ' '.join(layers))
    return 0


if __name__ == '__main__':
    sys.exit(main())
