#!/usr/bin/env python3
"""The layer check rejects its fixture tree (layers_fixture/) with exactly the faults planted there.

The fixture's folders are low, mid, mid/plug, high (bottom to top) with mid allowed
high/Allowed.h; mid/plug is a layer of its own inside mid; stray/ holds a header but is not
listed; notes/ holds no source; build-x/ is a build tree. Includes that resolve inside the
including folder (low/high/High.h beside low/Low.h), system headers, the allowed header and
mid/plug's includes of mid pass. ed/ is a folder split into layers of its own, as the editor's is:
ed/controls, ed/timeline, ed/app, bottom to top; its includes that point down pass.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, os.pardir, os.pardir, 'tools', 'check_layers.py')
FIXTURE = os.path.join(HERE, 'layers_fixture')

EXPECTED = {
    'low/Low.h:5',   # "../high/High.h": a relative path up into a higher folder
    'low/Low.h:6',   # "mid/Mid.h" from the root
    'low/Low.h:7',   # "stray/Stray.h": a folder outside the list
    'mid/Mid.h:4',   # <high/High.h>
    'mid/Mid.h:5',   # "../mid/../high/High.h"
    'stray/',        # holds a source but is not listed
    'mid/Engine.h:2',       # "plug/Plug.h": beside the file, in the layer above mid
    'mid/Engine.h:3',       # "mid/plug/Plug.h" from the root
    'mid/plug/Plug.h:4',    # "high/High.h": high lies above mid/plug
    'ed/controls/Control.h:2',  # "ed/app/App.h": the lowest of ed's layers reaches its highest
    'ed/controls/Control.h:3',  # "../timeline/Row.h": a relative path into the sibling above
    'ed/timeline/Row.h:3',      # "ed/app/App.h": sideways and up, from the root
}


def main():
    run = subprocess.run([sys.executable, CHECK, FIXTURE], stdout=subprocess.PIPE, universal_newlines=True)
    print(run.stdout, end='')
    # One line per fault ("path:line: ..." or "folder/: ..."), then a summary line.
    faults = {line.split(': ', 1)[0] for line in run.stdout.splitlines()[:-1]}
    ok = True
    if run.returncode != 1:
        print('FAIL: the check exited with %d on the fixture tree, not 1' % run.returncode)
        ok = False
    for missing in sorted(EXPECTED - faults):
        print('FAIL: not reported: %s' % missing)
        ok = False
    for extra in sorted(faults - EXPECTED):
        print('FAIL: reported though it passes: %s' % extra)
        ok = False
    print('PASS' if ok else 'FAILED')
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
