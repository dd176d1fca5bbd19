#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder above its own.

The source folders, bottom to top, are listed one per line in tools/layers.txt. A file may
include headers of its own folder and of any folder below it. An include is judged by the file it
resolves to, as the compiler finds it: a quoted name next to the including file first, then from
the root (the only include path); "../engine/x.h" is judged as engine/x.h. Names found in neither
place (system and library headers) are not judged.

A line of the list may name, after the folder, further paths (folders or files, from the root)
that the folder may include whatever their layer: "bench tests/support".

A listed folder may lie inside another ("vector3d/max" above "vector3d"): it is a layer of its
own, and a file belongs to the deepest listed folder that holds it.

A top-level folder that holds sources but is not in the list fails the check; build trees (a
folder holding CMakeCache.txt, or one that .gitignore ignores at the top) and hidden folders hold
no sources of ours and are skipped.
Usage: check_layers.py [ROOT]   (ROOT defaults to the folder above this script)
"""
import fnmatch
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp', '.inc', '.rc')
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')


def read_layers(path):
    """Returns the folders bottom to top and, per folder, the paths it may include besides."""
    layers = []
    extra = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            folder = words[0].strip('/')
            if folder in extra:
                raise ValueError('%s:%d: folder %s listed twice' % (path, number, folder))
            layers.append(folder)
            extra[folder] = [os.path.normpath(w) for w in words[1:]]
    return layers, extra


def ignored_at_top(root):
    """The top-level folder patterns of the root's .gitignore ("/build/", "/build-*/")."""
    patterns = []
    try:
        with open(os.path.join(root, '.gitignore'), encoding='utf-8') as f:
            for line in f:
                line = line.strip()
                if line.startswith('/') and line.endswith('/') and line.count('/') == 2:
                    patterns.append(line.strip('/'))
    except OSError:
        pass
    return patterns


def is_source(name):
    return name.endswith(SOURCE_SUFFIXES)


def holds_sources(top):
    for _, _, files in os.walk(top):
        if any(is_source(name) for name in files):
            return True
    return False


def source_folders(root):
    """Every top-level folder that may hold sources of ours."""
    ignored = ignored_at_top(root)
    folders = []
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if not os.path.isdir(path) or name.startswith('.'):
            continue
        if os.path.exists(os.path.join(path, 'CMakeCache.txt')):
            continue
        if any(fnmatch.fnmatch(name, p) for p in ignored):
            continue
        folders.append(name)
    return folders


def resolve(root, including_dir, kind, name):
    """The include's file as a path from the root, or None when it is not in the tree."""
    candidates = [os.path.join(including_dir, name)] if kind == '"' else []
    candidates.append(os.path.join(root, name))
    for candidate in candidates:
        if os.path.isfile(candidate):
            relative = os.path.relpath(os.path.normpath(candidate), root)
            if relative.startswith(os.pardir):
                return None
            return relative
    return None


def layer_of(relative, rank):
    """The deepest listed folder that holds the file, or '' when none does."""
    parts = relative.replace(os.sep, '/').split('/')[:-1]
    for n in range(len(parts), 0, -1):
        name = '/'.join(parts[:n])
        if name in rank:
            return name
    return ''


def allowed_by_extra(relative, paths):
    for path in paths:
        if relative == path or relative.startswith(path + os.sep):
            return True
    return False


def violations(root, layers, extra):
    rank = {name: i for i, name in enumerate(layers)}
    found = []
    for folder in source_folders(root):
        if folder not in rank:
            if holds_sources(os.path.join(root, folder)):
                found.append('%s/: a source folder that tools/layers.txt does not list' % folder)
            continue
        for dirpath, dirnames, files in os.walk(os.path.join(root, folder)):
            dirnames.sort()
            for name in sorted(files):
                if not is_source(name):
                    continue
                path = os.path.join(dirpath, name)
                layer = layer_of(os.path.relpath(path, root), rank)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE_LINE.match(line)
                        if not m:
                            continue
                        target = resolve(root, dirpath, m.group(1), m.group(2))
                        if target is None:
                            continue
                        target_layer = layer_of(target, rank)
                        if target_layer == layer or allowed_by_extra(target, extra[layer]):
                            continue
                        where = '%s:%d: "%s"' % (os.path.relpath(path, root), number, m.group(2))
                        if target_layer not in rank:
                            found.append('%s (layer %s) reaches %s, outside every listed folder'
                                         % (where, layer, target))
                        elif rank[target_layer] > rank[layer]:
                            found.append('%s (layer %s) reaches %s in the higher layer %s'
                                         % (where, layer, target, target_layer))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    layers, extra = read_layers(os.path.join(root, 'tools', 'layers.txt'))
    found = violations(root, layers, extra)
    for line in found:
        print(line)
    if found:
        print('%d fault(s); folders, bottom to top: %s' % (len(found), ' '.join(layers)))
        return 1
    print('every include points down: %s' % ' '.join(layers))
    return 0


if __name__ == '__main__':
    sys.exit(main())
