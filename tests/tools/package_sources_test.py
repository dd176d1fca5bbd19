#!/usr/bin/env python3
"""The scripts take Debian's archive from the machine's own package sources, and name no server.

debian-archive.sh reads one-line and deb822 sources (a disabled stanza, a deb-src entry, another
release and another component are passed over); the project's scripts, Makefile and CMake files
hold no URL of a server (a loopback address a test serves itself is allowed).
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))
SCRIPT = os.path.join(ROOT, 'scripts', 'debian-archive.sh')

CASES = [
    # (sources.list, {name: text} in sources.list.d, codename, expected output or None)
    ('deb-src http://src.example/debian bookworm main\n'
     'deb http://other.example/debian bullseye main\n'
     'deb [arch=amd64 signed-by=/k/one.gpg] http://mirror.example/debian/ bookworm main contrib\n',
     {}, 'bookworm', 'http://mirror.example/debian /k/one.gpg'),
    ('', {'a.sources': 'Types: deb\nURIs: http://off.example/debian\nSuites: bookworm\nComponents: main\n'
                       'Enabled: no\n\n'
                       'Types: deb deb-src\nURIs: http://on.example/debian\nSuites: bookworm bookworm-updates\n'
                       'Components: main\nSigned-By: /k/two.gpg\n'},
     'bookworm', 'http://on.example/debian /k/two.gpg'),
    ('deb http://contrib.example/debian bookworm contrib\n', {}, 'bookworm', None),
    ('# deb http://commented.example/debian bookworm main\n', {}, 'bookworm', None),
]


def run(sources, parts, codename):
    with tempfile.TemporaryDirectory() as etc:
        os.makedirs(os.path.join(etc, 'sources.list.d'))
        with open(os.path.join(etc, 'sources.list'), 'w') as f:
            f.write(sources)
        for name, text in parts.items():
            with open(os.path.join(etc, 'sources.list.d', name), 'w') as f:
                f.write(text)
        env = dict(os.environ, ZFX_APT_ETC=etc)
        r = subprocess.run(['bash', SCRIPT, codename], env=env, stdout=subprocess.PIPE, universal_newlines=True)
        return r.stdout.strip() if r.returncode == 0 else None


def servers_named():
    found = []
    url = re.compile(r'\b(?:https?|ftp)://([A-Za-z0-9.\-\[\]:]+)')
    files = [os.path.join(ROOT, 'Makefile'), os.path.join(ROOT, 'CMakeLists.txt')]
    for folder in ('scripts', 'cmake', '.ci'):
        for dirpath, _, names in os.walk(os.path.join(ROOT, folder)):
            files += [os.path.join(dirpath, n) for n in names]
    for path in files:
        try:
            text = open(path, encoding='utf-8', errors='replace').read()
        except OSError:
            continue
        for m in url.finditer(text):
            host = m.group(1)
            if not (host.startswith('127.') or host.startswith('localhost') or host.startswith('[::1]') or host == '${'):
                found.append('%s: %s' % (os.path.relpath(path, ROOT), m.group(0)))
    return found


def main():
    failures = 0
    for sources, parts, codename, expected in CASES:
        got = run(sources, parts, codename)
        if got != expected:
            print('FAIL: expected %r, got %r for %r %r' % (expected, got, sources, parts))
            failures += 1
    named = servers_named()
    for line in named:
        print('FAIL: a server is named in ' + line)
    failures += 1 if named else 0
    print('%d passed, %d failed' % (len(CASES) + 1 - failures, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
